// Race-event registry and the generic actions.
#include "race/events.h"

#include <algorithm>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/logs.h"
#include "core/mmg.h"
#include "race/race_pending.h"
#include "race/timing.h"
#include "sim/car.h"

#include "core/shell.h"

// Holds the table of race-event types and runs the scripted lists built from them. A list is a
// chain of nodes; each node's action does its work and returns the node to run next, which is how
// conditions, else branches and breaks steer the flow. Macros are lists run from inside lists,
// with a current pointer that other actions switch, swap or clear. The type table must be
// registered and sorted, and parameter records attached, before a pool is read from text, because
// the reader walks the table in name order and stores pointers to those records.
stEventType *Evenements = nullptr;
uint16_t g_wNbEventTypes = 0;
stEventType *g_p_stMacroEventType = nullptr;
uint16_t g_wNbMacros = 0;
uint8_t *g_p_ucEventParameterBlock = nullptr;
stEventPool g_a_stEventPools[C_lNbEventPools];
stCarEventState g_a_stCarEventState[C_lNbCarEventStates];
stNamedVariable g_a_stNamedVariables[NB_MAX_VARI];
int16_t g_wNbNamedVariables = 0;
stNamedVariable *g_p_stAbsoluteTimeVariable = nullptr;
stNamedVariable *g_p_stEngineTemperatureVariable = nullptr;
stLocalSoundSource g_a_stLocalSoundSources[C_lNbMaxLocalSoundSources];
int32_t g_lNbLocalSoundSources = 0;

namespace {

uint32_t g_ulEventSeed = 1;
// Nesting of macros run from macros: a script whose macro runs itself ends here.
int32_t g_lMacroDepth = 0;
constexpr int32_t C_lMaxMacroDepth = 16;
// Longest run of one list: the lists are acyclic, this bounds anything else.
constexpr int32_t C_lMaxRunSteps = 65536;

// Linear congruential step on a 32-bit state that wraps, returning bits 16 to 30, a value from 0
// to 32767. From seed 1 the state becomes 2745024 and the draw is 41. The same seed and the same
// order of draws repeat the same results.
int32_t fn_lDrawEventRandom() {
  g_ulEventSeed = g_ulEventSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulEventSeed >> 16) & 0x7FFF);
}

stEventAction *fn_p_stNext(stEventAction *p_stNode) { return p_stNode ? p_stNode->p_stNext : nullptr; }

// The competitor index of a car is its own index field.
int32_t fn_lCarCompetitorIndex(const stCar *p_stCar) { return p_stCar->lCarIndex; }

const stCar *fn_p_stContextCar(void *p_vContext) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  return p_stContext ? p_stContext->p_stCar : nullptr;
}

// The car's event state, null when the context carries no car.
stCarEventState *fn_p_stCarState(void *p_vContext) {
  const stCar *p_stCar = fn_p_stContextCar(p_vContext);
  if (!p_stCar) return nullptr;
  const int32_t lIndex = fn_lCarCompetitorIndex(p_stCar);
  // An index outside the state table is treated like a missing car, so callers need just the one
  // null test.
  if (lIndex < 0 || lIndex >= C_lNbCarEventStates) return nullptr;
  return &g_a_stCarEventState[lIndex];
}

// A null parameter reads as 0, and the byte copy puts no alignment demand on the record.
int32_t fn_lParamI32(void *p_vParam) {
  int32_t l = 0;
  if (p_vParam) std::memcpy(&l, p_vParam, sizeof l);
  return l;
}

// The macros of the circuit: the records of the "Macro" type.
stMacro *fn_p_stMacros(int32_t *p_lCount) {
  *p_lCount = 0;
  // The count is already zero here, so callers can loop over the result without testing the
  // pointer.
  if (!g_p_stMacroEventType || !g_p_stMacroEventType->p_ucParams) return nullptr;
  *p_lCount = std::min<int32_t>(g_wNbMacros, g_p_stMacroEventType->lNbParams);
  return reinterpret_cast<stMacro *>(g_p_stMacroEventType->p_ucParams);
}

// Cuts a long name to fit and zero-fills the rest, so stored names end in a terminator and equal
// names have equal bytes.
void fn_vCopyEventName(char *szDest, const char *szName) {
  std::memset(szDest, 0, C_ulEventNameSize);
  const size_t ulLen = strnlen(szName, C_ulEventNameSize - 1);
  std::memcpy(szDest, szName, ulLen);
}

} // namespace

void fn_vSeedEventRandom(uint32_t ulSeed) { g_ulEventSeed = ulSeed; }

