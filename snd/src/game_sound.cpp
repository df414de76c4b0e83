// The game's sound set-up and shutdown, the views' listeners, the game's sound-object
// kinds and types, the menus' volume lines and the car sound record.
#include "snd/src/game_sound.h"

#include <cinttypes>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/erm.h"
#include "core/error.h"
#include "core/logs.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/plat_dynlib.h"
#include "platform/plat_path.h"
#include "platform/plat_window.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_option_panel.h"

// Connects the game to the sound engine: set-up registers callbacks, volume lines, object types
// and banks, and the engine then asks the callbacks for live values. Objects are named by 32-bit
// handles, which the callbacks decode into a car, the listener or a registered position.
// fn_vUpdateSoundListener fills the listener table that the micro callbacks read. Order matters in
// set-up: event ids are turned into pointers only after their banks are loaded. A car's sound
// record ties slot numbers to events, and fn_vGameSoundExtraCoef searches it backwards, from event
// to slot, to choose pitch and volume.
stSoundListener g_a_stSoundListener[C_lSndNbViews];
// Entry v is the key by which the callbacks find g_a_stSoundListener[v]. Entry 1 is null while one
// view is shown; a null entry 0 makes fn_vSetSoundViews do nothing.
stMicroNode *g_a_p_stGameMicro[C_lSndNbViews];
int32_t g_a_lGameSoundType[3] = {0, 0, 0};
// Line i is the one that object type i is registered on; -1 until fn_vInitGameSound has run.
int32_t g_a_lGameVolumeLine[3] = {-1, -1, -1};
// Holds an object type index, not a level; the level itself lives in the type's volume line.
int32_t g_lImpactSoundVolume = 0;
int32_t g_lEngineSoundVolume = 0;
// The ids as read from the list. g_a_p_stEffects holds the resolved event at the same index, null
// where the id is -1.
int32_t g_a_lEffectEvents[C_lNbEffects];
stSoundEvent *g_a_p_stEffects[C_lNbEffects];
int32_t g_a_lCommentEvents[C_lNbComments];
stSoundEvent *g_a_p_stComments[C_lNbComments];
stCarBruit *g_p_stRaceCarSound;
const void *g_p_vLastCarSoundEvent;
int32_t g_lCarSoundsSent;

