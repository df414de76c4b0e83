// Accessors of the loaded object descriptions, one group per kind. Each takes the slot of
// an area of the selected page and the object's index in that area. Names come back as
// paths (the menu folder and the name) in the caller's buffers of C_ulMenuPathSize.
// A slot, an object or a kind that does not match gives 0, an empty path or, where said,
// -1, and writes nothing else.
#pragma once
#include <cstdint>

#include "menus/menu_script.h"

// Gives object constructors the fields of a loaded description without exposing them to the record
// layouts. Each accessor looks the description up again from slot and index, so callers keep no
// handle between calls. Buffers belong to the caller, and a pointer to this array type steps by
// one whole path, so four images need an array of four. The prefixes a2_, a4_ and a6_ tell how
// many entries are written. Where the length varies, as for curve points and groups, a count
// accessor is called first to size the buffer.
typedef char tdszMenuPath[C_ulMenuPathSize];

// The menu folder joined with a name, into szOut of C_ulMenuPathSize characters.
void Menu_fn_vMakeMenuPath(char *szOut, const char *szName);

// GO
void Menu_fn_vGetGoImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a4_szPaths);
// All four entries are written in any case, with 0 for a wrong object, so a 0 alone does not prove
// that an image id was read.
void Menu_fn_vGetGoImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lValues);
// A result of 0 can be the stored page or the sign of an object of another kind; the caller should
// already know that the object is a GO.
int32_t Menu_fn_lGetGoTargetPage(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetGoFlag225(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetGoFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetGoState(int32_t lAreaSlot, int32_t lObject);
// GOBACK
void Menu_fn_vGetGoBackImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a4_szPaths);
void Menu_fn_vGetGoBackImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lValues);
int32_t Menu_fn_lGetGoBackFlag225(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetGoBackFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetGoBackState(int32_t lAreaSlot, int32_t lObject);
// ST.OBJECT
void Menu_fn_vGetStObjectImagePath(int32_t lAreaSlot, int32_t lObject, char *szPath);
// The result and *p_lId are the same id, -1 when the object is not an ST.OBJECT. p_lId must point
// at a valid integer.
int32_t Menu_fn_lGetStObjectImageId(int32_t lAreaSlot, int32_t lObject, int32_t *p_lId);
// The byte is set to 0 when the object does not match, so it needs no preset.
void Menu_fn_vGetStObjectByte(int32_t lAreaSlot, int32_t lObject, uint8_t *p_ucByte);
// ST.VALUE
void Menu_fn_vGetStValueImagePath(int32_t lAreaSlot, int32_t lObject, char *szPath);
int32_t Menu_fn_lGetStValueImageId(int32_t lAreaSlot, int32_t lObject, int32_t *p_lId);
float Menu_fn_fGetStValueInitial(int32_t lAreaSlot, int32_t lObject);
// For a wrong object both minimum and maximum are 0, which makes an empty range; check for it
// before dividing by the difference.
float Menu_fn_fGetStValueMinimum(int32_t lAreaSlot, int32_t lObject);
float Menu_fn_fGetStValueMaximum(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetStValuePrecision(int32_t lAreaSlot, int32_t lObject);
// TAB
void Menu_fn_vGetTabImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a6_szPaths);
void Menu_fn_vGetTabImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a6_lValues);
// One more than the number of indices that Menu_fn_vGetTabGroupIndices can write: a size of 3 goes
// with 2 indices.
int32_t Menu_fn_lGetTabGroupSize(int32_t lAreaSlot, int32_t lObject);
// Fills positions in the area's object table, not object ids. Entries whose id matches no object
// are not written, so preset the array.
void Menu_fn_vGetTabGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices);
void Menu_fn_vGetTabSecondGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices);
int32_t Menu_fn_lGetTabSecondGroupSize(int32_t lAreaSlot, int32_t lObject);
// True for a stored value of exactly 1.
bool Menu_fn_bGetTabOption(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetTabFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetTabState(int32_t lAreaSlot, int32_t lObject);
// SLIDER action lists: event 0, 1 or 3; other events leave the list untouched.
int32_t Menu_fn_lCopySliderOnValidate(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut);
// Overwrites p_stOut without releasing records it pointed to before. The result is the number of
// actions, also stored in the list.
int32_t Menu_fn_lCopySliderOnInvalidate(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut);
int32_t Menu_fn_lCopySliderOnDrag(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut);
// SCROLLTXT
int32_t Menu_fn_lGetScrollTextVertical(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetScrollTextValue320(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetScrollTextLineStep(int32_t lAreaSlot, int32_t lObject);
float Menu_fn_fGetScrollTextPosition(int32_t lAreaSlot, int32_t lObject);
// INST.ST.VALUE
float Menu_fn_fGetInstanceValue(int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
// These limits are shared by all instances of the object, while Menu_fn_fGetInstanceValue takes
// the instance as well.
float Menu_fn_fGetInstValueMinimum(int32_t lAreaSlot, int32_t lObject);
float Menu_fn_fGetInstValueMaximum(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetInstValuePrecision(int32_t lAreaSlot, int32_t lObject);
// INST.SCROLLTXT
int32_t Menu_fn_lGetInstTextVertical(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetInstTextValue320(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetInstTextLineStep(int32_t lAreaSlot, int32_t lObject);
float Menu_fn_fGetInstTextPosition(int32_t lAreaSlot, int32_t lObject);
// ACTION
void Menu_fn_vGetActionImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a4_szPaths);
void Menu_fn_vGetActionImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lValues);
int32_t Menu_fn_lGetActionFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetActionState(int32_t lAreaSlot, int32_t lObject);
// GRAPH and its curves
void Menu_fn_vGetGraphImagePath(int32_t lAreaSlot, int32_t lObject, char *szPath);
int32_t Menu_fn_lGetGraphImageId(int32_t lAreaSlot, int32_t lObject, int32_t *p_lId);
int32_t Menu_fn_lGetGraphValue468(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetGraphValue469(int32_t lAreaSlot, int32_t lObject);
uint16_t Menu_fn_uwGetGraphValue470(int32_t lAreaSlot, int32_t lObject);
// Counts points, not floats: a result of 3 calls for a buffer of 6 floats in
// Menu_fn_vGetCurvePoints.
int32_t Menu_fn_lGetCurvePointCount(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
// The buffer comes first here, ahead of the slot and object. It stays unchanged when the curve has
// no points or does not exist.
void Menu_fn_vGetCurvePoints(float *a_fPoints, int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
uint16_t Menu_fn_uwGetCurveValue480(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
// This and the seven that follow read the curve's eight floats in order, 481 being the first and
// 488 the last.
float Menu_fn_fGetCurveValue481(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue482(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue483(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue484(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue485(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue486(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue487(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
float Menu_fn_fGetCurveValue488(int32_t lAreaSlot, int32_t lObject, int32_t lCurve);
// CHECK
void Menu_fn_vGetCheckImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a6_szPaths);
void Menu_fn_vGetCheckImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a6_lValues);
bool Menu_fn_bGetCheckOption(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetCheckFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetCheckState(int32_t lAreaSlot, int32_t lObject);
// LISTBOX and its lines
void Menu_fn_vGetListFirstPath(int32_t lAreaSlot, int32_t lObject, char *szPath);
// Positions without an image, marked by the id -1, come back as empty paths, as do all six for a
// line that does not exist.
void Menu_fn_vGetListLinePaths(int32_t lAreaSlot, int32_t lObject, int32_t lLine, tdszMenuPath *a6_szPaths);
int32_t Menu_fn_lGetListValue394(int32_t lAreaSlot, int32_t lObject);
// A missing line gives -1 in all six entries, not 0.
void Menu_fn_vGetListLineValues(int32_t lAreaSlot, int32_t lObject, int32_t lLine, int32_t *a6_lValues);
int32_t Menu_fn_lGetListFlag(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetListValue385(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetListPair386(int32_t lAreaSlot, int32_t lObject, float *a2_fPair);
void Menu_fn_vGetListPair390(int32_t lAreaSlot, int32_t lObject, float *a2_fPair);
int32_t Menu_fn_lGetListValue389(int32_t lAreaSlot, int32_t lObject);
// RADIO, and the groups of RADIO and TAB
void Menu_fn_vGetRadioImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a6_szPaths);
void Menu_fn_vGetRadioImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a6_lValues);
bool Menu_fn_bGetRadioOption(int32_t lAreaSlot, int32_t lObject);
// Answers for RADIO and for the first group of TAB, so a constructor can treat both alike; other
// kinds give 0.
int32_t Menu_fn_lGetGroupCount(int32_t lAreaSlot, int32_t lObject);
// Pairs with Menu_fn_lGetGroupCount, whose result less one is the number of ids looked up, within
// the group limit.
void Menu_fn_vGetGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices);
int32_t Menu_fn_lGetRadioFlag(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetRadioState(int32_t lAreaSlot, int32_t lObject);
// SLIDER
void Menu_fn_vGetSliderFirstPath(int32_t lAreaSlot, int32_t lObject, char *szPath);
// The SLIDER's own four images, apart from the common one returned by Menu_fn_vGetSliderFirstPath.
void Menu_fn_vGetSliderImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a4_szPaths);
// Gives -1 for a wrong object, as does value 292; value 293 and the four image values give 0.
int32_t Menu_fn_lGetSliderValue228(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetSliderImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lValues);
int32_t Menu_fn_lGetSliderValue292(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetSliderValue293(int32_t lAreaSlot, int32_t lObject);
// Both floats of the pair are written, as 0 when the object is not a SLIDER.
void Menu_fn_vGetSliderPair288(int32_t lAreaSlot, int32_t lObject, float *a2_fPair);
void Menu_fn_vGetSliderPair289(int32_t lAreaSlot, int32_t lObject, float *a2_fPair);
void Menu_fn_vGetSliderPair290(int32_t lAreaSlot, int32_t lObject, float *a2_fPair);
uint8_t Menu_fn_ucGetSliderState(int32_t lAreaSlot, int32_t lObject);

// The description in that slot and place, null when there is none.
stMenuObjectDesc *Menu_fn_p_stGetObjectDesc(int32_t lAreaSlot, int32_t lObject);
// The engine's state mode, 0 from the reset on.
extern uint8_t g_ucMenuStateMode;
