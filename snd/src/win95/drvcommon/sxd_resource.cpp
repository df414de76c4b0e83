// Sample resources in the drivers' memory form: conversion from the bank's disk form,
// loading of their data, unloading.
#include "snd/src/win95/drvcommon/sxd_interface.h"

#include <cstring>

namespace {

constexpr uint32_t C_ulMixRate = 22050;

bool fn_bFormatValid(const stSndSampleDisk &st) {
  if (st.uwBits != 8 && st.uwBits != 16) return false;
  if (st.uwChannels != 1 && st.uwChannels != 2) return false;
  if (st.ulRate == 0) return false;
  if (st.bLoop && (uint64_t)st.ulLoopStart + st.ulLoopLength > st.ulDataSize) return false;
  if ((uint64_t)st.ulDataOffset + st.ulDataSize > 0xFFFFFFFFull) return false;
  return true;
}

// 8-bit data is unsigned; the mixer reads signed 16-bit only.
int16_t *fn_p_swWiden(const uint8_t *p_ucData, uint32_t ulSize) {
  int16_t *p_sw = (int16_t *)SND_fn_pvMallocSnd(ulSize * 2 + 2);
  if (!p_sw) return nullptr;
  for (uint32_t i = 0; i < ulSize; i++) p_sw[i] = (int16_t)(((int32_t)p_ucData[i] - 128) * 256);
  return p_sw;
}

} // namespace

void SND_fn_vConvertSampleSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData,
                              bool bBaseStep) {
  if (p_stDisk->eType != TYPE_SAMPLE) _snd_assert("disk->eType==TYPE_SAMPLE", "sndwave", 1583);
  const stSndSampleDisk &stDisk = p_stDisk->uRes.stSample;
  if (stDisk.eZip != SAMPLE_PCM && stDisk.eZip != SAMPLE_AIFF)
    _snd_assert("(disk->uRes.stSample.eZip==SAMPLE_PCM)||(disk->uRes.stSample.eZip==SAMPLE_AIFF)", "sndwave", 1584);
  stSndSampleDisk stCopy = stDisk; // the disk form may share its storage with the memory form
  p_stRes->lId = p_stDisk->lId;
  p_stRes->eType = TYPE_SAMPLE;
  stSndSampleMem &stMem = p_stRes->uRes.stSample;
  void *p_vOwned = nullptr;
  memset(&stMem, 0, sizeof stMem);
  stMem.lStorage = stCopy.lStorage;
  stMem.ucVolume = stCopy.ucVolume;
  // Mend: offsets, sizes, format and rate from a bank are checked; a bad sample never plays.
  stMem.bValid = fn_bFormatValid(stCopy) ? 1 : 0;
  memcpy(stMem.a_lCarried, stCopy.a_lCarried, sizeof stMem.a_lCarried);
  stMem.bStream = stCopy.bStream;
  stMem.bLoop = stCopy.bLoop;
  uint32_t ulShift = (stCopy.uwBits == 16 ? 1 : 0) + (stCopy.uwChannels == 2 ? 1 : 0);
  if (stCopy.bStream) {
    memcpy(stMem.szFileName, stCopy.szFileName, sizeof stMem.szFileName - 1);
    stMem.szFileName[sizeof stMem.szFileName - 1] = 0;
    // Mend: every stream offset counts from the start of the file (the data offset
    // included), also the end of a sample that does not loop.
    stMem.ulFileOffset = stCopy.ulDataOffset;
    stMem.ulFileLoopStart = stCopy.bLoop ? stCopy.ulDataOffset + stCopy.ulLoopStart : 0;
    stMem.ulFileLoopEnd = stCopy.bLoop ? stCopy.ulDataOffset + stCopy.ulLoopStart + stCopy.ulLoopLength
                                       : stCopy.ulDataOffset + stCopy.ulDataSize;
  } else {
    stMem.p_vData = p_vData;
    stMem.ulLoopStart = stCopy.ulLoopStart >> ulShift;
    stMem.ulEnd = (stCopy.bLoop ? stCopy.ulLoopStart + stCopy.ulLoopLength : stCopy.ulDataSize) >> ulShift;
    if (stCopy.uwBits == 8 && p_vData && stMem.bValid) {
      p_vOwned = fn_p_swWiden((const uint8_t *)p_vData, stCopy.ulDataSize);
      stMem.p_vData = p_vOwned;
      if (!p_vOwned) stMem.bValid = 0;
    }
  }
  stMem.p_vDriver = p_vOwned;
  stMem.ulBaseStep = bBaseStep ? (uint32_t)((uint64_t)stCopy.ulRate * 256 / C_ulMixRate) : 0;
  stMem.ulRate = stCopy.ulRate;
  stMem.uwBits = stCopy.uwBits == 8 && !stCopy.bStream ? 16 : stCopy.uwBits;
  stMem.uwChannels = stCopy.uwChannels;
  stMem.eZip = C_lSxdKindSample;
}

bool SND_fn_bLoadSampleSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vSection,
                           bool bFromSection, bool bBaseStep) {
  const stSndSampleDisk &stDisk = p_stDisk->uRes.stSample;
  if (stDisk.bStream) {
    SND_fn_vConvertSampleSxd(p_stDisk, p_stRes, nullptr, bBaseStep);
    return true;
  }
  if (bFromSection && stDisk.lStorage == 1) {
    SND_fn_vConvertSampleSxd(p_stDisk, p_stRes, p_vSection ? (char *)p_vSection + stDisk.ulDataOffset : nullptr,
                             bBaseStep);
    return true;
  }
  void *p_vData = SND_fn_pvMallocSnd(stDisk.ulDataSize ? stDisk.ulDataSize : 1);
  char szPath[256];
  char szName[C_lSndSampleNameSize + 1];
  memcpy(szName, stDisk.szFileName, C_lSndSampleNameSize);
  szName[C_lSndSampleNameSize] = 0;
  SND_fn_vResolveFileName(szName, szPath);
  szPath[sizeof szPath - 1] = 0;
  if (!p_vData || !SND_fn_bLoadDataInMemAndSwap(p_vData, stDisk.ulDataSize, szPath, stDisk.ulDataOffset,
                                                stDisk.eZip == SAMPLE_AIFF)) {
    SND_fn_vDisplayError(11, szPath);
    if (p_vData) SND_fn_vFreeSnd(p_vData);
    return false;
  }
  SND_fn_vConvertSampleSxd(p_stDisk, p_stRes, p_vData, bBaseStep);
  // 8-bit data was widened into a copy of the driver's own.
  if (p_stRes->uRes.stSample.p_vDriver) SND_fn_vFreeSnd(p_vData);
  return true;
}

void SND_fn_vUnloadSampleSxd(stSoundResource *p_stRes) {
  stSndSampleMem &stMem = p_stRes->uRes.stSample;
  if (stMem.p_vDriver) SND_fn_vFreeSnd(stMem.p_vDriver);
  // Mend: data inside a bank's section belongs to the bank block, never freed here.
  else if (!stMem.bStream && stMem.p_vData && stMem.lStorage != 1) SND_fn_vFreeSnd(stMem.p_vData);
  stMem.p_vDriver = nullptr;
  stMem.p_vData = nullptr;
  p_stRes->eType = 0;
}

int32_t SND_fn_bIsSampleLoadedSxd(const stSoundResource *p_stRes) {
  return p_stRes->uRes.stSample.bStream || p_stRes->uRes.stSample.p_vData;
}
