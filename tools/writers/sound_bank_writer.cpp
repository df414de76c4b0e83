/*
 * Assembles a sound bank in memory and serialises it as little-endian words. The add functions
 * append a resource record, put its variable-length data in the bank's shared data area or sample
 * section, and return the record's index. Each record stores where its data starts relative to
 * that section, so the sections may only grow at their end. The event functions just fill a
 * record, which the caller places in the bank. The build function then works out the section
 * offsets and joins everything; the bank list is a separate file.
 */
#include "tools/writers/sound_bank_writer.h"

#include <cstring>

#include "platform/plat_path.h"

namespace {
void fn_vPut(std::vector<uint8_t> &a_uc, uint32_t ul) {
  for (int i = 0; i < 4; ++i) a_uc.push_back(static_cast<uint8_t>(ul >> (8 * i)));
}
// Unlike fn_vPut this overwrites four existing bytes, for fields at fixed places in a record.
void fn_vSet(uint8_t *p_uc, uint32_t ul) {
  for (int i = 0; i < 4; ++i) p_uc[i] = static_cast<uint8_t>(ul >> (8 * i));
}
// Body word k holds bytes 8 + 4k of the record.
void fn_vWord(stWrtSoundResource &st, int k, uint32_t ul) { fn_vSet(st.a_ucBody.data() + 4 * k, ul); }

// The index returned is the position in the bank, not lId, so it holds only while earlier
// resources are neither removed nor reordered.
int32_t fn_lAppend(stWrtSoundBank &stBank, const stWrtSoundResource &st) {
  stBank.a_stResources.push_back(st);
  return static_cast<int32_t>(stBank.a_stResources.size() - 1);
}
} // namespace

stWrtSoundEvent WRT_fn_stPlayEvent(int32_t lId, int32_t lResource, int32_t rPitchSpread, bool bUpdate) {
  stWrtSoundEvent st;
  st.lId = lId;
  st.eType = 1;
  st.a_lWords = {lResource, rPitchSpread, 0, 0, 1, bUpdate ? 1 : 0};
  return st;
}

// The stop flag goes in word 4, whereas a play event has its update flag in word 5 and a constant
// 1 in word 4.
stWrtSoundEvent WRT_fn_stStopEvent(int32_t lId, int32_t lEvent, bool bStopVoice) {
  stWrtSoundEvent st;
  st.lId = lId;
  st.eType = 2;
  st.a_lWords = {lEvent, 0, 0, 0, bStopVoice ? 1 : 0, 0};
  return st;
}

// Scale and offset take words 1 and 2, which moves the pitch spread to word 3; in a play event it
// is word 1. The type is stored as given, without a check.
stWrtSoundEvent WRT_fn_stCoefEvent(int32_t lId, int32_t eType, int32_t lResource, int32_t rScale, int32_t rOffset,
                                   int32_t rPitchSpread, bool bUpdate) {
  stWrtSoundEvent st;
  st.lId = lId;
  st.eType = eType;
  st.a_lWords = {lResource, rScale, rOffset, rPitchSpread, 1, bUpdate ? 1 : 0};
  return st;
}

stWrtSoundEvent WRT_fn_stStopAllEvent(int32_t lId) {
  stWrtSoundEvent st;
  st.lId = lId;
  st.eType = 3;
  // Word 0 holds -1 in place of an event number.
  st.a_lWords = {-1, 0, 0, 0, 1, 0};
  return st;
}

stWrtSoundEvent WRT_fn_stStopAndGoEvent(int32_t lId, int32_t lEvent, int32_t lNext) {
  stWrtSoundEvent st;
  st.lId = lId;
  st.eType = 4;
  st.a_lWords = {lEvent, lNext, 0, 0, 1, 0};
  return st;
}

