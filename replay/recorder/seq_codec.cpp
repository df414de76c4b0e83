// Delta codec of the keyframes (see seq_codec.h).
#include "replay/recorder/seq_codec.h"

namespace {

// Bytes of a coded number: plain form by its 2-bit size code, tagged form by
// (flag bits 0-1) x 4 + (first byte bits 0-1); a 4 reads 3 in the 3-byte full form.
constexpr int32_t C_a_lPlainSizes[4] = {0, 1, 2, 4};
// Each usable row gives its one-bit form both even columns, since that form's code is a 0 in the
// lowest bit, and the other two forms get columns 1 and 3. Flag bits 1 with first byte bits 3 give
// index 7, a size of 4. The codes in flag bits 2-3 and 4-5, which the encoder writes, must agree
// with this table. Row 2 has no sizes.
constexpr int32_t C_a_lTaggedSizes[16] = {1, 4, 1, 2, 2, 1, 2, 4, 0, 0, 0, 0, 4, 2, 4, 1};

int32_t fn_lFullSize(int32_t lSize, uint32_t ulFlags) {
  return (lSize == 4 && (ulFlags & SEQ_C_ulCodeThreeByteFull) != 0) ? 3 : lSize;
}

// Shifts come from the channel types' constants; kept within a 32-bit word.
uint32_t fn_ulShift(int32_t lShift) { return static_cast<uint32_t>(lShift) & 31u; }

// With the absolute form the small forms follow the full form's signedness.
uint32_t fn_ulNormalise(uint32_t ulFlags) {
  // Encoder and decoder both pass their flags through here, so they agree on the sign of the small
  // forms.
  if ((ulFlags & SEQ_C_ulCodeAbsolute) == 0) return ulFlags;
  ulFlags &= ~SEQ_C_ulCodeSmallUnsigned;
  if ((ulFlags & SEQ_C_ulCodeFullUnsigned) != 0) ulFlags |= SEQ_C_ulCodeSmallUnsigned;
  return ulFlags;
}

void fn_vPutBytes(uint8_t **pp_ucCursor, uint32_t ulValue, int32_t lCount) {
  // The low byte goes first, so 0x1234 is stored as 34 12. This puts a tag code, held in the
  // lowest bits, into the first byte, where the decoder looks for it.
  for (int32_t i = 0; i < lCount; ++i) (*pp_ucCursor)[i] = static_cast<uint8_t>(ulValue >> (8 * i));
  *pp_ucCursor += lCount;
}

uint32_t fn_ulGetBytes(const uint8_t *p_ucCursor, int32_t lCount) {
  uint32_t ul = 0;
  for (int32_t i = 0; i < lCount; ++i) ul |= static_cast<uint32_t>(p_ucCursor[i]) << (8 * i);
  return ul;
}

// Does the change fit a small form with a range of (ulUnit << s) (unsigned: twice that)?
bool fn_bFits(int32_t lChange, int64_t llHalfRange, uint32_t ulShift, bool bUnsigned) {
  // A half range of 128 with shift 0 accepts -128 to 127, or 0 to 255 unsigned; shift 2 widens the
  // signed range to -512 to 511. The 64-bit type keeps large shifts from overflowing.
  const int64_t llHalf = llHalfRange << ulShift;
  if (bUnsigned) return static_cast<int64_t>(static_cast<uint32_t>(lChange)) <= 2 * llHalf - 1;
  return lChange >= -llHalf && lChange <= llHalf - 1;
}

// The change cut toward zero to a multiple of 1 << s.
uint32_t fn_ulCut(int32_t lChange, uint32_t ulShift, bool bUnsigned) {
  const uint32_t ulMask = ~((1u << ulShift) - 1u);
  if (bUnsigned || lChange >= 0) return static_cast<uint32_t>(lChange) & ulMask;
  // Masking the magnitude rounds toward zero: -7 with shift 2 becomes -4, where masking -7
  // directly would give -8. The negation is done in 64 bits because the lowest 32-bit value has no
  // positive counterpart.
  const uint64_t ullMagnitude = static_cast<uint64_t>(-static_cast<int64_t>(lChange)) & ulMask;
  return static_cast<uint32_t>(0u - static_cast<uint32_t>(ullMagnitude));
}

// Which form carries the 1-bit code in a tagged configuration: 1 small, 2 medium, 4 full.
int32_t fn_lOneBitForm(uint32_t ulFlags) {
  switch (ulFlags & 3u) {
  case 0: return 1;
  case 1: return 2;
  case 3: return 4;
  default: return 0;
  }
}

} // namespace

