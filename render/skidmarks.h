// Skid marks: each wheel owns a small mesh of 90 points and 18 quadrilaterals used as two
// rings; a sliding wheel appends pairs of points across its contact patch and each new
// pair closes a quadrilateral with the previous one.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"

constexpr int32_t C_lNbSkidPoints = 90;
constexpr int32_t C_lNbSkidQuads = 18;
constexpr int32_t C_lNbSkidCars = 22;
// A stretching quadrilateral this long (16.16) is closed and the next pair opens another.
constexpr int32_t C_lSkidQuadLength = 95536;
constexpr int32_t C_lSkidLightFull = 512;

// Strip states.
constexpr uint8_t C_ucSkidNone = 0;
constexpr uint8_t C_ucSkidNewQuad = 1;
constexpr uint8_t C_ucSkidFirstPair = 3;
constexpr uint8_t C_ucSkidStretching = 7;

struct stSkidMark {
  stObjet stMesh;
  stVector *p_stSpare; // allocated with the mesh, not drawn
  int32_t *a_lLight;   // 91 values, 512 full, 0 dark
  int32_t lQuadIndex;  // the quadrilateral written last is lQuadIndex - 1
  int32_t lPointIndex; // next free point
  uint8_t ucState;
  int32_t lEndedWord; // cleared by the physics whenever it ends a strip
};

extern stSkidMark *g_a_p_stSkidMarks[C_lNbSkidCars * 4];
extern stSkidMark *g_a_p_stReplaySkidMarks[C_lNbSkidCars * 4];
extern uint8_t g_bSkidMarksOn;

stSkidMark *fn_p_stInitSkidMark(stSkidMark *p_stState);
void fn_vAddSkidMarkPoint(stSkidMark *p_stState, const stVector *p_stContact, const stVector *p_stLateral,
                          const stVector *p_stNormal, int32_t lHalfWidth);
void fn_vEndSkidMark(stSkidMark *p_stState);
void fn_vDrawSkidMarks(const stTransform *p_stCamera);

// The ring helpers.
int32_t fn_lAppendSkidPoint(stSkidMark *p_stState, const stVector *p_stPoint, int32_t lLight);
int32_t fn_lSkidPointBack(const stSkidMark *p_stState, int32_t n);
stQuadrilatere *fn_p_stNextSkidQuad(stSkidMark *p_stState);
void fn_vExtendSkidStrip(stSkidMark *p_stState, const stVector *p_stLeft, const stVector *p_stRight,
                         const stVector *p_stNormal);

// Whether car lCar is a human player's car, whose wheels have marks.
bool fn_bSkidMarkCar(int32_t lCar);
// The skid-mark state of a car's wheel; NULL outside the table or without marks.
stSkidMark *fn_p_stSkidMark(int32_t lCar, int32_t lWheel);
// The skid-mark pass of a view (after the sectors): the board state around the drawing.
void fn_vDrawSkidMarkPass(const stTransform *p_stCamera);
