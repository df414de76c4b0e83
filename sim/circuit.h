// Circuit model: sectors with their routes, decor, lights and visibility lists,
// the ideal-track arcs and points, movable objects and the global tables of a
// loaded circuit, and the reader of a circuit file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"
#include "sim/trigger.h"

struct stKSBFFile;
struct stEventAction;

// ---- sectors ----

// A light: its world frame (origin, then axes E1..E3) as read, and what the renderer
// prepares once (fn_vSetupLight) and per view (the frame in camera space).
struct stLight;
typedef int32_t (*tdpfnAttenuate)(const stLight *p_stLight, const stVector *p_stVertex);
struct stLight {
  int32_t lKind; // 0 tube, 1 point, 2 spot
  stVector stPosition;
  stMatrix stOrientation;
  tdrReal rRange;
  int32_t lValue; // intensity I
  int32_t lFalloff;
  tdrReal rConeAngle;
  stTransform stRepCam; // the frame in camera space (a world copy while baking)
  double dInvRangeSq;
  double dTanSq;
  double dInvRangeSqTanSq;
  tdpfnAttenuate p_fn_lAttenuate; // none for an unknown kind or falloff
};
constexpr size_t C_ulLightFileSize = 68;

// A halo: a glow placed in a sector (drawn by the renderer; on/off set by the start lights).
struct stHalo {
  float fHalfWidth, fHalfHeight;
  float fAlpha;
  float fRed, fGreen, fBlue;
  uint32_t ulKind; // 1, or 2 for a start light
  int32_t lOn;
};
constexpr size_t C_ulHaloFileSize = 40;

struct stSecteur {
  stObjet *Route;
  stObjet *p_stIdealTrack;
  int32_t Nb_Objets;
  stObjet *Liste_Objets;
  stVector Boite_Min;
  stVector Boite_Max;
  int32_t Nb_Visibles; // -1 disables the sector for every search
  int32_t Nb_Visibles_Alt;
  stSecteur **Visibles;
  stSecteur **Visibles_Alt;
  stLight *Lumieres;
  int32_t Nb_Lumieres;
  int32_t lSpare;
  int32_t Nb_Halos;
  stHalo *Halo;
  stVector *Pos_Halos;
};

extern stSecteur *Liste_Secteurs;
// Palette slot of the circuit's embedded texture project (the renderer selects it for the sectors).
extern int32_t g_lCircuitPalette;
extern int32_t g_lNbSecteurs;
extern int32_t g_lSectorLinkSet;

// ---- ideal track ----

struct stArcPoint {
  stVector stPosition;
  stVector stDirection;
  int32_t a_lValues[6];
  int32_t lValue7;
  int16_t wValue10;
  uint16_t uwStamp;
  uint8_t a_ucBytes[4]; // w8, w9, w18, w19
  int32_t lValue11;
};
constexpr size_t C_ulArcPointFileSize = 80;

struct stArc {
  uint8_t a_ucUnset[2];
  uint8_t ucNbPoints;
  uint8_t ucFlags; // bits 1-2 and 3-4 two file values, bits 5-6 the kind
  stArc *p_stNext;
  stArc *p_stPrev;
  stArcPoint *p_stFirst;
  stArcPoint *p_stLast;
  stArc *p_stLinked;
  int32_t lValue;
  int32_t lGroup;
  int32_t a_lValues[5];
};
constexpr size_t C_ulArcFileSize = 60;

extern stArc *g_p_stArcs;
extern stArcPoint *p_stAllPoints;
extern int32_t g_lNbArcs;
extern int32_t g_lNbMainArcs;
extern int32_t g_lNbArcPoints;
extern uint16_t g_uwLapStamp;
extern uint8_t g_bArcsLoaded;
extern char g_szCircuitName[256];

// ---- lights ----

