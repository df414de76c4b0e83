// Stand-in for the sound card's own library: the card's hardware voices show up as wave
// output devices named "Dream Wavetable Vox n" (plat_waveout.h), and six entry points,
// reached by ordinal as the card driver imports them, set each voice's front and rear
// levels, playback rate and distance value. The voices are mixed into the audio output,
// so the card is heard (or captured) like the system output.
// ZARN_CARD_VOICES sets the number of voices (8 by default, 0 = no card); ZARN_CARD_RECORD
// names a file that receives one line per call.
#pragma once
#include <cstdint>
#include <cstddef>

// Ordinal 2 (parameter 99: the card's ready query): 0 when the card is ready.
uint16_t PLT_fn_uwCardQuery(uint16_t uwParam, uint8_t *p_ucBuffer, uint16_t uwMode);
// Ordinal 3 (parameter 96: the master level 0..127, from the byte pointed to).
uint16_t PLT_fn_uwCardSetValue(uint16_t uwParam, const uint8_t *p_ucValue, uint16_t uwA, uint16_t uwB);
// Ordinal 13: rear levels of a voice; ordinal 14: front levels (0..65535 each).
uint16_t PLT_fn_uwCardRearVolume(uint16_t uwVoice, uint16_t uwLeft, uint16_t uwRight);
uint16_t PLT_fn_uwCardFrontVolume(uint16_t uwVoice, uint16_t uwLeft, uint16_t uwRight);
// Ordinal 15 (parameter 74: the distance value; 0xFFFF = near, lower values dull the voice).
uint16_t PLT_fn_uwCardVoiceValue(uint16_t uwVoice, uint16_t uwParam, uint16_t uwValue);
// Ordinal 16: playback rate of a voice in Hz.
uint16_t PLT_fn_uwCardPlaybackRate(uint16_t uwVoice, uint16_t uwRate);

// The entry point of an ordinal (2, 3, 13, 14, 15, 16), NULL for any other.
void *PLT_fn_p_vCardOrdinal(uint32_t ulOrdinal);

// Adds the card's voice devices once (the wave output calls it when it lists devices).
void PLT_fn_vCardAddDevices();

// Recording mode for tests: every call with its arguments.
struct PLT_stCardCall {
  uint32_t ulOrdinal;
  uint32_t a_ulArgs[4];
};
void PLT_fn_vCardRecord(bool bRecord);
// Copies up to ulMax recorded calls; returns how many were recorded in all.
size_t PLT_fn_ulCardCalls(PLT_stCardCall *a_stCalls, size_t ulMax);
void PLT_fn_vCardClearCalls();
