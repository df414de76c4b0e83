// Ghost cars.
#include "replay/replay_ghost.h"

#include <cstdio>
#include <cstring>

#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "menus/circuit_entry.h"
#include "platform/plat_path.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_memory.h"
#include "replay/replay_records.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "sim/carbank.h"

// Replays recorded runs as ghost cars beside the player, records the player's own run and ranks
// the finished file among the circuit's ghosts. GHOST_fn_lInit comes first;
// GHOST_fn_lPrepareGhosts picks the files and fills setups placed after the competitors, so ghost
// i is car g_lNbCompetitors + i, and GHOST_fn_lLoadGhosts opens them and starts the recording.
// During the race GHOST_fn_vRaceFrame steps the ghosts, then records the player. At the end
// GHOST_fn_lEndGhostRecording must close the file before GHOST_fn_lSaveBestGhosts reads its time
// back. g_a_stGhosts carries the ranks from the first of these steps to the last.
int32_t *g_p_lGhostDriver;
char g_szGhostFolder[16];
char g_szPlayerGhostName[C_lGhostNameSize];
stGhost g_a_stGhosts[C_lNbGhosts];
int32_t g_lNbGhosts;
int32_t g_lGhostCircuit;
int32_t g_lGhostPlayer;
int32_t g_a_lGhostChoice[C_lNbGhosts];
int32_t g_bGhostRecording;
int32_t g_lGhostFrameClock;
int32_t g_lGhostFrameDelta;
uint8_t g_ucGhostWriteError;

namespace {

constexpr const char *C_szPersonalGhost = "FaJoueur";
constexpr const char *C_szSortBuffer = "FantBuf";
constexpr const char *C_szInterpCopy = "FantIpo";
constexpr const char *C_szGhostPlayerName = "Fantome";

// Copies of the recording name and folder made at loading, restored at the end.
char g_szSavedRecordingName[256];
char g_szSavedRecordingFolder[256];
int32_t g_lRecordingCreator;
// Race time shown by the first recorded frame; lent to the recorder through g_p_lClockStart and
// stored as user word 2.
int32_t g_lGhostRecordStart;

int32_t fn_lDriver() { return g_p_lGhostDriver != nullptr ? *g_p_lGhostDriver : g_lGameDriver; }

// Sequence names are plain file names: the ghost folder is taken into the sequence folder
// while a ghost file is created, opened, copied, renamed or deleted, and made on demand.
class cGhostFolder {
public:
  cGhostFolder() {
    // Nested uses keep the folder set by the outermost one.
    if (s_lDepth++ > 0) return;
    // Set before the path is built, so the destructor restores the folder even when the joined
    // name is too long and the constructor returns early.
    m_bSet = true;
    std::memcpy(m_szSaved, g_szSeqFolder, sizeof m_szSaved);
    char szFolder[SEQ_C_ulNameSize];
    const int iLen = std::snprintf(szFolder, sizeof szFolder, "%s%s", g_szSeqFolder, g_szGhostFolder);
    if (iLen <= 0 || static_cast<size_t>(iLen) >= sizeof szFolder) return;
    std::memcpy(g_szSeqFolder, szFolder, static_cast<size_t>(iLen) + 1);
    if (SEQ_g_p_stFileSystem == &SEQ_g_stSystemFiles) {
      char szResolved[PLT_C_ulMaxPath];
      if (PLT_fn_bResolvePath(szFolder, szResolved, sizeof szResolved)) PLT_fn_bCreateDirectories(szResolved);
    }
  }
  ~cGhostFolder() {
    --s_lDepth;
    if (m_bSet) std::memcpy(g_szSeqFolder, m_szSaved, sizeof m_szSaved);
  }
  cGhostFolder(const cGhostFolder &) = delete;
  cGhostFolder &operator=(const cGhostFolder &) = delete;

private:
  static inline int32_t s_lDepth = 0;
  bool m_bSet = false;
  char m_szSaved[SEQ_C_ulNameSize];
};

// Copies the bytes because p_uc points into a packed block and may not be aligned for an int32_t.
int32_t fn_lWord(const uint8_t *p_uc) {
  int32_t l;
  std::memcpy(&l, p_uc, 4);
  return l;
}

bool fn_bSameNameNoCase(const char *szA, const char *szB) {
  for (;; ++szA, ++szB) {
    char a = *szA, b = *szB;
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
    if (a == 0) return true;
  }
}

void fn_vMemoryCopyName(char *szOut, size_t ulSize, const char *szBase, int32_t lGhost) {
  std::snprintf(szOut, ulSize, "%s%d", szBase, static_cast<int>(lGhost));
}

bool fn_bRankedName(int32_t lCircuit, int32_t lRank, char *szOut) {
  return GHOST_fn_lBuildGhostName(lCircuit, lRank, szOut) == 0;
}

int32_t fn_lRenameGhost(const char *szOld, const char *szNew) {
  cGhostFolder stFolder;
  return SEQ_fn_lRename(fn_lDriver(), szOld, szNew);
}

int32_t fn_lDeleteGhost(const char *szName) {
  cGhostFolder stFolder;
  return SEQ_fn_lDelete(fn_lDriver(), szName);
}

// Replaces szDest by a copy of szSource: the copy is made under a temporary name, then
// takes the destination's name.
int32_t fn_lReplaceGhost(const char *szSource, const char *szDest) {
  cGhostFolder stFolder;
  char szTemp[C_lGhostNameSize + 4];
  std::snprintf(szTemp, sizeof szTemp, "%s~", szDest);
  // A temporary left by an earlier replacement is removed first. Until the copy has succeeded
  // szDest is not touched, so a failed copy keeps the old ghost.
  SEQ_fn_lDelete(fn_lDriver(), szTemp);
  if (SEQ_fn_lCopy(fn_lDriver(), szSource, fn_lDriver(), szTemp) < 0) {
    SEQ_fn_lDelete(fn_lDriver(), szTemp);
    return -1;
  }
  char szOldPath[PLT_C_ulMaxPath], szNewPath[PLT_C_ulMaxPath];
  if (fn_lDriver() == g_lSeqFileDriver && SEQ_fn_bSequencePath(szTemp, szOldPath, sizeof szOldPath) &&
      SEQ_fn_bSequencePath(szDest, szNewPath, sizeof szNewPath) &&
      SEQ_g_p_stFileSystem->p_fn_bCopy(szOldPath, szNewPath)) {
    // The file system's copy replaces the destination at once (through its own temporary file).
    SEQ_fn_lDelete(fn_lDriver(), szTemp);
    return 0;
  }
  // Reached with another driver or when the direct copy failed: the destination goes first, to
  // free its name for the rename.
  SEQ_fn_lDelete(fn_lDriver(), szDest);
  return SEQ_fn_lRename(fn_lDriver(), szTemp, szDest) < 0 ? -1 : 0;
}

void fn_vFreeSet(stSeqTargetSet *&p_stSet) {
  if (p_stSet != nullptr) SEQ_fn_lFreeTargetSet(p_stSet);
  p_stSet = nullptr;
}

// The magic test skips sequences that are not open. bGame must match how the sequence was opened:
// the two copies of a ghost file go through the game layer, the interpolation sequence through the
// plain one.
void fn_vCloseSeq(stSeqSequence *p_stSeq, bool bGame = true) {
  if (p_stSeq->ulMagic != SEQ_C_ulOpenMagic) return;
  if (bGame) SEQ_fn_lCloseGameSequence(p_stSeq);
  else SEQ_fn_lCloseSequence(p_stSeq);
}

// Frees what a ghost holds and deletes its interpolation sequence.
void fn_vReleaseGhost(int32_t i) {
  // Sequences are closed before the target sets they were started on are freed. The magic and null
  // tests let this run on a slot that was not loaded, as GHOST_fn_lLoadGhosts does at its start,
  // and after a load that stopped halfway. lRank is left alone because the ranking after the race
  // still reads it.
  stGhost &g = g_a_stGhosts[i];
  fn_vCloseSeq(&g.stAhead);
  fn_vCloseSeq(&g.stBehind);
  fn_vCloseSeq(&g.stInterp, false);
  fn_vFreeSet(g.p_stAheadSet);
  fn_vFreeSet(g.p_stBehindSet);
  fn_vFreeSet(g.p_stInterpSet);
  fn_vFreeSet(g.p_stLiveSet);
  char szName[32];
  fn_vMemoryCopyName(szName, sizeof szName, C_szInterpCopy, i);
  SEQ_fn_lDelete(g_lSeqMemoryDriver, szName);
  g.bActive = 0;
  g.bStart = 0;
}

// The clock time of the keyframe the sequence's read set holds (its first channel).
int32_t fn_lKeyTime(const stSeqSequence *p_stSeq) {
  const uint8_t *p_uc = SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, 0);
  return p_uc != nullptr ? fn_lWord(p_uc) : 0;
}

