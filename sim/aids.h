// Driving aids on the ideal line: the analog steering models (quartic and curve
// responses) and the assisted digital model, with the pit-lane steering aid, the
// nearest guide point and the measure of the car's deviation from the line.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;
struct stMeca;
struct stTrackCursor;

extern tdrReal g_rQuarticRightLimit, g_rQuarticLeftLimit;
extern tdrReal g_rCurveRightLimit, g_rCurveLeftLimit;
extern tdrReal g_rDigitalRightLimit, g_rDigitalLeftLimit;
extern uint8_t g_ucAidArcClass;
extern int32_t g_lAidValue;
extern uint8_t g_bRecordAidValue;

void fn_vSteerStickQuartic(stCompetitor *p_stComp, int32_t lPlayer);
void fn_vSteerStickCurve(stCompetitor *p_stComp, int32_t lPlayer);
void fn_vSteerDigitalAssisted(stCompetitor *p_stComp, uint32_t ulControl);
int32_t fn_lFindAidTrackPoint(stCompetitor *p_stComp, stTrackCursor *p_stOut, int32_t *p_lWrongDirection);
uint8_t fn_ucLineDeviation(stCompetitor *p_stComp, tdrReal *p_rOffset, tdrReal *p_rHeadingError,
                           const stTrackCursor *p_stPoint, uint8_t *p_ucSide, int32_t lWrongDirection);
int32_t fn_lCounterSteerRight(uint8_t ucSide, const stMeca *p_stMeca, tdrReal rOffset, tdrReal e, int32_t b,
                              uint8_t ucSideByte, int32_t *p_lAidValue);
int32_t fn_lCounterSteerLeft(uint8_t ucSide, const stMeca *p_stMeca, tdrReal rOffset, tdrReal e, int32_t b,
                             uint8_t ucSideByte, int32_t *p_lAidValue);