// Tries the one-byte form, then two bytes, then the full form, and returns the bytes written.
// *p_lPrevious becomes the rounded value, not lValue, so rounding errors do not build up. From 100
// to 107 with shift 1, the change 7 is cut to 6, a 3 is written and the previous value becomes
// 106.
int32_t SEQ_fn_lEncodeDelta(int32_t lValue, int32_t *p_lPrevious, int32_t *p_lChange, uint8_t **pp_ucCursor,
                            int32_t lShift1, int32_t lShift2, uint32_t ulFlags, uint8_t *p_ucTag) {
  ulFlags = fn_ulNormalise(ulFlags);
  const bool bTagged = (ulFlags & SEQ_C_ulCodeTagged) != 0;
  const bool bSmallUnsigned = (ulFlags & SEQ_C_ulCodeSmallUnsigned) != 0;
  const uint32_t ulPrevious = static_cast<uint32_t>(*p_lPrevious);
  const int32_t lChange =
      (ulFlags & SEQ_C_ulCodeAbsolute) != 0 ? lValue : static_cast<int32_t>(static_cast<uint32_t>(lValue) - ulPrevious);
  if (p_lChange != nullptr) *p_lChange = lChange;
  const uint32_t ulSmallCode = ulFlags & 3u;
  const uint32_t ulMediumCode = (ulFlags >> 2) & 3u;
  const uint32_t ulFullCode = (ulFlags >> 4) & 3u;

  if ((ulFlags & SEQ_C_ulCodeAlwaysFull) == 0) {
    for (int32_t lForm = 1; lForm <= 2; ++lForm) {
      const uint32_t ulShift = fn_ulShift(lForm == 1 ? lShift1 : lShift2);
      const uint32_t ulCode = lForm == 1 ? ulSmallCode : ulMediumCode;
      bool bFits;
      if (bTagged) {
        // A two-bit code leaves 6 bits of a byte or 14 of two, hence half ranges of 32 and 0x2000.
        // A one-bit code leaves one bit more and doubles them.
        const int64_t llBase = lForm == 1 ? 32 : 0x2000;
        bFits = fn_bFits(lChange, ulCode != 0 ? llBase : 2 * llBase, ulShift, bSmallUnsigned);
      } else if ((ulFlags & SEQ_C_ulCodeForcedClass) != 0) {
        // A forced class is taken without a range check, so the caller must know that its changes
        // fit.
        bFits = (ulFlags & static_cast<uint32_t>(lForm)) != 0;
      } else {
        bFits = fn_bFits(lChange, lForm == 1 ? 128 : 0x8000, ulShift, bSmallUnsigned);
      }
      if (!bFits) continue;
      const uint32_t ulCut = fn_ulCut(lChange, ulShift, bSmallUnsigned);
      // A change that rounds to zero writes nothing and leaves the previous value and the tag
      // alone, so small changes add up until one is large enough.
      if (lForm == 1 && ulCut == 0 && (ulFlags & SEQ_C_ulCodeWriteZero) == 0) return 0;
      // Mend: an absolute number becomes the previous word, as the decoder makes it.
      *p_lPrevious = static_cast<int32_t>((ulFlags & SEQ_C_ulCodeAbsolute) != 0 ? ulCut : ulPrevious + ulCut);
      uint32_t ulN = bSmallUnsigned ? ulCut >> ulShift : static_cast<uint32_t>(static_cast<int32_t>(ulCut) >> ulShift);
      // The code goes below the number: 5 with code 3 becomes 23, and with a one-bit code 10.
      if (bTagged) ulN = ulCode != 0 ? (ulN << 2) | ulCode : ulN << 1;
      fn_vPutBytes(pp_ucCursor, ulN, lForm);
      *p_ucTag |= bTagged ? 1u : static_cast<uint8_t>(lForm);
      return lForm;
    }
  }

  // The full form holds the value itself.
  uint32_t ulWritten = static_cast<uint32_t>(lValue);
  if (bTagged) {
    const bool bShift = (ulFlags & SEQ_C_ulCodeShiftFull) != 0;
    if (ulFullCode != 0) {
      if (bShift) {
        *p_lPrevious = lValue;
        // Shifting keeps the low bits but pushes out the top two, so the value must leave them
        // free.
        ulWritten = (ulWritten << 2) | ulFullCode;
      } else {
        *p_lPrevious = static_cast<int32_t>(ulWritten & ~3u);
        // Here the code replaces the value's two lowest bits. The previous value drops them too:
        // 103 is remembered as 100.
        ulWritten = (ulWritten & ~3u) | ulFullCode;
      }
    } else if (bShift) {
      *p_lPrevious = lValue;
      ulWritten <<= 1;
    } else {
      ulWritten &= ~1u;
      *p_lPrevious = static_cast<int32_t>(ulWritten);
    }
  } else {
    *p_lPrevious = lValue;
  }
  const int32_t lBytes = (ulFlags & SEQ_C_ulCodeThreeByteFull) != 0 ? 3 : 4;
  fn_vPutBytes(pp_ucCursor, ulWritten, lBytes);
  *p_ucTag |= bTagged ? 1u : 3u;
  return lBytes;
}

