// Car bank "Z9TDC.GRS": the cars' texture project, the 3D car models with their
// part descriptors, the texture sets (liveries) and the model table that binds
// each roster driver to a model and a texture set.
#pragma once
#include <cstdint>

#include "sim/object3d.h"

struct stKSBFFile;

constexpr const char *C_szCarBankFile = "Z9TDC.GRS";
constexpr uint32_t C_ulCarBankFormatWord = 813;
constexpr int32_t NB_MAX_3DCARS = 22;
constexpr int32_t NB_MAX_DESC_TEXT_CARS = 22;
// Mend: the model table has one entry per roster driver, so it is as large as the roster.
constexpr int32_t NB_MAX_MODEL_TABLE = 32;
constexpr int32_t NB_MAX_OOD_LEVELS = 4;
constexpr int32_t NB_MAX_OOD_ITEMS = 4;
constexpr int32_t C_lCarNameSize = 32;
constexpr int32_t C_lCarTextureSetNumber = 4;

struct stOODItem {
  int16_t wStructure; // entry of pp_stStructure drawing the part
  int16_t wHitKey;    // compared with the part's hit state
  int32_t lCompanion; // low 16 bits used
};
struct stOODLevel {
  int32_t lNbItems;
  stOODItem a_stItem[NB_MAX_OOD_ITEMS];
};
struct stOODEntry {
  int16_t wDisplayed;          // kept by the damage model, -1 hidden
  int16_t wDisplayedCompanion; // -1 none
  int32_t lIntact;
  int32_t lIntactCompanion;
  int32_t lNbLevels;
  stOODLevel a_stLevel[NB_MAX_OOD_LEVELS];
};
struct stOODDesc {
  uint32_t ulValue;
  int16_t wNbMainObj;
  int16_t wNbWheel;
  stOODEntry *OODMainObj;
  stOODEntry *OODWheel;
};
struct st3DCar {
  int32_t lNbStructures;
  stObjet **pp_stStructure;
  stOODDesc *p_stOODDesc;
  int32_t lNbDesc;
  stPrisme *p_stPrisme; // built by the prism code
};

// Faces of one structure as a texture set draws them.
struct stDescText {
  int32_t lNbTriangles;
  int32_t lNbQuads;
  stFaceDesign *p_stTriangleValue;
  stFaceDesign *p_stQuadValue;
  uint8_t *p_ucTriangleFlags;
  uint8_t *p_ucQuadFlags;
};

struct st3DCarEntry {
  char szName[C_lCarNameSize];
  st3DCar *p_st3DCar;
};
struct stDescTextCar {
  char szName[C_lCarNameSize];
  stDescText *p_stDescText;
  int32_t lNbStructures;
};
struct stCarModelEntry {
  char szName[C_lCarNameSize];
  st3DCar *p_st3DCar;
  stDescText *p_stDescText;
  // Indices as read, checked against the two tables.
  int32_t l3DCar;
  int32_t lDescText;
};

extern st3DCarEntry g_ax_st3DCars[NB_MAX_3DCARS];
extern int32_t g_lNb3DCars;
extern stDescTextCar g_ax_stDescTextCars[NB_MAX_DESC_TEXT_CARS];
extern int32_t g_lNbDescTextCars;
extern stCarModelEntry g_ax_stCarModels[NB_MAX_MODEL_TABLE];
extern int32_t g_lNbCarModels;
extern int32_t g_lCarTextureProject;
extern int32_t g_a_lCarPalettes[NB_MAX_MODEL_TABLE];

void fn_vResetCarBank();
void fn_vReadCarBank();
void fn_vReadBinary3DCar(stKSBFFile *p_stFile);
void fn_vReadCarTextureSet(stKSBFFile *p_stFile, const st3DCar *p_st3DCar, const char *szProject, int32_t lTextureSet);
void fn_vReadBinaryOODDescriptors(stKSBFFile *p_stFile, int32_t lModel);
void fn_vAllocOODEntries(int32_t lNbMain, int32_t lNbWheel, int32_t lDesc, int32_t lModel);
void fn_vReadBinaryOODEntries(stKSBFFile *p_stFile, stOODEntry *p_stEntries, int32_t lCount);