// Reads frame f of a copy (its keyframes into its memory set) and leaves it there.
bool fn_bReadAt(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (lFrame < 0 || lFrame >= p_stSeq->lNbFrames) return false;
  // Reading moves on to the next frame, so the second seek puts the position back on lFrame.
  // GHOST_fn_lStepGhost relies on this when it takes the current frame as the one the copy's set
  // holds.
  if (SEQ_fn_lSeek(p_stSeq, lFrame) < 0 || SEQ_fn_lReadFrame(p_stSeq) < 0) return false;
  return SEQ_fn_lSeek(p_stSeq, lFrame) >= 0;
}

// Mend: keyframes read from a ghost file reach the ghost's car only when their values are
// those of a car (positions within 2^30, orientation rows of length about one, a steering
// value within one, wheel heights within 256 m, a wheel angle within 2^30), so that neither
// the interpolation nor the car's update can overflow; a frame with another value is not shown.
bool fn_bKeyframeInRange(int32_t lType, const void *p_vKeyframe) {
  auto fn_bWithin = [](int32_t l, int32_t lLimit) { return l >= -lLimit && l <= lLimit; };
  if (lType == C_lTypePose) {
    int32_t a_l[C_lPoseKeyframeSize / 4];
    std::memcpy(a_l, p_vKeyframe, sizeof a_l);
    for (int32_t i = 0; i < 3; ++i)
      if (!fn_bWithin(a_l[i], 1 << 30)) return false;
    for (int32_t i = 3; i < C_lPoseKeyframeSize / 4; ++i)
      if (!fn_bWithin(a_l[i], 1 << 17)) return false;
  } else if (lType == C_lTypeWheels) {
    int32_t a_l[C_lWheelsKeyframeSize / 4];
    std::memcpy(a_l, p_vKeyframe, sizeof a_l);
    if (!fn_bWithin(a_l[0], 1 << 30) || !fn_bWithin(a_l[1], 1 << 16)) return false;
    for (int32_t i = 2; i < C_lWheelsKeyframeSize / 4; ++i)
      if (!fn_bWithin(a_l[i], 1 << 24)) return false;
  }
  return true;
}

// A ghost file holds what the player's recording holds: the race clock, and the wheels and
// pose of its cars.
bool fn_bGhostChannels(const stSeqSequence *p_stSeq) {
  // One channel of another type refuses the whole file, because GHOST_fn_lLoadGhosts makes live
  // targets for the file's channels as they stand. A file with no channel is refused as well.
  for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(p_stSeq); ++c) {
    const int32_t lType = SEQ_fn_lGetChannelType(p_stSeq, c);
    if (lType != C_lTypeClock && lType != C_lTypePose && lType != C_lTypeWheels) return false;
  }
  return SEQ_fn_lGetChannelCount(p_stSeq) > 0;
}

// Writes the frame of the ghost (interpolated with weight w between the copy behind and
// the copy ahead) through the interpolation sequence into the ghost's car.
void fn_vWriteGhostCar(stGhost &g, int32_t lWeight) {
  // Builds one frame in the interpolation set, channel by channel, then passes it through the
  // memory sequence: written from that set, read back into the live set, which reaches the car.
  // stA is the keyframe behind, stB the one ahead and stO the output.
  const int32_t n = SEQ_fn_lGetChannelCount(&g.stAhead);
  for (int32_t c = 0; c < n; ++c) {
    stSeqBinding stA, stB, stO;
    SEQ_fn_lInitBinding(&stA), SEQ_fn_lInitBinding(&stB), SEQ_fn_lInitBinding(&stO);
    SEQ_fn_lGetBinding(&g.stBehind, SEQ_C_lBindRead, c, &stA);
    SEQ_fn_lGetBinding(&g.stAhead, SEQ_C_lBindRead, c, &stB);
    SEQ_fn_lGetBinding(&g.stInterp, SEQ_C_lBindWrite, c, &stO);
    const int32_t lType = SEQ_fn_lGetChannelType(&g.stAhead, c);
    if (stA.p_vTarget == nullptr || stB.p_vTarget == nullptr || stO.p_vTarget == nullptr) continue;
    // Returning, rather than skipping the channel, leaves the car as it was, since nothing has
    // reached the live set yet. Pose and wheels thus do not come from different frames.
    if (!fn_bKeyframeInRange(lType, stA.p_vTarget) || !fn_bKeyframeInRange(lType, stB.p_vTarget)) return;
    const stSeqTypeExtension *p_stExt = static_cast<const stSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(lType));
    if (g.lMode == 2 && lWeight != 65536 && p_stExt != nullptr && p_stExt->p_fn_lInterpolate != nullptr) {
      p_stExt->p_fn_lInterpolate(&stA, &stB, &stO, lWeight);
      continue;
    }
    // Mode 0, or the frame reached exactly: the keyframe ahead as it is.
    int32_t lMode = 0;
    const int32_t lSize = SEQ_fn_lKeyframeSize(lType, SEQ_fn_lGetChannelVariant(&g.stAhead, c), stB.p_vParameter,
                                               static_cast<uint8_t *>(stB.p_vTarget), nullptr, &lMode);
    if (lSize > 0) std::memcpy(stO.p_vTarget, stB.p_vTarget, static_cast<size_t>(lSize));
  }
  // Rewinding before the write makes each frame land on the first one, and rewinding again lets
  // the read fetch what was just written.
  SEQ_fn_lRewind(&g.stInterp);
  SEQ_fn_lWriteFrame(&g.stInterp);
  SEQ_fn_lRewind(&g.stInterp);
  SEQ_fn_lReadFrame(&g.stInterp);
}

// The index map while a ghost is written: its slot names the ghost's car. Mend: the other
// slots of the ghost file name no car, so that a file holding several cars moves only the ghost.
class cGhostMap {
public:
  // lCarSlot must already lie within the map, as it indexes both arrays; GHOST_fn_lStepGhost tests
  // it first. The saved map comes back in the destructor, so the object has to live until the car
  // is written.
  cGhostMap(stGhost &g, int32_t lCar) : m_g(g) {
    SEQ_fn_lGetIndexMap(0, SEQ_C_lIndexMapSize, m_a_lSaved);
    m_g.lSavedMap = m_a_lSaved[g.lCarSlot];
    int32_t a_lMap[SEQ_C_lIndexMapSize];
    for (int32_t &l : a_lMap) l = -1;
    a_lMap[g.lCarSlot] = lCar;
    SEQ_fn_lSetIndexMap(0, SEQ_C_lIndexMapSize, a_lMap);
  }
  ~cGhostMap() { SEQ_fn_lSetIndexMap(0, SEQ_C_lIndexMapSize, m_a_lSaved); }
  cGhostMap(const cGhostMap &) = delete;
  cGhostMap &operator=(const cGhostMap &) = delete;

private:
  stGhost &m_g;
  int32_t m_a_lSaved[SEQ_C_lIndexMapSize];
};

