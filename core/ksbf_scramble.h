// Scramble transforms, per-format keys and the string sequence of the block
// files. Shared by the game's block-file layer and the data writers: both
// sides must agree to the bit, so everything lives here and nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Two variants of the word transform; a file is written and read with the same one.
enum eKsbfVariant : uint8_t { KSBF_eVariantFirst = 0, KSBF_eVariantSecond = 1 };

// Per-format keys.
constexpr uint32_t KSBF_C_ulKeyCircuit = 0x6B3A91D5u;
constexpr uint32_t KSBF_C_ulKeyCarBank = 0x2F8C4E17u;
constexpr uint32_t KSBF_C_ulKeyCarSetup = 0x91E25A3Bu;
constexpr uint32_t KSBF_C_ulKeyRoster = 0x4D07B6C9u;
constexpr uint32_t KSBF_C_ulKeyLoadingPictures = 0xC35F1E82u;
constexpr uint32_t KSBF_C_ulKeyLoadingTexts = 0x17A9D04Eu;
constexpr uint32_t KSBF_C_ulKeyTextureBank = 0x8E6B2F71u;
constexpr uint32_t KSBF_C_ulKeyCockpit = 0x5C1D8A96u;
constexpr uint32_t KSBF_C_ulKeyPictureBank = 0xA2F4639Du;
constexpr uint32_t KSBF_C_ulKeyAnims = 0x3B97E50Cu;
constexpr uint32_t KSBF_C_ulKeyHud = 0xE4082DB3u;
constexpr uint32_t KSBF_C_ulKeyWeather = 0x7F53C168u;
constexpr uint32_t KSBF_C_ulKeyDictionary = 0x0DA6F9E4u;
constexpr uint32_t KSBF_C_ulKeyRecords = 0xB81C7A25u;

// Chain seeds: the chain restarts at every block so each block decodes on its own.
constexpr uint32_t KSBF_C_ulChainSeedFirst = 0x5A17C3E9u;
constexpr uint32_t KSBF_C_ulChainSeedSecond = 0xD2B4618Fu;
// Second variant multiplies by an odd constant, invertible modulo 2^32.
constexpr uint32_t KSBF_C_ulMultiplier = 0x9E3779B1u;

constexpr uint32_t KSBF_fn_ulModularInverse(uint32_t ulOdd) {
  // Newton iteration: each step doubles the number of correct low bits.
  uint32_t ulInv = ulOdd;
  for (int i = 0; i < 5; ++i) ulInv *= 2u - ulOdd * ulInv;
  return ulInv;
}
constexpr uint32_t KSBF_C_ulMultiplierInverse = KSBF_fn_ulModularInverse(KSBF_C_ulMultiplier);
static_assert(KSBF_C_ulMultiplier * KSBF_C_ulMultiplierInverse == 1u, "inverse multiplier");

constexpr uint32_t KSBF_fn_ulRotl(uint32_t ulValue, unsigned uShift) {
  return (ulValue << uShift) | (ulValue >> (32u - uShift));
}
constexpr uint32_t KSBF_fn_ulRotr(uint32_t ulValue, unsigned uShift) {
  return (ulValue >> uShift) | (ulValue << (32u - uShift));
}

// Header word, entry count and offset table are masked with the key alone.
constexpr uint32_t KSBF_fn_ulMaskHeaderWord(uint32_t ulWord, uint32_t ulKey) { return ulWord ^ ulKey; }

// String sequence: one byte per position in a string, combined by XOR (its own inverse).
struct stKsbfStringSequence {
  uint8_t a_ucByte[256];
};
constexpr stKsbfStringSequence KSBF_fn_stMakeStringSequence() {
  stKsbfStringSequence stSeq{};
  uint32_t ulState = 0x2545F491u;
  for (int i = 0; i < 256; ++i) {
    ulState = ulState * 1664525u + 1013904223u;
    stSeq.a_ucByte[i] = static_cast<uint8_t>(ulState >> 24);
  }
  return stSeq;
}
inline constexpr stKsbfStringSequence KSBF_C_stStringSequence = KSBF_fn_stMakeStringSequence();