namespace {
// Borrowed pointers, not copies: callbacks read through them whenever asked, so a registered
// vector must outlive its slot or be cleared with null first.
const stVector *g_a_p_stPositions[4][C_lSndNbPositions];

// Packs the sparse kinds into table rows, so kind 6 is row 3. Cars and the listener give -1
// because fn_stObjectVector takes their places from elsewhere.
int32_t fn_lPositionKind(uint32_t ulKind) {
  switch (ulKind) {
  case C_ulSndKindRecord: return 0;
  case C_ulSndKindRecord2: return 1;
  case C_ulSndKindVector: return 2;
  case C_ulSndKindLocal: return 3;
  default: return -1;
  }
}

// For example, 0x60000005 is kind 6, index 5, so row 3, entry 5. The handle is made unsigned
// first, so that the shift brings in zeros even when the top bit is set.
const stVector *fn_p_stPositionOf(int32_t lObject) {
  const uint32_t ulHandle = static_cast<uint32_t>(lObject);
  const int32_t lKind = fn_lPositionKind(ulHandle >> C_ulSndKindShift);
  const uint32_t ulIndex = ulHandle & C_ulSndIndexMask;
  if (lKind < 0 || ulIndex >= static_cast<uint32_t>(C_lSndNbPositions)) return nullptr;
  return g_a_p_stPositions[lKind][ulIndex];
}

// The listener of the micro (view 0 for an unknown micro).
const stSoundListener &fn_stListenerOf(const stMicroNode *p_stMicro) {
  for (int32_t v = 0; v < C_lSndNbViews; ++v)
    if (g_a_p_stGameMicro[v] == p_stMicro) return g_a_stSoundListener[v];
  return g_a_stSoundListener[0];
}

// The engine's record takes one scalar callback per component, and each looks up the listener
// anew. DN reads the normal, DT the tangent.
tdrReal fn_rMicroX(const stMicroNode *p) { return fn_stListenerOf(p).stPos.x; }
tdrReal fn_rMicroY(const stMicroNode *p) { return fn_stListenerOf(p).stPos.y; }
tdrReal fn_rMicroZ(const stMicroNode *p) { return fn_stListenerOf(p).stPos.z; }
tdrReal fn_rMicroVX(const stMicroNode *p) { return fn_stListenerOf(p).stSpeed.x; }
tdrReal fn_rMicroVY(const stMicroNode *p) { return fn_stListenerOf(p).stSpeed.y; }
tdrReal fn_rMicroVZ(const stMicroNode *p) { return fn_stListenerOf(p).stSpeed.z; }
tdrReal fn_rMicroDNX(const stMicroNode *p) { return fn_stListenerOf(p).stNormal.x; }
tdrReal fn_rMicroDNY(const stMicroNode *p) { return fn_stListenerOf(p).stNormal.y; }
tdrReal fn_rMicroDNZ(const stMicroNode *p) { return fn_stListenerOf(p).stNormal.z; }
tdrReal fn_rMicroDTX(const stMicroNode *p) { return fn_stListenerOf(p).stTangent.x; }
tdrReal fn_rMicroDTY(const stMicroNode *p) { return fn_stListenerOf(p).stTangent.y; }
tdrReal fn_rMicroDTZ(const stMicroNode *p) { return fn_stListenerOf(p).stTangent.z; }
tdrReal fn_rMicroFiltre(const stMicroNode *) { return 0; }

// The place of an object by its kind: 0 position, 1 speed.
stVector fn_stObjectVector(int32_t lObject, int32_t lWhat) {
  const uint32_t ulKind = static_cast<uint32_t>(lObject) >> C_ulSndKindShift;
  if (ulKind == C_ulSndKindCar) {
    const stMeca *p_stMeca = fn_p_stCarOfSoundHandle(lObject);
    if (p_stMeca == nullptr) return {0, 0, 0};
    // The speed comes from wheel 0's contact speed, a different field from the stVelocity that
    // fn_vUpdateSoundListener gives the listener.
    return lWhat == 0 ? p_stMeca->stPosition : p_stMeca->ax_stWheel[0].stContactSpeed;
  }
  // This kind follows view 0, even when two views are shown.
  if (ulKind == C_ulSndKindListener) return lWhat == 0 ? g_a_stSoundListener[0].stPos : g_a_stSoundListener[0].stSpeed;
  // Only a position is registered for the remaining kinds, so their speed is zero.
  if (lWhat != 0) return {0, 0, 0};
  const stVector *p_st = fn_p_stPositionOf(lObject);
  // An empty slot or an unknown kind is placed at the origin.
  return p_st != nullptr ? *p_st : stVector{0, 0, 0};
}

tdrReal fn_rObjectX(int32_t l) { return fn_stObjectVector(l, 0).x; }
tdrReal fn_rObjectY(int32_t l) { return fn_stObjectVector(l, 0).y; }
tdrReal fn_rObjectZ(int32_t l) { return fn_stObjectVector(l, 0).z; }
tdrReal fn_rObjectVX(int32_t l) { return fn_stObjectVector(l, 1).x; }
tdrReal fn_rObjectVY(int32_t l) { return fn_stObjectVector(l, 1).y; }
tdrReal fn_rObjectVZ(int32_t l) { return fn_stObjectVector(l, 1).z; }
uint8_t fn_ucObjectReverb(int32_t) { return 0; }
int32_t fn_lObjectSwitch(int32_t, int32_t) { return 0; }

// The game's error module for the car sound record's memory warnings.
void fn_vMemoryWarning(uint16_t uwCode) {
  // The error is read and then cleared, so that a later call does not report it again. This only
  // warns; a null allocation is the caller's to handle.
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) == 0) return;
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  std::fprintf(stderr, "sound: memory warning %u on the car sound record\n", static_cast<unsigned>(uwCode));
}