// Orders names with A to Z folded to lower case and bytes compared unsigned, so an accented byte
// such as 0xE9 sorts after the ASCII letters. This order is also the one the pool text reader
// depends on.
int32_t fn_lCompareEventNames(const char *szA, const char *szB) {
  for (;; ++szA, ++szB) {
    uint8_t a = static_cast<uint8_t>(*szA), b = static_cast<uint8_t>(*szB);
    if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

int32_t fn_lCompareEventTypes(const stEventType *p_stA, const stEventType *p_stB) {
  return fn_lCompareEventNames(p_stA->szName, p_stB->szName);
}
int32_t fn_lCompareEventTypeIndices(int32_t lA, int32_t lB) {
  return fn_lCompareEventTypes(&Evenements[lA], &Evenements[lB]);
}

// Registering a known name overwrites its entry in place, while a new name goes at the end, so the
// table needs sorting again afterwards. A memory size of 0 means records are uwParamSize bytes
// apart: "? Tour" passes 4 and gets a stride of 4. Parameter records are detached in both cases.
void fn_vRegisterEventType(const char *szName, uint16_t uwParamSize, tdpfnEventAction p_fnAction, uint16_t uwMemSize) {
  char szStored[C_ulEventNameSize];
  fn_vCopyEventName(szStored, szName);
  stEventType *p_stType = nullptr;
  for (uint16_t i = 0; i < g_wNbEventTypes; ++i)
    if (fn_lCompareEventNames(Evenements[i].szName, szStored) == 0) p_stType = &Evenements[i];
  if (!p_stType) {
    // Must not return when the table is full, since the next line takes a new slot without another
    // check.
    if (g_wNbEventTypes >= NB_MAX_EVENT_TYPES) fn_vFatalError("MEMORY", "STATIC", "Evenements");
    p_stType = &Evenements[g_wNbEventTypes++];
    std::memcpy(p_stType->szName, szStored, C_ulEventNameSize);
  }
  p_stType->uwParamSize = uwParamSize;
  p_stType->uwMemSize = uwMemSize ? uwMemSize : uwParamSize;
  p_stType->p_ucParams = nullptr;
  p_stType->lNbParams = 0;
  p_stType->p_fnAction = p_fnAction;
}

// Sorting moves the entries themselves, so an index or entry pointer taken earlier may designate
// another type afterwards.
void fn_vSortEventTypes() {
  std::stable_sort(Evenements, Evenements + g_wNbEventTypes,
                   [](const stEventType &a, const stEventType &b) { return fn_lCompareEventTypes(&a, &b) < 0; });
}

void fn_vInitEventTypes() {
  g_wNbEventTypes = 0;
  // The table is allocated on the first call and reused by later ones, which just wipe and refill
  // it.
  if (!Evenements) {
    MEM_fn_vSelectDynamic();
    Evenements = static_cast<stEventType *>(MEM_fn_p_vAlloc(NB_MAX_EVENT_TYPES * sizeof(stEventType)));
    Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
    if (!Evenements) fn_vFatalError("MEMORY", "ALLOC", "Evenements");
  }
  std::memset(Evenements, 0, NB_MAX_EVENT_TYPES * sizeof(stEventType));
  // In memory these records hold macro pointers, so their stride is given apart from the 4 or 8
  // byte parameter size.
  const uint16_t C_uwRef = sizeof(stMacroRef), C_uwPair = sizeof(stMacroPair);
  fn_vRegisterEventType("DEBUT-COND", 0, fn_p_stActionBeginCond);
  fn_vRegisterEventType("...Sinon...", 0, fn_p_stActionElse);
  fn_vRegisterEventType("FIN-COND", 0, fn_p_stActionEndCond);
  fn_vRegisterEventType("}}} (Rupture)", 0, fn_p_stActionBreak);
  fn_vRegisterEventType("Macro", 8, fn_p_stActionMacro, sizeof(stMacro));
  fn_vRegisterEventType("Active Macro", 4, fn_p_stActionActivateMacro, C_uwRef);
  fn_vRegisterEventType("Desactive Macro", 4, fn_p_stActionDeactivateMacro, C_uwRef);
  fn_vRegisterEventType("All Macros ON", 0, fn_p_stActionAllMacrosOn);
  fn_vRegisterEventType("All Macros OFF", 0, fn_p_stActionAllMacrosOff);
  fn_vRegisterEventType("Remplace Macro", 8, fn_p_stActionReplaceMacro, C_uwPair);
  fn_vRegisterEventType("Echange Macros", 8, fn_p_stActionSwapMacros, C_uwPair);
  fn_vRegisterEventType("Init Macro", 4, fn_p_stActionInitMacro, C_uwRef);
  fn_vRegisterEventType("? Tour", 4, fn_p_stActionIfLap);
  fn_vRegisterEventType("? Joueur", 0, fn_p_stActionIfPlayer);
  fn_vRegisterEventType("? Concurrent", 0, fn_p_stActionIfCompetitor);
  fn_vRegisterEventType("? Proba Unique", 4, fn_p_stActionIfChance);
  fn_vRegisterEventType("P-Chrono Inter", 0, fn_p_stActionChronoInter);
  fn_vRegisterEventType("P-Chrono Tour", 0, fn_p_stActionChronoLap);
  // Types that do nothing still need an entry: the pool reader stops with a fatal error on a name
  // it cannot find, and at run time the list simply passes over them.
  fn_vRegisterEventType("N-Chrono Inter", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("N-Chrono Tour", 0, fn_p_stActionChronoLapHook);
  fn_vRegisterEventType("Pit DecisConc", 0, fn_p_stActionPitDecision);
  fn_vRegisterEventType("Pit DecisPlay", 0, fn_p_stActionPitDecisionEnd);
  fn_vRegisterEventType("Pit AutoGuidOn", 0, fn_p_stActionPitAutoGuide);
  fn_vRegisterEventType("Pit Entree", 0, fn_p_stActionPitEntry);
  fn_vRegisterEventType("Pit Sortie", 0, fn_p_stActionPitExit);
  fn_vRegisterEventType("Pit EntreeWW", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("Anim Lance", 56, fn_p_stActionNothing);
  fn_vRegisterEventType("Anim Pause", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("Anim Reinit", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("Anim Relance", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("Anim Stop", 0, fn_p_stActionNothing);
  fn_vRegisterEventType("Son Source", 4, fn_p_stActionNothing);
  fn_vRegisterEventType("Son Statique", 4, fn_p_stActionNothing);
  fn_vRegisterEventType("Son Localis\xE9", 4, fn_p_stActionNothing);
  fn_vRegisterEventType("Tue Sons Source", 0, fn_p_stActionKillSourceSounds);
  fn_vRegisterEventType("Tue Sons Statiques", 0, fn_p_stActionKillStaticSounds);
  // The hex escape ends at the s, which is not a hex digit, so the name keeps its plural letter.
  fn_vRegisterEventType("Tue Sons Localis\xE9s", 4, fn_p_stActionKillLocalSounds);
  fn_vRegisterEventType("Reverb Voiture", 4, fn_p_stActionCarReverb);
  fn_vRegisterEventType("Reset Reverb Voit", 4, fn_p_stActionResetReverb);
  fn_vRegisterEventType("Aff Env ON", 0, fn_p_stActionEnvOn);
  fn_vRegisterEventType("Aff Env OFF", 0, fn_p_stActionEnvOff);
  fn_vRegisterEventType("Wrong-Way OFF", 0, fn_p_stActionWrongWayOff);
  fn_vRegisterEventType("Wrong-Way ON", 0, fn_p_stActionWrongWayOn);
  fn_vRegisterEventType("Tunnel Entree", 0, fn_p_stActionTunnelIn);
  fn_vRegisterEventType("Tunnel Sortie", 0, fn_p_stActionTunnelOut);
  fn_vRegisterEventType("Degats On", 0, fn_p_stActionDamageOn);
  fn_vRegisterEventType("Degats Off", 0, fn_p_stActionDamageOff);
  fn_vRegisterEventType("Camera Plafond", 4, fn_p_stActionCameraPlafond);
  fn_vRegisterEventType("Camera Libre", 0, fn_p_stActionCameraLibre);
  fn_vRegisterEventType("Camera Vue", 8, fn_p_stActionCameraVue);
  fn_vRegisterEventType("Camera Fin", 0, fn_p_stActionCameraFinish);
  // Has to follow the last registration, because entries are appended in call order and the reader
  // expects name order.
  fn_vSortEventTypes();
  fn_vInitGamePhases();
  fn_vInitNamedVariables();
  fn_vClearEventPools();
}

// Returns the number of types when nothing matches, which is one past the last valid index, so
// compare against g_wNbEventTypes before using it.
uint16_t fn_wFindEventTypeByName(const char *szName) {
  char szStored[C_ulEventNameSize];
  fn_vCopyEventName(szStored, szName);
  for (uint16_t i = 0; i < g_wNbEventTypes; ++i)
    if (fn_lCompareEventNames(Evenements[i].szName, szStored) == 0) return i;
  return g_wNbEventTypes;
}

stEventType *fn_p_stFindEventTypeByAction(tdpfnEventAction p_fnAction) {
  const int32_t lIndex = fn_lFindEventTypeIndexByAction(p_fnAction);
  return lIndex < 0 ? nullptr : &Evenements[lIndex];
}
// Several types can share one action, and the first in table order wins. Among the types
// registered above, fn_p_stActionNothing gives "Anim Lance" once the table is sorted.
int32_t fn_lFindEventTypeIndexByAction(tdpfnEventAction p_fnAction) {
  for (uint16_t i = 0; i < g_wNbEventTypes; ++i)
    if (Evenements[i].p_fnAction == p_fnAction) return i;
  return -1;
}

// Steps by the in-memory size, not the parameter size. The range of lN is not tested here; the
// caller has to compare it with lNbParams first, as the pool reader does.
void *fn_p_vGetEventParameters(stEventType *p_stType, int32_t lN) {
  if (!p_stType->p_ucParams) return nullptr;
  return p_stType->p_ucParams + static_cast<size_t>(lN) * p_stType->uwMemSize;
}

// Nodes read from text also point into this block through p_vParam, so their lists must not be run
// once it is gone.
void fn_vFreeEventParameters() {
  // The circuit reader allocates every record of a circuit as one block.
  for (uint16_t i = 0; i < g_wNbEventTypes; ++i) {
    // Each type's pointer leads into the shared block, so it is cleared rather than freed by
    // itself.
    Evenements[i].p_ucParams = nullptr;
    Evenements[i].lNbParams = 0;
  }
  if (g_p_ucEventParameterBlock) {
    MEM_fn_vFree(g_p_ucEventParameterBlock);
    Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrFree, GAME_C_uwFatalBelow);
  }
  g_p_ucEventParameterBlock = nullptr;
}

// Detaches the nodes from the pool without freeing their memory. An index out of range is ignored.
void fn_vClearEventPool(int32_t lPool) {
  if (lPool < 0 || lPool >= C_lNbEventPools) return;
  g_a_stEventPools[lPool].p_stNodes = nullptr;
  g_a_stEventPools[lPool].uwCount = 0;
}
void fn_vClearEventPools() {
  for (int32_t i = 0; i < C_lNbEventPools; ++i) fn_vClearEventPool(i);
}
// Zeroes the count but leaves the node pointer in place, unlike fn_vClearEventPool.
void fn_vResetEventObject(int32_t lPool) {
  if (lPool >= 0 && lPool < C_lNbEventPools) g_a_stEventPools[lPool].uwCount = 0;
}

// Follows the plain links and evaluates no condition, so a camera node inside a branch that would
// be skipped is found too.
stEventAction *fn_p_stFindCameraViewNode(stEventAction *p_stFirst) {
  int32_t lSteps = 0;
  for (stEventAction *p_stNode = p_stFirst; p_stNode && lSteps < C_lMaxRunSteps;
       p_stNode = p_stNode->p_stNext, ++lSteps)
    if (p_stNode->p_fnAction == fn_p_stActionCameraVue) return p_stNode;
  return nullptr;
}

void fn_vRunEventList(stEventAction *p_stFirst, void *p_vContext) {
  // During a replay just the first camera view of the list is applied, so the list's timing, macro
  // and flag actions do not run a second time.
  if (g_ucReplayPlaying) {
    stEventAction *p_stCamera = fn_p_stFindCameraViewNode(p_stFirst);
    if (p_stCamera) p_stCamera->p_fnAction(p_stCamera->p_vParam, p_vContext, p_stCamera);
    return;
  }
  int32_t lSteps = 0;
  // The action chooses the next node, and null ends the list. Following p_stNext here instead
  // would run both branches of a condition.
  for (stEventAction *p_stNode = p_stFirst; p_stNode && lSteps < C_lMaxRunSteps; ++lSteps)
    p_stNode = p_stNode->p_fnAction(p_stNode->p_vParam, p_vContext, p_stNode);
}

// ---- conditional blocks ----

stEventAction *fn_p_stSkipConditionalBlock(stEventAction *p_stFrom) {
  // Expects the node just after a begin or an else, hence the starting depth of 1. In "begin a
  // begin b else c end else d end", starting at a, the inner begin raises the depth to 2, the
  // inner else is ignored, the inner end brings it back to 1, and the outer else stops the walk,
  // so d runs next. Starting at d, the final end stops it instead. A block with no end gives null,
  // which finishes the list.
  int32_t lDepth = 1, lSteps = 0;
  for (stEventAction *p_stNode = p_stFrom; p_stNode && lSteps < C_lMaxRunSteps;
       p_stNode = p_stNode->p_stNext, ++lSteps) {
    if (p_stNode->p_fnAction == fn_p_stActionBeginCond) ++lDepth;
    else if (p_stNode->p_fnAction == fn_p_stActionEndCond) --lDepth;
    else if (p_stNode->p_fnAction == fn_p_stActionElse && lDepth == 1) lDepth = 0;
    if (lDepth == 0) return p_stNode->p_stNext;
  }
  return nullptr;
}

// Moves from a failed condition to the next begin marker and then past its true branch. Conditions
// placed one after another before a single begin therefore act as a logical AND: a true one passes
// on to the next, and the first false one goes straight to the else branch or past the end.
stEventAction *fn_p_stSkipFalseCondition(stEventAction *p_stNode) {
  int32_t lSteps = 0;
  stEventAction *p_stBegin = p_stNode;
  while (p_stBegin && p_stBegin->p_fnAction != fn_p_stActionBeginCond && lSteps++ < C_lMaxRunSteps)
    p_stBegin = p_stBegin->p_stNext;
  // The loop can also stop on its step limit, so the marker is checked again before its link is
  // followed.
  if (!p_stBegin || p_stBegin->p_fnAction != fn_p_stActionBeginCond) return nullptr;
  return fn_p_stSkipConditionalBlock(p_stBegin->p_stNext);
}

// Begin and end are mere markers when run; they matter to the functions that skip blocks.
stEventAction *fn_p_stActionBeginCond(void *, void *, stEventAction *p_stNode) { return fn_p_stNext(p_stNode); }
stEventAction *fn_p_stActionEndCond(void *, void *, stEventAction *p_stNode) { return fn_p_stNext(p_stNode); }
// Reaching an else by normal execution means the true branch has just run, so the rest up to the
// matching end is skipped.
stEventAction *fn_p_stActionElse(void *, void *, stEventAction *p_stNode) {
  return fn_p_stSkipConditionalBlock(fn_p_stNext(p_stNode));
}
// Ends just the list being run. Inside a macro that is the macro's own list, and the calling list
// goes on after the macro node.
stEventAction *fn_p_stActionBreak(void *, void *, stEventAction *) { return nullptr; }
stEventAction *fn_p_stActionNothing(void *, void *, stEventAction *p_stNode) { return fn_p_stNext(p_stNode); }

// ---- conditions ----

namespace {
stEventAction *fn_p_stCondition(bool bTrue, stEventAction *p_stNode) {
  return bTrue ? fn_p_stNext(p_stNode) : fn_p_stSkipFalseCondition(p_stNode);
}
} // namespace

// The draw is reduced to 0 to 99, so a parameter of 99 or more passes every time and a negative
// one does not pass at all. Each run consumes one draw, which shifts the results of later ones.
stEventAction *fn_p_stActionIfChance(void *p_vParam, void *, stEventAction *p_stNode) {
  return fn_p_stCondition(fn_lDrawEventRandom() % 100 <= fn_lParamI32(p_vParam), p_stNode);
}
// The parameter is a bit mask indexed by the lap counter modulo 32. A mask of 5 has bits 0 and 2
// set, so it holds at counters 0 and 2, and again at 32 and 34. Without a car the condition is
// false.
stEventAction *fn_p_stActionIfLap(void *p_vParam, void *p_vContext, stEventAction *p_stNode) {
  const stCar *p_stCar = fn_p_stContextCar(p_vContext);
  const uint32_t ulMask = static_cast<uint32_t>(fn_lParamI32(p_vParam));
  const bool bTrue = p_stCar && ((ulMask >> (fn_ucCarLapCounter(p_stCar) % 32)) & 1u);
  return fn_p_stCondition(bTrue, p_stNode);
}
// Human cars occupy the indices below g_lNbRaceHumans. Without a car both this test and the
// competitor test are false, so one is not the exact opposite of the other.
stEventAction *fn_p_stActionIfPlayer(void *, void *p_vContext, stEventAction *p_stNode) {
  const stCar *p_stCar = fn_p_stContextCar(p_vContext);
  return fn_p_stCondition(p_stCar && fn_lCarCompetitorIndex(p_stCar) < g_lNbRaceHumans, p_stNode);
}
stEventAction *fn_p_stActionIfCompetitor(void *, void *p_vContext, stEventAction *p_stNode) {
  const stCar *p_stCar = fn_p_stContextCar(p_vContext);
  return fn_p_stCondition(p_stCar && fn_lCarCompetitorIndex(p_stCar) >= g_lNbRaceHumans, p_stNode);
}

// ---- macros ----

stEventAction *fn_p_stActionMacro(void *p_vParam, void *p_vContext, stEventAction *p_stNode) {
  stMacro *p_stMacro = static_cast<stMacro *>(p_vParam);
  if (p_stMacro && p_stMacro->p_stCurrent && g_lMacroDepth < C_lMaxMacroDepth) {
    ++g_lMacroDepth;
    fn_vRunEventList(p_stMacro->p_stCurrent, p_vContext);
    --g_lMacroDepth;
  }
  return fn_p_stNext(p_stNode);
}
// Restores the initial list just when the macro is off; one that is already on keeps a list it
// received by replacement or swap.
stEventAction *fn_p_stActionActivateMacro(void *p_vParam, void *, stEventAction *p_stNode) {
  stMacro *p_stMacro = p_vParam ? static_cast<stMacroRef *>(p_vParam)->p_stMacro : nullptr;
  if (p_stMacro && !p_stMacro->p_stCurrent) p_stMacro->p_stCurrent = p_stMacro->p_stInitial;
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionDeactivateMacro(void *p_vParam, void *, stEventAction *p_stNode) {
  stMacro *p_stMacro = p_vParam ? static_cast<stMacroRef *>(p_vParam)->p_stMacro : nullptr;
  if (p_stMacro) p_stMacro->p_stCurrent = nullptr;
  return fn_p_stNext(p_stNode);
}
// Unlike activation, this also puts the initial list back into a macro that is on, undoing any
// replacement or swap.
stEventAction *fn_p_stActionInitMacro(void *p_vParam, void *, stEventAction *p_stNode) {
  stMacro *p_stMacro = p_vParam ? static_cast<stMacroRef *>(p_vParam)->p_stMacro : nullptr;
  if (p_stMacro) p_stMacro->p_stCurrent = p_stMacro->p_stInitial;
  return fn_p_stNext(p_stNode);
}
// Copies from A to B. If A is off, B is turned off too. B's initial list stays untouched, so a
// later init or a switch off and on brings it back.
stEventAction *fn_p_stActionReplaceMacro(void *p_vParam, void *, stEventAction *p_stNode) {
  stMacroPair *p_stPair = static_cast<stMacroPair *>(p_vParam);
  if (p_stPair && p_stPair->p_stA && p_stPair->p_stB) p_stPair->p_stB->p_stCurrent = p_stPair->p_stA->p_stCurrent;
  return fn_p_stNext(p_stNode);
}
// Exchanges the current lists, including the off state: if A is off and B is on, they trade
// places.
stEventAction *fn_p_stActionSwapMacros(void *p_vParam, void *, stEventAction *p_stNode) {
  stMacroPair *p_stPair = static_cast<stMacroPair *>(p_vParam);
  if (p_stPair && p_stPair->p_stA && p_stPair->p_stB)
    std::swap(p_stPair->p_stA->p_stCurrent, p_stPair->p_stB->p_stCurrent);
  return fn_p_stNext(p_stNode);
}
// Works like an init of each macro, so replaced and swapped lists are reset as well, not just the
// macros that were off.
stEventAction *fn_p_stActionAllMacrosOn(void *, void *, stEventAction *p_stNode) {
  int32_t lCount;
  stMacro *a_stMacros = fn_p_stMacros(&lCount);
  for (int32_t i = 0; i < lCount; ++i) a_stMacros[i].p_stCurrent = a_stMacros[i].p_stInitial;
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionAllMacrosOff(void *, void *, stEventAction *p_stNode) {
  int32_t lCount;
  stMacro *a_stMacros = fn_p_stMacros(&lCount);
  for (int32_t i = 0; i < lCount; ++i) a_stMacros[i].p_stCurrent = nullptr;
  return fn_p_stNext(p_stNode);
}

// ---- per-car flags and values ----

namespace {
// Does nothing to the flags when the context has no car with a state slot, but the list carries on
// either way.
stEventAction *fn_p_stSetCarFlag(void *p_vContext, stEventAction *p_stNode, uint8_t ucFlag, bool bSet) {
  stCarEventState *p_stState = fn_p_stCarState(p_vContext);
  if (p_stState) p_stState->ucFlags = bSet ? (p_stState->ucFlags | ucFlag) : (p_stState->ucFlags & ~ucFlag);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stSetEnvironment(void *p_vContext, stEventAction *p_stNode, bool bSet) {
  // When either of the two low mode bits is set, neither the view nor the car's flag is changed.
  if ((g_ucRaceMode.load() & 3) != 0) return fn_p_stNext(p_stNode);
  const stCar *p_stCar = fn_p_stContextCar(p_vContext);
  // The view setting changes at once if view 0 follows this car; the car's own flag is recorded
  // below whichever car is followed.
  if (p_stCar && fn_lCarCompetitorIndex(p_stCar) == fn_lViewFollowedCar(0)) g_ucView0EnvDisplay = bSet ? 1 : 0;
  return fn_p_stSetCarFlag(p_vContext, p_stNode, C_ucCarEnvDisplay, bSet);
}
} // namespace

stEventAction *fn_p_stActionEnvOn(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetEnvironment(p_vContext, p_stNode, true);
}
stEventAction *fn_p_stActionEnvOff(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetEnvironment(p_vContext, p_stNode, false);
}
stEventAction *fn_p_stActionTunnelIn(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetCarFlag(p_vContext, p_stNode, C_ucCarInTunnel, true);
}
stEventAction *fn_p_stActionTunnelOut(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetCarFlag(p_vContext, p_stNode, C_ucCarInTunnel, false);
}
stEventAction *fn_p_stActionDamageOn(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetCarFlag(p_vContext, p_stNode, C_ucCarDamage, true);
}
stEventAction *fn_p_stActionDamageOff(void *, void *p_vContext, stEventAction *p_stNode) {
  return fn_p_stSetCarFlag(p_vContext, p_stNode, C_ucCarDamage, false);
}
stEventAction *fn_p_stActionCarReverb(void *p_vParam, void *p_vContext, stEventAction *p_stNode) {
  stCarEventState *p_stState = fn_p_stCarState(p_vContext);
  if (p_stState) p_stState->lReverb = fn_lParamI32(p_vParam);
  return fn_p_stNext(p_stNode);
}
// Writes the parameter, not a fixed zero, to the first g_lNbCompetitors states, capped at the
// table size. It needs no car in the context, unlike the single-car action.
stEventAction *fn_p_stActionResetReverb(void *p_vParam, void *, stEventAction *p_stNode) {
  const int32_t lCount = std::min(g_lNbCompetitors, C_lNbCarEventStates);
  for (int32_t i = 0; i < lCount; ++i) g_a_stCarEventState[i].lReverb = fn_lParamI32(p_vParam);
  return fn_p_stNext(p_stNode);
}

// ---- sounds ----

stEventAction *fn_p_stActionKillSourceSounds(void *, void *p_vContext, stEventAction *p_stNode) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (p_stContext) SND_fn_vStopObjectEvents(p_stContext->ulSourceId);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionKillStaticSounds(void *, void *, stEventAction *p_stNode) {
  SND_fn_vStopObjectEvents(0x50000000u);
  return fn_p_stNext(p_stNode);
}
// Sources are numbered from 1 in the parameter and from 0 in the table, so source 3 uses slot 2
// and sound object 0x60000002. A missing parameter reads as 0 and stops nothing, as does a slot
// not in use.
stEventAction *fn_p_stActionKillLocalSounds(void *p_vParam, void *, stEventAction *p_stNode) {
  const int32_t lSource = fn_lParamI32(p_vParam);
  if (lSource >= 1 && lSource <= g_lNbLocalSoundSources && lSource <= C_lNbMaxLocalSoundSources &&
      g_a_stLocalSoundSources[lSource - 1].lInUse)
    SND_fn_vStopObjectEvents(0x60000000u | static_cast<uint32_t>(lSource - 1));
  return fn_p_stNext(p_stNode);
}

// ---- timed lists, car states, variables, sources ----

stTimedEvent *fn_p_stRunTimedEvents(stTimedEventList *p_stList, tdrReal rTime) {
  // After the last entry the current pointer is null, so a finished list stays finished, even when
  // time goes back, until the pointer is set again.
  if (!p_stList->p_stCurrent || p_stList->wCount <= 0) return p_stList->p_stCurrent;
  stTimedEvent *p_stFirst = p_stList->p_stEntries, *p_stEnd = p_stList->p_stEntries + p_stList->wCount;
  if (rTime >= p_stList->p_stCurrent->rTime) {
    while (p_stList->p_stCurrent && rTime >= p_stList->p_stCurrent->rTime) {
      // There is no car in a timed list: its lap, player and competitor conditions are false and
      // its per-car actions change nothing.
      fn_vRunEventList(p_stList->p_stCurrent->p_stList, nullptr);
      ++p_stList->p_stCurrent;
      if (p_stList->p_stCurrent >= p_stEnd) p_stList->p_stCurrent = nullptr;
    }
  } else if (p_stList->ucRewind) {
    while (p_stList->p_stCurrent > p_stFirst && (p_stList->p_stCurrent - 1)->rTime > rTime) --p_stList->p_stCurrent;
  }
  return p_stList->p_stCurrent;
}

void fn_vResetCarEventStates() {
  for (stCarEventState &stState : g_a_stCarEventState) {
    stState.lReverb = 0;
    stState.rCeiling = C_rNoCeiling;
    // Keeps the upper four flag bits and rebuilds the lower four with environment display and
    // damage switched on.
    stState.ucFlags = static_cast<uint8_t>((stState.ucFlags & 0xF0) | C_ucCarEnvDisplay | C_ucCarDamage);
  }
}

// Does not look for an existing name, so adding one twice makes two entries. The returned pointer
// leads into the fixed array and keeps its meaning until the variables are initialised again.
stNamedVariable *fn_p_stAddNamedVariable(const char *szName) {
  if (g_wNbNamedVariables >= NB_MAX_VARI) fn_vFatalError("MEMORY", "STATIC", "NB_MAX_VARI");
  stNamedVariable *p_stVar = &g_a_stNamedVariables[g_wNbNamedVariables++];
  std::memset(p_stVar, 0, sizeof *p_stVar);
  // The copy leaves out the last byte, which the wipe above has set to zero, so a long name is cut
  // but still terminated.
  std::strncpy(p_stVar->szName, szName, sizeof p_stVar->szName - 1);
  return p_stVar;
}

void fn_vInitNamedVariables() {
  // Restarting the count reuses the slots from the first one, so pointers obtained before this
  // call now refer to other variables.
  g_wNbNamedVariables = 0;
  g_p_stAbsoluteTimeVariable = fn_p_stAddNamedVariable("Temps_absolu");
  g_p_stEngineTemperatureVariable = fn_p_stAddNamedVariable("T\xB0_Moteur");
}

// Orientations are left alone here; fn_vInitLocalSoundSources sets them separately.
void fn_vClearLocalSoundSources() {
  for (stLocalSoundSource &stSource : g_a_stLocalSoundSources) {
    stSource.lInUse = 0;
    stSource.lSound = -1;
  }
  g_lNbLocalSoundSources = 0;
}

void fn_vInitLocalSoundSources() {
  for (stLocalSoundSource &stSource : g_a_stLocalSoundSources)
    stSource.stOrientation = {{{0, 0, C_rOne}, {C_rOne, 0, 0}, {0, -C_rOne, 0}}};
}

// ---- text form of a pool ----

int32_t fn_lReadEventPoolText(const char *szSourceName, FILE *p_xFile, int32_t lPool) {
  if (lPool < 0 || lPool >= C_lNbEventPools) return 0;
  stEventPool *p_stPool = &g_a_stEventPools[lPool];
  if (p_stPool->uwCount) fn_vClearEventPool(lPool);
  char szLine[512];
  long lValue = 0;
  // The upper limit keeps the type indices within a_lTypes.
  if (!fn_szReadConfigLine(szLine, p_xFile) || std::sscanf(szLine, "%ld", &lValue) != 1 || lValue < 0 ||
      lValue > NB_MAX_EVENT_TYPES)
    fn_vFatalError("FILEIO", "READ", szSourceName);
  const int32_t lNbTypes = static_cast<int32_t>(lValue);
  int32_t a_lTypes[NB_MAX_EVENT_TYPES];
  // This position just moves forward through the sorted table, so all the names are resolved in a
  // single pass. "? Tour" then "Macro" works, but in the reverse order the search already stands
  // beyond "? Tour" and ends in a fatal error.
  int32_t lSearch = 0;
  for (int32_t i = 0; i < lNbTypes; ++i) {
    if (!fn_szReadConfigLine(szLine, p_xFile)) fn_vFatalError("FILEIO", "READ", szSourceName);
    szLine[strcspn(szLine, "\r\n")] = '\0';
    char szName[C_ulEventNameSize];
    fn_vCopyEventName(szName, szLine);
    while (lSearch < g_wNbEventTypes) {
      const int32_t lCmp = fn_lCompareEventNames(Evenements[lSearch].szName, szName);
      if (lCmp == 0) break;
      // In a sorted table, an entry greater than the name means the name cannot appear further on.
      if (lCmp > 0) fn_vFatalError("EVENTS", "UNK_DEV", szName, szSourceName);
      ++lSearch;
    }
    if (lSearch >= g_wNbEventTypes) fn_vFatalError("EVENTS", "MISS_EV", szName, szSourceName);
    // Moving past the match means a name repeated in the text is rejected as well.
    a_lTypes[i] = lSearch++;
  }
  // The limit of 100 nodes matches the size of a_lNext below.
  if (!fn_szReadConfigLine(szLine, p_xFile) || std::sscanf(szLine, "%ld", &lValue) != 1 || lValue < 0 || lValue > 100)
    fn_vFatalError("FILEIO", "READ", szSourceName);
  const int32_t lNbNodes = static_cast<int32_t>(lValue);
  // An empty pool is valid: nothing is allocated, the node pointer stays null and the count is 0.
  stEventAction *a_stNodes =
      static_cast<stEventAction *>(lNbNodes ? MEM_fn_p_vAlloc(lNbNodes * sizeof(stEventAction)) : nullptr);
  if (lNbNodes && !a_stNodes) fn_vFatalError("MEMORY", "ALLOC", "stEventPool");
  int32_t a_lNext[100];
  for (int32_t i = 0; i < lNbNodes; ++i) {
    long lNumber, lType, lParam, lNext;
    // The number in parentheses has to be present but is not used; a node's index is its line
    // position. The type field refers to the names listed above, not to the table directly, and a
    // next value of -1 ends the chain.
    if (!fn_szReadConfigLine(szLine, p_xFile) ||
        std::sscanf(szLine, "(%3ld) %ld %ld %ld", &lNumber, &lType, &lParam, &lNext) != 4 || lType < 0 ||
        lType >= lNbTypes || lNext < -1 || lNext >= lNbNodes)
      fn_vFatalError("FILEIO", "READ", szSourceName);
    stEventType *p_stType = &Evenements[a_lTypes[lType]];
    a_stNodes[i].p_fnAction = p_stType->p_fnAction;
    a_stNodes[i].p_vParam = nullptr;
    // A type without parameters ignores the parameter field, so its value there does not matter.
    if (p_stType->uwParamSize) {
      if (lParam < 0 || lParam >= p_stType->lNbParams) fn_vFatalError("FILEIO", "READ", szSourceName);
      a_stNodes[i].p_vParam = fn_p_vGetEventParameters(p_stType, static_cast<int32_t>(lParam));
    }
    a_lNext[i] = static_cast<int32_t>(lNext);
  }
  // Turns indices into links: a next value of 3 points to the fourth node. Links may lead
  // backwards, and the step limits in the list walkers keep a loop from running forever.
  for (int32_t i = 0; i < lNbNodes; ++i) a_stNodes[i].p_stNext = a_lNext[i] < 0 ? nullptr : &a_stNodes[a_lNext[i]];
  p_stPool->p_stNodes = a_stNodes;
  p_stPool->uwCount = static_cast<uint16_t>(lNbNodes);
  return lNbNodes;
}