// The player's laps and times as the race keeps them: the classification entry (completed
// laps, the race clock at the lap line and both intermediates of every lap).
const stClassificationEntry *fn_p_stPlayerEntry() {
  return g_lGhostPlayer >= 0 ? fn_p_stEntryOf(g_lGhostPlayer) : nullptr;
}

// A negative lap count means the player has not started. The ghosts' clock and the recording both
// wait on this test, so they begin together.
bool fn_bPlayerStarted() {
  const stClassificationEntry *p_stE = fn_p_stPlayerEntry();
  return p_stE != nullptr && p_stE->lLaps >= 0;
}

int32_t fn_lPointTime(const stClassificationEntry &e, int32_t lRow, int32_t lPoint) {
  if (lRow < 0 || lRow >= C_lNbClassRows || lPoint < 0 || lPoint >= C_lNbLapPoints) return C_rNoTime;
  return e.aa_rPointTimes[lRow][lPoint];
}
int32_t fn_lSpan(int32_t lFrom, int32_t lTo) {
  return lFrom == C_rNoTime || lTo == C_rNoTime ? 0 : static_cast<int32_t>(static_cast<int64_t>(lTo) - lFrom);
}
// Lap l (from 1) and sector s of that lap (0 lap line to intermediate 1, 1 to
// intermediate 2, 2 to the lap line), 0 when not driven.
int32_t fn_lLapTime(const stClassificationEntry &e, int32_t l) {
  // A lap runs between the lap lines of two neighbouring rows: lap 2 is row 2 point 0 minus row 1
  // point 0. Laps beyond lLaps give 0.
  return l <= e.lLaps ? fn_lSpan(fn_lPointTime(e, l - 1, 0), fn_lPointTime(e, l, 0)) : 0;
}
int32_t fn_lSectorTime(const stClassificationEntry &e, int32_t l, int32_t s) {
  if (l > e.lLaps) return 0;
  if (s == 0) return fn_lSpan(fn_lPointTime(e, l - 1, 0), fn_lPointTime(e, l - 1, 1));
  if (s == 1) return fn_lSpan(fn_lPointTime(e, l - 1, 1), fn_lPointTime(e, l - 1, 2));
  // The last sector ends on the next row's lap line, so the three sectors add up to fn_lLapTime
  // when no point is missing.
  if (s == 2) return fn_lSpan(fn_lPointTime(e, l - 1, 2), fn_lPointTime(e, l, 0));
  return 0;
}

// Opens a ghost file of the ghost folder for reading: 0 or C_lGhostErrOpen.
int32_t fn_lOpenGhost(stSeqSequence *p_stSeq, const char *szName) {
  cGhostFolder stFolder;
  SEQ_fn_lClearSequence(p_stSeq);
  return SEQ_fn_lOpenGameSequence(p_stSeq, fn_lDriver(), szName) == 0 ? 0 : C_lGhostErrOpen;
}

int32_t fn_lLapsOfRace() {
  // Capped at the laps a record holds, because the user area and the timing rows are filled up to
  // this count. A negative number of laps gives 0, so those loops do not run.
  const int32_t l = g_lNbLaps < C_lNbRecordLaps ? g_lNbLaps : C_lNbRecordLaps;
  return l < 0 ? 0 : l;
}
int32_t fn_lSectorsKept() {
  const int32_t l = RECORDS_fn_lNbTimingSectors();
  return l < 4 ? l : 4;
}

} // namespace

// ---- names ----

int32_t GHOST_fn_lBuildGhostName(int32_t lCircuit, int32_t lRank, char *szOut) {
  // Mend: the circuit index and the rank digit stay within the circuit table and one digit.
  if (lCircuit < 0 || lRank < 1 || szOut == nullptr || lCircuit >= C_lNbMaxCircuitEntries || lRank > 9) return -1;
  // The name is padded to eight characters so that the rank digit has a fixed place: a circuit ABC
  // at rank 2 gives ABC_____2, and longer names are cut at eight. szOut needs ten bytes.
  const char *szShort = g_a_stCircuitEntries[lCircuit].szName;
  int32_t n = 0;
  for (; n < 8 && szShort[n]; ++n) szOut[n] = szShort[n];
  for (; n < 8; ++n) szOut[n] = '_';
  szOut[8] = static_cast<char>('0' + lRank);
  szOut[9] = '\0';
  return 0;
}

int32_t GHOST_fn_lBuildGhostPath(const char *szName, char *szOut) {
  if (szName == nullptr || szOut == nullptr) return -1;
  std::snprintf(szOut, 256, "%s%s", g_szGhostFolder, szName);
  return 0;
}

bool GHOST_fn_bGhostExists(const char *szName) {
  if (szName == nullptr) return false;
  cGhostFolder stFolder;
  return SEQ_fn_lExists(fn_lDriver(), szName) == 0;
}

// ---- reading ghost files ----

int32_t GHOST_fn_lDecodeGhostExtra(const void *p_vExtra, int32_t lSize, stGhostInfo *p_stInfo) {
  // Cleared first, with the slot at -1, so a caller that goes on after an error finds zero times
  // and no car instead of old data.
  std::memset(p_stInfo, 0, sizeof *p_stInfo);
  p_stInfo->lCarSlot = -1;
  if (p_vExtra == nullptr || lSize < C_lGameExtraHeaderSize) return C_lGhostErrNoArea;
  const uint8_t *p_uc = static_cast<const uint8_t *>(p_vExtra);
  const size_t ulSize = static_cast<size_t>(lSize);
  stGameExtraHeader stHeader;
  std::memcpy(&stHeader, p_uc, sizeof stHeader);
  p_stInfo->lGameKind = stHeader.lGameKind;
  // The user area must be there whole: the words past its end are not read.
  if (stHeader.lUserSize < 8 || static_cast<size_t>(stHeader.lUserSize) > ulSize - C_lGameExtraHeaderSize)
    return C_lGhostErrNoArea;
  // A user area shorter than the structure fills the first words and leaves the others 0; a longer
  // one is cut.
  const int32_t lWords = stHeader.lUserSize / 4 < C_lGhostUserWords ? stHeader.lUserSize / 4 : C_lGhostUserWords;
  std::memcpy(p_stInfo->a_lWords, p_uc + C_lGameExtraHeaderSize, 4 * static_cast<size_t>(lWords));
  // The first car of the car table, every length checked against the block.
  size_t ulAt = C_lGameExtraHeaderSize + static_cast<size_t>(stHeader.lUserSize);
  // Reads the next word if it lies wholly inside the block and moves ulAt past it. ulAt therefore
  // stays at or below ulSize, which keeps the unsigned ulSize - ulAt in the tests below from
  // wrapping.
  auto fn_bWord = [&](int32_t *p_l) {
    if (ulAt + 4 > ulSize) return false;
    *p_l = fn_lWord(p_uc + ulAt);
    ulAt += 4;
    return true;
  };
  int32_t lNbRace = 0, lNbCars = 0, lSlot = 0, lModel = 0, lName = 0;
  // The race entries take 8 bytes each and are skipped. The product is formed in 64 bits, so a
  // huge count fails the test instead of wrapping.
  if (fn_bWord(&lNbRace) && lNbRace >= 0 && static_cast<uint64_t>(lNbRace) * 8 <= ulSize - ulAt) {
    ulAt += 8 * static_cast<size_t>(lNbRace);
    if (fn_bWord(&lNbCars) && lNbCars > 0 && fn_bWord(&lSlot) && fn_bWord(&lModel) && lModel >= 0 &&
        static_cast<size_t>(lModel) <= ulSize - ulAt) {
      const char *szModel = reinterpret_cast<const char *>(p_uc + ulAt);
      ulAt += static_cast<size_t>(lModel);
      // The terminator must lie inside the stated length, since the %s copy reads up to it.
      // lCarSlot is set after this test, so a slot other than -1 comes with a terminated model
      // name, while a missing player name still leaves the car known.
      if (lModel > 0 && std::memchr(szModel, 0, static_cast<size_t>(lModel)) != nullptr) {
        p_stInfo->lCarSlot = lSlot;
        std::snprintf(p_stInfo->szCarModel, sizeof p_stInfo->szCarModel, "%s", szModel);
        if (fn_bWord(&lName) && lName > 0 && static_cast<size_t>(lName) <= ulSize - ulAt) {
          const char *szName = reinterpret_cast<const char *>(p_uc + ulAt);
          if (std::memchr(szName, 0, static_cast<size_t>(lName)) != nullptr)
            std::snprintf(p_stInfo->szPlayer, sizeof p_stInfo->szPlayer, "%s", szName);
        }
      }
    }
  }
  // Tested last: with C_lGhostErrFormat the words and the car are already filled in, and
  // GHOST_fn_lStepGhost and GHOST_fn_lEndGhostRecording use them in that case.
  if (p_stInfo->a_lWords[0] < 3) return C_lGhostErrFormat;
  return 0;
}