// The list is the whole set wanted, not an addition: everything is marked for unloading first, so
// a caller must name again each bank it still needs.
void fn_vLoadBanks(std::initializer_list<int32_t> a_lBanks) {
  SND_fn_vMarkAllBanksToUnload();
  for (int32_t l : a_lBanks) SND_fn_vRequestBank(l);
  SND_fn_vCommitBanks();
}

// A path of the installation (the game's folder named by the settings), not of the
// current folder the program was started in.
std::string fn_szInstalled(const char *szRelative) {
  std::string sz = g_szInstallDir;
  // A separator is added only when the folder lacks one. An empty folder leaves the path relative.
  if (!sz.empty() && sz.back() != '\\' && sz.back() != '/') sz += '\\';
  return sz + szRelative;
}

// Keeps each event at the index of its id. -1 marks an absent entry and becomes null without
// asking the engine. Call it after fn_vLoadBanks has brought in the bank that holds the events.
void fn_vResolveIds(const int32_t *a_lIds, stSoundEvent **a_p_st, int32_t lNb) {
  for (int32_t i = 0; i < lNb; ++i) a_p_st[i] = a_lIds[i] == -1 ? nullptr : SND_fn_p_stGetEvent(a_lIds[i]);
}
} // namespace

// ---- handles ----------------------------------------------------------------------------------------

uint32_t fn_ulCarSoundHandle(const stMeca *p_stMeca) {
  // Matches by address, so a copy of a car's mechanics has no handle. Car 3 gives 0x10000003.
  for (int32_t i = 0; i < C_lNbMaxCars; ++i)
    if (&g_ax_stCars[i].stMeca_ == p_stMeca) return C_ulSndKindCar << C_ulSndKindShift | static_cast<uint32_t>(i);
  // All ones decodes as kind 15, which the callbacks treat as no car, at the origin and at rest.
  return 0xFFFFFFFFu;
}

stMeca *fn_p_stCarOfSoundHandle(int32_t lObject) {
  const uint32_t ulHandle = static_cast<uint32_t>(lObject);
  if (ulHandle >> C_ulSndKindShift != C_ulSndKindCar) return nullptr;
  const uint32_t ulIndex = ulHandle & C_ulSndIndexMask;
  // An index past the car table gives null, like a wrong kind, so callers have to test the result.
  return ulIndex < static_cast<uint32_t>(C_lNbMaxCars) ? &g_ax_stCars[ulIndex].stMeca_ : nullptr;
}

void fn_vSetSoundObjectPosition(uint32_t ulKind, int32_t lIndex, const stVector *p_stPos) {
  const int32_t lKind = fn_lPositionKind(ulKind);
  // Kinds 1 and 5 are refused too, as they have no row in the table. A refused call changes
  // nothing.
  if (lKind < 0 || lIndex < 0 || lIndex >= C_lSndNbPositions) return;
  g_a_p_stPositions[lKind][lIndex] = p_stPos;
}

// ---- listeners -----------------------------------------------------------------------------------------

void fn_vUpdateSoundListener(int32_t lView, int32_t lCompetitor, int32_t lCameraMode, const stTransform &stCamera) {
  if (lView < 0 || lView >= C_lSndNbViews) return;
  stSoundListener &st = g_a_stSoundListener[lView];
  st.lCompetitor = lCompetitor;
  st.lCameraMode = lCameraMode;
  const stMeca *p_stMeca = nullptr;
  // The followed competitor may be -1, past the count or without a car. The listener then takes
  // the camera's place and no speed, even in mode 3.
  if (lCompetitor >= 0 && lCompetitor < g_lNbCompetitors && g_a_stCompetitor[lCompetitor].p_stCar != nullptr)
    p_stMeca = &g_a_stCompetitor[lCompetitor].p_stCar->stMeca_;
  st.stPos = lCameraMode == C_lListenerOnCar && p_stMeca ? p_stMeca->stPosition : stCamera.stPosition;
  st.stSpeed = lCameraMode == C_lListenerStill || !p_stMeca ? stVector{0, 0, 0} : p_stMeca->stVelocity;
  const stVector &stRight = stCamera.stOrientation.a_stRow[0];
  st.stNormal = stCamera.stOrientation.a_stRow[2];
  st.stTangent = {-stRight.x, -stRight.y, -stRight.z};
  // The engine refuses null axes; a camera not yet placed has none.
  if (st.stNormal.x == 0 && st.stNormal.y == 0 && st.stNormal.z == 0) st.stNormal = {0, 0, C_rOne};
  // Each axis is tested by itself. The two fallbacks are perpendicular, so they still form a
  // usable pair when both axes are missing.
  if (st.stTangent.x == 0 && st.stTangent.y == 0 && st.stTangent.z == 0) st.stTangent = {C_rOne, 0, 0};
}