int32_t WRT_fn_lAddSample(stWrtSoundBank &stBank, int32_t lId, const stWrtSample &stSample) {
  stWrtSoundResource st;
  st.lId = lId;
  st.eType = 1;
  // Taken before the samples are appended, so it is the start of this sample within the sample
  // section.
  uint32_t ulOffset = static_cast<uint32_t>(stBank.a_ucSamples.size());
  uint32_t ulBytes = static_cast<uint32_t>(stSample.a_wPcm.size() * 2);
  for (int16_t w : stSample.a_wPcm) {
    stBank.a_ucSamples.push_back(static_cast<uint8_t>(w & 0xFF));
    stBank.a_ucSamples.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
  uint32_t ulFrameBytes = 2u * stSample.uwChannels;
  // A loop length of zero means the whole sample: 1000 values in two channels are 2000 bytes at 4
  // bytes a frame, so 500 frames. The division also runs for samples that do not loop, so
  // uwChannels must not be zero when ulLoopFrames is.
  uint32_t ulLoopFrames = stSample.ulLoopFrames != 0 ? stSample.ulLoopFrames : ulBytes / ulFrameBytes;
  fn_vWord(st, 0, 1); // data in the bank's sample section
  fn_vWord(st, 1, ulBytes);
  fn_vWord(st, 2, ulOffset);
  // Sets only the lowest byte of word 3; the other resource types write that whole word.
  st.a_ucBody[12] = stSample.ucVolume;
  fn_vWord(st, 4, static_cast<uint32_t>(stSample.lPriority));
  fn_vWord(st, 9, 0); // not streamed
  fn_vWord(st, 10, stSample.bLoop ? 1 : 0);
  // Loop start and length are given in frames but stored in bytes: frame 100 of a stereo sample
  // becomes 400. Both are zero without a loop.
  fn_vWord(st, 11, stSample.bLoop ? stSample.ulLoopStartFrame * ulFrameBytes : 0);
  fn_vWord(st, 12, stSample.bLoop ? ulLoopFrames * ulFrameBytes : 0);
  fn_vWord(st, 13, stSample.ulRate);
  // Word 14 is filled as two 16-bit halves, the bits per value and the channel count. Only their
  // low bytes are set here, so the channel count has to stay below 256.
  st.a_ucBody[56] = 16;
  st.a_ucBody[58] = static_cast<uint8_t>(stSample.uwChannels);
  fn_vWord(st, 15, 1); // PCM
  return fn_lAppend(stBank, st);
}

int32_t WRT_fn_lAddSwitch(stWrtSoundBank &stBank, int32_t lId, int32_t lKind, int32_t lDefault,
                          const std::vector<std::array<int32_t, 2>> &a_stCases, uint8_t ucVolume) {
  stWrtSoundResource st;
  st.lId = lId;
  st.eType = 5;
  // The offset must be read before the cases are appended. With 24 bytes already in the data area,
  // a switch with two cases stores 24 and the area grows to 40.
  fn_vWord(st, 2, static_cast<uint32_t>(stBank.a_ucDataArea.size()));
  fn_vWord(st, 3, ucVolume);
  fn_vWord(st, 6, static_cast<uint32_t>(a_stCases.size()));
  fn_vWord(st, 7, static_cast<uint32_t>(lKind));
  fn_vWord(st, 8, static_cast<uint32_t>(lDefault));
  for (const auto &a_l : a_stCases) {
    fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(a_l[0]));
    fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(a_l[1]));
  }
  return fn_lAppend(stBank, st);
}

int32_t WRT_fn_lAddSplit(stWrtSoundBank &stBank, int32_t lId, bool bKeepAlive,
                         const std::vector<stWrtSplitRange> &a_stRanges, uint8_t ucVolume) {
  stWrtSoundResource st;
  st.lId = lId;
  st.eType = 6;
  fn_vWord(st, 2, static_cast<uint32_t>(stBank.a_ucDataArea.size()));
  fn_vWord(st, 3, ucVolume);
  fn_vWord(st, 4, static_cast<uint32_t>(a_stRanges.size()));
  fn_vWord(st, 5, bKeepAlive ? 1 : 0);
  // Each range takes nine words, 36 bytes, the last two of them zero.
  for (const stWrtSplitRange &stR : a_stRanges) {
    for (int32_t l :
         {stR.lResource, stR.rLow, stR.rFadeInEnd, stR.rFadeOutStart, stR.rHigh, stR.rPitchScale, stR.lVolume, 0, 0})
      fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(l));
  }
  return fn_lAppend(stBank, st);
}

int32_t WRT_fn_lAddSequence(stWrtSoundBank &stBank, int32_t lId, const std::vector<int32_t> &a_lElements, bool bLoop,
                            int32_t lLoopStart, int32_t lLoopEnd, int32_t lLoops, uint8_t ucVolume) {
  stWrtSoundResource st;
  st.lId = lId;
  st.eType = 4;
  fn_vWord(st, 2, static_cast<uint32_t>(stBank.a_ucDataArea.size()));
  fn_vWord(st, 3, ucVolume);
  // The loop bounds and count below are stored even when this flag is 0.
  fn_vWord(st, 4, bLoop ? 1 : 0);
  fn_vWord(st, 5, static_cast<uint32_t>(lLoopStart));
  fn_vWord(st, 6, static_cast<uint32_t>(lLoopEnd));
  fn_vWord(st, 7, static_cast<uint32_t>(lLoops));
  fn_vWord(st, 8, static_cast<uint32_t>(a_lElements.size()));
  // An element takes 16 bytes: three zero words, then its value.
  for (int32_t lElement : a_lElements) {
    for (int i = 0; i < 3; ++i) fn_vPut(stBank.a_ucDataArea, 0);
    fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(lElement));
  }
  return fn_lAppend(stBank, st);
}