int32_t GHOST_fn_lReadGhostInfo(const char *szName, stGhostInfo *p_stInfo) {
  std::memset(p_stInfo, 0, sizeof *p_stInfo);
  cGhostFolder stFolder;
  stSeqSequence stSeq;
  if (szName == nullptr || fn_lOpenGhost(&stSeq, szName) != 0) return C_lGhostErrOpen;
  int32_t lSize = 0;
  const void *p_vExtra = SEQ_fn_p_vGetExtra(&stSeq, &lSize);
  const int32_t lResult = GHOST_fn_lDecodeGhostExtra(p_vExtra, lSize, p_stInfo);
  SEQ_fn_lCloseGameSequence(&stSeq);
  return lResult;
}

int32_t GHOST_fn_lGetGhostTime(const char *szName, int32_t lRank) {
  char szRanked[C_lGhostNameSize];
  if (szName == nullptr) {
    if (!fn_bRankedName(g_lGhostCircuit, lRank, szRanked)) return C_lGhostErrOpen;
    szName = szRanked;
  }
  stGhostInfo stInfo;
  const int32_t lResult = GHOST_fn_lReadGhostInfo(szName, &stInfo);
  // A negative result is an error, 0 a run without a total time, and a positive one the time in
  // 16.16 seconds.
  return lResult < 0 ? lResult : stInfo.a_lWords[1];
}

int32_t GHOST_fn_lCompareGhosts(const char *szA, const char *szB) {
  // The result is 1 when szA is faster, 2 when szB is, 0 when they are equal and -1 when either
  // has no usable time. For 90 s against 91 s, 5898240 < 5963776 gives 1.
  const int32_t lA = GHOST_fn_lGetGhostTime(szA, 0), lB = GHOST_fn_lGetGhostTime(szB, 0);
  if (lA <= 0 || lB <= 0) return -1;
  if (lA < lB) return 1;
  if (lB < lA) return 2;
  return 0;
}

int32_t GHOST_fn_lCheckGhostFile(const char *szExpected, const char *szName, int32_t lCircuit, int32_t lRank) {
  char szRanked[C_lGhostNameSize];
  if (szName == nullptr) {
    if (!fn_bRankedName(lCircuit, lRank, szRanked)) return C_lGhostErrOpen;
    szName = szRanked;
  }
  stGhostInfo stInfo;
  const int32_t lResult = GHOST_fn_lReadGhostInfo(szName, &stInfo);
  if (lResult < 0) return lResult;
  if (stInfo.a_lWords[1] <= 0) return C_lGhostErrNoArea;
  if (szExpected != nullptr && !fn_bSameNameNoCase(szExpected, stInfo.szPlayer)) return -1;
  return 0;
}

int32_t GHOST_fn_lGetRankedGhostTime(int32_t lCircuit, int32_t lRank) {
  char szName[C_lGhostNameSize];
  if (!fn_bRankedName(lCircuit, lRank, szName)) return C_lGhostErrOpen;
  return GHOST_fn_lGetGhostTime(szName, lRank);
}

int32_t GHOST_fn_lGetRankedGhostTimeText(int32_t lCircuit, int32_t lRank, char *szText) {
  if (szText == nullptr) return -1;
  szText[0] = '\0';
  const int32_t lTime = GHOST_fn_lGetRankedGhostTime(lCircuit, lRank);
  if (lTime < 0) return lTime;
  return SEQ_fn_lFormatRaceTime(lTime, szText);
}

int32_t GHOST_fn_lGetRankedGhostName(int32_t lCircuit, int32_t lRank, char *szName, int32_t lSize) {
  if (szName == nullptr || lSize <= 0) return -1;
  szName[0] = '\0';
  char szFile[C_lGhostNameSize];
  if (!fn_bRankedName(lCircuit, lRank, szFile)) return C_lGhostErrOpen;
  stGhostInfo stInfo;
  const int32_t lResult = GHOST_fn_lReadGhostInfo(szFile, &stInfo);
  if (lResult < 0) return lResult;
  std::snprintf(szName, static_cast<size_t>(lSize), "%s", stInfo.szPlayer);
  return 0;
}

// ---- ranks ----

int32_t GHOST_fn_lFindGhostRank(const char *szName, int32_t lCircuit) {
  // Gives the first rank held by a slower ghost. An equal time does not count as slower, so the
  // ghost already there keeps its place: against 80, 85 and 90 s, a run of 85 s takes rank 3. With
  // no slower ghost the result follows the highest rank in use and may be C_lNbGhosts + 1, which
  // the callers test.
  int32_t lHighest = 0;
  for (int32_t r = 1; r <= C_lNbGhosts; ++r) {
    char szRanked[C_lGhostNameSize];
    if (!fn_bRankedName(lCircuit, r, szRanked) || !GHOST_fn_bGhostExists(szRanked)) continue;
    if (GHOST_fn_lCompareGhosts(szName, szRanked) == 1) return r;
    lHighest = r;
  }
  return lHighest + 1;
}

int32_t GHOST_fn_lInsertGhost(const char *szName, int32_t lRank, int32_t lCircuit) {
  if (szName == nullptr || lRank < 1 || lRank > C_lNbGhosts) return -1;
  char szFrom[C_lGhostNameSize], szTo[C_lGhostNameSize];
  if (!fn_bRankedName(lCircuit, C_lNbGhosts, szTo)) return -1;
  // The last rank drops out to make room, then the others move down from the bottom up, so that a
  // rename finds its target name free: rank N - 1 goes to N before N - 2 goes to N - 1.
  fn_lDeleteGhost(szTo);
  for (int32_t r = C_lNbGhosts - 1; r >= lRank; --r) {
    fn_bRankedName(lCircuit, r, szFrom);
    fn_bRankedName(lCircuit, r + 1, szTo);
    if (GHOST_fn_bGhostExists(szFrom)) fn_lRenameGhost(szFrom, szTo);
  }
  fn_bRankedName(lCircuit, lRank, szTo);
  // The file is moved, not copied: after a success szName no longer exists.
  return fn_lRenameGhost(szName, szTo) < 0 ? -1 : 0;
}