void fn_vSetSoundListenerCallbacks() {
  const stRetMicroSound stListener = {fn_rMicroX,   fn_rMicroY,   fn_rMicroZ,     fn_rMicroVX,  fn_rMicroVY,
                                      fn_rMicroVZ,  fn_rMicroDNX, fn_rMicroDNY,   fn_rMicroDNZ, fn_rMicroDTX,
                                      fn_rMicroDTY, fn_rMicroDTZ, fn_rMicroFiltre};
  // Static storage starts as zeros, which would be null axes. Unit axes are set before the
  // callbacks are installed, so the engine can ask before the first camera update.
  for (stSoundListener &st : g_a_stSoundListener) st = {-1, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, C_rOne}, {C_rOne, 0, 0}};
  SND_fn_vSetMicroCallbacks(&stListener);
}

void fn_vSetSoundViews(int32_t lNbViews) {
  // Repeating a call with the same count changes nothing, which lets fn_vUpdateRaceSound call this
  // each frame.
  if (!g_bSndEngineUp || g_a_p_stGameMicro[0] == nullptr) return;
  if (lNbViews >= 2 && g_a_p_stGameMicro[1] == nullptr) g_a_p_stGameMicro[1] = SND_fn_p_stCreateMicro();
  if (lNbViews < 2 && g_a_p_stGameMicro[1] != nullptr) {
    SND_fn_vDestroyMicro(g_a_p_stGameMicro[1]);
    // Without the null, the next two-view call would take the destroyed micro for a live one and
    // create none.
    g_a_p_stGameMicro[1] = nullptr;
  }
}

// ---- set-up and shutdown -------------------------------------------------------------------------------

void fn_vReadSoundIdList(const char *szName, int32_t *a_lIds, int32_t lNbIds) {
  FILE *p_xFile = PLT_fn_p_xOpenFile(szName, "r");
  // The code below uses the file without another test, so it relies on fn_vFatalError not
  // returning.
  if (p_xFile == nullptr) fn_vFatalError("FILEIO", "OPEN", szName);
  // Filled before reading, so a short file or an unreadable line leaves -1, which fn_vResolveIds
  // turns into null.
  for (int32_t i = 0; i < lNbIds; ++i) a_lIds[i] = -1;
  char szLine[C_ulConfigLineSize];
  // A missing or unreadable count stays 0, and the whole table is then -1.
  unsigned long ulCount = 0;
  if (fn_szReadConfigLine(szLine, p_xFile) != nullptr) std::sscanf(szLine, "0x%lx", &ulCount);
  // Mend: the count is bounded by the table (a larger one would write past it).
  const int32_t lCount = ulCount > static_cast<unsigned long>(lNbIds) ? lNbIds : static_cast<int32_t>(ulCount);
  // A count of 0x40 for the 39 effects, for example, reads 39 ids. The loop also ends early when
  // the file does.
  for (int32_t i = 0; i < lCount && fn_szReadConfigLine(szLine, p_xFile) != nullptr; ++i) {
    unsigned long ulId = 0xFFFFFFFFul;
    // Parsed as unsigned and narrowed through 32 bits, so 0xFFFFFFFF becomes -1 whatever the width
    // of long.
    if (std::sscanf(szLine, "0x%lx", &ulId) == 1) a_lIds[i] = static_cast<int32_t>(static_cast<uint32_t>(ulId));
  }
  std::fclose(p_xFile);
}

