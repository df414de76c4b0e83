// Delta codec of the keyframes: every recorded number is stored as its change since the
// previous keyframe of the same channel, in 1, 2, 3 or 4 bytes chosen by the size of the
// change; changes cut to nothing are not stored. Encoder and decoder keep a previous word
// per number and update it the same way, so the part cut off a change is carried into the
// next one and the error never accumulates. Arithmetic wraps in unsigned 32-bit words.
#pragma once
#include <cstdint>

// Flags (the same for the encoder, the decoder and the size function).
constexpr uint32_t SEQ_C_ulCodeSmallCode = 0x03;   // tagged: code of the 1-byte form; plain+0x08: forced class
constexpr uint32_t SEQ_C_ulCodeMediumCode = 0x0C;  // tagged: code of the 2-byte form
constexpr uint32_t SEQ_C_ulCodeForcedClass = 0x08; // plain: size class forced by bits 0-1
constexpr uint32_t SEQ_C_ulCodeFullCode = 0x30;    // tagged: code of the full form
constexpr uint32_t SEQ_C_ulCodeWriteZero = 0x40;   // a change of zero is written too
constexpr uint32_t SEQ_C_ulCodeShiftFull = 0x80;   // tagged full form: value shifted past the tag bits
constexpr uint32_t SEQ_C_ulCodeSmallUnsigned = 0x100;
constexpr uint32_t SEQ_C_ulCodeFullUnsigned = 0x200;
constexpr uint32_t SEQ_C_ulCodeThreeByteFull = 0x400;
constexpr uint32_t SEQ_C_ulCodeAbsolute = 0x800; // the number itself instead of its change
constexpr uint32_t SEQ_C_ulCodeAlwaysFull = 0x1000;
constexpr uint32_t SEQ_C_ulCodeTagged = 0x2000;
constexpr uint32_t SEQ_C_ulCodeSubtract = 0x4000; // decoder only

// The three tagged configurations of flag bits 0-5.
constexpr uint32_t SEQ_C_ulCodeConfigSmallBit = 0x1C;  // 1-byte form has the 1-bit code
constexpr uint32_t SEQ_C_ulCodeConfigMediumBit = 0x31; // 2-byte form has the 1-bit code
constexpr uint32_t SEQ_C_ulCodeConfigFullBit = 0x07;   // full form has the 1-bit code

// Appends the coded value at *pp_ucCursor (advanced by the bytes written), updates
// *p_lPrevious, ORs the size code (plain form: 1, 2 or 3) or the presence bit (tagged
// form: 1) into *p_ucTag and stores the change through p_lChange when given. Returns the
// number of bytes written (0 when the change was cut to nothing).
int32_t SEQ_fn_lEncodeDelta(int32_t lValue, int32_t *p_lPrevious, int32_t *p_lChange, uint8_t **pp_ucCursor,
                            int32_t lShift1, int32_t lShift2, uint32_t ulFlags, uint8_t *p_ucTag);
// Reads one coded number at *pp_ucCursor (advanced), updates *p_lPrevious and stores the
// raw number (before scaling) through p_lRaw when given. ulTagBits is the number's 2-bit
// size code (plain form) or presence bit (tagged form). A number that was not written
// leaves the previous word alone and gives 0.
int32_t SEQ_fn_lDecodeDelta(int32_t *p_lPrevious, const uint8_t **pp_ucCursor, int32_t *p_lRaw, int32_t lShift1,
                            int32_t lShift2, uint32_t ulFlags, uint32_t ulTagBits);
// The size in bytes of the coded number at *pp_ucCursor, which advances past it.
int32_t SEQ_fn_lSkipCoded(uint32_t ulTagBits, uint32_t ulFlags, const uint8_t **pp_ucCursor);