void GHOST_fn_vCompactGhosts(int32_t lCircuit) {
  // lFree is the lowest rank not yet filled. It does not pass r, so a rename goes to a lower, free
  // name: ranks 1, 3 and 4 become 1, 2 and 3.
  int32_t lFree = 1;
  for (int32_t r = 1; r <= C_lNbGhosts; ++r) {
    char szFrom[C_lGhostNameSize], szTo[C_lGhostNameSize];
    if (!fn_bRankedName(lCircuit, r, szFrom) || !GHOST_fn_bGhostExists(szFrom)) continue;
    if (r != lFree && fn_bRankedName(lCircuit, lFree, szTo)) fn_lRenameGhost(szFrom, szTo);
    ++lFree;
  }
}

void GHOST_fn_vSortGhosts(int32_t lCircuit) {
  GHOST_fn_vCompactGhosts(lCircuit);
  for (int32_t n = C_lNbGhosts; n >= 1; --n) {
    char szRanked[C_lGhostNameSize];
    if (!fn_bRankedName(lCircuit, n, szRanked) || !GHOST_fn_bGhostExists(szRanked)) continue;
    // The ghost is set aside under the buffer name, the rest close up, and it is inserted again at
    // the rank its time earns. With one ghost out and no gaps the last rank is empty, so the
    // deletion in GHOST_fn_lInsertGhost loses nothing.
    fn_lDeleteGhost(C_szSortBuffer);
    if (fn_lRenameGhost(szRanked, C_szSortBuffer) < 0) continue;
    GHOST_fn_vCompactGhosts(lCircuit);
    int32_t lRank = GHOST_fn_lFindGhostRank(C_szSortBuffer, lCircuit);
    char szAbove[C_lGhostNameSize];
    // On a tie with the ghost just above the rank found, this one goes back to n, where it came
    // from, so an equal time does not move it.
    if (lRank > 1 && fn_bRankedName(lCircuit, lRank - 1, szAbove) &&
        GHOST_fn_lCompareGhosts(C_szSortBuffer, szAbove) == 0)
      lRank = n;
    if (lRank >= 1 && lRank <= C_lNbGhosts) GHOST_fn_lInsertGhost(C_szSortBuffer, lRank, lCircuit);
  }
  fn_lDeleteGhost(C_szSortBuffer);
}

// ---- records ----

int32_t GHOST_fn_lFeedRecords(int32_t lCircuit, int32_t lRank) {
  char szName[C_lGhostNameSize];
  if (!fn_bRankedName(lCircuit, lRank, szName)) return C_lGhostErrOpen;
  stGhostInfo stInfo;
  const int32_t lResult = GHOST_fn_lReadGhostInfo(szName, &stInfo);
  if (lResult < 0) return lResult;
  if (stInfo.lGameKind < 3 || stInfo.lCarSlot < 0 || stInfo.szPlayer[0] == '\0') return -1;
  // Words 3 to 5 are the lap times; sector times start at word 6 with four words per lap, so lap
  // 2's first sector is word 10.
  const int32_t *a_lLaps = &stInfo.a_lWords[3];
  const int32_t *a_lSectors = &stInfo.a_lWords[6];
  for (int32_t l = 0; l < C_lNbRecordLaps; ++l) {
    for (int32_t s = 0; s < 4; ++s)
      RECORDS_fn_lInsertSectorRecord(a_lSectors[4 * l + s], stInfo.szPlayer, &g_stRecords.a_stSectors[s], 0);
    RECORDS_fn_lInsertLapRecord(a_lLaps[l], &a_lSectors[4 * l], RECORDS_fn_lNbTimingSectors(), stInfo.szPlayer,
                                &g_stRecords.stBestLaps, 0);
  }
  // The race record is fed with the sum of the three laps, not with the total time in word 1. The
  // sum is formed in 64 bits.
  const int32_t lSum = static_cast<int32_t>(static_cast<int64_t>(a_lLaps[0]) + a_lLaps[1] + a_lLaps[2]);
  RECORDS_fn_bStoreBestSplits(lSum, &a_lSectors[0], &a_lSectors[4], &a_lSectors[8]);
  RECORDS_fn_lInsertLapRecord(lSum, a_lLaps, fn_lLapsOfRace(), stInfo.szPlayer, &g_stRecords.stRaces, 0);
  return 0;
}

// ---- life of the module ----

int32_t GHOST_fn_lInit() {
  g_p_lGhostDriver = &g_lGameDriver;
  std::snprintf(g_szPlayerGhostName, sizeof g_szPlayerGhostName, "%s", "Joueur");
  std::snprintf(g_szGhostFolder, sizeof g_szGhostFolder, "%s", "Fantome\\");
  // Clearing the sequences matters for the first GHOST_fn_lLoadGhosts, which begins by releasing
  // the slots and must find nothing open.
  for (stGhost &g : g_a_stGhosts) {
    g = stGhost{};
    g.lMode = 2;
    SEQ_fn_lClearSequence(&g.stAhead);
    SEQ_fn_lClearSequence(&g.stBehind);
    SEQ_fn_lClearSequence(&g.stInterp);
  }
  g_lNbGhosts = 0;
  g_lGhostPlayer = 0;
  g_bGhostRecording = 0;
  return 0;
}

int32_t GHOST_fn_lClose() { return 0; }

int32_t GHOST_fn_lSetGhostDriver(stCompetitor *p_stComp) {
  if (p_stComp == nullptr) return -1;
  p_stComp->pfn_vPhysics = GHOST_fn_vGhostPhysics;
  p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  return 0;
}

void GHOST_fn_vGhostPhysics(stCompetitor *p_stComp) {
  if (p_stComp == nullptr || p_stComp->p_stCar == nullptr) return;
  GHOST_fn_lStepGhost(p_stComp->p_stCar->lCarIndex - g_lNbCompetitors, g_lDeltaTime);
}

