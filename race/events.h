// Race-event registry: the vocabulary of the circuits' event scripts (names,
// parameter sizes, actions), the action nodes and pools, the generic actions
// (conditional blocks, conditions, macros, per-car flags, sounds), timed lists,
// named variables and localised sound sources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/maths.h"

struct stCar;
struct stTriggerLine;
struct stEventAction;

// An action takes its parameter record, the caller's context and its own node and
// returns the node to run next (null ends the run).
typedef stEventAction *(*tdpfnEventAction)(void *p_vParam, void *p_vContext, stEventAction *p_stNode);

constexpr size_t C_ulEventNameSize = 15; // 14 characters and the zero
constexpr int32_t NB_MAX_EVENT_TYPES = 60;

struct stEventType {
  char szName[C_ulEventNameSize];
  uint16_t uwParamSize; // bytes of one parameter record in a circuit file
  uint16_t uwMemSize;   // bytes of one record in memory (references become pointers)
  uint8_t *p_ucParams;  // this circuit's records, or null
  int32_t lNbParams;    // number of records of this circuit
  tdpfnEventAction p_fnAction;
};

struct stEventAction {
  tdpfnEventAction p_fnAction;
  void *p_vParam;
  stEventAction *p_stNext;
};
constexpr size_t C_ulEventActionFileSize = 12;

// Context handed by a trigger line to its actions.
constexpr uint32_t C_ulTriggerSourceTag = 0x40000000;
struct stTriggerContext {
  stTriggerLine *p_stLine;
  int8_t cSide; // +1 first list, -1 second
  uint8_t a_ucPad[3];
  stCar *p_stCar;
  int32_t lUnset;
  uint32_t ulSourceId; // line identity with C_ulTriggerSourceTag
};

// Pools of action nodes, one per section of the circuit file.
enum eEventPool : int32_t {
  C_lPoolTriggerLines,
  C_lPoolSpare1,
  C_lPoolMacros,
  C_lPoolPhases,
  C_lPoolSpare2,
  C_lPoolDecor,
  C_lNbEventPools
};
struct stEventPool {
  stEventAction *p_stNodes;
  uint16_t uwCount;
};
extern stEventPool g_a_stEventPools[C_lNbEventPools];

struct stMacro {
  stEventAction *p_stInitial;
  stEventAction *p_stCurrent;
};
// Parameter records that name macros: one or two macro addresses (4 or 8 bytes on disk).
struct stMacroRef {
  stMacro *p_stMacro;
};
struct stMacroPair {
  stMacro *p_stA;
  stMacro *p_stB;
};

constexpr int32_t C_lNbCarEventStates = 26;
constexpr uint8_t C_ucCarEnvDisplay = 0x02;
constexpr uint8_t C_ucCarInTunnel = 0x04;
constexpr uint8_t C_ucCarDamage = 0x08;
constexpr tdrReal C_rNoCeiling = 0x7fffffff;
struct stCarEventState {
  int32_t lReverb;
  tdrReal rCeiling;
  uint8_t ucFlags;
};
extern stCarEventState g_a_stCarEventState[C_lNbCarEventStates];

constexpr int32_t NB_MAX_VARI = 10;
struct stNamedVariable {
  char szName[56];
  int16_t wValue;
  int32_t lValue1;
  int32_t lValue2;
};
extern stNamedVariable g_a_stNamedVariables[NB_MAX_VARI];
extern int16_t g_wNbNamedVariables;
extern stNamedVariable *g_p_stAbsoluteTimeVariable;
extern stNamedVariable *g_p_stEngineTemperatureVariable;

constexpr int32_t C_lNbMaxLocalSoundSources = 32;
struct stLocalSoundSource {
  int32_t lInUse;
  stVector stPosition;
  stMatrix stOrientation;
  int32_t lSound;
};
extern stLocalSoundSource g_a_stLocalSoundSources[C_lNbMaxLocalSoundSources];
extern int32_t g_lNbLocalSoundSources;

struct stTimedEvent {
  tdrReal rTime;
  stEventAction *p_stList;
};
struct stTimedEventList {
  stTimedEvent *p_stEntries;
  int16_t wCount;
  stTimedEvent *p_stCurrent;
  uint8_t ucRewind;
};

// The registry, sorted by name once registration is over.
extern stEventType *Evenements;
extern uint16_t g_wNbEventTypes;
extern stEventType *g_p_stMacroEventType;
extern uint16_t g_wNbMacros;
// One block holding every parameter record of the loaded circuit.
extern uint8_t *g_p_ucEventParameterBlock;

void fn_vInitEventTypes();
void fn_vRegisterEventType(const char *szName, uint16_t uwParamSize, tdpfnEventAction p_fnAction,
                           uint16_t uwMemSize = 0);
void fn_vSortEventTypes();
uint16_t fn_wFindEventTypeByName(const char *szName);
stEventType *fn_p_stFindEventTypeByAction(tdpfnEventAction p_fnAction);
int32_t fn_lFindEventTypeIndexByAction(tdpfnEventAction p_fnAction);
void *fn_p_vGetEventParameters(stEventType *p_stType, int32_t lN);
int32_t fn_lCompareEventTypes(const stEventType *p_stA, const stEventType *p_stB);
int32_t fn_lCompareEventTypeIndices(int32_t lA, int32_t lB);
// Case-insensitive comparison of names (A-Z as a-z, other bytes unchanged).
int32_t fn_lCompareEventNames(const char *szA, const char *szB);
void fn_vFreeEventParameters();
void fn_vClearEventPools();
void fn_vClearEventPool(int32_t lPool);
void fn_vResetEventObject(int32_t lPool);

