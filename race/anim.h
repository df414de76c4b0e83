// Animated objects: the models of "Anims.BAR" (track marshals, spectators and the pit
// crews, with their keyframe transforms and per-team texture sets), the pit-box object
// models, the running instances and the racing teams' map of pit positions.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/anim_position.h"

struct stObjet;
struct stDescText;
struct stEventAction;
struct stKSBFFile;

constexpr int32_t C_lNbAnimModels = 9;
constexpr int32_t C_lNbPitObjectModels = 6;
constexpr int32_t C_lNbMaxAnims = 128;
// Models 0 and 1 are the track anims; a crew member of role r uses model r (2..8).
constexpr int32_t C_lNbTrackAnimModels = 2;
constexpr int32_t C_lNbMaxAnimTeams = 32;
constexpr int32_t C_lAnimTeamNameSize = 32;
// The first model always gets this many texture sets.
constexpr int32_t C_lNbFirstModelSets = 5;
constexpr const char *C_szAnimsFile = "Anims.BAR";

// One keyframe transform of one object (48 bytes in the file).
typedef stTransform stAnimTransform;
// Keyframe transforms of a model: frame count x objects per frame, frame by frame.
struct stAnimTransfos {
  uint16_t uwNbFrames;
  uint32_t ulObjectsPerFrame;
  stAnimTransform *p_stTransforms;
};
struct st3DModel {
  int32_t lNbObjects;
  stObjet **pp_stObjects;
};
struct stAnimModel {
  st3DModel *p_st3DModel;
  stAnimTransfos *p_stTransfos;
  // Texture sets: lNbSets x object count descriptors, set by set.
  stDescText *p_stSets;
  int32_t lNbSets;
  uint8_t a_ucExtra[8];
  int8_t a_cPartMap[10]; // pairs {part index, value}; -1 none
  uint8_t ucKind;        // 0 track anims, other values pit anims (first of the extra bytes)
  uint8_t ucSize;        // x 10.0: the visibility radius
  uint8_t ucTeamSets;    // 1: one texture set per racing team
  tdrReal rFrameRate;    // frames per second
};
struct stPitObjectModel {
  stObjet *p_stObjet;
  stDescText *p_stSets; // one per set
  int32_t lNbSets;
  uint8_t ucTeamSets;
};
struct stAnimTeam {
  char szName[C_lAnimTeamNameSize];
  uint32_t ulMapPosition;
};
struct stAnimMapInfo {
  int32_t lNbTeams;
  uint32_t ulSecondCount;
  stAnimTeam *p_stTeams;
  uint32_t a_ulSettings[2];
  uint8_t a_ucSettings[40];
  int32_t lTextureProject;
  int32_t lPalette;
};

extern stAnimModel g_ax_stAnimModels[C_lNbAnimModels];
extern stPitObjectModel g_ax_stPitObjectModels[C_lNbPitObjectModels];
extern stAnimMapInfo g_stAnimMapInfo;
// 1 once "Anims.BAR" has been read for this race.
extern uint8_t g_bAnimsLoaded;

// ---- the animation file ----

// Reads "Anims.BAR" in the animation block; a missing file leaves no models.
void fn_vReadTeamMapPosition();
// The same from a named file (tests); returns 0 when it cannot be opened.
int32_t fn_lReadAnimsFile(const char *szName);
stAnimTransfos *fn_p_stReadBinaryA3D(stKSBFFile *p_stFile);
void fn_vReadBinary3DFile(int32_t lAnim, int32_t lNum, stKSBFFile *p_stFile);
stDescText *fn_p_stExtendTextureDescriptor(stObjet **pp_stObjects, int32_t lNbObjects, int32_t lNbSets,
                                           int32_t lVariant, const int8_t *a_cPartMap, int32_t lMode);
// Empties the model tables (the animation block is reset with them).
void fn_vForgetAnimModels();

// ---- instances ----

// Instance flags.
constexpr uint8_t C_ucAnimRunning = 0x01;
constexpr uint8_t C_ucAnimPaused = 0x02;
constexpr uint8_t C_ucAnimVisible = 0x04;
constexpr uint8_t C_ucAnimLooping = 0x10;
constexpr uint8_t C_ucAnimFinished = 0x40;