int32_t GHOST_fn_lStepGhost(int32_t lGhost, int32_t lStep) {
  if (lGhost < 0 || lGhost >= C_lNbGhosts || !g_a_stGhosts[lGhost].bActive) return -1;
  if (lStep < 0) return -6;
  stGhost &g = g_a_stGhosts[lGhost];
  const int32_t lCar = g_lNbCompetitors + lGhost;
  // The first call after loading or restarting places the car and does not add lStep; the clock
  // moves in later calls, once the player has started.
  if (g.bStart) {
    g.bStart = 0;
    g.lMode = 2;
    SEQ_fn_lRewindGameSequence(&g.stAhead);
    SEQ_fn_lRewindGameSequence(&g.stBehind);
    int32_t lSize = 0;
    stGhostInfo stInfo;
    const void *p_vExtra = SEQ_fn_p_vGetExtra(&g.stAhead, &lSize);
    const int32_t lInfo = GHOST_fn_lDecodeGhostExtra(p_vExtra, lSize, &stInfo);
    g.lTime = lInfo == C_lGhostErrNoArea ? 0 : stInfo.a_lWords[2];
    const stGameExtraHeader *p_stHeader = SEQ_fn_p_stGetGameHeader(&g.stAhead);
    g.lCarSlot = stInfo.lCarSlot;
    g.lTotalTime = p_stHeader != nullptr ? p_stHeader->lTotalTime : 0;
    g.lClockChannel = p_stHeader != nullptr ? p_stHeader->lClockChannel : -1;
    if (p_stHeader == nullptr || p_stHeader->lGameKind < 3) {
      g.lMode = 0;
      g.lTotalTime = 0;
    }
    // Mend: a slot outside the index map moves no car.
    if (g.lCarSlot < 0 || g.lCarSlot >= SEQ_C_lIndexMapSize) return 0;
    cGhostMap stMap(g, lCar);
    if (g.lClockChannel >= 0 && fn_bReadAt(&g.stAhead, 0)) {
      int32_t f = 0;
      while (fn_lKeyTime(&g.stAhead) < g.lTime && f + 1 < g.stAhead.lNbFrames && fn_bReadAt(&g.stAhead, f + 1)) ++f;
      // f is now the first frame not earlier than lTime, or the last one that could be read. The
      // weight of 65536 shows the frame ahead unblended, so the copy behind just has to hold a
      // keyframe for the range test.
      fn_bReadAt(&g.stBehind, f > 0 ? f - 1 : 0);
      fn_vWriteGhostCar(g, 65536);
    }
    return 0;
  }
  if (!fn_bPlayerStarted()) return 0;
  if (g.lCarSlot < 0 || g.lCarSlot >= SEQ_C_lIndexMapSize) return 0;
  g.lTime = static_cast<int32_t>(static_cast<int64_t>(g.lTime) + lStep);
  if (g.lTime > g.lTotalTime) g.lTime = g.lTotalTime;
  cGhostMap stMap(g, lCar);
  // The search resumes from the frame the last call left in stAhead and goes forward from there,
  // so a step reads a few frames instead of the file from its start.
  int32_t f = SEQ_fn_lGetCurrentFrame(&g.stAhead);
  if (f < 0 || f >= g.stAhead.lNbFrames) f = 0;
  if (fn_bReadAt(&g.stAhead, f)) {
    while (fn_lKeyTime(&g.stAhead) < g.lTime && f + 1 < g.stAhead.lNbFrames && fn_bReadAt(&g.stAhead, f + 1)) ++f;
    const int32_t tAhead = fn_lKeyTime(&g.stAhead);
    int32_t lWeight = 65536;
    if (g.lMode == 2 && f > 0 && fn_bReadAt(&g.stBehind, f - 1)) {
      const int32_t tBehind = fn_lKeyTime(&g.stBehind);
      // How far lTime lies from the frame behind towards the one ahead, in 65536ths: behind 1000,
      // ahead 3000 and time 2500 give 1500 * 65536 / 2000 = 49152, three quarters. Equal key times
      // give 0, which avoids a division by zero.
      lWeight = tAhead != tBehind ? static_cast<int32_t>((static_cast<int64_t>(g.lTime) - tBehind) * 65536 /
                                                         (static_cast<int64_t>(tAhead) - tBehind))
                                  : 0;
      // The time can lie outside the two frames, for example when the last frame is earlier than
      // lTime; the clamp keeps the interpolation between them.
      if (lWeight < 0) lWeight = 0;
      if (lWeight > 65536) lWeight = 65536;
    } else {
      // Reads the same frame into the copy behind, because fn_vWriteGhostCar checks both keyframes
      // even when it shows just the one ahead.
      fn_bReadAt(&g.stBehind, f);
    }
    fn_vWriteGhostCar(g, lWeight);
  }
  return 0;
}

// ---- preparing, loading, recording ----

int32_t GHOST_fn_lPrepareGhosts() {
  g_lNbGhosts = 0;
  g_lNbGhostCars = 0;
  const char *a_szWanted[C_lNbGhosts] = {};
  char aa_szRanked[C_lNbGhosts][C_lGhostNameSize];
  int32_t a_lRanks[C_lNbGhosts] = {};
  int32_t lWanted = 0;
  // A race against the personal ghost uses that one alone. After a reset its file has just been
  // deleted, so the existence test below drops it and the race has no ghost. Its rank stays 0,
  // which tells GHOST_fn_lLoadGhosts to open the personal file.
  if (g_ulRaceOptions & C_ulGhostOptionPersonal) {
    if (g_ulRaceOptions & C_ulGhostOptionReset) {
      if (GHOST_fn_bGhostExists(C_szPersonalGhost)) fn_lDeleteGhost(C_szPersonalGhost);
    } else {
      g_ulRaceOptions |= C_ulGhostOptionPersonalSet;
    }
    a_szWanted[lWanted++] = C_szPersonalGhost;
  } else {
    for (int32_t k = 0; k < C_lNbGhosts; ++k) {
      if (g_a_lGhostChoice[k] < 1 || !fn_bRankedName(g_lGhostCircuit, g_a_lGhostChoice[k], aa_szRanked[lWanted]))
        continue;
      a_lRanks[lWanted] = g_a_lGhostChoice[k];
      a_szWanted[lWanted] = aa_szRanked[lWanted];
      ++lWanted;
    }
  }
  for (int32_t k = 0; k < lWanted; ++k) {
    // Counts the ghosts accepted so far, not k, so a refused file leaves no hole and ghost i stays
    // at car g_lNbCompetitors + i.
    const int32_t lSetup = g_lNbCompetitors + g_lNbGhosts;
    if (lSetup < 0 || lSetup >= C_lNbPlayerSetups || lSetup >= C_lNbMaxCars) break;
    stGhostInfo stInfo;
    if (!GHOST_fn_bGhostExists(a_szWanted[k]) || GHOST_fn_lReadGhostInfo(a_szWanted[k], &stInfo) != 0 ||
        stInfo.szCarModel[0] == '\0')
      continue;
    stPlayerSetup &s = g_a_stPlayerSetup[lSetup];
    std::snprintf(s.szName, sizeof s.szName, "%s", C_szGhostPlayerName);
    std::snprintf(s.szCarModel, sizeof s.szCarModel, "%s", stInfo.szCarModel);
    s.lIndex = 0;
    for (int32_t m = 0; m < g_lNbCarModels; ++m)
      if (fn_bSameNameNoCase(g_ax_stCarModels[m].szName, stInfo.szCarModel)) {
        s.lIndex = m;
        break;
      }
    s.lDriver = C_lGhostDriverKind;
    g_a_stGhosts[g_lNbGhosts].lRank = a_lRanks[k];
    ++g_lNbGhosts;
    ++g_lNbGhostCars;
  }
  return g_lNbGhosts;
}