// Runs a list from its first node with the caller's context (with the replay rule).
void fn_vRunEventList(stEventAction *p_stFirst, void *p_vContext);
// The first "Camera Vue" node of a list, or null.
stEventAction *fn_p_stFindCameraViewNode(stEventAction *p_stFirst);

stTimedEvent *fn_p_stRunTimedEvents(stTimedEventList *p_stList, tdrReal rTime);
void fn_vResetCarEventStates();
stNamedVariable *fn_p_stAddNamedVariable(const char *szName);
void fn_vInitNamedVariables();
void fn_vClearLocalSoundSources();
void fn_vInitLocalSoundSources();
// Text form of a pool; returns the node count.
int32_t fn_lReadEventPoolText(const char *szSourceName, FILE *p_xFile, int32_t lPool);

// The seed of the draws of "? Proba Unique" (the standard generator).
void fn_vSeedEventRandom(uint32_t ulSeed);

// Conditional-block helpers.
stEventAction *fn_p_stSkipConditionalBlock(stEventAction *p_stFrom);
stEventAction *fn_p_stSkipFalseCondition(stEventAction *p_stNode);

// Generic actions.
stEventAction *fn_p_stActionBeginCond(void *, void *, stEventAction *);
stEventAction *fn_p_stActionElse(void *, void *, stEventAction *);
stEventAction *fn_p_stActionEndCond(void *, void *, stEventAction *);
stEventAction *fn_p_stActionBreak(void *, void *, stEventAction *);
stEventAction *fn_p_stActionMacro(void *, void *, stEventAction *);
stEventAction *fn_p_stActionActivateMacro(void *, void *, stEventAction *);
stEventAction *fn_p_stActionDeactivateMacro(void *, void *, stEventAction *);
stEventAction *fn_p_stActionAllMacrosOn(void *, void *, stEventAction *);
stEventAction *fn_p_stActionAllMacrosOff(void *, void *, stEventAction *);
stEventAction *fn_p_stActionReplaceMacro(void *, void *, stEventAction *);
stEventAction *fn_p_stActionSwapMacros(void *, void *, stEventAction *);
stEventAction *fn_p_stActionInitMacro(void *, void *, stEventAction *);
stEventAction *fn_p_stActionIfLap(void *, void *, stEventAction *);
stEventAction *fn_p_stActionIfPlayer(void *, void *, stEventAction *);
stEventAction *fn_p_stActionIfCompetitor(void *, void *, stEventAction *);
stEventAction *fn_p_stActionIfChance(void *, void *, stEventAction *);
stEventAction *fn_p_stActionNothing(void *, void *, stEventAction *);
stEventAction *fn_p_stActionKillSourceSounds(void *, void *, stEventAction *);
stEventAction *fn_p_stActionKillStaticSounds(void *, void *, stEventAction *);
stEventAction *fn_p_stActionKillLocalSounds(void *, void *, stEventAction *);
stEventAction *fn_p_stActionCarReverb(void *, void *, stEventAction *);
stEventAction *fn_p_stActionResetReverb(void *, void *, stEventAction *);
stEventAction *fn_p_stActionEnvOn(void *, void *, stEventAction *);
stEventAction *fn_p_stActionEnvOff(void *, void *, stEventAction *);
stEventAction *fn_p_stActionTunnelIn(void *, void *, stEventAction *);
stEventAction *fn_p_stActionTunnelOut(void *, void *, stEventAction *);
stEventAction *fn_p_stActionDamageOn(void *, void *, stEventAction *);
stEventAction *fn_p_stActionDamageOff(void *, void *, stEventAction *);

// Actions whose effects belong to timing, classification, pits, cameras and the
// wrong-way watch; registered here, defined by their owners.
stEventAction *fn_p_stActionChronoInter(void *, void *, stEventAction *);
stEventAction *fn_p_stActionChronoLap(void *, void *, stEventAction *);
stEventAction *fn_p_stActionChronoLapHook(void *, void *, stEventAction *);
stEventAction *fn_p_stActionCameraFinish(void *, void *, stEventAction *);
stEventAction *fn_p_stActionCameraLibre(void *, void *, stEventAction *);
stEventAction *fn_p_stActionCameraPlafond(void *, void *, stEventAction *);
stEventAction *fn_p_stActionCameraVue(void *, void *, stEventAction *);
stEventAction *fn_p_stActionPitDecision(void *, void *, stEventAction *);
stEventAction *fn_p_stActionPitDecisionEnd(void *, void *, stEventAction *);
stEventAction *fn_p_stActionPitAutoGuide(void *, void *, stEventAction *);
stEventAction *fn_p_stActionPitEntry(void *, void *, stEventAction *);
stEventAction *fn_p_stActionPitExit(void *, void *, stEventAction *);
stEventAction *fn_p_stActionWrongWayOff(void *, void *, stEventAction *);
stEventAction *fn_p_stActionWrongWayOn(void *, void *, stEventAction *);