void fn_vInitGameSound() {
  SND_fn_vSetSoftDirectory(fn_szInstalled("Qvx\\dll").c_str());
  stSndInitRecord stInit = {PLT_fn_p_vGetProgramModule(), g_hMainWindow, nullptr};
  SND_fn_iInitSnd(&stInit);
  // Installed before the first micro is created, so that the callbacks are in place once a micro
  // exists.
  fn_vSetSoundListenerCallbacks();
  g_a_p_stGameMicro[0] = SND_fn_p_stCreateMicro();
  g_a_p_stGameMicro[1] = nullptr;
  // Set-up goes on after the message, with entry 0 left null.
  if (g_a_p_stGameMicro[0] == nullptr)
    PLT_fn_lMessageBox(nullptr, "echec",
                       "Cr\xE9"
                       "ation d'un micro",
                       MB_OK);
  // The lines come first because each type is registered on its own line below.
  for (int32_t i = 0; i < 3; ++i) g_a_lGameVolumeLine[i] = SND_fn_lNewVolumeLine();
  for (int32_t i = 0; i < 3; ++i) {
    // The three types share the same callbacks and differ only in their volume line, which is what
    // lets the menus set them apart.
    const stSoundObjectType st = {fn_rObjectX,
                                  fn_rObjectY,
                                  fn_rObjectZ,
                                  fn_rObjectVX,
                                  fn_rObjectVY,
                                  fn_rObjectVZ,
                                  fn_ucObjectReverb,
                                  fn_vGameSoundExtraCoef,
                                  fn_lObjectSwitch,
                                  fn_bSoundMicroLink,
                                  -1};
    g_a_lGameSoundType[i] = SND_fn_lRegisterObjectType(&st, g_a_lGameVolumeLine[i]);
  }
  g_lImpactSoundVolume = g_a_lGameSoundType[0];
  g_lEngineSoundVolume = g_a_lGameSoundType[1];
  SND_fn_vAddDataDirectory(fn_szInstalled("Z9DataB\\RESSON\\").c_str());
  // English serves any language name not matched below; letter case is ignored.
  const char *szLanguage = "Z9DataB\\RESSON\\English\\";
  if (strcasecmp(g_szLanguage, "French") == 0) szLanguage = "Z9DataB\\RESSON\\French\\";
  else if (strcasecmp(g_szLanguage, "German") == 0) szLanguage = "Z9DataB\\RESSON\\German\\";
  else if (strcasecmp(g_szLanguage, "Italian") == 0) szLanguage = "Z9DataB\\RESSON\\Italian\\";
  else if (strcasecmp(g_szLanguage, "Spanish") == 0) szLanguage = "Z9DataB\\RESSON\\Spanish\\";
  SND_fn_vAddDataDirectory(fn_szInstalled(szLanguage).c_str());
  char szList[C_ulSndPathSize];
  // The bank list is resolved only once both data directories have been added.
  SND_fn_vResolveFileName("z9.sbl", szList);
  SND_fn_vLoadBankList(szList);
  fn_vReadSoundIdList(fn_szInstalled("Z9DATAB\\RESSON\\Z9.SFX").c_str(), g_a_lEffectEvents, C_lNbEffects);
  // Bank 1 has to be in before the effect ids are resolved on the next line.
  fn_vLoadBanks({1});
  fn_vResolveIds(g_a_lEffectEvents, g_a_p_stEffects, C_lNbEffects);
  fn_vReadSoundIdList(fn_szInstalled("Z9DATAB\\RESSON\\Z9.AFX").c_str(), g_a_lCommentEvents, C_lNbComments);
  // Bank 1 is named again because loading first marks all banks for unloading, and g_a_p_stEffects
  // already points to events resolved with it.
  fn_vLoadBanks({1, 2});
  fn_vResolveIds(g_a_lCommentEvents, g_a_p_stComments, C_lNbComments);
  SND_fn_vApplyStereoSetting();
  SND_fn_vBindOptionPanel();
}

