// Trigger lines: invisible vertical gates across the circuit whose crossing by a
// car runs the event actions of the side crossed.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stEventAction;

constexpr size_t C_ulTriggerLineFileSize = 60;
struct stTriggerLine {
  stVector stBottom0; // x, y one end on the ground; z the bottom of the gate
  stVector stBottom1; // x, y the other end
  stVector stTop1;    // upper corners, second end first; its z is the top of the gate
  stVector stTop0;
  stVector stNormal; // positive crossing direction
  stEventAction *p_stPositive;
  stEventAction *p_stNegative;
};

extern stTriggerLine *g_p_stTriggerLines;
extern int32_t g_lNbTriggerLines;

void fn_vCreateTriggerLines(int32_t lCount);
void fn_vClearTriggerLines();
// +1 crossed along the normal, -1 against it, 0 not crossed.
int8_t fn_lCrossTriggerLine(const stTriggerLine *p_stLine, const stVector *p_stA, const stVector *p_stB);
// Sorts the lines as they are now into cells so that a crossing test tries only the lines near
// the car; the dispatch uses the cells while the line array and count stay those they were
// built from, else it tries every line.
void fn_vBuildTriggerLineGrid();
void fn_vForgetTriggerLineGrid();
void fn_vDispatchTriggerLines(stCar *p_stCar, const stVector *p_stA, const stVector *p_stB);
// Finds a node of the given action on a line: 1 first side, -1 second, 0 none.
int32_t fn_lFindTriggerLineAction(const stTriggerLine *p_stLine,
                                  stEventAction *(*p_fnAction)(void *, void *, stEventAction *),
                                  stEventAction **p_p_stNode, int32_t lSide);
