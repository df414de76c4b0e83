// A sample driver inside the test program: its functions are bound straight into the
// engine's table and record what the engine asks of them.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"

// Binding puts the functions of rec into the sample family's table, and calls made through that
// table are then logged in g_stRec for a test to read. Plays, stops and transitions have lists of
// their own, while parameter changes, pauses, resumes and transition stops share one list of
// strings that keeps their relative order. A test can steer the answers through bPlaying and
// hNext, and can call the kept end callbacks itself.
struct stRecordedPlay {
  int32_t lResourceId;
  uint8_t ucVolume;
  tdrReal rPitch;
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lUser;
};
struct stRecorder {
  std::vector<stRecordedPlay> a_stPlays;
  std::vector<std::string> a_szCalls;
  std::vector<int32_t> a_lTransitions; // resource ids: play (current, next), then each set-next
  SND_tdpfnTransitionEnd p_fnTransitionEnd = nullptr;
  // Handle of the next play; it counts up, so the first two plays get 100 and 101.
  tdlSndVoice hNext = 100;
  std::vector<tdlSndVoice> a_hStopped;
  // One answer for every voice, whatever its handle; stopping a voice does not change it.
  int32_t bPlaying = 1;
};
// Inline, so that all source files of a test program share one recorder.
inline stRecorder g_stRec;

namespace rec {
inline tdlSndVoice fn_lPlay(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t, SND_tdpfnVoiceEnd p_fnEnd,
                            intptr_t lUser) {
  // A null resource is logged as id -1, null parameters as volume 0 and pitch 0.
  g_stRec.a_stPlays.push_back({p_stRes != nullptr ? p_stRes->lId : -1,
                               p_stParam != nullptr ? p_stParam->ucVolume : uint8_t(0),
                               p_stParam != nullptr ? p_stParam->rPitch : 0, p_fnEnd, lUser});
  return g_stRec.hNext++;
}
inline int32_t fn_bSetParam(tdlSndVoice, stSoundParam *p_stParam) {
  g_stRec.a_szCalls.push_back("set " + std::to_string(p_stParam->ucVolume));
  return 1;
}
inline void fn_vStop(tdlSndVoice hVoice) { g_stRec.a_hStopped.push_back(hVoice); }
inline int32_t fn_bPlaying(tdlSndVoice) { return g_stRec.bPlaying; }
inline void fn_vPause(tdlSndVoice) { g_stRec.a_szCalls.push_back("pause"); }
inline void fn_vResume(tdlSndVoice) { g_stRec.a_szCalls.push_back("resume"); }
// A sample conversion that keeps the data where the bank put it.
inline int32_t fn_bLoadBinary(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  stSndSampleMem &st = p_stRes->uRes.stSample;
  const stSndSampleDisk &stD = p_stDisk->uRes.stSample;
  st.lStorage = stD.lStorage;
  st.ucVolume = stD.ucVolume;
  st.bValid = 1;
  st.bLoop = stD.bLoop;
  st.ulRate = stD.ulRate;
  st.uwBits = stD.uwBits;
  st.uwChannels = stD.uwChannels;
  st.eZip = stD.eZip;
  st.ulEnd = stD.ulDataSize;
  // Points into the caller's buffer without a copy, so that buffer must outlive the resource. With
  // an offset of 64 the sample starts 64 bytes into it.
  st.p_vData = p_vData != nullptr ? static_cast<uint8_t *>(p_vData) + stD.ulDataOffset : nullptr;
  return 1;
}
inline tdlSndTransition fn_lPlayTransition(stSoundResource *p_stRes, stSoundResource *p_stNext,
                                           SND_tdpfnTransitionEnd p_fnEnd) {
  // A play adds two entries and a set-next one: playing 7 with no next, then setting 9, gives 7,
  // -1, 9.
  g_stRec.a_lTransitions.push_back(p_stRes->lId);
  g_stRec.a_lTransitions.push_back(p_stNext != nullptr ? p_stNext->lId : -1);
  g_stRec.p_fnTransitionEnd = p_fnEnd;
  return 77;
}
inline int32_t fn_bSetNextTransition(tdlSndTransition, stSoundResource *p_stNext) {
  g_stRec.a_lTransitions.push_back(p_stNext != nullptr ? p_stNext->lId : -1);
  return 1;
}
inline void fn_vStopTransition(tdlSndTransition) { g_stRec.a_szCalls.push_back("stop transition"); }
} // namespace rec

// Binds every family to its stubs, then the recording functions over the sample family.
inline void TST_fn_vBindRecordingDriver() {
  // The reset and the null bindings come before the recording entries, which would otherwise be
  // overwritten.
  SND_fn_vResetDriverBindings();
  SND_fn_vBindSxdDriver(nullptr);
  SND_fn_vBindCdDriver(nullptr);
  SND_fn_vBindMpegDriver(nullptr);
  // Takes functions of different signatures. The cast drops the type, so each function must match
  // the signature its table entry is called with.
  auto fn_vSet = [](long lIndex, auto p_fn) {
    g_a_stSxdFunctions[lIndex].p_fnFunction = reinterpret_cast<SND_tdpfnAny>(p_fn);
  };
  fn_vSet(E_SND_fn_lPlaySxd, &rec::fn_lPlay);
  fn_vSet(E_SND_fn_bSetParamSxd, &rec::fn_bSetParam);
  fn_vSet(E_SND_fn_vStopSxd, &rec::fn_vStop);
  fn_vSet(E_SND_fn_bTestIsPlayingSxd, &rec::fn_bPlaying);
  fn_vSet(E_SND_fn_vPauseSxd, &rec::fn_vPause);
  fn_vSet(E_SND_fn_vResumeSxd, &rec::fn_vResume);
  fn_vSet(E_SND_fn_bLoadResBinarySxd, &rec::fn_bLoadBinary);
  fn_vSet(E_SND_fn_lPlayTransitionSxd, &rec::fn_lPlayTransition);
  fn_vSet(E_SND_fn_bSetNextTransitionSxd, &rec::fn_bSetNextTransition);
  fn_vSet(E_SND_fn_vStopTransitionSxd, &rec::fn_vStopTransition);
  // Also puts hNext back to 100 and bPlaying to 1, so a test changes them after binding.
  g_stRec = stRecorder{};
}

// Ids in the order of the plays, repeats included.
inline std::vector<int32_t> TST_fn_a_lPlayedIds() {
  std::vector<int32_t> a_l;
  for (const stRecordedPlay &st : g_stRec.a_stPlays) a_l.push_back(st.lResourceId);
  return a_l;
}