struct stGlobalLightParams {
  int32_t lValue;
  stVector stDirection;
  int32_t a_lValues[4];
  int32_t a_lRenderValues[3];
};
extern stGlobalLightParams g_stGlobalLightParams;
extern stLight *g_p_stGlobalLights;
extern int32_t g_lNbGlobalLights;

// ---- decor and movable objects ----

constexpr int32_t C_lNbSpareMovables = 10;
constexpr int32_t C_lSpareMovableContacts = 8;
constexpr int32_t C_lNbMotionFlags = 42;
struct stObjectReset {
  int32_t lModel;
  stVector stPosition;
  stMatrix stOrientation;
  int32_t lResistance;
  stEventLink *p_stLinks;
};
extern stObjet **Objets_Decor;
extern int32_t g_lNbObjetsDecor;
extern stObjet *Objets_Collisionnables;
extern int32_t g_lNbObjetsCollisionnables; // placed objects; the spare records follow
extern stObjectReset *Tab_Reinit_Objets;
extern int32_t g_lNbReinitObjets;
extern uint8_t g_a_ucObjectInMotion[C_lNbMotionFlags];

// ---- trackside cameras ----

constexpr int32_t C_lNbMaxTrackCameras = 100;
constexpr int32_t C_lNbCameraSets = 3;
constexpr int32_t C_lNbMaxCameraEntries = 99;
constexpr int32_t C_lCameraColumns = 100;
struct stTrackCamera {
  stVector stPosition;
  stMatrix stOrientation; // built from the file's angles by the camera code
  tdrReal rZoomDistance;
  int32_t lFieldOfView;
  int32_t lSpare;
};
struct stCameraSet {
  int16_t wNbEntries;
  int16_t a_wCamera[C_lCameraColumns];
  int16_t a_wMode[C_lCameraColumns];
  int16_t a_wViewType[C_lCameraColumns];
  int16_t a_wForward[C_lCameraColumns];
  int16_t a_wBackward[C_lCameraColumns];
  int16_t a_wFirstSide[C_lCameraColumns];
  int16_t a_wSecondSide[C_lCameraColumns];
  int8_t a_cDirection[C_lCameraColumns];
};
extern stTrackCamera g_a_stTrackCameras[C_lNbMaxTrackCameras];
extern stVector g_a_stTrackCameraAngles[C_lNbMaxTrackCameras]; // as read, for the matrix builder
extern int32_t g_lNbTrackCameras;
extern stCameraSet g_a_stCameraSets[C_lNbCameraSets];
extern int32_t g_lNbCameraSets;
extern uint32_t g_ulCameraFormat;
// Format bit: each set entry names its camera (otherwise entry k shows camera k).
constexpr uint32_t C_ulCameraNumbersFlag = 0x100;

// ---- timing points ----

// The lap line and two intermediate lines.
constexpr int32_t C_lNbMaxTimingPoints = 3;
struct stTimingPoint {
  stTriggerLine *p_stLine;
  uint8_t a_ucRest[28];
};
extern stTimingPoint *g_p_stTimingPoints;
extern int32_t g_lNbTimingPoints;
extern char g_szTriggerLineSet[256];

// ---- settings, sky and background ----

struct stCircuitSettings {
  int32_t a_lViewDistances[4];
  uint8_t ucBackgroundFlag;
  uint8_t ucClearColour;
  char szBackgroundProject[256];
  int32_t lBackgroundProject;
  int32_t lBackgroundTexture;
  int32_t a_lSkyValues[8]; // two background values, six sky values (the last halved)
  uint8_t ucSkyFlag;       // the sixth value is not negative
  int32_t lSkyDerived;     // third value + 256 x background flag
  char szSkyProject[256];
  int32_t lSkyProject;
  int32_t lBackgroundWidth;
  int32_t lBackgroundHeight;
};
extern stCircuitSettings g_stCircuitSettings;
extern char g_szCircuitTextureProject[256];
extern int32_t g_lCircuitTextureProject;

