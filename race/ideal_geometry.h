// Geometry of the circuit preparation: double-precision vectors in metres converted from
// and to 16.16 points, plane intersections, nearest-point searches and turn directions.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stDoubleVector {
  double x, y, z;
};

void fn_vFixedToDouble(stDoubleVector *p_stOut, const stVector *p_stIn);
// Truncated toward zero, saturated.
void fn_vDoubleToFixed(stVector *p_stOut, const stDoubleVector *p_stIn);
double fn_dfLength(const stDoubleVector *p_stV);
void fn_vSubDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stA, const stDoubleVector *p_stB);
void fn_vAddDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stA, const stDoubleVector *p_stB);
double fn_dfDotDouble(const stDoubleVector *p_stA, const stDoubleVector *p_stB);
void fn_vScaleDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stV, double dfScale);
// Scales v to unit length and returns its former length; a zero vector is reported and stays.
double fn_dfNormeDoublePoint(stDoubleVector *p_stV);
// Distance in metres between two 16.16 points.
double fn_dfDistance(const stVector *p_stP, const stVector *p_stQ);

// Where line AB meets the plane through P of normal N: 0, or -1 (out = A) when the line
// runs along the plane.
int32_t fn_lDefineIntersection(const stDoubleVector *p_stA, const stDoubleVector *p_stB, const stDoubleVector *p_stP,
                               const stDoubleVector *p_stN, stDoubleVector *p_stOut);
int32_t fn_lIntersectFixed(const stVector *p_stA, const stVector *p_stB, const stVector *p_stP, const stVector *p_stN,
                           stVector *p_stOut);
// Unit normal of the triangle (P1, P2, P3); 0 and a zero vector for a degenerate one.
uint8_t fn_bSafeTriangleNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2,
                               const stVector *p_stP3);
// Unit normal of the plane holding segment AB and direction n: unit((B - A) x n).
uint8_t fn_bCrossSectionNormal(stVector *p_stOut, const stVector *p_stA, const stVector *p_stB, const stVector *p_stN);
// 0x7FFFFFFF when P and Q are 167.67 apart or more on an axis, else |P - Q|^2 in 16.16.
int32_t fn_lSquaredDistance(const stVector *p_stP, const stVector *p_stQ);
// Nearest of the first n ideal points within 30 x 30 x 2 (a later one wins a tie); -1 none.
int32_t fn_lNearestIdealPoint(const stVector *p_stP, int32_t lNb);
// The same over the middles of the first n guide pairs.
int32_t fn_lNearestGuideMiddle(const stVector *p_stP, int32_t lNb);
// 1 when A lies on the side of N from the plane through P and B not, -1 the other way, else 0.
int32_t fn_lSideOfPlane(const stVector *p_stP, const stVector *p_stN, const stVector *p_stA, const stVector *p_stB);
// z of unit(Q - P) x unit(R - Q): positive for a left turn.
tdrReal fn_rTurnDirection(const stVector *p_stP, const stVector *p_stQ, const stVector *p_stR);
// Length of that cross product.
tdrReal fn_rTurnSine(const stVector *p_stP, const stVector *p_stQ, const stVector *p_stR);
// Angle in degrees between two directions given as 16.16 differences, worked on
// double-precision unit vectors.
double fn_dfDirectionAngle(const stVector *p_stA, const stVector *p_stB);
// A bend the smoothing takes: 5 to 25 degrees, both limits included.
bool fn_bBendToSmooth(double dfDegrees);
