// Tyre tread dirt: the tread of each wheel mesh is a ring of up to 12 faces (segments);
// segments passing the contact patch on a dirty surface collect its colour, up to six
// dirt colours a race, and lose it again on clean road. Drawn as an additive overlay on
// the tread faces of the cars at full detail, coloured through six palette entries.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stObjet;

constexpr int32_t C_lNbDirtCars = 22;
constexpr int32_t C_lNbDirtSegments = 12;
constexpr int32_t C_lNbDirtColours = 6;
constexpr float C_fDirtLevelMax = 0.85f;
// Wheels turning this fast (16.16) or slower neither collect nor lose dirt in contact.
constexpr int32_t C_lDirtMinSpin = 4096;
// The profiler slot of the whole step.
constexpr long C_lDirtProfileSlot = 19;
// Flags of a surface texture: bit 2, the surface leaves dirt.
constexpr uint8_t C_ucSurfaceLeavesDirt = 0x04;

struct stTyreDirtSegment {
  float fIntensity; // 0..100, collected, not drawn
  int32_t lTexture; // surface texture, -1 none
  int32_t lReserved;
  float a_fLevel[C_lNbDirtColours]; // 0..0.85 per dirt colour slot
  int32_t lMask;                    // bit k: level k present
};

struct stWheelDirt {
  uint8_t bDirty;
  int32_t lPickUp; // set by the physics: dirt is picked up only while 1
  int32_t lCurrent;
};

// Tread faces of a wheel mesh, shared by all cars (taken from the first car's model).
struct stTreadLayout {
  int16_t a_wFaces[C_lNbDirtSegments];
  int32_t lNbSegments;
  int32_t lRest;
};

struct stSurfaceDirt {
  uint8_t ucFlags;
  uint32_t ulColour;
};

extern stTyreDirtSegment g_a_stTyreDirt[C_lNbDirtCars][4][C_lNbDirtSegments];
extern stWheelDirt g_a_stWheelDirt[C_lNbDirtCars][4];
extern stTreadLayout g_a_stTreadLayout[4];
extern uint8_t g_bTreadAnalysed;
extern uint32_t g_a_ulDirtColours[C_lNbDirtColours];
extern int32_t g_lNbDirtColours;
// Per texture handle of the circuit: whether it leaves dirt, and its colour.
extern stSurfaceDirt g_a_stSurfaceDirt[2000];

void fn_vUpdateTyreMarks(const stTransform *p_stCamera);
void fn_vSetWheelMarking(int32_t lCar, int32_t lWheel, int32_t lValue);
void fn_vResetCarTyreMarks(int32_t lCar);
void fn_vInitTyreMarks();
void fn_vResetTyreMarks();
void fn_vDownloadDirtPalette(int32_t lMask, const float *a_fLevels);

bool fn_bQuadsShareVertex(const int16_t *a_wA, const int16_t *a_wB);
void fn_vAnalyseTreadMesh(const stObjet *p_stMesh, stTreadLayout *p_stLayout);
void fn_vOrderTreadFaces(const stObjet *p_stMesh, const int16_t *a_wTread, int32_t lNb, stTreadLayout *p_stLayout);
void fn_vFindRestSegments(const stObjet *p_stMesh, stTreadLayout *p_stLayout);
float fn_rDirtGain(int32_t lSpeed);
float fn_rDirtFade(int32_t lSpeed);
void fn_vUpdateCarTyreDirt(int32_t lCar);
void fn_vDrawAllTyreDirt(const stTransform *p_stCamera);
// A surface texture leaves dirt of a colour (the circuit's ground faces tell).
void fn_vSetSurfaceDirt(int32_t lTexture, uint8_t ucFlags, uint32_t ulColour);
// The race load: the textures of grass and gravel faces leave dirt of their kind's colour.
void fn_vInitSurfaceDirt();