// The pit crews' state of one instance (the sequence it plays and its work).
struct stAnimPitState {
  int32_t lFirst, lLast, lLoop; // frame range and the frame a loop goes back to
  uint8_t ucFlags;              // bit 1 sequence running, bit 6 finished
  uint8_t ucRole;
  uint8_t ucWheel;
  uint8_t ucSpare;
  tdrReal rStart;    // race time the work started
  tdrReal rDuration; // how long it works
  char szParts[28];  // parts it changed
};

// A key of an instance: the event list run when its frame is passed.
struct stAnimKey {
  uint16_t uwFrame;
  stEventAction *p_stList;
  stAnimKey *p_stNext;
};

struct stAnim {
  tdrReal rFrameTime;
  stAnimTransform *p_stTransformSet;
  stAnimKey *p_stKeyEvents;
  stAnimKey *p_stCurrentKey;
  stAnimModel *p_stModel;
  stAnimPosition *p_stPosition;
  uint8_t *p_ucPartOrder;
  int32_t lNbParts;
  uint16_t *p_uwFrameTable;
  uint16_t uwFrame;
  uint16_t uwPrevFrame;
  uint8_t ucFlags;
  int8_t cOwner;
  uint16_t uwLastFrame;
  stTransform stPlace; // where the model stands (pit crews and anim positions)
  stAnimPitState stPit;
};

extern stAnim g_a_stAnims[C_lNbMaxAnims];
extern int32_t g_lNbAnims;

void fn_vResetAnims();
void fn_vInitRaceAnims();
stAnim *fn_p_stCreateAnim(stAnimModel *p_stModel, stAnimPosition *p_stPosition, int32_t lVariant, uint8_t ucFlags);
void fn_vRemoveAnim(stAnim *p_stAnim);
void fn_vRestartAnim(stAnim *p_stAnim, uint8_t ucFlags);
// Binds a key list (sorted by frame) to an instance.
void fn_vSetAnimKeys(stAnim *p_stAnim, stAnimKey *p_stKeys);
// Advances one instance by the frame time (one frame in replay mode).
void fn_vAdvanceAnim(stAnim *p_stAnim, int32_t lReplay);
void fn_vUpdateAnims();
int32_t fn_lStartAnimsNearCar(struct stCompetitor *p_stComp);
// Visibility of the update: within this distance of a car a view follows.
constexpr tdrReal C_rAnimViewDistance = 150 * C_rOne;
// A track anim stays while its owner car is within this distance.
constexpr tdrReal C_rAnimNearOwner = 40 * C_rOne;

// Pit-box objects placed at the boxes at race start.
constexpr int32_t C_lNbMaxPitObjects = 64;
struct stPitObject {
  int32_t lModel;
  int32_t lBox;
  int32_t lSet;
  stTransform stPlace;
};
extern stPitObject g_a_stPitObjects[C_lNbMaxPitObjects];
extern int32_t g_lNbPitObjects;
stPitObject *fn_p_stCreatePitObject(int32_t lModel, int32_t lBox, const stTransform *p_stPlace);
// Puts the pit objects of a box back in their first state.
void fn_vResetPitObjects(int32_t lBox);
// The instance's transform of object lObject at the current frame (null past the frame).
const stAnimTransform *fn_p_stAnimTransform(const stAnim *p_stAnim, int32_t lObject);

// ---- helpers without callers in the race ----

struct stAnimRange {
  int32_t lFirst, lLast;
  int32_t a_lValues[2];
};
void *fn_p_vAllocAnimRecords(int32_t lCount);
stAnimRange fn_stMakeAnimRange(int32_t lFirst, int32_t lCount, int32_t lValue0, int32_t lValue1);
const stAnimTransform *fn_p_stSkipAnimFrames(const stAnimTransfos *p_stTransfos, const stAnimTransform *p_stFrom,
                                             int32_t lFrames);
typedef void (*tdpfnAnimDraw)(const stAnim *p_stAnim, const stAnimTransform *p_stTransforms, int32_t lCount);
void fn_vCallAnimDraw(const stAnim *p_stAnim, tdpfnAnimDraw pfn_vDraw);