void fn_vDesInitGameSound() {
  // Done while the engine is still up, since fn_vStopCrowdSound sends its stop event only then.
  fn_vStopCrowdSound();
  if (g_bSndEngineUp) {
    SND_fn_vUnloadBank(0);
    SND_fn_vFreeBankList();
  }
  SND_fn_vDesInitSnd();
  // With entry 0 null, fn_vSetSoundViews does nothing until the next set-up.
  g_a_p_stGameMicro[0] = g_a_p_stGameMicro[1] = nullptr;
  // The game log (ZARN_GAME_LOG) notes the shutdown, so a run shows the game thread ended first.
  const char *szLog = std::getenv("ZARN_GAME_LOG");
  if (szLog != nullptr && *szLog != '\0')
    if (FILE *p_xLog = std::fopen(szLog, "a")) {
      // A whole line or none (a full disk is said once).
      static const char s_szLine[] = "sound shut down\n";
      // The size less one leaves the string's closing zero out of the log.
      if (!PLT_fn_bAppendWhole(fileno(p_xLog), s_szLine, sizeof s_szLine - 1)) PLT_fn_vReportWriteFailure(szLog, errno);
      std::fclose(p_xLog);
    }
  // The events were resolved from banks that are now released, so the pointers must not outlive
  // them. The ids stay until the next set-up reads the lists again.
  for (stSoundEvent *&p_st : g_a_p_stEffects) p_st = nullptr;
  for (stSoundEvent *&p_st : g_a_p_stComments) p_st = nullptr;
  g_p_stRaceCarSound = nullptr;
}

// ---- car sound record -------------------------------------------------------------------------------------

stCarBruit *fn_p_stLoadRaceCarSounds() {
  return fn_p_stLoadCarSoundFile(fn_szInstalled("Z9DATAB\\RESSON\\Z9.FFX").c_str());
}

// Builds a record from a text file with one id per line: the first is a bank number, the rest are
// events. The bank set changes as a side effect. The caller owns the record and gives it back
// through fn_vFreeCarSoundRecord.
stCarBruit *fn_p_stLoadCarSoundFile(const char *szName) {
  void *p_v = MEM_fn_p_vAlloc(sizeof(stCarBruit));
  // Called before the null test, so a pending memory error is reported and cleared first. Code 7
  // stands for the allocation, 8 for the release.
  fn_vMemoryWarning(7);
  if (p_v == nullptr) fn_vFatalError("MEMORY", "ALLOC", szName);
  stCarBruit *p_st = static_cast<stCarBruit *>(p_v);
  FILE *p_xFile = PLT_fn_p_xOpenFile(szName, "r");
  if (p_xFile == nullptr) fn_vFatalError("FILEIO", "OPEN", szName);
  int32_t a_lIds[C_lNbCarSoundSlots];
  char szLine[C_ulConfigLineSize];
  for (int32_t i = 0; i < C_lNbCarSoundSlots; ++i) {
    // Preset on each pass, so a missing or unreadable line counts as an empty slot.
    unsigned long ulId = 0xFFFFFFFFul;
    if (fn_szReadConfigLine(szLine, p_xFile) != nullptr) std::sscanf(szLine, "0x%lx", &ulId);
    a_lIds[i] = static_cast<int32_t>(static_cast<uint32_t>(ulId));
  }
  std::fclose(p_xFile);
  // Has to come before the event look-ups below. Banks 1 and 2 are named again to keep the effects
  // and comments loaded.
  fn_vLoadBanks({2, 1, 0});
  // Slot 0 is a bank number, not an event; fn_vFreeCarSoundRecord later unloads that bank.
  p_st->lBank = a_lIds[0];
  p_st->a_p_vEvent[0] = nullptr;
  for (int32_t i = 1; i < C_lNbCarSoundSlots; ++i)
    p_st->a_p_vEvent[i] = a_lIds[i] == -1 ? nullptr : SND_fn_p_stGetEvent(a_lIds[i]);
  return p_st;
}