inline void KSBF_fn_vScrambleString(char *p_cText, size_t ulLength) {
  for (size_t i = 0; i < ulLength && i < 256; ++i)
    p_cText[i] = static_cast<char>(static_cast<uint8_t>(p_cText[i]) ^ KSBF_C_stStringSequence.a_ucByte[i]);
}

// Little-endian word access into byte buffers (files are little-endian whatever the host).
inline uint32_t KSBF_fn_ulLoadLE(const uint8_t *p_ucBytes) {
  return static_cast<uint32_t>(p_ucBytes[0]) | (static_cast<uint32_t>(p_ucBytes[1]) << 8) |
         (static_cast<uint32_t>(p_ucBytes[2]) << 16) | (static_cast<uint32_t>(p_ucBytes[3]) << 24);
}
inline void KSBF_fn_vStoreLE(uint8_t *p_ucBytes, uint32_t ulValue) {
  p_ucBytes[0] = static_cast<uint8_t>(ulValue);
  p_ucBytes[1] = static_cast<uint8_t>(ulValue >> 8);
  p_ucBytes[2] = static_cast<uint8_t>(ulValue >> 16);
  p_ucBytes[3] = static_cast<uint8_t>(ulValue >> 24);
}

// Scrambles ulWordCount little-endian words in place, chained on the previous stored
// word; returns the sum of the plain words (the block checksum).
inline uint32_t KSBF_fn_ulScrambleBlock(uint8_t *p_ucWords, size_t ulWordCount, uint32_t ulKey, eKsbfVariant eVariant) {
  uint32_t ulSum = 0;
  if (eVariant == KSBF_eVariantFirst) {
    uint32_t ulChain = KSBF_C_ulChainSeedFirst ^ ulKey;
    for (size_t i = 0; i < ulWordCount; ++i) {
      uint32_t ulPlain = KSBF_fn_ulLoadLE(p_ucWords + 4 * i);
      ulSum += ulPlain;
      uint32_t ulStored = KSBF_fn_ulRotl(ulPlain ^ ulChain, 13) + ulKey;
      KSBF_fn_vStoreLE(p_ucWords + 4 * i, ulStored);
      ulChain = ulStored;
    }
  } else {
    uint32_t ulChain = KSBF_C_ulChainSeedSecond ^ ulKey;
    for (size_t i = 0; i < ulWordCount; ++i) {
      uint32_t ulPlain = KSBF_fn_ulLoadLE(p_ucWords + 4 * i);
      ulSum += ulPlain;
      uint32_t ulStored = ((ulPlain + KSBF_fn_ulRotl(ulChain, 5)) * KSBF_C_ulMultiplier) ^ ulKey;
      KSBF_fn_vStoreLE(p_ucWords + 4 * i, ulStored);
      ulChain = ulStored;
    }
  }
  return ulSum;
}

// The inverse of KSBF_fn_ulScrambleBlock; returns the sum of the plain words.
inline uint32_t KSBF_fn_ulUnscrambleBlock(uint8_t *p_ucWords, size_t ulWordCount, uint32_t ulKey,
                                          eKsbfVariant eVariant) {
  uint32_t ulSum = 0;
  if (eVariant == KSBF_eVariantFirst) {
    uint32_t ulChain = KSBF_C_ulChainSeedFirst ^ ulKey;
    for (size_t i = 0; i < ulWordCount; ++i) {
      uint32_t ulStored = KSBF_fn_ulLoadLE(p_ucWords + 4 * i);
      uint32_t ulPlain = KSBF_fn_ulRotr(ulStored - ulKey, 13) ^ ulChain;
      KSBF_fn_vStoreLE(p_ucWords + 4 * i, ulPlain);
      ulSum += ulPlain;
      ulChain = ulStored;
    }
  } else {
    uint32_t ulChain = KSBF_C_ulChainSeedSecond ^ ulKey;
    for (size_t i = 0; i < ulWordCount; ++i) {
      uint32_t ulStored = KSBF_fn_ulLoadLE(p_ucWords + 4 * i);
      uint32_t ulPlain = ((ulStored ^ ulKey) * KSBF_C_ulMultiplierInverse) - KSBF_fn_ulRotl(ulChain, 5);
      KSBF_fn_vStoreLE(p_ucWords + 4 * i, ulPlain);
      ulSum += ulPlain;
      ulChain = ulStored;
    }
  }
  return ulSum;
}
