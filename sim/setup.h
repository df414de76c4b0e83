// Car set-up file "CRS": one complete set-up per entry (chassis, engine and
// gearbox, suspension, tyre compounds, aerodynamics, wings), read into the cars'
// mechanics records and into the players' set-up pages.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stKSBFFile;
struct stMeca;
struct stCurve;

constexpr uint32_t C_ulSetupFormatWord = 212;
constexpr int32_t NB_MAX_SETUP_ENTRIES = 22;
constexpr int32_t C_lSetupNameSize = 16; // 15 characters and the end
constexpr const char *C_szSetupExtension = "CRS";

struct stSetupEntry {
  char szName[C_lSetupNameSize];
  uint32_t ulEntry; // block-file entry of its record
};
extern stSetupEntry g_a_stSetupEntries[NB_MAX_SETUP_ENTRIES];
extern int32_t g_lNbSetupEntries;

// Wheel arrays in the order front right, rear right, front left, rear left (wheels 0 to 3).
struct stSetupPage {
  int32_t lTireType;
  int32_t a_lDamperSteepness[4];
  int32_t lRollSteepnessFront, lRollSteepnessRear;
  int32_t a_lDamperBump[4];
  int32_t a_lDamperRebound[4];
  tdrReal a_rBodyAngle[4];
  int32_t a_lGearBoxRatio[6];
  tdrReal rSteeringAngle;
  int32_t lBrakingDistribution;
  tdrReal rFuel;
  int32_t lAileronInclineFront, lAileronInclineRear;
  tdrReal rEngineSpeed;
  int32_t lCaseHeightFront, lCaseHeightRear;
  tdrReal a_rStopLength[4];
};
// [player][0 before race, 1 race, 2 default]
extern stSetupPage g_aa_stSetupPages[2][3];
// Travel limits of each wheel as they stand in the file (pages mode).
extern int32_t g_a_lSetupTravelLow[4];
extern int32_t g_a_lSetupTravelHigh[4];
// Pages mode: the reader fills set-up pages instead of a race car.
extern uint8_t g_bSetupPagesMode;

void fn_vReadCarSetups(const char *szCircuitFile);
void fn_vReadPlayerSetupPages(int32_t lWithReset);
void fn_vReadBinaryCarSetup(stKSBFFile *p_stFile, stMeca *p_stMeca, int32_t a_lWings[2], int32_t lTyreSelector);
int32_t fn_lReadBinaryChassis(stKSBFFile *p_stFile, stMeca *p_stMeca);
int32_t fn_lReadBinaryBMT(stKSBFFile *p_stFile, stMeca *p_stMeca);
int32_t fn_lReadBinarySuspension(stKSBFFile *p_stFile, stMeca *p_stMeca);
int32_t fn_lReadBinaryTyres(stKSBFFile *p_stFile, int32_t lSelector);
int32_t fn_lReadBinaryAero(stKSBFFile *p_stFile, stMeca *p_stMeca);
float fn_fReadBinaryCurve(stCurve *p_stCurve, stKSBFFile *p_stFile);
// Index of the first entry named szName (letters A to Z compared without case); -1 none.
int32_t fn_lFindSetupEntry(const char *szName);
