// The lens flare of the first view: disks along the line from the sun through the middle
// of the window and rays from the sun, sized by how much of the sun the depth buffer shows
// free and by the glare of its colour; the shapes come from the weather file.
#pragma once
#include <cstdint>

struct stKSBFFile;

constexpr int32_t C_lNbMaxLensDisks = 19;
constexpr int32_t C_lNbMaxLensRays = 19;
constexpr int32_t C_lNbSunSamples = 17;

struct stFlareRect {
  float s0, t0, s1, t1;
};

struct stLensDisk {
  int32_t lShape;
  int32_t bProportional;
  float fRadius;
  float fCoordinate;
  float fAlpha, fRed, fGreen, fBlue;
};
static_assert(sizeof(stLensDisk) == 32);

struct stLensRay {
  float fX, fY;
};

struct stLensFlare {
  stLensDisk a_stDisks[C_lNbMaxLensDisks];
  int32_t lNbDisks;
  stLensRay a_stRays[C_lNbMaxLensRays];
  int32_t lNbRays;
  float fRayAlphaCentre;
  float fRayAlphaEnd;
};
extern stLensFlare g_stLensFlare;

// The glare average over the last 16 samples.
struct stSunGlare {
  int32_t lTotal;
  int32_t lCount;
  int32_t lAverage;
};
extern stSunGlare g_stSunGlare;

// What the last call found: free points, their centre, glare and flare size.
struct stFlareResult {
  int32_t lFreePoints;
  int32_t lCentreX, lCentreY;
  float fGlare;
  float fSize;
};
extern stFlareResult g_stFlareResult;

extern int32_t g_lFlareTexture;
extern stFlareRect g_a_stFlareRects[4];
extern int32_t g_bLensFlareOn;
extern const int32_t g_a_a_lSunSamples[C_lNbSunSamples][2];

void fn_vLoadFlareTextures();
void fn_vReadBinaryLensFlare(stKSBFFile *p_stFile);
void fn_vReadLensFlareScript(const char *szName);
void fn_vDrawLensFlare(int32_t lSunX, int32_t lSunY, int32_t bSunInView);
void fn_vDrawFlareDisk(float x, float y, float fHalf, float s0, float t0, float s1, float t1, float fAlpha, float fRed,
                       float fGreen, float fBlue);
void fn_vDrawFlareRay(float x, float y, float dx, float dy);
float fn_fMeasureSunGlare(int32_t x, int32_t y);
