// Fuzz target of the ghost files: the input is the rank-1 ghost of circuit "Fuzz" (a
// ".seq" file in the in-memory file system, game channel types registered). Its extra
// block is decoded as it stands, then the file goes through every reader of the ghost
// module: times, checks, names, ranks, the records it feeds, and a race that loads it as a
// ghost car and steps it. Whatever the file holds, the recorder's heap must be whole again
// afterwards and no file may stay open.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "fuzz/fuzz_harness.h"
#include "menus/circuit_entry.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/replay_ghost.h"
#include "replay/replay_records.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace {

constexpr size_t C_ulHeap = 4u << 20;
constexpr const char *C_szGhostPath = "fz/Fantome\\Fuzz____1.seq";

void fn_vStartRecorder() {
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
  std::strcpy(g_szSeqFolder, "fz/");
  std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  std::strcpy(g_a_stCircuitEntries[0].szName, "Fuzz");
  g_lNbCompetitors = 1;
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 1;
  g_lNbGhostCars = 0;
  g_lNbLaps = 3;
  g_lNbTimingPoints = 3;
  std::strcpy(g_a_stPlayerSetup[0].szName, "Fuzzer");
  std::strcpy(g_a_stPlayerSetup[0].szCarModel, "Grey");
  std::memset(g_a_stTimingRecord, 0, sizeof g_a_stTimingRecord);
  g_stClassification.lNbEntries = 1;
  g_a_stClassificationEntry[0] = stClassificationEntry{};
  g_a_stClassificationEntry[0].lLaps = -1;
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  g_lRecordsDisabled = 0;
  g_ax_stCars[0] = stCar{};
  g_ax_stCars[1] = stCar{};
}

} // namespace

void FZ_fn_vRunGhostFile(const uint8_t *p_uc, size_t ulSize) {
  // The extra-block decoder on the bytes themselves, from an exact-size copy.
  {
    const int32_t lSize = ulSize > 4096 ? 4096 : static_cast<int32_t>(ulSize);
    std::vector<uint8_t> a_uc(p_uc, p_uc + lSize);
    stGhostInfo stInfo;
    GHOST_fn_lDecodeGhostExtra(a_uc.data(), lSize, &stInfo);
    if (std::memchr(stInfo.szPlayer, 0, sizeof stInfo.szPlayer) == nullptr) std::abort();
  }
  fn_vStartRecorder();
  const int64_t llWhole = SEQ_fn_lLargestFreeBlock();
  if (!SEQ_fn_bPutMemoryFile(C_szGhostPath, p_uc, ulSize)) std::abort();
  char szText[64];
  GHOST_fn_lGetRankedGhostTime(0, 1);
  GHOST_fn_lGetRankedGhostTimeText(0, 1, szText);
  GHOST_fn_lGetRankedGhostName(0, 1, szText, sizeof szText);
  GHOST_fn_lCheckGhostFile("Fuzzer", nullptr, 0, 1);
  GHOST_fn_lFeedRecords(0, 1);
  if (g_stRecords.stBestLaps.ucCount > 15 || g_stRecords.stRaces.ucCount > 15) std::abort();
  // A time-attack race against it: prepared, loaded, stepped, ended.
  g_ulRaceOptions = 1 | C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
  for (int32_t &l : g_a_lGhostChoice) l = 0;
  g_a_lGhostChoice[0] = 1;
  g_lGhostCircuit = 0;
  if (GHOST_fn_lPrepareGhosts() == 1) {
    stCompetitor &c = g_a_stCompetitor[1];
    c = stCompetitor{};
    c.p_stCar = &g_ax_stCars[1];
    g_ax_stCars[1].lCarIndex = 1;
    GHOST_fn_lSetGhostDriver(&c);
    GHOST_fn_lLoadGhosts(0);
    g_a_stClassificationEntry[0].lLaps = 0;
    for (int32_t i = 0; i < 40; ++i) {
      g_lDeltaTime = 1092 + 997 * (i % 7);
      GHOST_fn_vRaceFrame();
    }
    GHOST_fn_lEndGhostRecording();
    GHOST_fn_lSaveBestGhosts();
  }
  GHOST_fn_vSortGhosts(0);
  g_ulRaceOptions = 1;
  g_lNbGhostCars = 0;
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  if (SEQ_fn_lLargestFreeBlock() != llWhole || SEQ_fn_lOpenMemoryFiles() != 0) std::abort();
  SEQ_fn_lCloseGameRecorder();
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  SEQ_fn_vClearMemoryFiles();
}

// Ghost files recorded as the game records them: finished and not, one car and two.
void FZ_fn_vSeedGhostFile(std::vector<tdaFzBytes> *p_a) {
  for (int32_t lCase = 0; lCase < 3; ++lCase) {
    fn_vStartRecorder();
    g_lNbCompetitors = lCase == 2 ? 2 : 1;
    g_lNbRaceComputers = g_lNbCompetitors;
    std::strcpy(g_szSeqFolder, "fz/Fantome\\");
    std::strcpy(g_szRecordingName, "Fuzz____1");
    g_szRecordingFolder[0] = '\0';
    if (SEQ_fn_lStartRecording(C_lGameKindReplay, 0, C_lGhostUserSize) != 0) continue;
    int32_t lSize = 0;
    int32_t *a_l = static_cast<int32_t *>(SEQ_fn_p_vGetUserArea(&g_stRecordingSequence, &lSize));
    if (a_l != nullptr && lSize >= C_lGhostUserSize) {
      a_l[0] = 4;
      a_l[1] = lCase == 1 ? 0 : 40 << 16;
      a_l[2] = 1 << 16;
      for (int32_t w = 3; w < C_lGhostUserWords; ++w) a_l[w] = (w + 1) << 16;
    }
    int32_t lClock = 1 << 16;
    int32_t *p_lSaved = g_p_lClockStart;
    g_p_lClockStart = &lClock;
    for (int32_t f = 0; f < 12; ++f) {
      g_lDeltaTime = 6554;
      g_ax_stCars[0].stMeca_.stPosition = {f << 16, 3 << 16, 0};
      SEQ_fn_lRecordFrame(&g_stRecordingSequence);
    }
    g_p_lClockStart = p_lSaved;
    SEQ_fn_lStopRecording();
    size_t ulFile = 0;
    const uint8_t *p_ucFile = SEQ_fn_p_ucGetMemoryFile(C_szGhostPath, &ulFile);
    if (p_ucFile != nullptr) p_a->push_back(tdaFzBytes(p_ucFile, p_ucFile + ulFile));
    SEQ_fn_lCloseGameRecorder();
  }
  g_lNbCompetitors = 0;
  g_lNbRaceComputers = 0;
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  SEQ_fn_vClearMemoryFiles();
}
