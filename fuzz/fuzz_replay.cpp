// Fuzz targets of the files the replays read back: a saved lap of circuit "Fuzz" (listed
// and read as the saved-lap list reads every "Fuz_*.seq"), and a saved replay shown by name
// with its highlights (opened twice, stepped across its keyframes, forwards and back,
// closed). Whatever the file holds, the recorder's heap must be whole again afterwards and
// no file may stay open.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "fuzz/fuzz_harness.h"
#include "race/competitor.h"
#include "core/shell_util.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/replay_control.h"
#include "replay/replay_saved.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace {

constexpr size_t C_ulHeap = 4u << 20;

// The saved laps are listed from the folder on disk and read through the recorder's files.
std::string fn_szLapFolder() { return FZ_fn_szInstall() + "/fzlaps/"; }

void fn_vStartRecorder(const std::string &szFolder) {
  fn_vInitMathTables();
  if (g_p_lSeqHeap == nullptr || SEQ_fn_ulHeapSize() != C_ulHeap / SEQ_C_ulHeapGranule * SEQ_C_ulHeapGranule) {
    g_ulSeqHeapSize = C_ulHeap;
    MEM_fn_vSelectDynamic();
    SEQ_fn_p_stCreateHeap();
  } else {
    SEQ_fn_lResetHeap();
  }
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  SEQ_fn_vClearMemoryFiles();
  if (SEQ_fn_lInitGameRecorder() != 0) std::abort();
  std::snprintf(g_szSeqFolder, sizeof g_szSeqFolder, "%s", szFolder.c_str());
  std::strcpy(g_szCircuitName, "Fuzz");
  g_lNbCompetitors = 2;
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 2;
  g_lNbGhostCars = 0;
  for (int32_t i = 0; i < 2; ++i) {
    g_ax_stCars[i] = stCar{};
    g_ax_stCars[i].lCarIndex = i;
    g_a_stCompetitor[i] = stCompetitor{};
    g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
  }
}

void fn_vEndRecorder(int64_t llWhole) {
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  if (SEQ_fn_lLargestFreeBlock() != llWhole || SEQ_fn_lOpenMemoryFiles() != 0) std::abort();
  SEQ_fn_lCloseGameRecorder();
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  SEQ_fn_vClearMemoryFiles();
  g_lNbCompetitors = g_lNbRaceComputers = 0;
}

// A replay of the two cars as the ring records it: n keyframes, the scene of keyframe
// lCut carrying the cut flag (-1 none).
tdaFzBytes fn_aRecordReplay(const char *szName, int32_t lFrames, int32_t lCut) {
  g_ucGameMode = 1;
  REPLAY_fn_vResetForRace();
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  tdaFzBytes a;
  if (REPLAY_fn_lCreateSegment(&stSeq, g_lSeqFileDriver, szName, 1, 3, nullptr, g_p_stReplayLive) != 0) return a;
  for (int32_t f = 0; f < lFrames; ++f) {
    g_lDeltaTime = 6553;
    g_ax_stCars[0].stMeca_.stPosition = {f << 16, 3 << 16, 0};
    g_ax_stCars[1].stMeca_.stPosition = {f << 15, -(3 << 16), 0};
    g_lReplayCutMarker = f == lCut ? 1 : 0;
    SEQ_fn_lRecordFrame(&stSeq);
  }
  g_lReplayCutMarker = 0;
  SEQ_fn_lCloseGameSequence(&stSeq);
  REPLAY_fn_vFreeTargetSets();
  size_t ul = 0;
  const uint8_t *p_uc = SEQ_fn_p_ucGetMemoryFile((std::string(g_szSeqFolder) + szName + ".seq").c_str(), &ul);
  if (p_uc != nullptr) a.assign(p_uc, p_uc + ul);
  return a;
}

} // namespace

void FZ_fn_vRunSavedLap(const uint8_t *p_uc, size_t ulSize) {
  std::error_code xError;
  std::filesystem::remove_all(fn_szLapFolder(), xError);
  std::filesystem::create_directories(fn_szLapFolder(), xError);
  std::ofstream(fn_szLapFolder() + "Fuz_0.seq").put('\0');
  fn_vStartRecorder(fn_szLapFolder());
  const int64_t llWhole = SEQ_fn_lLargestFreeBlock();
  if (!SEQ_fn_bPutMemoryFile((fn_szLapFolder() + "Fuz_0.seq").c_str(), p_uc, ulSize)) std::abort();
  REPLAY_fn_vListSavedLaps();
  if (g_stSavedLaps.lCount < 0 || g_stSavedLaps.lCount > 1) std::abort();
  stSavedLapList *p_stList = nullptr;
  if (REPLAY_fn_lChooseSavedLapEntry(&p_stList) < 0 || p_stList != &g_stSavedLaps) std::abort();
  g_stSavedLaps = stSavedLapList{};
  fn_vEndRecorder(llWhole);
}

void FZ_fn_vRunSavedReplay(const uint8_t *p_uc, size_t ulSize) {
  fn_vStartRecorder("fz/");
  const int64_t llWhole = SEQ_fn_lLargestFreeBlock();
  g_ucGameMode = 1;
  REPLAY_fn_vResetForRace();
  if (!SEQ_fn_bPutMemoryFile("fz/Fuz1812A.seq", p_uc, ulSize)) std::abort();
  g_lReplayMode = 3;
  std::strcpy(g_szReplayName, "Fuz1812A");
  g_ucReplayPlaying = 1;
  int32_t lFrame = 0, lFrames = 0;
  REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  for (int32_t i = 0; i < 24 && g_ucReplayPlaybackOpen; ++i) {
    // Forward by odd steps, a jump to each end, and back.
    g_lDeltaTime = i < 16 ? 1092 + 2719 * (i % 5) : -3276;
    REPLAY_fn_lPlay(0, i == 8 ? 1 : i == 12 ? 0 : -1, &lFrame, &lFrames);
  }
  REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  g_ucReplayPlaying = 0;
  g_szReplayName[0] = '\0';
  g_lReplayMode = 2;
  REPLAY_fn_vCloseAll();
  SEQ_fn_lDelete(g_lSeqFileDriver, "Fuz1812A");
  REPLAY_fn_vFreeTargetSets();
  fn_vEndRecorder(llWhole);
}

// Saved laps and replays recorded as the game records them: a few keyframes, with a cut.
void FZ_fn_vSeedSavedLap(std::vector<tdaFzBytes> *p_a) {
  fn_vStartRecorder("fz/");
  for (int32_t n : {1, 12}) {
    const tdaFzBytes a = fn_aRecordReplay("Fuz_0", n, -1);
    if (!a.empty()) p_a->push_back(a);
  }
  fn_vEndRecorder(SEQ_fn_lLargestFreeBlock());
}

void FZ_fn_vSeedSavedReplay(std::vector<tdaFzBytes> *p_a) {
  fn_vStartRecorder("fz/");
  for (int32_t lCut : {-1, 5}) {
    const tdaFzBytes a = fn_aRecordReplay("Fuz1812A", 12, lCut);
    if (!a.empty()) p_a->push_back(a);
  }
  fn_vEndRecorder(SEQ_fn_lLargestFreeBlock());
}
