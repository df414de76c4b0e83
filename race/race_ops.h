// Operations around a race's set-up and results: the car object pool, copies of wheel
// records and car mechanics, the vertex-list writer, best laps, orders of the
// competitors by timing and by the championship, and the championship's tables.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/maths.h"

struct stMeca;
struct stWheel;
struct stCar;
struct stCarModelEntry;

// Pool of car objects and their shadow objects (220 bytes each) in the race set-up block.
constexpr int32_t C_lNbPoolCars = 10;
constexpr int32_t C_lNbPoolShadows = 2;
constexpr size_t C_ulCarObjectSize = 220;
struct stCarObjectPool {
  void *a_p_vCars[C_lNbPoolCars];
  void *a_p_vShadows[C_lNbPoolShadows];
  int32_t lNbCars;
  int32_t lNbShadows;
};
// 10 car objects and 2 shadows; a failed allocation is fatal ("MEMORY" "ALLOC").
void fn_vCreateCarObjectPool(stCarObjectPool *p_stPool);
// lCount car objects (at most the pool's room) and no shadow.
void fn_vCreateCarObjectPoolN(stCarObjectPool *p_stPool, int32_t lCount);

void fn_vCopyWheelRecord(stWheel *p_stTo, const stWheel *p_stFrom);
// The five contact records and the set-up values of a car's mechanics; the copy gets
// an engine curve of its own, copied from the source's.
void fn_vCopyCarMechanics(stMeca *p_stTo, const stMeca *p_stFrom, stCar *p_stCar);

// "<count> \n" then "<x> <y> <z> \n" per vertex.
void fn_vWriteVertexList(FILE *p_xFile, const stVector *a_stVertices, int16_t wCount);

// The loaded texture project named like the entry's texture set (the set's name cut at its
// first blank or after 16 characters); 0 when none is loaded.
int32_t fn_lFindTextureSet(const stCarModelEntry *p_stEntry);
// When the texture set szName is loaded: its palette into texture-set palette slot lSlot and
// its textures remapped to it; 0 then, 1 when it is not loaded.
int32_t fn_lLoadTextureSetPalette(const char *szName, int32_t lSlot);
// Offset of a texture index inside its section of the texture list (the project holding
// it); -1 when no loaded project holds it.
int16_t fn_hSectionOffset(int32_t lIndex);

// Lap number (from 1) of a competitor's best lap among those driven, its time in
// *p_rBest; 0 (and no time) when he has driven none.
int32_t fn_lGetBestLapNumber(int32_t lComp, tdrReal *p_rBest);

// -1 when cA comes first in the text, 1 when cB does, 0 when neither is there.
int32_t fn_lFirstOfTwoChars(const char *szText, char cA, char cB);

// Orders of the race's competitors (indices; the count is returned).
void fn_vIdentityOrder(int32_t *a_lOrder);
int32_t fn_lCompareByTiming(int32_t lA, int32_t lB); // by rank in the timing
int32_t fn_lSortByTiming(int32_t *a_lOrder);
// Position (from 1) of a car in an order of lCount cars; 0 when absent.
int32_t fn_lPositionOf(int32_t lCar, const int32_t *a_lOrder, int32_t lCount);

// Championship tables: points and total time of each competitor, and the cumulative
// time of each lap.
constexpr int32_t C_lNbChampionshipCars = 26;
constexpr int32_t C_lNbChampionshipLaps = 80;
struct stChampionship {
  int32_t a_lPoints[C_lNbChampionshipCars];
  tdrReal a_rTime[C_lNbChampionshipCars];
  tdrReal aa_rLapTimes[C_lNbChampionshipCars][C_lNbChampionshipLaps];
};
extern stChampionship g_stChampionship;
// Points of the race positions 1 to 6.
extern const int32_t C_a_lChampionshipPoints[6];
// Adds the race's points and finishing times, then sorts the order by points (the
// lower total time first on equal points).
int32_t fn_lSortChampionship(int32_t *a_lOrder);
// Adds each lap's time of every competitor into the cumulative lap tables.
void fn_vAccumulateLapTimes();

void fn_vNoOp1();
void fn_vNoOp2();
void fn_vNoOp3();