int32_t GHOST_fn_lLoadGhosts(int32_t lCircuit) {
  for (int32_t i = 0; i < C_lNbGhosts; ++i) fn_vReleaseGhost(i);
  // Mend: a recording the last race left running (its end was not kept) is closed first.
  if (g_bGhostRecording) {
    cGhostFolder stFolder;
    SEQ_fn_lStopRecording();
    g_bGhostRecording = 0;
  }
  g_lGhostCircuit = lCircuit;
  // The recorder works from these globals, so the ghost recording borrows them until
  // GHOST_fn_lEndGhostRecording puts them back. The folder is emptied below because cGhostFolder
  // supplies it.
  std::memcpy(g_szSavedRecordingName, g_szRecordingName, sizeof g_szSavedRecordingName);
  std::memcpy(g_szSavedRecordingFolder, g_szRecordingFolder, sizeof g_szSavedRecordingFolder);
  std::snprintf(g_szRecordingName, sizeof g_szRecordingName, "%s", g_szPlayerGhostName);
  g_szRecordingFolder[0] = '\0';
  g_lRecordingCreator = 0;
  {
    cGhostFolder stFolder;
    if (SEQ_fn_lStartRecording(C_lGameKindReplay, g_lRecordingCreator, C_lGhostUserSize) != 0) return -7;
  }
  int32_t lArea = 0;
  int32_t *a_lArea = static_cast<int32_t *>(SEQ_fn_p_vGetUserArea(&g_stRecordingSequence, &lArea));
  if (a_lArea != nullptr && lArea >= 8) a_lArea[1] = 0;
  g_bGhostRecording = 1;
  g_lGhostFrameClock = C_lGhostFrameStep; // the first frame at once
  g_lGhostFrameDelta = 0;
  g_ucGhostWriteError = 0;
  for (int32_t i = 0; i < g_lNbGhosts; ++i) {
    stGhost &g = g_a_stGhosts[i];
    char szFile[C_lGhostNameSize];
    if (g.lRank > 0) {
      if (!fn_bRankedName(lCircuit, g.lRank, szFile)) continue;
    } else {
      std::snprintf(szFile, sizeof szFile, "%s", C_szPersonalGhost);
    }
    char szInterp[32];
    fn_vMemoryCopyName(szInterp, sizeof szInterp, C_szInterpCopy, i);
    stGhostInfo stInfo;
    // bOk gates each stage that follows, so a failure falls through to the release below and
    // leaves out this ghost without stopping the others.
    bool bOk = GHOST_fn_lReadGhostInfo(szFile, &stInfo) == 0;
    // Both copies read the ghost file (the file driver reopens it when reading starts:
    // the folder stays set); the interpolation sequence, in memory, writes the car.
    SEQ_fn_lClearSequence(&g.stAhead);
    SEQ_fn_lClearSequence(&g.stBehind);
    SEQ_fn_lClearSequence(&g.stInterp);
    if (bOk) {
      cGhostFolder stFolder;
      bOk = SEQ_fn_lOpenGameSequence(&g.stAhead, fn_lDriver(), szFile) == 0 &&
            SEQ_fn_lOpenGameSequence(&g.stBehind, fn_lDriver(), szFile) == 0 && g.stAhead.lNbFrames > 0 &&
            fn_bGhostChannels(&g.stAhead);
      if (bOk) {
        // Separate sets let the frames behind and ahead be in memory together; the live set is the
        // one that reaches the car.
        g.p_stAheadSet = SEQ_fn_p_stCreateSequenceTargets(&g.stAhead, SEQ_C_lSelectorCopy);
        g.p_stBehindSet = SEQ_fn_p_stCreateSequenceTargets(&g.stBehind, SEQ_C_lSelectorCopy);
        g.p_stInterpSet = SEQ_fn_p_stCreateSequenceTargets(&g.stAhead, SEQ_C_lSelectorCopy);
        g.p_stLiveSet = SEQ_fn_p_stCreateSequenceTargets(&g.stAhead, SEQ_C_lSelectorLive);
        bOk = g.p_stAheadSet != nullptr && g.p_stBehindSet != nullptr && g.p_stInterpSet != nullptr &&
              g.p_stLiveSet != nullptr && SEQ_fn_lBeginReading(&g.stAhead, g.p_stAheadSet) >= 0 &&
              SEQ_fn_lBeginReading(&g.stBehind, g.p_stBehindSet) >= 0;
      }
    }
    if (bOk) {
      // The interpolation sequence has the file's channels and nothing of its extra block.
      stSeqChannelList stList = {};
      bOk = SEQ_fn_lGetSequenceChannelList(&g.stAhead, &stList) == 0;
      if (bOk) {
        // A memory sequence of this name from an earlier load is removed first. The channel list
        // is freed whether or not the creation succeeded.
        SEQ_fn_lDelete(g_lSeqMemoryDriver, szInterp);
        bOk = SEQ_fn_lCreate(&stList, 1, 0, g_lSeqMemoryDriver, szInterp) >= 0;
        SEQ_fn_lFreeChannelList(&stList);
      }
      SEQ_fn_lClearSequence(&g.stInterp);
      // Reads go into the live set and writes come from the interpolation set, which the write and
      // read back in fn_vWriteGhostCar depend on.
      bOk = bOk && SEQ_fn_lOpen(&g.stInterp, g_lSeqMemoryDriver, szInterp) == 0 &&
            SEQ_fn_lBeginReadWrite(&g.stInterp, g.p_stLiveSet, g.p_stInterpSet) >= 0;
    }
    if (!bOk) {
      fn_vReleaseGhost(i);
      continue;
    }
    g.bActive = 1;
    g.bStart = 1;
    g.lMode = 2;
    // The ghost's times into its competitor's timing record.
    const int32_t lComp = g_lNbCompetitors + i;
    if (lComp < C_lNbTimingRecords) {
      stTimingRecord &r = g_a_stTimingRecord[lComp];
      for (int32_t l = 0; l < fn_lLapsOfRace(); ++l) {
        // Times go to row l + 1, so row 0 is not written here: lap 1 comes from word 3 and lands
        // in row 1.
        r.a_rLapTimes[l + 1] = stInfo.a_lWords[3 + l];
        for (int32_t s = 0; s < fn_lSectorsKept(); ++s) r.aa_rSplitTimes[l + 1][s] = stInfo.a_lWords[6 + 4 * l + s];
      }
      r.lGhostValue = stInfo.a_lWords[1];
    }
  }
  return 0;
}

int32_t GHOST_fn_lRecordPlayerFrame() {
  if (!g_bGhostRecording || !fn_bPlayerStarted()) return 0;
  g_lGhostFrameClock += g_lDeltaTime;
  g_lGhostFrameDelta += g_lDeltaTime;
  if (g_lGhostFrameClock <= C_lGhostFrameStep - 1) return 0;
  const int32_t lSavedDelta = g_lDeltaTime;
  // During the call the time since the last recorded frame stands as one step; the real step is
  // put back afterwards for the rest of the race.
  g_lDeltaTime = g_lGhostFrameDelta;
  // The recording's clock starts at the race time its first frame shows: the end of the
  // frame just simulated.
  if (g_stRecordingSequence.lNbFrames == 0)
    g_lGhostRecordStart = static_cast<int32_t>(static_cast<int64_t>(g_rRaceTime) + lSavedDelta);
  int32_t *p_lSavedStart = g_p_lClockStart;
  g_p_lClockStart = &g_lGhostRecordStart;
  const int32_t lResult = SEQ_fn_lRecordFrame(&g_stRecordingSequence);
  g_p_lClockStart = p_lSavedStart;
  g_lDeltaTime = lSavedDelta;
  while (g_lGhostFrameClock >= C_lGhostFrameStep) g_lGhostFrameClock -= C_lGhostFrameStep;
  // The frame clock keeps its remainder while this one restarts from 0. With a step of 100 and a
  // clock of 130, 30 is left, so the next frame is due after 70 and the average rate holds.
  g_lGhostFrameDelta = 0;
  if (lResult < 0) g_ucGhostWriteError = 1;
  return lResult;
}

int32_t GHOST_fn_lRestartAll() {
  if (g_bGhostRecording) {
    // The names set at loading are still in force, so the new recording starts under the same name
    // as the abandoned one.
    cGhostFolder stFolder;
    SEQ_fn_lStopRecording();
    if (SEQ_fn_lStartRecording(C_lGameKindReplay, g_lRecordingCreator, C_lGhostUserSize) != 0) {
      g_bGhostRecording = 0;
      return -7;
    }
    int32_t lArea = 0;
    int32_t *a_lArea = static_cast<int32_t *>(SEQ_fn_p_vGetUserArea(&g_stRecordingSequence, &lArea));
    if (a_lArea != nullptr && lArea >= 8) a_lArea[1] = 0;
  }
  for (stGhost &g : g_a_stGhosts)
    if (g.bActive) g.bStart = 1;
  g_lGhostFrameClock = C_lGhostFrameStep;
  g_lGhostFrameDelta = 0;
  return 0;
}