int32_t WRT_fn_lAddTheme(stWrtSoundBank &stBank, int32_t lId, int32_t lLoopPart, int32_t lFirst,
                         const std::vector<stWrtThemePart> &a_stParts, uint8_t ucVolume) {
  stWrtSoundResource st;
  st.lId = lId;
  st.eType = 7;
  uint32_t ulParts = static_cast<uint32_t>(stBank.a_ucDataArea.size());
  fn_vWord(st, 2, ulParts);
  fn_vWord(st, 3, ucVolume);
  fn_vWord(st, 4, static_cast<uint32_t>(lLoopPart));
  fn_vWord(st, 5, static_cast<uint32_t>(a_stParts.size()));
  fn_vWord(st, 6, static_cast<uint32_t>(lFirst));
  // The part list, then each part's transition table behind it.
  uint32_t ulTables = ulParts + 12 * static_cast<uint32_t>(a_stParts.size());
  // ulTables runs ahead to where each part's table will land. In an empty data area, two parts
  // with one and two transitions take 24 bytes of list, so their tables start at 24 and 32 and end
  // at 48.
  for (const stWrtThemePart &stP : a_stParts) {
    fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(stP.lResource));
    fn_vPut(stBank.a_ucDataArea, ulTables);
    fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(stP.a_stTransitions.size()));
    ulTables += 8 * static_cast<uint32_t>(stP.a_stTransitions.size());
  }
  // The tables have to follow in the same part order as the list, without gaps, or the offsets
  // stored above would point at the wrong transitions.
  for (const stWrtThemePart &stP : a_stParts)
    for (const auto &a_l : stP.a_stTransitions) {
      fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(a_l[0]));
      fn_vPut(stBank.a_ucDataArea, static_cast<uint32_t>(a_l[1]));
    }
  return fn_lAppend(stBank, st);
}

std::vector<uint8_t> WRT_fn_a_ucBuildSoundBank(const stWrtSoundBank &stBank) {
  // The sizes here must match what is written below: a header of nine words, 32 bytes an event and
  // 92 a resource (two words and an 84-byte body). Two events and three resources put the
  // resources at 100 and, with an empty data area, the MPEG section at 376.
  uint32_t ulEvents = 36, ulResources = ulEvents + 32 * static_cast<uint32_t>(stBank.a_stEvents.size());
  uint32_t ulMpeg = ulResources + 92 * static_cast<uint32_t>(stBank.a_stResources.size()) +
                    static_cast<uint32_t>(stBank.a_ucDataArea.size());
  uint32_t ulMidi = ulMpeg + static_cast<uint32_t>(stBank.a_ucMpeg.size());
  uint32_t ulSamples = ulMidi + static_cast<uint32_t>(stBank.a_ucMidi.size());
  uint32_t ulEnd = ulSamples + static_cast<uint32_t>(stBank.a_ucSamples.size());
  std::vector<uint8_t> a_uc;
  for (uint32_t ul : {stBank.ulWord0, ulEvents, static_cast<uint32_t>(stBank.a_stEvents.size()), ulResources,
                      static_cast<uint32_t>(stBank.a_stResources.size()), ulMpeg, ulMidi, ulSamples, ulEnd})
    fn_vPut(a_uc, ul);
  for (const stWrtSoundEvent &st : stBank.a_stEvents) {
    fn_vPut(a_uc, static_cast<uint32_t>(st.lId));
    fn_vPut(a_uc, static_cast<uint32_t>(st.eType));
    for (int32_t l : st.a_lWords) fn_vPut(a_uc, static_cast<uint32_t>(l));
  }
  for (const stWrtSoundResource &st : stBank.a_stResources) {
    fn_vPut(a_uc, static_cast<uint32_t>(st.lId));
    fn_vPut(a_uc, static_cast<uint32_t>(st.eType));
    a_uc.insert(a_uc.end(), st.a_ucBody.begin(), st.a_ucBody.end());
  }
  // This order must match the offsets above. The data area has no header word of its own; it
  // starts right behind the last resource record.
  for (const std::vector<uint8_t> *p_a :
       {&stBank.a_ucDataArea, &stBank.a_ucMpeg, &stBank.a_ucMidi, &stBank.a_ucSamples})
    a_uc.insert(a_uc.end(), p_a->begin(), p_a->end());
  return a_uc;
}

bool WRT_fn_bWriteSoundBank(const std::string &szPath, const stWrtSoundBank &stBank) {
  std::vector<uint8_t> a_uc = WRT_fn_a_ucBuildSoundBank(stBank);
  return PLT_fn_bWriteFileAtomic(szPath.c_str(), a_uc.data(), a_uc.size());
}

bool WRT_fn_bWriteBankList(const std::string &szPath, const std::vector<std::string> &a_szNames) {
  std::vector<uint8_t> a_uc;
  for (const std::string &sz : a_szNames) {
    uint8_t a_ucName[16] = {};
    // At most 15 characters are copied, so the zero-filled 16-byte field stays terminated; longer
    // names are cut.
    std::memcpy(a_ucName, sz.data(), sz.size() < 15 ? sz.size() : 15);
    a_uc.insert(a_uc.end(), a_ucName, a_ucName + 16);
    // Three zero words complete an entry of 28 bytes.
    for (int i = 0; i < 3; ++i) fn_vPut(a_uc, 0);
  }
  return PLT_fn_bWriteFileAtomic(szPath.c_str(), a_uc.data(), a_uc.size());
}
