// The options of the coming race and each human player's driving options, chosen in the
// menus and read by the simulation, the race set-up, the failure logic and the HUD.
#pragma once
#include <cstdint>

struct stRaceOptions {
  int32_t lRadioBreakdown;
  int32_t lGearBreakdown;
  int32_t lBrakesOverheating;
  int32_t lExhaustBreaking;
  int32_t lDisplayBreakdown;
  int32_t lSuspensionBreaking;
  int32_t lEngineFailure;
  int32_t lEngineExplosion;
  int32_t lPipeBreaking;
  uint8_t ucDamageMode;      // 0 indestructible, 1 semi-destructible, 2 realistic
  uint8_t ucWeatherOption;   // 0 sunny, 1 overcast, 2 rainy, 3 random
  uint8_t ucCompetitorSkill; // 0 identical, 1 realistic, 2 random
  int32_t lRaceLength;       // percent of the circuit's lap count
  int32_t lInjuries;
  int32_t lFurther1;
  int32_t lFurther2;
  int32_t lEarlyStart;
  int32_t lSpeedLimit;
  int32_t lTrialLimit;
  int32_t lQualificationLimit;
  int32_t lCarLimit;
  int32_t lTyreLimit;
};
extern stRaceOptions g_stRaceOptions;

struct stPlayerDrivingOptions {
  uint8_t ucSpeedUnit; // 0 km/h, 1 mph
  uint8_t ucGearMode;  // 0 manual, 1 automatic
  int32_t lAntiSkating;
  int32_t lAutoBrakes;
  int32_t lSelfGuiding;
};
// One record per human player.
extern stPlayerDrivingOptions g_a_stPlayerDrivingOptions[2];