int32_t GHOST_fn_lEndGhostRecording() {
  int32_t lResult = 0;
  if (g_bGhostRecording) {
    int32_t lArea = 0, lExtra = 0;
    int32_t *a_lArea = static_cast<int32_t *>(SEQ_fn_p_vGetUserArea(&g_stRecordingSequence, &lArea));
    const void *p_vExtra = SEQ_fn_p_vGetExtra(&g_stRecordingSequence, &lExtra);
    stGhostInfo stInfo;
    // A format error is accepted here, because word 0 may not have been written yet; it is filled
    // in below.
    const bool bCar =
        GHOST_fn_lDecodeGhostExtra(p_vExtra, lExtra, &stInfo) != C_lGhostErrNoArea && stInfo.lCarSlot >= 0;
    if (a_lArea != nullptr && lArea >= C_lGhostUserSize && bCar) {
      std::memset(a_lArea, 0, C_lGhostUserSize);
      a_lArea[0] = C_lGhostFormat;
      const stGameExtraHeader *p_stHeader = SEQ_fn_p_stGetGameHeader(&g_stRecordingSequence);
      (void)p_stHeader;
      a_lArea[2] = g_lGhostRecordStart;
      if (const stClassificationEntry *p_stE = fn_p_stPlayerEntry()) {
        for (int32_t l = 0; l < fn_lLapsOfRace(); ++l) {
          a_lArea[3 + l] = fn_lLapTime(*p_stE, l + 1);
          for (int32_t s = 0; s < fn_lSectorsKept(); ++s) a_lArea[6 + 4 * l + s] = fn_lSectorTime(*p_stE, l + 1, s);
        }
        const stClassificationEntry *p_stLead = g_stClassification.p_stHead;
        // A total time is stored once the race distance is done. If the player is not marked
        // finished but the leader is, the leader's time plus 60 s (60 * 65536 = 3932160) is used;
        // otherwise word 1 stays 0 and the run takes no rank.
        if (p_stE->lLaps >= g_stClassification.lRaceLaps) {
          if (p_stE->lState == C_lEntryFinished) a_lArea[1] = p_stE->rLapLineTime;
          else if (p_stLead != nullptr && p_stLead->lState == C_lEntryFinished)
            a_lArea[1] = static_cast<int32_t>(static_cast<int64_t>(p_stLead->rLapLineTime) + 60 * 65536);
        }
      }
      cGhostFolder stFolder;
      // Taken before the stop, to be compared with the count read back from the closed file. The
      // user area also has to be filled by now, since stopping ends the recording.
      const int32_t lFrames = g_stRecordingSequence.lNbFrames;
      SEQ_fn_lStopRecording();
      // A run the disk did not take whole (a full disk, said on stderr) is dropped, never
      // kept cut: the file must hold every frame recorded.
      stSeqSequence stSeq;
      int32_t lStored = -1;
      if (fn_lOpenGhost(&stSeq, g_szPlayerGhostName) == 0) {
        lStored = stSeq.lNbFrames;
        SEQ_fn_lCloseGameSequence(&stSeq);
      }
      if (g_ucGhostWriteError || lStored != lFrames) {
        SEQ_fn_lDelete(fn_lDriver(), g_szPlayerGhostName);
        lResult = C_lGhostErrNoArea;
      }
    } else {
      cGhostFolder stFolder;
      SEQ_fn_lStopRecording();
      SEQ_fn_lDelete(fn_lDriver(), g_szPlayerGhostName);
      lResult = C_lGhostErrNoArea;
    }
    g_bGhostRecording = 0;
  }
  // Done even when no recording was running, because GHOST_fn_lLoadGhosts changes the names before
  // it tries to start one.
  std::memcpy(g_szRecordingName, g_szSavedRecordingName, sizeof g_szRecordingName);
  std::memcpy(g_szRecordingFolder, g_szSavedRecordingFolder, sizeof g_szRecordingFolder);
  for (int32_t i = 0; i < C_lNbGhosts; ++i) fn_vReleaseGhost(i);
  // The ghost cars go, but g_lNbGhosts and the ranks stay: GHOST_fn_lSaveBestGhosts reads them
  // next.
  g_lNbGhostCars = 0;
  return lResult;
}

int32_t GHOST_fn_lSaveBestGhosts() {
  // The ranks are put in order first, since GHOST_fn_lFindGhostRank stops at the first slower
  // ghost it meets.
  GHOST_fn_vSortGhosts(g_lGhostCircuit);
  const char *szPlayer = g_szPlayerGhostName;
  const uint32_t ulAll = C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts | C_ulGhostOptionPersonal;
  if ((g_ulRaceOptions & ulAll) == ulAll) {
    if (!(g_ulRaceOptions & C_ulGhostOptionReset)) {
      // A result of -1 does not tell which file lacks a time, so the personal file is then checked
      // on its own and replaced when it cannot be read or has no time.
      const int32_t lCompare = GHOST_fn_lCompareGhosts(szPlayer, C_szPersonalGhost);
      if (lCompare == 1 ||
          (lCompare < 0 && GHOST_fn_lCheckGhostFile(nullptr, C_szPersonalGhost, g_lGhostCircuit, 0) != 0))
        fn_lReplaceGhost(szPlayer, C_szPersonalGhost);
    } else {
      // After a reset no comparison is made: a run with a total time becomes the personal ghost.
      // The option is then cleared, so the next run is compared again.
      if (GHOST_fn_lGetGhostTime(szPlayer, 0) > 0) fn_lReplaceGhost(szPlayer, C_szPersonalGhost);
      g_ulRaceOptions &= ~C_ulGhostOptionReset;
    }
  }
  // Ranked after the personal copy is made, because the insertion renames the player's file and
  // would leave nothing to copy.
  const int32_t lRank = GHOST_fn_lFindGhostRank(szPlayer, g_lGhostCircuit);
  // Mend: an unfinished run (no total time) takes no rank.
  if (lRank >= 1 && lRank <= C_lNbGhosts && GHOST_fn_lGetGhostTime(szPlayer, 0) > 0)
    GHOST_fn_lInsertGhost(szPlayer, lRank, g_lGhostCircuit);
  // If the run ranks level with or above the single ghost raced against, the choice follows it:
  // with a ghost of rank 3 and a run now ranked 2, a choice of 3 becomes 2 and so names the new
  // run.
  const uint32_t ulRanked = C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
  if ((g_ulRaceOptions & ulRanked) == ulRanked && !(g_ulRaceOptions & C_ulGhostOptionPersonal) && g_lNbGhosts == 1 &&
      g_a_stGhosts[0].lRank >= lRank && lRank >= 1 && lRank <= C_lNbGhosts)
    for (int32_t &lChoice : g_a_lGhostChoice)
      if (lChoice == g_a_stGhosts[0].lRank) lChoice = lRank;
  return lRank;
}

// ---- the race's hooks ----

bool GHOST_fn_bGhostRace() {
  const uint32_t ulWanted = C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
  return (g_ulRaceOptions & ulWanted) == ulWanted && !(g_ulRaceOptions & 2u);
}

void GHOST_fn_vRaceFrame() {
  for (int32_t i = 0; i < g_lNbGhostCars && g_lNbCompetitors + i < C_lNbMaxCompetitors; ++i) {
    stCompetitor &c = g_a_stCompetitor[g_lNbCompetitors + i];
    if (c.pfn_vPhysics) c.pfn_vPhysics(&c);
  }
  GHOST_fn_lRecordPlayerFrame();
}

void REPLAY_fn_vSaveBestGhosts() {
  // The order matters: the first call stores the total time and closes the file, the second reads
  // it back to rank it. A run the first call deleted has no time to read, so it takes no rank.
  GHOST_fn_lEndGhostRecording();
  GHOST_fn_lSaveBestGhosts();
}