// Moves past one number without decoding it. SEQ_fn_lDecodeDelta takes its size from here, so
// skipping and decoding stay in step.
int32_t SEQ_fn_lSkipCoded(uint32_t ulTagBits, uint32_t ulFlags, const uint8_t **pp_ucCursor) {
  int32_t lSize;
  if ((ulFlags & SEQ_C_ulCodeTagged) != 0) {
    // A clear tag bit means that no number was stored. When zeros are written as well, a number is
    // present regardless of the bit.
    if ((ulTagBits & 1u) == 0 && (ulFlags & SEQ_C_ulCodeWriteZero) == 0) return 0;
    lSize = fn_lFullSize(C_a_lTaggedSizes[(ulFlags & 3u) * 4 + ((*pp_ucCursor)[0] & 3u)], ulFlags);
  } else {
    const uint32_t ulCode = (ulFlags & SEQ_C_ulCodeForcedClass) != 0 ? (ulFlags & 3u) : (ulTagBits & 3u);
    lSize = fn_lFullSize(C_a_lPlainSizes[ulCode], ulFlags);
  }
  *pp_ucCursor += lSize;
  return lSize;
}

// Returns the stored number before its shift is applied, or 0 when nothing was stored; the rebuilt
// value is in *p_lPrevious.
int32_t SEQ_fn_lDecodeDelta(int32_t *p_lPrevious, const uint8_t **pp_ucCursor, int32_t *p_lRaw, int32_t lShift1,
                            int32_t lShift2, uint32_t ulFlags, uint32_t ulTagBits) {
  ulFlags = fn_ulNormalise(ulFlags);
  const bool bTagged = (ulFlags & SEQ_C_ulCodeTagged) != 0;
  const uint8_t *p_ucStart = *pp_ucCursor;
  const int32_t lSize = SEQ_fn_lSkipCoded(ulTagBits, ulFlags, pp_ucCursor);
  if (p_lRaw != nullptr) *p_lRaw = 0;
  if (lSize == 0) return 0;
  const uint32_t ulBytes = fn_ulGetBytes(p_ucStart, lSize);
  int32_t lNumber;
  if (lSize <= 2) {
    const bool bUnsigned = (ulFlags & SEQ_C_ulCodeSmallUnsigned) != 0;
    const int32_t lBits = 8 * lSize;
    const uint32_t ulShiftOut = (32 - lBits);
    lNumber = bUnsigned ? static_cast<int32_t>(ulBytes)
                        : static_cast<int32_t>(ulBytes << ulShiftOut) >> ulShiftOut; // sign-extended
    if (bTagged) {
      // The code bits are dropped after the sign extension, so negative numbers survive: -2 with
      // code 3 is stored as 0xFB, read as -5, and shifted down to -2.
      const int32_t lTagShift = fn_lOneBitForm(ulFlags) == lSize ? 1 : 2;
      lNumber = bUnsigned ? static_cast<int32_t>(static_cast<uint32_t>(lNumber) >> lTagShift) : lNumber >> lTagShift;
    }
    const uint32_t ulPrevious = static_cast<uint32_t>(*p_lPrevious);
    if ((ulFlags & SEQ_C_ulCodeAbsolute) != 0) {
      *p_lPrevious = lNumber;
    } else {
      const uint32_t ulStep = static_cast<uint32_t>(lNumber) << fn_ulShift(lSize == 1 ? lShift1 : lShift2);
      *p_lPrevious =
          static_cast<int32_t>((ulFlags & SEQ_C_ulCodeSubtract) != 0 ? ulPrevious - ulStep : ulPrevious + ulStep);
    }
  } else {
    const bool bUnsigned = (ulFlags & SEQ_C_ulCodeFullUnsigned) != 0;
    // Three signed bytes are moved to the top of the word and back to extend their sign.
    lNumber = (lSize == 3 && !bUnsigned) ? static_cast<int32_t>(ulBytes << 8) >> 8 : static_cast<int32_t>(ulBytes);
    if (bTagged) {
      const bool bOneBit = fn_lOneBitForm(ulFlags) == 4;
      if ((ulFlags & SEQ_C_ulCodeShiftFull) == 0) {
        // Clears the code in place, matching the low bits the encoder gave up.
        lNumber = static_cast<int32_t>(static_cast<uint32_t>(lNumber) & (bOneBit ? ~1u : ~3u));
      } else {
        const int32_t lTagShift = bOneBit ? 1 : 2;
        lNumber = bUnsigned ? static_cast<int32_t>(static_cast<uint32_t>(lNumber) >> lTagShift) : lNumber >> lTagShift;
      }
    }
    *p_lPrevious = lNumber;
  }
  if (p_lRaw != nullptr) *p_lRaw = lNumber;
  return lNumber;
}