constexpr int32_t C_lNbBackgroundRecords = 16;
struct stBackgroundRecord {
  int32_t a_lValues[3];
};
extern stBackgroundRecord g_a_stBackgroundRecords[C_lNbBackgroundRecords];

// ---- grid, computer drivers, pit boxes ----

constexpr int32_t C_lNbMaxStartPositions = 32;
struct stStartPosition {
  stVector stPosition;
  stVector stDirection;
  int32_t a_lRest[3];
};
constexpr size_t C_ulStartPositionFileSize = 36;
extern stStartPosition g_a_stStartPositions[C_lNbMaxStartPositions];
extern int32_t g_lNbStartPositions;

constexpr int32_t C_lNbComputerDriverProfiles = 22;
struct stComputerDriverProfile {
  char szCarModel[32];
  int32_t lProfile0;
  uint8_t ucStyle;
  uint8_t ucStyle2;
  uint8_t ucBrakingSkill;
  uint8_t ucReliability;
  int32_t lProfile1;
};
extern stComputerDriverProfile g_a_stComputerDriverProfile[C_lNbComputerDriverProfiles];
extern int32_t g_lNbCircuitProfiles;

constexpr int32_t C_lNbMaxPitBoxes = 16;
struct stPitBox {
  stVector stPosition;
  stVector stDirection;
  int32_t lPitPoint;
  int32_t lGuide;
  char szTeam[32];
  int32_t lOwner;
  uint8_t a_ucRest[56];
};
extern stPitBox g_a_stPitBoxes[C_lNbMaxPitBoxes];
extern int32_t g_lNbPitBoxes;

// ---- reading ----

constexpr uint32_t C_ulCircuitFormatWord = 556;
// Progress hook of the loading screen, called after the sections that have one.
extern void (*g_p_fnCircuitProgress)();

// Empties every table of the circuit (the memory itself belongs to the race block).
void fn_vResetCircuit();
void fn_vReadBinaryCircuit(const char *szName, int32_t lTextureMode);

// Section readers, in file order.
void fn_vReadBinaryEvents(stKSBFFile *p_stFile);
void fn_vReadBinaryActionTable(stKSBFFile *p_stFile, int32_t lPool);
void fn_vReadBinaryPJ(stKSBFFile *p_stFile);
void fn_vReadBinaryRTE(stKSBFFile *p_stFile, int32_t lTextureMode);
void fn_vReadBinaryVisibleSectors(stKSBFFile *p_stFile, int32_t lList);
void fn_vReadBinaryALO(stKSBFFile *p_stFile);
int32_t fn_lReadBinaryENV(stKSBFFile *p_stFile, int32_t lTextureMode);
stObjet *fn_p_stReadBinaryDecorModel(stKSBFFile *p_stFile, int32_t lTextureMode);
int32_t fn_lReadBinaryLUM(stKSBFFile *p_stFile);
int32_t fn_lReadBinaryCameras(stKSBFFile *p_stFile);
void fn_vReadBinaryTriggerLines(stKSBFFile *p_stFile);
void fn_vReadBinarySettings(stKSBFFile *p_stFile);
void fn_vReadBinaryGrid(stKSBFFile *p_stFile);
void fn_vReadBinaryProfiles(stKSBFFile *p_stFile);
void fn_vReadBinaryPitBoxes(stKSBFFile *p_stFile);
void fn_vReadBinaryBackground(stKSBFFile *p_stFile);
// Empty movable-object table with the spare records for detached parts.
void fn_vPrepareSpareMovables(int32_t lPlaced);

// An object list in the older layout (no caller): each object gets kind 1 and a
// per-vertex byte array. Returns the objects; *p_lCount receives their count.
stObjet **fn_p_p_stReadBinaryObjectList(stKSBFFile *p_stFile, int32_t *p_lCount);
// Fills the records module's default record block from 56 bytes of the stream.
void fn_vReadBinaryDefaultRecord(stKSBFFile *p_stFile);