void fn_vFreeCarSoundRecord(stCarBruit *p_stRecord) {
  if (p_stRecord == nullptr) return;
  // The bank number is read from the record, so this must come before the record is freed.
  SND_fn_vUnloadBank(p_stRecord->lBank);
  MEM_fn_vFree(p_stRecord);
  fn_vMemoryWarning(8);
}

// Reads the record from a file the caller has already opened and leaves it open. The new record is
// attached to the car. No bank is loaded here, so the events' banks must be in already.
stCarBruit *fn_p_stReadCarSoundBinary(stMeca *p_stCar, const char *szName, void *p_vFile) {
  if (p_stCar == nullptr || p_vFile == nullptr) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(sizeof(stCarBruit));
  if (p_v == nullptr) fn_vFatalError("MEMORY", "ALLOC", szName);
  stCarBruit *p_st = static_cast<stCarBruit *>(p_v);
  p_stCar->Bruit = p_st;
  // 216 bytes of 32-bit handles, little-endian, read field by field.
  uint8_t a_uc[4 * C_lNbCarSoundSlots];
  size_t ulRead = 0;
  // A short read is fatal too, since the slots past its end would be undefined.
  if (!fn_bReadDataFile(static_cast<tdhDataFile>(p_vFile), a_uc, sizeof a_uc, &ulRead) || ulRead != sizeof a_uc)
    fn_vFatalError("FILEIO", "READ", szName);
  // The bank is fixed at 0; the first four bytes of the data are read but not used.
  p_st->lBank = 0;
  p_st->a_p_vEvent[0] = nullptr;
  for (int32_t i = 1; i < C_lNbCarSoundSlots; ++i) {
    // Bytes 05 00 01 00 give 0x00010005, and four FF bytes give -1, an empty slot. Each byte is
    // widened to unsigned before the shift, as a high byte shifted by 24 would overflow a signed
    // int.
    const uint8_t *p = a_uc + 4 * i;
    const int32_t lId =
        static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    p_st->a_p_vEvent[i] = lId == -1 ? nullptr : SND_fn_p_stGetEvent(lId);
  }
  return p_st;
}

bool fn_bPlaySoundOnObject(void *p_vSubject, uint32_t ulHandle, void *p_vEvent, int32_t lType, int32_t lPriority,
                           SND_tdpfnVoiceEnd p_fnEnd) {
  // An event for an inaudible car is neither sent nor counted. The result matters:
  // fn_ucUpdateWheelSound changes its stored variant only on true, and so tries again later.
  if (!fn_bIsCarAudible(p_vSubject)) return false;
  g_p_vLastCarSoundEvent = p_vEvent;
  ++g_lCarSoundsSent;
  // The returned play id is dropped, so true means that the event was sent, not that a voice
  // plays.
  SND_fn_lSendSoundEvent(static_cast<int32_t>(ulHandle), lType, static_cast<const stSoundEvent *>(p_vEvent), lPriority,
                         p_fnEnd);
  return true;
}

int32_t fn_bSoundMicroLink(int32_t, const stMicroNode *) { return 1; }

// Index 1 is the motor line, 0 the others and 2 the comments, the same order as
// g_a_lGameSoundType.
void fn_vSetMotorSoundVolume(int32_t lValue) { SND_fn_vSetVolumeLine(g_a_lGameVolumeLine[1], lValue); }
void fn_vSetOtherSoundVolume(int32_t lValue) { SND_fn_vSetVolumeLine(g_a_lGameVolumeLine[0], lValue); }
void fn_vSetCommentSoundVolume(int32_t lValue) { SND_fn_vSetVolumeLine(g_a_lGameVolumeLine[2], lValue); }
int32_t fn_lGetMotorSoundVolume() { return SND_fn_lGetVolumeLine(g_a_lGameVolumeLine[1]); }
int32_t fn_lGetOtherSoundVolume() { return SND_fn_lGetVolumeLine(g_a_lGameVolumeLine[0]); }
int32_t fn_lGetCommentSoundVolume() { return SND_fn_lGetVolumeLine(g_a_lGameVolumeLine[2]); }

