// Circuit model: the tables of the loaded circuit.
#include "sim/circuit.h"

#include <cstring>

#include "race/events.h"

// Defines the global tables that the circuit reader fills and the simulation shares, and puts them
// back to their empty state between circuits. fn_vResetCircuit drops pointers without freeing
// them, so it has to run before a new load and no pointer into the old tables may be used after
// it. Pointers and their counts are cleared together, which keeps loops over an unloaded circuit
// from touching old memory.
stSecteur *Liste_Secteurs = nullptr;
int32_t g_lCircuitPalette = 0;
int32_t g_lNbSecteurs = 0;
int32_t g_lSectorLinkSet = 0;

stArc *g_p_stArcs = nullptr;
stArcPoint *p_stAllPoints = nullptr;
int32_t g_lNbArcs = 0;
int32_t g_lNbMainArcs = 0;
int32_t g_lNbArcPoints = 0;
uint16_t g_uwLapStamp = 0;
uint8_t g_bArcsLoaded = 0;
char g_szCircuitName[256] = "";

stGlobalLightParams g_stGlobalLightParams;
stLight *g_p_stGlobalLights = nullptr;
int32_t g_lNbGlobalLights = 0;

stObjet **Objets_Decor = nullptr;
int32_t g_lNbObjetsDecor = 0;
stObjet *Objets_Collisionnables = nullptr;
int32_t g_lNbObjetsCollisionnables = 0;
stObjectReset *Tab_Reinit_Objets = nullptr;
int32_t g_lNbReinitObjets = 0;
uint8_t g_a_ucObjectInMotion[C_lNbMotionFlags];

stTrackCamera g_a_stTrackCameras[C_lNbMaxTrackCameras];
stVector g_a_stTrackCameraAngles[C_lNbMaxTrackCameras];
int32_t g_lNbTrackCameras = 0;
stCameraSet g_a_stCameraSets[C_lNbCameraSets];
int32_t g_lNbCameraSets = 0;
uint32_t g_ulCameraFormat = 0;

stTimingPoint *g_p_stTimingPoints = nullptr;
int32_t g_lNbTimingPoints = 0;
char g_szTriggerLineSet[256] = "";

stCircuitSettings g_stCircuitSettings;
char g_szCircuitTextureProject[256] = "";
int32_t g_lCircuitTextureProject = -1;
stBackgroundRecord g_a_stBackgroundRecords[C_lNbBackgroundRecords];

stStartPosition g_a_stStartPositions[C_lNbMaxStartPositions];
int32_t g_lNbStartPositions = 0;
stComputerDriverProfile g_a_stComputerDriverProfile[C_lNbComputerDriverProfiles];
int32_t g_lNbCircuitProfiles = 0;
stPitBox g_a_stPitBoxes[C_lNbMaxPitBoxes];
int32_t g_lNbPitBoxes = 0;

// Null means no progress display. fn_vResetCircuit leaves the hook alone, so one installed before
// a load still works while the sections are read.
void (*g_p_fnCircuitProgress)() = nullptr;

void fn_vResetCircuit() {
  Liste_Secteurs = nullptr;
  g_lNbSecteurs = 0;
  g_lSectorLinkSet = 0;
  g_p_stArcs = nullptr;
  p_stAllPoints = nullptr;
  g_lNbArcs = g_lNbMainArcs = g_lNbArcPoints = 0;
  g_uwLapStamp = 0;
  g_szCircuitName[0] = '\0';
  std::memset(&g_stGlobalLightParams, 0, sizeof g_stGlobalLightParams);
  g_p_stGlobalLights = nullptr;
  g_lNbGlobalLights = 0;
  Objets_Decor = nullptr;
  g_lNbObjetsDecor = 0;
  Objets_Collisionnables = nullptr;
  g_lNbObjetsCollisionnables = 0;
  Tab_Reinit_Objets = nullptr;
  g_lNbReinitObjets = 0;
  std::memset(g_a_ucObjectInMotion, 0, sizeof g_a_ucObjectInMotion);
  std::memset(g_a_stTrackCameras, 0, sizeof g_a_stTrackCameras);
  std::memset(g_a_stTrackCameraAngles, 0, sizeof g_a_stTrackCameraAngles);
  g_lNbTrackCameras = 0;
  std::memset(g_a_stCameraSets, 0, sizeof g_a_stCameraSets);
  g_lNbCameraSets = 0;
  g_ulCameraFormat = 0;
  g_p_stTimingPoints = nullptr;
  g_lNbTimingPoints = 0;
  g_szTriggerLineSet[0] = '\0';
  g_p_stTriggerLines = nullptr;
  g_lNbTriggerLines = 0;
  // The grid is built over the trigger lines, so it has to go when their table does.
  fn_vForgetTriggerLineGrid();
  std::memset(&g_stCircuitSettings, 0, sizeof g_stCircuitSettings);
  g_szCircuitTextureProject[0] = '\0';
  // Uses -1 and not 0, because 0 could be taken for a project index.
  g_lCircuitTextureProject = -1;
  std::memset(g_a_stBackgroundRecords, 0, sizeof g_a_stBackgroundRecords);
  std::memset(g_a_stStartPositions, 0, sizeof g_a_stStartPositions);
  g_lNbStartPositions = 0;
  std::memset(g_a_stComputerDriverProfile, 0, sizeof g_a_stComputerDriverProfile);
  g_lNbCircuitProfiles = 0;
  std::memset(g_a_stPitBoxes, 0, sizeof g_a_stPitBoxes);
  g_lNbPitBoxes = 0;
  // With no macro type and a count of 0, the reader refuses each macro index until the events
  // section has set both again.
  g_p_stMacroEventType = nullptr;
  g_wNbMacros = 0;
  // Pool nodes belong to the old circuit, and links of a new one must not be resolved against
  // them.
  fn_vClearEventPools();
}