void fn_vCarSoundHook(int32_t) {}
int32_t fn_lCarSoundLoopHook(int32_t lCount) { return lCount > 0 ? lCount : 0; }

void fn_vCarSoundNameBase(const char *szName) {
  if (szName == nullptr) return;
  char szBase[64];
  std::snprintf(szBase, sizeof szBase, "%s", szName);
  if (char *p_c = std::strrchr(szBase, '.')) *p_c = '\0';
}

void fn_vScanCarSoundNames(const char *const *a_szNames, int32_t lNbNames) {
  for (int32_t i = 0; a_szNames != nullptr && i < lNbNames; ++i) fn_vCarSoundNameBase(a_szNames[i]);
}

// ---- the game types' coefficients ------------------------------------------------------------------------------

int32_t fn_lCarSoundSlot(const stMeca *p_stMeca, const stSoundEvent *p_stEvent) {
  // A null event must be refused here, because empty slots are null and would match it.
  if (p_stMeca == nullptr || p_stMeca->Bruit == nullptr || p_stEvent == nullptr) return -1;
  // Starts at 1 because slot 0 belongs to the bank. When an event fills several slots, the lowest
  // one is returned.
  for (int32_t i = 1; i < C_lNbCarSoundSlots; ++i)
    if (p_stMeca->Bruit->a_p_vEvent[i] == p_stEvent) return i;
  return -1;
}

// Each output may be null. Pitch and volume are also inputs in effect: for a car's slot with no
// rule here, the caller's value is left as it was.
void fn_vGameSoundExtraCoef(int32_t lObject, const stSoundEvent *p_stEvent, tdrReal *p_rPitch, tdrReal *p_rPan,
                            tdrReal *p_rVolume) {
  const stMeca *p_stMeca = fn_p_stCarOfSoundHandle(lObject);
  const int32_t lSlot = fn_lCarSoundSlot(p_stMeca, p_stEvent);
  // Slot 1 takes the engine speed whole, while 9 and 11 take it divided by 512, so 5120 gives 10.
  // Slots 18, 20, 22 and 24, which fn_ucUpdateWheelSound starts, and slot 47 take four times the
  // free speed, multiplied unsigned so that a wrap is defined.
  if (p_rPitch != nullptr) {
    if (p_stMeca == nullptr) {
      *p_rPitch = C_rOne;
    } else if (lSlot == 4 || lSlot == 6) {
      // Speed along the car's row 0, negative when reversed. The factor is about 4.5 in 16-bit
      // fixed point: a product of 65536 becomes 294914, then 1152 after the division. 64 bits are
      // needed because the multiplication passes 32 bits once the product exceeds 7281.
      const int64_t llForward = fn_rDotProduct(&p_stMeca->stOrientation.a_stRow[0], &p_stMeca->stVelocity);
      *p_rPitch = static_cast<tdrReal>(((llForward * 294914) >> 16) / 256);
    } else if (lSlot == 1) {
      *p_rPitch = p_stMeca->rEngineSpeed;
    } else if (lSlot == 9 || lSlot == 11) {
      *p_rPitch = p_stMeca->rEngineSpeed >> 9;
    } else if (lSlot == 18 || lSlot == 20 || lSlot == 22 || lSlot == 24 || lSlot == 47) {
      *p_rPitch = static_cast<tdrReal>(static_cast<uint32_t>(p_stMeca->ax_rFreeMotion[C_lFreeSpeed]) * 4u);
    }
  }
  if (p_rVolume != nullptr) {
    if (p_stMeca == nullptr) {
      *p_rVolume = 127;
    } else if (lSlot == 8) {
      *p_rVolume = 127 * C_rOne;
    } else if (lSlot == 4 || lSlot == 43 || lSlot == 45) {
      // The skid byte can reach 255 but is capped at 127, so a level of 200 sounds like 127.
      const int32_t lByte = p_stMeca->ucSkidLevel;
      *p_rVolume = (lByte > 127 ? 127 : lByte) * C_rOne;
    }
  }
  // Pan is the one output set the same way whatever the car or slot.
  if (p_rPan != nullptr) *p_rPan = 64;
}
