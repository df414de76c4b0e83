// The game's channel types (see seq_types.h).
#include "replay/seq_types.h"

#include <cstring>

#include "core/maths.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_codec.h"
#include "replay/recorder/seq_heap.h"
#include "replay/replay_events.h"
#include "replay/seq_game.h"
#include "core/shell_util.h"
#include "overlay/cockpit_screen.h"
#include "render/smoke.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/damage.h"
#include "sim/debris.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/movable.h"
#include "sim/object3d.h"
#include "sim/sector.h"

// Defines how the replay's channel types turn race state into keyframe bytes and back: car pose,
// wheels, race clock, car state, scene objects, car motion and a few types that carry nothing.
// Each register function starts from a table of default callbacks, replaces those its type needs
// and hands the table to the recorder. A binding's selector decides whether a callback works on a
// memory block or on the live race. Pose, wheels and clock also have a delta form, whose running
// values sit in the recorder heap and follow the frame cursor forwards and backwards. The capture
// switch declared first gates the encoding of those three types and leaves the others recording.
int32_t g_lSeqCaptureEnabled = 1;
// The type numbers given out at registration. They stay -1 until then, and go back to -1 if the
// recorder refuses the type.
int32_t g_lSeqTypePose = -1, g_lSeqTypeWheels = -1, g_lSeqTypeClock = -1, g_lSeqTypeCarState = -1, g_lSeqTypeScene = -1,
        g_lSeqTypeCarMotion = -1, g_lSeqTypeSpare = -1, g_lSeqTypeInert5 = -1, g_lSeqTypeInert6 = -1;

// Bit 0 makes this word overrule the bits in each clock channel's own parameter. The starting
// value has bit 0 clear, so the channels' own bits count until another configuration is set.
uint32_t g_ulClockConfig = 0x0A;
// Start and time exist as a value and as a pointer. The pointer lets the clock follow a variable
// kept elsewhere; setting the plain value points it back at the variable here.
int32_t g_lClockStart;
int32_t *g_p_lClockStart;
int32_t g_lClockTime;
int32_t *g_p_lClockTime;

// Taken into the next live scene keyframe and then cleared by the encoder; the decoder puts the
// recorded word back.
uint32_t g_ulSceneEventWord2;

// The order is part of the recording format, since the place in the table is the type number:
// spare is 0, clock 1, pose 2, and so on to car state 7 and scene 8. An entry put in between would
// renumber the ones behind it. The null entry ends the table.
const SEQ_tdpfnRegister SEQ_g_a_p_fnGameTypeInits[] = {SEQ_fn_lRegisterSpareType,     SEQ_fn_lRegisterClockType,
                                                       SEQ_fn_lRegisterPoseType,      SEQ_fn_lRegisterWheelsType,
                                                       SEQ_fn_lRegisterCarMotionType, SEQ_fn_lRegisterInertType5,
                                                       SEQ_fn_lRegisterInertType6,    SEQ_fn_lRegisterCarStateType,
                                                       SEQ_fn_lRegisterSceneType,     nullptr};

namespace {

bool fn_bMemory(int32_t s) { return s == SEQ_C_lSelectorBlock || s == SEQ_C_lSelectorCopy; }
// Selector -5 is treated as live in addition to the named live selector.
bool fn_bLive(int32_t s) { return s == SEQ_C_lSelectorLive || s == -5; }
bool fn_bInRange(int32_t s) { return s >= -5 && s <= 0; }

// Upper bound for a live car index: humans, computers and ghosts together. Slots past this count
// are refused even though the car table has room for more.
int32_t fn_lRaceCarCount() { return g_lNbRaceHumans + g_lNbRaceComputers + g_lNbGhostCars; }

// The binding's parameter wins over the channel's own, so one channel can be directed at another
// car for a single binding. Without either the slot is -1, which the car lookup refuses. The word
// is copied out because the parameter block need not be aligned.
int32_t fn_lSlotOf(const stSeqChannelInstance *p_st, const stSeqBinding *p_stB) {
  const void *p_v = p_stB->p_vParameter != nullptr ? p_stB->p_vParameter : p_st->p_vParameter;
  if (p_v == nullptr) return -1;
  int32_t l;
  std::memcpy(&l, p_v, 4);
  return l;
}
// The live car of a decode (slot mapped) or an encode (slot itself); null out of range.
stCar *fn_p_stCar(int32_t lSlot, bool bMapped, int32_t *p_lIndex = nullptr) {
  if (lSlot < 0 || lSlot >= SEQ_C_lIndexMapSize) return nullptr;
  // Recorded slots and present cars can be numbered differently, so decoding goes through the
  // index map. Encoding uses the slot as it stands. The index is handed back only when the car is
  // accepted.
  const int32_t i = bMapped ? SEQ_fn_lMapIndex(lSlot) : lSlot;
  if (i < 0 || i >= fn_lRaceCarCount() || i >= C_lNbMaxCars) return nullptr;
  if (p_lIndex != nullptr) *p_lIndex = i;
  return &g_ax_stCars[i];
}

int32_t fn_lRet0() { return 0; }
int32_t fn_lInit(stSeqChannelType *) { return 0; }
int32_t fn_lInstance0(stSeqChannelInstance *) { return 0; }
int32_t fn_lBinding0(stSeqBinding *) { return 0; }
int32_t fn_lBind0(stSeqChannelInstance *, int32_t, stSeqBinding *) { return 0; }
// Word 1 is the step of a piecewise size query. Setting it to 0 starts the query over for the next
// keyframe, while the purpose in word 0 stays.
int32_t fn_lResetCell(void *p_v) {
  if (p_v == nullptr) return -1;
  static_cast<int32_t *>(p_v)[1] = 0;
  return 0;
}
void *fn_p_vCell(int32_t lPurpose, int32_t *p_lError) {
  int32_t *p_l = static_cast<int32_t *>(SEQ_fn_p_stAllocCell());
  if (p_l == nullptr) {
    *p_lError = -1;
    return nullptr;
  }
  // Only purpose and step are set. The delta size code uses words 2 and 3 as well, and fills them
  // in its own first two steps before it reads them.
  p_l[0] = lPurpose;
  p_l[1] = 0;
  *p_lError = 0;
  return p_l;
}
void *fn_p_vAnyCell(int32_t, int32_t lPurpose, int32_t *p_lError) { return fn_p_vCell(lPurpose, p_lError); }
// A null result with error 0 means that the type needs no state. Failure is told by the error
// value, not by the null pointer.
void *fn_p_vNoState(int32_t, int32_t, int32_t *p_lError) {
  *p_lError = 0;
  return nullptr;
}
// Only the delta form is sized in several steps that depend on earlier ones and so needs a cell.
// An unknown variant fails at this point.
void *fn_p_vClassState(int32_t lVariant, int32_t lPurpose, int32_t *p_lError) {
  switch (SEQ_fn_lVariantClass(lVariant)) {
  case C_lClassPlain: *p_lError = 0; return nullptr;
  case C_lClassDelta: return fn_p_vCell(lPurpose, p_lError);
  default: *p_lError = -1; return nullptr;
  }
}
int32_t fn_lFreeCell(void *p_v) { return p_v != nullptr ? SEQ_fn_lFreeCell(p_v) : 0; }
// The default parameter is the four-byte car slot that the slot lookup reads.
int32_t fn_lParam4(stSeqChannelInstance *) { return 4; }

// During creation the binding's target is the address of the pointer to fill in; later calls find
// the block itself there. Live and other non-memory selectors succeed without a block. The block
// is zeroed, so reading it before the first decode gives zeros and not heap leftovers.
int32_t fn_lMakeBlock(stSeqBinding *p_st, int32_t lSize) {
  if (!fn_bInRange(p_st->lSelector)) return -1;
  if (!fn_bMemory(p_st->lSelector)) return 0;
  void *p_v = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lSize));
  if (p_v == nullptr) return -1;
  std::memset(p_v, 0, static_cast<size_t>(lSize));
  *static_cast<void **>(p_st->p_vTarget) = p_v;
  return 0;
}
// By now the target is the block itself. The selector test matches the one used at creation, so a
// live binding's target is not handed to the heap.
int32_t fn_lFreeBlock(stSeqBinding *p_st) {
  if (fn_bMemory(p_st->lSelector) && p_st->p_vTarget != nullptr) SEQ_fn_vHeapFree(p_st->p_vTarget);
  return 0;
}

// Gives a table in which the optional steps succeed without doing anything. Keyframe size, decode
// and encode stay null, so each type must supply those three itself. Types that create no state
// but may have it reset need their own reset entry, as the default one refuses a null cell.
stSeqChannelType fn_stBaseType(stSeqTypeExtension *p_stExt) {
  stSeqChannelType st{};
  st.p_fn_lInit = fn_lInit;
  st.p_fn_lClose = fn_lRet0;
  st.p_fn_lOpenInstance = fn_lInstance0;
  st.p_fn_lCloseInstance = fn_lInstance0;
  st.p_fn_lCreateTarget = fn_lBinding0;
  st.p_fn_lPrepareTarget = fn_lBinding0;
  st.p_fn_lDestroyTarget = fn_lBinding0;
  st.p_fn_lBind = fn_lBind0;
  st.p_fn_lResetState = fn_lResetCell;
  st.p_fn_p_vCreateState = fn_p_vNoState;
  st.p_fn_lFreeState = fn_lFreeCell;
  st.p_fn_lParameterSize = fn_lParam4;
  st.p_stExtension = p_stExt;
  return st;
}

// The table's address goes to the recorder, which is why the callers keep their tables static. A
// negative result is stored as -1, whatever its value.
int32_t fn_lRegister(stSeqChannelType *p_st, int32_t *p_lIndex) {
  const int32_t l = SEQ_fn_lRegisterChannelType(p_st);
  *p_lIndex = l < 0 ? -1 : l;
  return *p_lIndex;
}

// Resolves a binding of an interpolation entry: the memory block or the live car.
void *fn_p_vResolve(const stSeqBinding *p_st) {
  if (p_st == nullptr) return nullptr;
  if (fn_bMemory(p_st->lSelector)) return p_st->p_vTarget;
  return nullptr;
}
stCar *fn_p_stResolveCar(const stSeqBinding *p_st, int32_t *p_lIndex) {
  // Only the binding's own parameter is used, because interpolation has no channel instance to
  // fall back on. The slot is mapped as in decoding.
  if (p_st == nullptr || !fn_bLive(p_st->lSelector) || p_st->p_vParameter == nullptr) return nullptr;
  int32_t lSlot;
  std::memcpy(&lSlot, p_st->p_vParameter, 4);
  return fn_p_stCar(lSlot, true, p_lIndex);
}

// The weight is 16.16: 0 gives a and 65536 gives b. From 100 to 200 with w = 16384 the result is
// 100 + (100 * 16384 >> 16) = 125. The difference is taken in 64 bits, so values at opposite ends
// of the range do not overflow.
int32_t fn_lLerp(int32_t a, int32_t b, int32_t w) {
  return static_cast<int32_t>(a + ((static_cast<int64_t>(b) - a) * w >> 16));
}

// ---- delta forms of the pose, wheels and clock ----

// The working state of a delta-coded channel lives in the recorder heap; the instance's
// reserved word holds its byte offset from the heap's start (0: none).
int32_t *fn_p_lState(const stSeqChannelInstance *p_st) {
  if (p_st == nullptr || p_st->lReserved <= 0 || g_p_lSeqHeap == nullptr) return nullptr;
  return reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(g_p_lSeqHeap) + p_st->lReserved);
}
int32_t fn_lMakeState(stSeqChannelInstance *p_st, int32_t lWords, int32_t lValue) {
  // Word 0 holds flags, of which bit 0 means that an opening keyframe was written. Word 1 is the
  // last decoded frame, word 2 the last encoded one, and the field values begin at word 3. The
  // frames start at -2 because -1 is a position the cursor can really have, so the first call is
  // not mistaken for a repeat.
  int32_t *p_l = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lWords) * 4));
  if (p_l == nullptr) return -1;
  p_l[0] = 0;
  p_l[1] = p_l[2] = -2;
  for (int32_t i = 3; i < lWords; ++i) p_l[i] = lValue;
  // Stored as an offset and turned back into a pointer on each use, relative to the heap's start
  // at that time.
  p_st->lReserved = static_cast<int32_t>(reinterpret_cast<uint8_t *>(p_l) - reinterpret_cast<uint8_t *>(g_p_lSeqHeap));
  return 0;
}
// Also serves plain channels: their reserved word is 0, so nothing is freed. Clearing the word
// keeps a second close from freeing the state again.
int32_t fn_lCloseDeltaInstance(stSeqChannelInstance *p_st) {
  if (int32_t *p_l = fn_p_lState(p_st)) SEQ_fn_vHeapFree(p_l);
  if (p_st != nullptr) p_st->lReserved = 0;
  return 0;
}
// The cursor is shared with the code that moves through the sequence. It is null for a channel
// that is not driven by a game sequence, and the callers then take a path without frame tracking.
const stGameFrameCursor *fn_p_stCursor(const stSeqChannelInstance *p_st) {
  return static_cast<const stGameFrameCursor *>(p_st->p_vUser);
}

// Format words passed whole to the recorder's coder. Writing uses the forward or first format, and
// for the clock the delta or full one; reading uses forward or backward, chosen by the direction
// the cursor moved.
constexpr uint32_t C_ulDeltaForward = 0x201C;
constexpr uint32_t C_ulDeltaBackward = 0x601C;
constexpr uint32_t C_ulDeltaFirst = 0x385C;
constexpr uint32_t C_ulDeltaPieces = 0x205C;
constexpr uint32_t C_ulClockForward = 9201;
constexpr uint32_t C_ulClockBackward = 25585;
constexpr uint32_t C_ulClockDelta = 10993;
constexpr uint32_t C_ulClockFull = 15089;

// A delta-coded keyframe: a change mask (field i has bit n - 1 - i) and the coded fields.
struct stDeltaForm {
  int32_t lFields;
  int32_t lMaskBytes;
  // The mask plus four bytes for each field: 2 + 9 * 4 = 38 for the pose and 1 + 6 * 4 = 25 for
  // the wheels. A new field means changing the count, this size and the shift table together.
  int32_t lLargest;
  const int32_t (*a_lShifts)[2];
};
// One pair per field, in the order of the keyframe struct: three position words, then the two
// matrix rows. The same pair is used in coding and decoding, so changing one makes existing delta
// keyframes unreadable.
constexpr int32_t C_aa_lPoseShifts[9][2] = {{12, 8}, {12, 8}, {12, 8}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}};
constexpr int32_t C_aa_lWheelsShifts[6][2] = {{10, 5}, {5, 1}, {7, 4}, {7, 4}, {7, 4}, {7, 4}};
constexpr stDeltaForm C_stPoseDelta = {9, 2, 38, C_aa_lPoseShifts};
constexpr stDeltaForm C_stWheelsDelta = {6, 1, 25, C_aa_lWheelsShifts};

// The two-byte mask is stored low byte first and put together byte by byte, so neither alignment
// nor byte order of the machine matters.
uint32_t fn_ulMask(const stDeltaForm &f, const uint8_t *p_uc) {
  return f.lMaskBytes == 2 ? static_cast<uint32_t>(p_uc[0] | (p_uc[1] << 8)) : p_uc[0];
}

// Decodes the fields of a delta keyframe into the previous values (a_lValues).
void fn_vDecodeFields(const stDeltaForm &f, const uint8_t *p_ucKey, int32_t *a_lValues, uint32_t ulFormat) {
  const uint32_t ulMask = fn_ulMask(f, p_ucKey);
  const uint8_t *p_uc = p_ucKey + f.lMaskBytes;
  for (int32_t i = 0; i < f.lFields; ++i) {
    // Field 0 has the highest bit: with nine pose fields it is bit 8, which lies in the second
    // mask byte. The decoder is called for unchanged fields as well, with a 0 bit, and moves the
    // read position itself.
    const uint32_t ulBit = (ulMask >> (f.lFields - 1 - i)) & 1u;
    SEQ_fn_lDecodeDelta(&a_lValues[i], &p_uc, nullptr, f.a_lShifts[i][0], f.a_lShifts[i][1], ulFormat, ulBit);
  }
}

// Codes the fields against the previous values; the mask leads the keyframe.
void fn_vEncodeFields(const stDeltaForm &f, uint8_t *p_ucKey, const int32_t *a_lSource, int32_t *a_lValues,
                      uint32_t ulFormat) {
  uint32_t ulMask = 0;
  uint8_t *p_uc = p_ucKey + f.lMaskBytes;
  for (int32_t i = 0; i < f.lFields; ++i) {
    // The tag's low bit says whether the field left anything in the keyframe. Shifting after every
    // field but the last brings field 0 to the top bit, where the decoder looks for it. The mask
    // can be stored only after the loop, when all the tags are known.
    uint8_t ucTag = 0;
    SEQ_fn_lEncodeDelta(a_lSource[i], &a_lValues[i], nullptr, &p_uc, f.a_lShifts[i][0], f.a_lShifts[i][1], ulFormat,
                        &ucTag);
    ulMask |= ucTag & 1u;
    if (i + 1 < f.lFields) ulMask <<= 1;
  }
  p_ucKey[0] = static_cast<uint8_t>(ulMask);
  if (f.lMaskBytes == 2) p_ucKey[1] = static_cast<uint8_t>(ulMask >> 8);
}

// The size of a delta keyframe for the storage drivers (the cell: purpose, step, remaining
// mask, offset).
int32_t fn_lDeltaSize(const stDeltaForm &f, const uint8_t *p_ucKey, void *p_vState, int32_t *p_lMode) {
  int32_t *p_lCell = static_cast<int32_t *>(p_vState);
  const int32_t p = p_lCell != nullptr ? p_lCell[0] : (p_ucKey != nullptr ? SEQ_C_lPurposeMemory : 5);
  // While measuring, or with fixed-size slots in memory, the actual contents do not count and the
  // largest possible size is reported.
  if (p == SEQ_C_lPurposeMeasure || p == SEQ_C_lPurposeMemoryFixed) {
    *p_lMode = SEQ_C_lSizeWhole;
    return f.lLargest;
  }
  if (p_ucKey == nullptr) {
    *p_lMode = SEQ_C_lSizeNone;
    return 0;
  }
  // The length of a keyframe in memory is found by stepping over one coded value for each set mask
  // bit. Unchanged fields take no bytes, so a keyframe with an empty mask is as long as its mask.
  if (p == SEQ_C_lPurposeMemory) {
    const uint32_t ulMask = fn_ulMask(f, p_ucKey);
    const uint8_t *p_uc = p_ucKey + f.lMaskBytes;
    for (int32_t i = 0; i < f.lFields; ++i)
      if ((ulMask >> (f.lFields - 1 - i)) & 1u) SEQ_fn_lSkipCoded(1, C_ulDeltaForward, &p_uc);
    *p_lMode = SEQ_C_lSizeWhole;
    return static_cast<int32_t>(p_uc - p_ucKey);
  }
  // A file driver learns the size piece by piece, as each length depends on bytes it has already
  // fetched: first the mask, then one byte of the first value, then the rest of a value together
  // with the first byte of the next. With a one-byte mask and values of 3 and 2 bytes the answers
  // are 1, 1, 3 and 1, which add up to the 6 bytes stored.
  if (p == SEQ_C_lPurposeFile) {
    switch (p_lCell[1]) {
    case 0:
      p_lCell[1] = 1;
      p_lCell[3] = f.lMaskBytes;
      *p_lMode = SEQ_C_lSizeMore;
      return f.lMaskBytes;
    case 1:
      p_lCell[2] = static_cast<int32_t>(fn_ulMask(f, p_ucKey));
      // Nothing changed, so the keyframe ends with its mask and the state moves straight to the
      // finished step.
      if (p_lCell[2] == 0) {
        p_lCell[1] = 3;
        *p_lMode = SEQ_C_lSizeLast;
        return 0;
      }
      p_lCell[1] = 2;
      *p_lMode = SEQ_C_lSizeMore;
      return 1;
    case 2: {
      // Mend: a value never starts past the largest keyframe.
      if (p_lCell[3] < 0 || p_lCell[3] >= f.lLargest) break;
      const uint8_t *p_uc = p_ucKey + p_lCell[3];
      const int32_t n = SEQ_fn_lSkipCoded(1, C_ulDeltaPieces, &p_uc);
      // Clears the lowest set bit. Which field it belonged to does not matter, because the mask
      // serves only to count the values still to come.
      p_lCell[2] &= p_lCell[2] - 1;
      if (p_lCell[2] == 0) {
        p_lCell[1] = 3;
        *p_lMode = SEQ_C_lSizeLast;
        // The first byte of this last value was asked for in the previous step, so one less
        // remains.
        return n - 1;
      }
      // The n bytes are the n - 1 left of this value plus the first byte of the next, whose start
      // this offset now marks.
      p_lCell[3] += n;
      *p_lMode = SEQ_C_lSizeMore;
      return n;
    }
    case 3: *p_lMode = SEQ_C_lSizeLast; return 0;
    default: break;
    }
  }
  *p_lMode = SEQ_C_lSizeNone;
  return 0;
}

// ---- pose ----

struct stPoseKeyframe {
  stVector stPosition;
  stVector stRow0;
  stVector stRow1;
};
static_assert(sizeof(stPoseKeyframe) == C_lPoseKeyframeSize);

// Only two rows of the orientation are kept. The third is at right angles to both and is rebuilt
// as their cross product when a pose is put into a car.
void fn_vPoseFromCar(stPoseKeyframe *p_st, const stCar *p_stCar) {
  p_st->stPosition = p_stCar->stMeca_.stPosition;
  p_st->stRow0 = p_stCar->stMeca_.stOrientation.a_stRow[0];
  p_st->stRow1 = p_stCar->stMeca_.stOrientation.a_stRow[1];
}
void fn_vPoseToCar(const stPoseKeyframe *p_st, stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  m.stPosition = p_st->stPosition;
  m.stOrientation.a_stRow[0] = p_st->stRow0;
  m.stOrientation.a_stRow[1] = p_st->stRow1;
  fn_vCrossProduct(&m.stOrientation.a_stRow[2], &p_st->stRow0, &p_st->stRow1);
  // Speeds are wiped by every pose put into a car. A velocity from a car motion channel therefore
  // lasts only if that channel is decoded after the pose of the same car.
  m.stVelocity = {};
  m.stAngularVelocity = {};
  // The wheel positions come from the new position and orientation, so both must be set before
  // this, and the sector search further down relies on up-to-date contact points.
  fn_vUpdateWheelPositions(&m);
  // The wheel matrices follow the recorded angles: the build does not turn the wheels on.
  const int32_t lSavedDelta = g_lDeltaTime;
  g_lDeltaTime = 0;
  fn_lBuildWheelMatrices(&m, p_stCar);
  g_lDeltaTime = lSavedDelta;
  fn_vUpdateCarDisplayMatrix(p_stCar);
  // Mend: a jump (the showing's start, a wind, the race put back) leaves a wheel's face and
  // sector where the car was, and the faces are searched from there and its neighbours: far
  // away, nothing is found, and the car's sector (the one its view draws from) stays behind.
  // A record that neither its sector nor their neighbours hold is looked for anew.
  for (stWheel &w : m.ax_stWheel) {
    if (w.p_stSector == nullptr || fn_bSectorContains(w.p_stSector, &w.stContactPoint)) continue;
    stContactSectors stNear{};
    if (fn_lGetContactSectors(&w.stContactPoint, w.p_stSector, &stNear) > 0) continue;
    if (stSecteur *p_stFound = fn_p_stFindSector(&w.stContactPoint)) {
      w.p_stSector = p_stFound;
      w.p_stFaceObject = nullptr;
    }
  }
  // Mend: finding the faces under the wheels leaves the recorded wheel heights as they are.
  tdrReal a_rHeight[4];
  for (int32_t i = 0; i < 4; ++i) a_rHeight[i] = m.ax_stWheel[i].stLocalOffset.z;
  fn_vUpdateWheelContacts(p_stCar);
  for (int32_t i = 0; i < 4; ++i) m.ax_stWheel[i].stLocalOffset.z = a_rHeight[i];
}

// The live car of a delta decode: the slot through the cursor's index map.
stCar *fn_p_stDeltaCar(const stSeqChannelInstance *p_st, const stSeqBinding *p_stB, int32_t *p_lIndex) {
  const int32_t lSlot = fn_lSlotOf(p_st, p_stB);
  const stGameFrameCursor *p_stCursor = fn_p_stCursor(p_st);
  // Without an index map in the cursor, the recorder's own map is used. The checks on slot and
  // index are the same on both ways.
  if (p_stCursor == nullptr || p_stCursor->p_a_lIndexMap == nullptr) return fn_p_stCar(lSlot, true, p_lIndex);
  if (lSlot < 0 || lSlot >= SEQ_C_lIndexMapSize) return nullptr;
  const int32_t i = p_stCursor->p_a_lIndexMap[lSlot];
  if (i < 0 || i >= fn_lRaceCarCount() || i >= C_lNbMaxCars) return nullptr;
  *p_lIndex = i;
  return &g_ax_stCars[i];
}

typedef void (*tdpfnFieldsToCar)(const int32_t *a_lFields, stCar *p_stCar, int32_t lIndex);
typedef void (*tdpfnCarToFields)(int32_t *a_lFields, const stCar *p_stCar, int32_t lIndex);

// Brings the running values to the cursor's frame and then delivers them to the block or the car.
// The values are moved once per frame, so several bindings of one channel can read the same frame.
// Selector none returns before that step and leaves the channel behind; another selector that is
// neither memory nor live still advances it and delivers nothing.
int32_t fn_lDeltaDecode(const stDeltaForm &f, stSeqChannelInstance *p_st, stSeqBinding *p_stB,
                        tdpfnFieldsToCar p_fnApply) {
  const int32_t s = p_stB->lSelector;
  if (!fn_bInRange(s)) return -1;
  if (s == SEQ_C_lSelectorNone) return 0;
  int32_t *p_lState = fn_p_lState(p_st);
  if (p_lState == nullptr) return -1;
  int32_t *a_lValues = p_lState + 3;
  const stGameFrameCursor *p_stCursor = fn_p_stCursor(p_st);
  if (p_stCursor == nullptr) {
    // Without a cursor repeats cannot be noticed, so every call applies the keyframe's changes
    // once more. Such a channel must be decoded exactly once per keyframe.
    fn_vDecodeFields(f, p_st->p_ucKeyframe, a_lValues, C_ulDeltaForward);
  } else if (p_stCursor->lFrame != p_lState[1]) {
    // Going from frame 4 to 5 adds the changes, and going from 4 to 3 uses the backward format.
    // The state starts at -2, so the first decode at frame -1 or 0 counts as forward.
    fn_vDecodeFields(f, p_st->p_ucKeyframe, a_lValues,
                     p_stCursor->lFrame > p_lState[1] ? C_ulDeltaForward : C_ulDeltaBackward);
    p_lState[1] = p_stCursor->lFrame;
  }
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, a_lValues, static_cast<size_t>(f.lFields) * 4);
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  int32_t lIndex = 0;
  stCar *p_stCar = fn_p_stDeltaCar(p_st, p_stB, &lIndex);
  if (p_stCar == nullptr) return -1;
  p_fnApply(a_lValues, p_stCar, lIndex);
  return 0;
}

int32_t fn_lDeltaEncode(const stDeltaForm &f, stSeqChannelInstance *p_st, stSeqBinding *p_stB,
                        tdpfnCarToFields p_fnRead) {
  const int32_t s = p_stB->lSelector;
  if (s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bInRange(s)) return -1;
  int32_t *p_lState = fn_p_lState(p_st);
  if (p_lState == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  int32_t *a_lValues = p_lState + 3;
  // Nine words, enough for the pose, which has the most fields. The wheels use the first six.
  int32_t a_lSource[9] = {};
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(a_lSource, p_stB->p_vTarget, static_cast<size_t>(f.lFields) * 4);
  } else if (fn_bLive(s)) {
    int32_t lIndex = 0;
    // Recording takes the slot as the car index without the map, as the map belongs to playback.
    const stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), false, &lIndex);
    if (p_stCar == nullptr) return -1;
    p_fnRead(a_lSource, p_stCar, lIndex);
  } else {
    // Nothing is sampled: the running values are coded against themselves, so the fields come out
    // as unchanged.
    std::memcpy(a_lSource, a_lValues, static_cast<size_t>(f.lFields) * 4);
  }
  const stGameFrameCursor *p_stCursor = fn_p_stCursor(p_st);
  if (p_stCursor != nullptr) {
    // A frame is coded once. A second call for the same frame leaves the finished keyframe alone,
    // as its changes are already part of the running values.
    if (p_stCursor->lFrame == p_lState[2]) return 0;
    p_lState[2] = p_stCursor->lFrame;
  } else {
    // Without a cursor there is no known order of frames, so each keyframe is written in the
    // opening format.
    p_lState[0] &= ~1;
  }
  uint32_t ulFormat = C_ulDeltaForward;
  // The opening format is used for the first keyframe since the channel was opened, and again
  // whenever the cursor stands at -1, the position before the first frame.
  if (!(p_lState[0] & 1) || (p_stCursor != nullptr && p_stCursor->lFrame == -1)) {
    ulFormat = C_ulDeltaFirst;
    p_lState[0] |= 1;
  }
  fn_vEncodeFields(f, p_st->p_ucKeyframe, a_lSource, a_lValues, ulFormat);
  return 0;
}

void fn_vPoseFieldsToCar(const int32_t *a_l, stCar *p_stCar, int32_t) {
  // The delta fields are the words of the plain keyframe in struct order, so a copy through the
  // struct is enough and both forms share one way into the car.
  stPoseKeyframe st;
  std::memcpy(&st, a_l, sizeof st);
  fn_vPoseToCar(&st, p_stCar);
}
void fn_vCarToPoseFields(int32_t *a_l, const stCar *p_stCar, int32_t) {
  stPoseKeyframe st;
  fn_vPoseFromCar(&st, p_stCar);
  std::memcpy(a_l, &st, sizeof st);
}

int32_t fn_lPoseCreateTarget(stSeqBinding *p_st) { return fn_lMakeBlock(p_st, C_lPoseKeyframeSize); }
// Clears the reserved word first, so that a plain channel or a failed open does not carry an old
// offset into the close.
int32_t fn_lDeltaOpen(stSeqChannelInstance *p_st, int32_t lWords, int32_t lValue) {
  p_st->lReserved = 0;
  switch (SEQ_fn_lVariantClass(p_st->lVariant)) {
  case C_lClassPlain: return 0;
  case C_lClassDelta: return fn_lMakeState(p_st, lWords, lValue);
  default: return -1;
  }
}
// Three control words and nine field values. The wheels take 3 + 6 = 9 words in the same way.
int32_t fn_lPoseOpen(stSeqChannelInstance *p_st) { return fn_lDeltaOpen(p_st, 12, 0); }
int32_t fn_lWheelsOpen(stSeqChannelInstance *p_st) { return fn_lDeltaOpen(p_st, 9, 0); }
// A plain keyframe is one piece of known size, so the first answer is also the last one.
int32_t fn_lPlainSize(int32_t lVariant, int32_t lSize, int32_t *p_lMode) {
  if (SEQ_fn_lVariantClass(lVariant) != C_lClassPlain) {
    *p_lMode = SEQ_C_lSizeNone;
    return 0;
  }
  *p_lMode = SEQ_C_lSizeLast;
  return lSize;
}
int32_t fn_lPoseSize(stSeqChannelInstance *p_st, void *p_vState, int32_t *p_lMode) {
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaSize(C_stPoseDelta, p_st->p_ucKeyframe, p_vState, p_lMode);
  return fn_lPlainSize(p_st->lVariant, C_lPoseKeyframeSize, p_lMode);
}
int32_t fn_lPoseDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaDecode(C_stPoseDelta, p_st, p_stB, fn_vPoseFieldsToCar);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, p_st->p_ucKeyframe, C_lPoseKeyframeSize);
    return 0;
  }
  // In the plain pose, a selector that is neither memory nor live counts as success. The wheels
  // decoder treats such a selector as an error unless it is skip or none.
  if (!fn_bLive(s)) return 0;
  stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), true);
  if (p_stCar == nullptr) return -1;
  stPoseKeyframe st;
  std::memcpy(&st, p_st->p_ucKeyframe, sizeof st);
  fn_vPoseToCar(&st, p_stCar);
  return 0;
}
int32_t fn_lPoseEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  // With capture off the call succeeds and the keyframe's bytes stay as they were. This test comes
  // before the argument checks.
  if (g_lSeqCaptureEnabled != 1) return 0;
  if (p_st == nullptr || p_stB == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaEncode(C_stPoseDelta, p_st, p_stB, fn_vCarToPoseFields);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
    std::memcpy(p_st->p_ucKeyframe, p_stB->p_vTarget, C_lPoseKeyframeSize);
    return 0;
  }
  if (s == SEQ_C_lSelectorSkip || s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bLive(s)) return -1;
  const stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), false);
  if (p_stCar == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  stPoseKeyframe st;
  // The pose is built in a local struct and copied as bytes, because a keyframe's address need not
  // be aligned for the struct.
  fn_vPoseFromCar(&st, p_stCar);
  std::memcpy(p_st->p_ucKeyframe, &st, sizeof st);
  return 0;
}

// Mend: the differences and sums of keyframe values wrap at 32 bits as every 16.16 value
// does, so that keyframes at the ends of the range interpolate without overflowing.
stVector fn_stWrapSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}
stVector fn_stWrapAdd(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}

// Mixes two vectors and then gives the result the interpolated length. A straight mix is too
// short: halfway between two unit vectors at right angles it is about 0.71 long, and the last step
// brings it back to 1. For matrix rows this keeps the car from shrinking between keyframes.
void fn_vLerpRow(stVector *p_stOut, const stVector &a, const stVector &b, int32_t w) {
  const tdrReal la = fn_rVectorLength(&a), lb = fn_rVectorLength(&b);
  stVector d = fn_stWrapSub(b, a);
  fn_vScaleVector(&d, w);
  stVector v = fn_stWrapAdd(a, d);
  fn_rNormalizeVector(&v);
  fn_vScaleVector(&v, fn_lWrapAdd(la, fn_rMul(fn_lWrapSub(lb, la), w)));
  *p_stOut = v;
}

} // namespace

// Different variant numbers share one layout: -3, -1 and 0 are plain, -2 and 1 are delta. Every
// other number is invalid, and opening a pose, wheels or clock channel with it fails.
int32_t SEQ_fn_lVariantClass(int32_t lVariant) {
  switch (lVariant) {
  case -3:
  case -1:
  case 0: return C_lClassPlain;
  case -2:
  case 1: return C_lClassDelta;
  default: return C_lClassInvalid;
  }
}

int32_t SEQ_fn_lInterpolatePose(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  stPoseKeyframe a, b, o;
  stCar *p_stCarA = nullptr, *p_stCarB = nullptr, *p_stCarOut = nullptr;
  const stSeqBinding *a_p[3] = {p_stA, p_stB, p_stOut};
  stPoseKeyframe *a_pst[3] = {&a, &b, &o};
  stCar **a_pCar[3] = {&p_stCarA, &p_stCarB, &p_stCarOut};
  // The output is resolved in the same way as the inputs, so an output that is neither a block nor
  // a live car is refused before anything is written. What is read from it gets overwritten below.
  for (int32_t i = 0; i < 3; ++i) {
    if (a_p[i] == nullptr) return -1;
    if (void *p_v = fn_p_vResolve(a_p[i])) {
      std::memcpy(a_pst[i], p_v, sizeof a);
    } else if (stCar *p_stCar = fn_p_stResolveCar(a_p[i], nullptr)) {
      *a_pCar[i] = p_stCar;
      fn_vPoseFromCar(a_pst[i], p_stCar);
    } else {
      return -1;
    }
  }
  // The position moves in a straight line, each coordinate by the weight. The rows go through the
  // length-keeping mix instead.
  stVector d = fn_stWrapSub(b.stPosition, a.stPosition);
  fn_vScaleVector(&d, lW);
  o.stPosition = fn_stWrapAdd(a.stPosition, d);
  fn_vLerpRow(&o.stRow0, a.stRow0, b.stRow0, lW);
  fn_vLerpRow(&o.stRow1, a.stRow1, b.stRow1, lW);
  // A live output gets the position and the first two rows only. Third row, speeds and wheel
  // positions keep their old values, unlike in decoding, which rebuilds them.
  if (p_stCarOut != nullptr) {
    stMeca &m = p_stCarOut->stMeca_;
    m.stPosition = o.stPosition;
    m.stOrientation.a_stRow[0] = o.stRow0;
    m.stOrientation.a_stRow[1] = o.stRow1;
  } else {
    std::memcpy(p_stOut->p_vTarget, &o, sizeof o);
  }
  return 0;
}

int32_t SEQ_fn_lRegisterPoseType() {
  // Both tables are static because the recorder is given their addresses. The default callbacks
  // are filled in once and the assignments after that only repeat the same values if the type is
  // registered again.
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolatePose, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lOpenInstance = fn_lPoseOpen;
  s_st.p_fn_lCloseInstance = fn_lCloseDeltaInstance;
  s_st.p_fn_lCreateTarget = fn_lPoseCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lFreeBlock;
  s_st.p_fn_p_vCreateState = fn_p_vClassState;
  s_st.p_fn_lKeyframeSize = fn_lPoseSize;
  s_st.p_fn_lDecode = fn_lPoseDecode;
  s_st.p_fn_lEncode = fn_lPoseEncode;
  return fn_lRegister(&s_st, &g_lSeqTypePose);
}

// ---- wheels ----

namespace {

// One rotation stands for all four wheels and one steering value for the steered pair. Only the
// heights are kept per wheel. The field order is also that of the delta shift table.
struct stWheelsKeyframe {
  int32_t lRotation;
  int32_t lSteer;
  int32_t a_lHeight[4];
};
static_assert(sizeof(stWheelsKeyframe) == C_lWheelsKeyframeSize);

// The steering word has two meanings: for cars below the human count it is the angle, for the rest
// the negated sine of the angle. Decoding makes the same distinction by the index of the live car,
// so a car should be on the same side of the human count in recording and playback.
int32_t fn_lSteerValue(const stCar *p_stCar, int32_t lIndex) {
  const tdrReal r = p_stCar->stMeca_.ax_stWheel[0].rSteerAngle;
  return lIndex < g_lNbRaceHumans ? r : -fn_rSin(r);
}
void fn_vWheelsFromCar(stWheelsKeyframe *p_st, const stCar *p_stCar, int32_t lIndex) {
  p_st->lRotation = p_stCar->stMeca_.ax_stWheel[0].rSpinAngle;
  p_st->lSteer = fn_lSteerValue(p_stCar, lIndex);
  for (int32_t i = 0; i < 4; ++i) p_st->a_lHeight[i] = p_stCar->stMeca_.ax_stWheel[i].stLocalOffset.z;
}
void fn_vWheelsToCar(const stWheelsKeyframe *p_st, stCar *p_stCar, int32_t lIndex) {
  const tdrReal s = p_st->lSteer;
  stMatrix stIdentity = {};
  stIdentity.a_stRow[0].x = stIdentity.a_stRow[1].y = stIdentity.a_stRow[2].z = C_rOne;
  // For a human car the value is an angle and is applied as a rotation about z. Wheels 0 and 2 are
  // the steered ones, and 1 and 3 keep the identity.
  if (lIndex < g_lNbRaceHumans) {
    for (int32_t i = 0; i < 4; ++i) p_stCar->ax_stWheelDisplay[i].stOrientation = stIdentity;
    fn_vRotateMatrixColumnsAboutZ(s, &p_stCar->ax_stWheelDisplay[0].stOrientation);
    fn_vRotateMatrixColumnsAboutZ(s, &p_stCar->ax_stWheelDisplay[2].stOrientation);
  } else {
    // Mend: a recorded steer outside [-1, 1] wraps at 32 bits like every 16.16 value instead
    // of overflowing (its cosine is then 0).
    const tdrReal c = fn_lTableSqrt(fn_lWrapSub(C_rOne, fn_rMul(s, s)));
    stMatrix stSteer = stIdentity;
    stSteer.a_stRow[0] = {c, fn_lWrapNeg(s), 0};
    stSteer.a_stRow[1] = {s, c, 0};
    // The recorded sine and the cosine from the square root form the rotation directly. With s =
    // 0.6, c is the root of 1 - 0.36 = 0.8, and the first two rows are (0.8, -0.6, 0) and (0.6,
    // 0.8, 0).
    for (int32_t i = 0; i < 4; ++i) p_stCar->ax_stWheelDisplay[i].stOrientation = (i % 2 == 0) ? stSteer : stIdentity;
  }
  // The recorded word is stored as it is, so for a car past the humans this field holds the
  // negated sine and not an angle.
  p_stCar->stMeca_.ax_stWheel[0].rSteerAngle = s;
  p_stCar->stMeca_.ax_stWheel[2].rSteerAngle = s;
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = p_stCar->stMeca_.ax_stWheel[i];
    w.rSpinAngle = p_st->lRotation;
    // The heights set at this point are kept by the other decoders: the pose puts them back after
    // its contact search, and the car state rebuilds only x and y of the wheel offsets.
    w.stLocalOffset.z = p_st->a_lHeight[i];
    w.rTravelLow = w.rTravelHigh = 0;
  }
}

int32_t fn_lWheelsCreateTarget(stSeqBinding *p_st) { return fn_lMakeBlock(p_st, C_lWheelsKeyframeSize); }
int32_t fn_lWheelsSize(stSeqChannelInstance *p_st, void *p_vState, int32_t *p_lMode) {
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaSize(C_stWheelsDelta, p_st->p_ucKeyframe, p_vState, p_lMode);
  return fn_lPlainSize(p_st->lVariant, C_lWheelsKeyframeSize, p_lMode);
}
void fn_vWheelsFieldsToCar(const int32_t *a_l, stCar *p_stCar, int32_t lIndex) {
  stWheelsKeyframe st;
  std::memcpy(&st, a_l, sizeof st);
  fn_vWheelsToCar(&st, p_stCar, lIndex);
}
void fn_vCarToWheelsFields(int32_t *a_l, const stCar *p_stCar, int32_t lIndex) {
  stWheelsKeyframe st;
  fn_vWheelsFromCar(&st, p_stCar, lIndex);
  std::memcpy(a_l, &st, sizeof st);
}
int32_t fn_lWheelsDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaDecode(C_stWheelsDelta, p_st, p_stB, fn_vWheelsFieldsToCar);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, p_st->p_ucKeyframe, C_lWheelsKeyframeSize);
    return 0;
  }
  // Skip and none are accepted without touching a car; the remaining selectors that are not live
  // fail in the next test.
  if (s == SEQ_C_lSelectorSkip || s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bLive(s)) return -1;
  int32_t lIndex = 0;
  stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), true, &lIndex);
  if (p_stCar == nullptr) return -1;
  stWheelsKeyframe st;
  std::memcpy(&st, p_st->p_ucKeyframe, sizeof st);
  fn_vWheelsToCar(&st, p_stCar, lIndex);
  return 0;
}
int32_t fn_lWheelsEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  // As with the pose, a disabled capture leaves the previous bytes in place and still reports
  // success.
  if (g_lSeqCaptureEnabled != 1) return 0;
  if (p_st == nullptr || p_stB == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lDeltaEncode(C_stWheelsDelta, p_st, p_stB, fn_vCarToWheelsFields);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
    std::memcpy(p_st->p_ucKeyframe, p_stB->p_vTarget, C_lWheelsKeyframeSize);
    return 0;
  }
  if (s == SEQ_C_lSelectorSkip || s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bLive(s)) return -1;
  int32_t lIndex = 0;
  const stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), false, &lIndex);
  if (p_stCar == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  stWheelsKeyframe st;
  fn_vWheelsFromCar(&st, p_stCar, lIndex);
  std::memcpy(p_st->p_ucKeyframe, &st, sizeof st);
  return 0;
}

} // namespace

int32_t SEQ_fn_lInterpolateWheels(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  stWheelsKeyframe a_st[3];
  const stSeqBinding *a_p[3] = {p_stA, p_stB, p_stOut};
  stCar *p_stOutCar = nullptr;
  int32_t lOutIndex = 0;
  for (int32_t i = 0; i < 3; ++i) {
    if (a_p[i] == nullptr) return -1;
    int32_t lIndex = 0;
    if (void *p_v = fn_p_vResolve(a_p[i])) {
      std::memcpy(&a_st[i], p_v, sizeof a_st[i]);
    } else if (stCar *p_stCar = fn_p_stResolveCar(a_p[i], &lIndex)) {
      fn_vWheelsFromCar(&a_st[i], p_stCar, lIndex);
      // The output car and its index are kept because the steering word can be written back only
      // when its meaning for that car is known.
      if (i == 2) p_stOutCar = p_stCar, lOutIndex = lIndex;
    } else {
      return -1;
    }
  }
  int32_t a_lA[6], a_lB[6], a_lO[6];
  std::memcpy(a_lA, &a_st[0], sizeof a_lA);
  std::memcpy(a_lB, &a_st[1], sizeof a_lB);
  // All six words are mixed as plain numbers, the rotation included.
  for (int32_t f = 0; f < 6; ++f) a_lO[f] = fn_lLerp(a_lA[f], a_lB[f], lW);
  if (p_stOutCar != nullptr) {
    stMeca &m = p_stOutCar->stMeca_;
    for (int32_t i = 0; i < 4; ++i) {
      m.ax_stWheel[i].rSpinAngle = a_lO[0];
      // Words 0 and 1 are rotation and steering, so the height of wheel i is word 2 + i.
      m.ax_stWheel[i].stLocalOffset.z = a_lO[2 + i];
    }
    // Only a human car's word is an angle and fits this field. For other cars it is a negated
    // sine, so their steering stays as it was.
    if (lOutIndex < g_lNbRaceHumans) m.ax_stWheel[0].rSteerAngle = a_lO[1];
  } else {
    std::memcpy(p_stOut->p_vTarget, a_lO, sizeof a_lO);
  }
  return 0;
}

int32_t SEQ_fn_lRegisterWheelsType() {
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolateWheels, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lOpenInstance = fn_lWheelsOpen;
  s_st.p_fn_lCloseInstance = fn_lCloseDeltaInstance;
  s_st.p_fn_lCreateTarget = fn_lWheelsCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lFreeBlock;
  s_st.p_fn_p_vCreateState = fn_p_vClassState;
  s_st.p_fn_lKeyframeSize = fn_lWheelsSize;
  s_st.p_fn_lDecode = fn_lWheelsDecode;
  s_st.p_fn_lEncode = fn_lWheelsEncode;
  return fn_lRegister(&s_st, &g_lSeqTypeWheels);
}

// ---- race clock ----

int32_t SEQ_fn_lSetClockStart(int32_t lValue) {
  g_lClockStart = lValue;
  g_p_lClockStart = &g_lClockStart;
  return 0;
}
// A null pointer reports an error but still has an effect: the clock returns to its own start
// value. The time pointer's setter, in contrast, leaves its pointer alone in that case. The
// variable passed in must stay alive for as long as clocks read it.
int32_t SEQ_fn_lSetClockStartPointer(int32_t *p_lValue) {
  if (p_lValue == nullptr) {
    g_p_lClockStart = &g_lClockStart;
    return -1;
  }
  g_p_lClockStart = p_lValue;
  return 0;
}
int32_t SEQ_fn_lSetClockTime(int32_t lValue) {
  g_lClockTime = lValue;
  g_p_lClockTime = &g_lClockTime;
  return 0;
}
int32_t SEQ_fn_lSetClockTimePointer(int32_t *p_lValue) {
  if (p_lValue == nullptr) return -1;
  g_p_lClockTime = p_lValue;
  return 0;
}
int32_t SEQ_fn_lSetClockConfig(uint32_t ulBits) {
  g_ulClockConfig = ulBits;
  return 0;
}
uint32_t SEQ_fn_lGetClockConfig() { return g_ulClockConfig; }

namespace {

// A live clock gets a four-byte block too, unlike the live bindings of the car types: it has no
// car to read, and the running time is kept in its target from frame to frame. Selector -1 is
// refused.
int32_t fn_lClockCreateTarget(stSeqBinding *p_st) {
  const int32_t s = p_st->lSelector;
  if (s == SEQ_C_lSelectorSkip || s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bInRange(s) || s == -1) return -1;
  int32_t *p_l = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(4));
  if (p_l == nullptr) return -1;
  *p_l = 0;
  *static_cast<void **>(p_st->p_vTarget) = p_l;
  return 0;
}
int32_t fn_lClockDestroyTarget(stSeqBinding *p_st) {
  const int32_t s = p_st->lSelector;
  // Frees for the selectors that got a block at creation. For live clocks as well the target is
  // heap memory and not part of the race.
  if (fn_bInRange(s) && s != SEQ_C_lSelectorSkip && s != SEQ_C_lSelectorNone && p_st->p_vTarget != nullptr)
    SEQ_fn_vHeapFree(p_st->p_vTarget);
  return 0;
}
// A delta clock is a single coded number without a mask. It is measured as one byte, and a fixed
// memory slot takes four.
int32_t fn_lClockDeltaSize(const uint8_t *p_ucKey, void *p_vState, int32_t *p_lMode) {
  int32_t *p_lCell = static_cast<int32_t *>(p_vState);
  const int32_t p = p_lCell != nullptr ? p_lCell[0] : (p_ucKey != nullptr ? SEQ_C_lPurposeMemory : 5);
  *p_lMode = SEQ_C_lSizeWhole;
  if (p == SEQ_C_lPurposeMeasure) return 1;
  if (p == SEQ_C_lPurposeMemoryFixed) return 4;
  if (p_ucKey != nullptr && p == SEQ_C_lPurposeMemory) {
    const uint8_t *p_uc = p_ucKey;
    return SEQ_fn_lSkipCoded(1, C_ulClockForward, &p_uc);
  }
  if (p_ucKey != nullptr && p == SEQ_C_lPurposeFile) {
    // A file driver gets the first byte, then the rest, whose length is told by that byte, then 0.
    // For a three-byte value the answers are 1, 2 and 0. The step moves on with every call.
    switch (p_lCell[1]++) {
    case 0: *p_lMode = SEQ_C_lSizeMore; return 1;
    case 1: {
      *p_lMode = SEQ_C_lSizeLast;
      const uint8_t *p_uc = p_ucKey;
      return SEQ_fn_lSkipCoded(1, C_ulClockForward, &p_uc) - 1;
    }
    case 2: *p_lMode = SEQ_C_lSizeLast; return 0;
    default: break;
    }
  }
  *p_lMode = SEQ_C_lSizeNone;
  return 0;
}
int32_t fn_lClockSize(stSeqChannelInstance *p_st, void *p_vState, int32_t *p_lMode) {
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta)
    return fn_lClockDeltaSize(p_st->p_ucKeyframe, p_vState, p_lMode);
  return fn_lPlainSize(p_st->lVariant, 4, p_lMode);
}
// Clocks have a larger parameter than the car types: their own source bits with a start and a
// time. An invalid variant gets no parameter.
int32_t fn_lClockParameterSize(stSeqChannelInstance *p_st) {
  if (p_st == nullptr || SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassInvalid) return 0;
  return static_cast<int32_t>(sizeof(stClockParameter));
}

// The clock value of the next recorded frame (first: the channel's cursor stands at -1).
int32_t fn_lNextClock(const stSeqChannelInstance *p_st, int32_t lPrevious) {
  const stGameFrameCursor *p_stCursor = static_cast<const stGameFrameCursor *>(p_st->p_vUser);
  const bool bFirst = p_stCursor != nullptr && p_stCursor->lFrame == -1;
  stClockParameter stParam = {};
  if (p_st->p_vParameter != nullptr) std::memcpy(&stParam, p_st->p_vParameter, sizeof stParam);
  const bool bGlobal = (g_ulClockConfig & 1) != 0;
  // With bit 0 of the shared configuration set, the channel's own start and time are ignored along
  // with its bits.
  const uint32_t ulBits = bGlobal ? g_ulClockConfig : stParam.ulBits;
  // In the first frame bit 0x04 asks for a start value, and without it the clock begins at 0. Bit
  // 0x20 takes the start from the channel's parameter instead of the shared one, and 0x40 reads it
  // through a pointer.
  if (bFirst) {
    if (!(ulBits & 0x04)) return 0;
    if (!bGlobal && (ulBits & 0x20)) {
      if (ulBits & 0x40) {
        const int32_t *p_l = reinterpret_cast<const int32_t *>(static_cast<intptr_t>(stParam.lStart));
        return p_l != nullptr ? *p_l : 0;
      }
      return stParam.lStart;
    }
    if (ulBits & 0x40) return g_p_lClockStart != nullptr ? *g_p_lClockStart : g_lClockStart;
    return g_lClockStart;
  }
  // Bit 0x10 makes the clock follow an absolute time. Bits 0x80 and 0x100 choose the parameter and
  // the pointer, as 0x20 and 0x40 do for the start.
  if (ulBits & 0x10) {
    if (!bGlobal && (ulBits & 0x80)) {
      if (ulBits & 0x100) {
        const int32_t *p_l = reinterpret_cast<const int32_t *>(static_cast<intptr_t>(stParam.lTime));
        return p_l != nullptr ? *p_l : 0;
      }
      return stParam.lTime;
    }
    if (ulBits & 0x100) return g_p_lClockTime != nullptr ? *g_p_lClockTime : g_lClockTime;
    return g_lClockTime;
  }
  // Without an absolute source the clock adds up frame times: 1000 with a frame time of 20 becomes
  // 1020.
  return lPrevious + g_lDeltaTime;
}

// The clock's time-source bits and parameter block.
uint32_t fn_ulClockBits(const stSeqChannelInstance *p_st, stClockParameter *p_stParam) {
  *p_stParam = {};
  if (p_st->p_vParameter != nullptr) std::memcpy(p_stParam, p_st->p_vParameter, sizeof *p_stParam);
  return (g_ulClockConfig & 1) ? g_ulClockConfig : p_stParam->ulBits;
}
// The start value a delta clock opens with.
int32_t fn_lClockStartValue(const stSeqChannelInstance *p_st) {
  stClockParameter stParam;
  const uint32_t ulBits = fn_ulClockBits(p_st, &stParam);
  if (!(ulBits & 0x04)) return 0;
  // The shared start is read through its pointer, so a clock opened before that pointer was set
  // begins at 0.
  if ((g_ulClockConfig & 1) || !(stParam.ulBits & 0x20)) return g_p_lClockStart != nullptr ? *g_p_lClockStart : 0;
  if (ulBits & 0x40) {
    const int32_t *p_l = reinterpret_cast<const int32_t *>(static_cast<intptr_t>(stParam.lStart));
    return p_l != nullptr ? *p_l : 0;
  }
  return stParam.lStart;
}
// The absolute time source, when the bits configure one.
bool fn_bClockAbsolute(const stSeqChannelInstance *p_st, int32_t *p_lTime) {
  stClockParameter stParam;
  const uint32_t ulBits = fn_ulClockBits(p_st, &stParam);
  // False tells the encoder to add up frame times instead, and the output is then left unset.
  if (!(ulBits & 0x10)) return false;
  if (!(g_ulClockConfig & 1) && (ulBits & 0x80)) {
    if (ulBits & 0x100) {
      const int32_t *p_l = reinterpret_cast<const int32_t *>(static_cast<intptr_t>(stParam.lTime));
      *p_lTime = p_l != nullptr ? *p_l : 0;
    } else {
      *p_lTime = stParam.lTime;
    }
    return true;
  }
  *p_lTime = (ulBits & 0x100) && g_p_lClockTime != nullptr ? *g_p_lClockTime : g_lClockTime;
  return true;
}
int32_t fn_lClockOpen(stSeqChannelInstance *p_st) {
  p_st->lReserved = 0;
  switch (SEQ_fn_lVariantClass(p_st->lVariant)) {
  case C_lClassPlain: return 0;
  // Three control words and the running clock, which begins at the configured start so that the
  // first change is measured from there.
  case C_lClassDelta: return fn_lMakeState(p_st, 4, fn_lClockStartValue(p_st));
  default: return -1;
  }
}

int32_t fn_lClockDeltaDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  const int32_t s = p_stB->lSelector;
  if (!fn_bInRange(s)) return 0;
  int32_t *p_lState = fn_p_lState(p_st);
  const stGameFrameCursor *p_stCursor = fn_p_stCursor(p_st);
  // A delta clock cannot be decoded without a cursor, unlike the delta pose and wheels, which then
  // assume forward play.
  if (p_lState == nullptr || p_stCursor == nullptr) return -1;
  // The clock moves on before the selector is looked at, so that a clock nobody reads still keeps
  // in step with the frames.
  if (p_stCursor->lFrame != p_lState[1]) {
    const int32_t lBefore = p_lState[1];
    p_lState[1] = p_stCursor->lFrame;
    // Back before the first frame the running time restarts from 0.
    if (p_stCursor->lFrame == -1) p_lState[3] = 0;
    const uint8_t *p_uc = p_st->p_ucKeyframe;
    SEQ_fn_lDecodeDelta(&p_lState[3], &p_uc, nullptr, 0, 0,
                        lBefore < p_stCursor->lFrame ? C_ulClockForward : C_ulClockBackward, 1);
  }
  if (s == SEQ_C_lSelectorSkip || s == SEQ_C_lSelectorNone) return 0;
  if (p_stB->p_vTarget == nullptr) return -1;
  std::memcpy(p_stB->p_vTarget, &p_lState[3], 4);
  return 0;
}

int32_t fn_lClockDeltaEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  const int32_t s = p_stB->lSelector;
  if (s == SEQ_C_lSelectorNone) return 0;
  if (!fn_bInRange(s)) return -1;
  int32_t *p_lState = fn_p_lState(p_st);
  if (p_lState == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  int32_t *p_lTarget = static_cast<int32_t *>(p_stB->p_vTarget);
  if (s != SEQ_C_lSelectorSkip && p_lTarget == nullptr) return -1;
  const stGameFrameCursor *p_stCursor = fn_p_stCursor(p_st);
  if (p_stCursor != nullptr) {
    // The same frame is not coded twice, since the running clock would otherwise take in the frame
    // time a second time.
    if (p_stCursor->lFrame == p_lState[2]) return 0;
    p_lState[2] = p_stCursor->lFrame;
  } else {
    p_lState[0] &= ~1;
  }
  int32_t d = 0, lAbs = 0;
  const bool bAbs = fn_bClockAbsolute(p_st, &lAbs);
  if (fn_bLive(s)) {
    // With an absolute source the change is the distance to it: a running clock of 1000 and a
    // source of 1030 give 30. Otherwise the change is the frame time. The new clock is also shown
    // to the binding's target.
    d = bAbs ? lAbs - p_lState[3] : g_lDeltaTime;
    p_lState[3] += d;
    *p_lTarget = p_lState[3];
  } else if (fn_bMemory(s)) {
    d = (bAbs ? lAbs : *p_lTarget) - p_lState[3];
    p_lState[3] = *p_lTarget;
  } else {
    // The clock stands still in this case, and the condition below writes it full width.
    d = p_lState[3];
  }
  uint32_t ulFormat = C_ulClockDelta;
  // A keyframe that opens the recording must carry the clock itself, as there is nothing earlier
  // to add a change to. Skipped frames are written in the same way.
  if (!(p_lState[0] & 1) || (p_stCursor != nullptr && p_stCursor->lFrame == -1) || s == SEQ_C_lSelectorSkip) {
    ulFormat = C_ulClockFull;
    p_lState[0] |= 1;
  }
  // The coder wants a previous value to update. The running clock is already up to date in the
  // state, so it is given a throw-away word instead.
  int32_t lScratch = 0;
  uint8_t ucTag = 0;
  uint8_t *p_uc = p_st->p_ucKeyframe;
  // Mend: a value written full width is the clock itself, as the decoder takes a full-width
  // number; the change alone would set the decoded clock to the change.
  const int32_t lBytes = SEQ_fn_lEncodeDelta(ulFormat == C_ulClockFull ? p_lState[3] : d, &lScratch, nullptr, &p_uc, 0,
                                             0, ulFormat, &ucTag);
  // A change that needs more than two bytes is dropped in favour of the full clock. The write
  // position goes back to the start, so the second coding replaces the first.
  if (lBytes > 2) {
    p_uc = p_st->p_ucKeyframe;
    SEQ_fn_lEncodeDelta(p_lState[3], &lScratch, nullptr, &p_uc, 0, 0, C_ulClockFull, &ucTag);
  }
  return 0;
}

int32_t fn_lClockDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta) return fn_lClockDeltaDecode(p_st, p_stB);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return 0;
  const int32_t s = p_stB->lSelector;
  // Live and memory bindings are alike for a clock, because both have a four-byte block as target.
  if (!fn_bMemory(s) && !fn_bLive(s)) return 0;
  if (p_stB->p_vTarget == nullptr) return -1;
  std::memcpy(p_stB->p_vTarget, p_st->p_ucKeyframe, 4);
  return 0;
}
int32_t fn_lClockEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (g_lSeqCaptureEnabled != 1) return 0;
  if (p_st == nullptr || p_stB == nullptr) return -1;
  if (SEQ_fn_lVariantClass(p_st->lVariant) == C_lClassDelta) return fn_lClockDeltaEncode(p_st, p_stB);
  if (SEQ_fn_lVariantClass(p_st->lVariant) != C_lClassPlain) return -1;
  const int32_t s = p_stB->lSelector;
  if (!fn_bMemory(s) && !fn_bLive(s)) return 0;
  int32_t *p_lTarget = static_cast<int32_t *>(p_stB->p_vTarget);
  if (p_lTarget == nullptr) return -1;
  // A live clock is advanced in its own target first and then recorded from there, so the target
  // always holds the last recorded time. A memory binding is recorded as it stands.
  if (fn_bLive(s)) *p_lTarget = fn_lNextClock(p_st, *p_lTarget);
  if (p_st->p_ucKeyframe == nullptr) return -1;
  std::memcpy(p_st->p_ucKeyframe, p_lTarget, 4);
  return 0;
}

} // namespace

// Works on the targets directly without resolving a selector, which is possible because a live
// clock's target is a block as well.
int32_t SEQ_fn_lInterpolateClock(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  if (p_stA == nullptr || p_stB == nullptr || p_stOut == nullptr) return -1;
  const int32_t *a = static_cast<const int32_t *>(p_stA->p_vTarget);
  const int32_t *b = static_cast<const int32_t *>(p_stB->p_vTarget);
  int32_t *o = static_cast<int32_t *>(p_stOut->p_vTarget);
  if (a == nullptr || b == nullptr || o == nullptr) return -1;
  *o = fn_lLerp(*a, *b, lW);
  return 0;
}

int32_t SEQ_fn_lRegisterClockType() {
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolateClock, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lOpenInstance = fn_lClockOpen;
  s_st.p_fn_lCloseInstance = fn_lCloseDeltaInstance;
  s_st.p_fn_lCreateTarget = fn_lClockCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lClockDestroyTarget;
  s_st.p_fn_p_vCreateState = fn_p_vClassState;
  s_st.p_fn_lKeyframeSize = fn_lClockSize;
  s_st.p_fn_lParameterSize = fn_lClockParameterSize;
  s_st.p_fn_lDecode = fn_lClockDecode;
  s_st.p_fn_lEncode = fn_lClockEncode;
  return fn_lRegister(&s_st, &g_lSeqTypeClock);
}

// ---- car state ----

int32_t SEQ_fn_lCarStateSize(const uint8_t *p_ucKeyframe) {
  const int32_t n = (p_ucKeyframe[1] & 0x0F);
  return 16 + (5 * n + 7) / 8;
}

int32_t SEQ_fn_lReplayCarEvents(int32_t, int32_t, const uint8_t *) { return 0; }

void SEQ_fn_vResetWheelOffsets(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbMaxCars) return;
  stCar &c = g_ax_stCars[lCar];
  const stCarDamage &d = g_ax_stAllCarDamage[lCar];
  for (int32_t i = 0; i < 4; ++i) {
    stVector &o = c.stMeca_.ax_stWheel[i].stLocalOffset;
    // Mend: the wheel keeps the height its wheels keyframe gave it; only x and y are rebuilt.
    const tdrReal rHeight = o.z;
    o = d.a_stSavedWheelOffset[i];
    o.z = rHeight;
    // Without damage data, or with a hit state other than 1, the wheel stays at its saved place.
    if (d.p_stWheelDom == nullptr || d.p_stWheelDom[i].lHitState != 1) continue;
    switch (i) {
    // A wheel in hit state 1 is shifted outwards from its saved offset in 16.16 units: 16384 is a
    // quarter, so wheel 1 moves by +0.25 in y and -0.25 in x. Starting from the saved offset each
    // time keeps the shifts from adding up over repeated keyframes.
    case 0: o.y += 5000; break;
    case 1: o.y += 16384, o.x -= 16384; break;
    case 2: o.y -= 5000; break;
    default: o.y -= 16384, o.x -= 16384; break;
    }
  }
}

namespace {

int32_t fn_lCarStateCreateTarget(stSeqBinding *p_st) {
  if (!fn_bMemory(p_st->lSelector)) return 0;
  // The reserved size is used because the length changes with the number of events in each
  // keyframe.
  return fn_lMakeBlock(p_st, C_lCarStateReserved);
}
int32_t fn_lCarStateSize(stSeqChannelInstance *p_st, void *p_vState, int32_t *p_lMode) {
  const uint8_t *p_uc = p_st->p_ucKeyframe;
  if (p_uc == nullptr) {
    *p_lMode = SEQ_C_lSizeWhole;
    return C_lCarStateReserved;
  }
  int32_t *p_lCell = static_cast<int32_t *>(p_vState);
  const int32_t lPurpose = p_lCell != nullptr ? p_lCell[0] : SEQ_C_lPurposeMemory;
  // Read from the keyframe on each call, so the fixed part with the event count must have been
  // loaded before a file driver asks for the second piece.
  const int32_t lCodes = SEQ_fn_lCarStateSize(p_uc) - 16;
  switch (lPurpose) {
  case SEQ_C_lPurposeMeasure:
  case SEQ_C_lPurposeMemoryFixed: *p_lMode = SEQ_C_lSizeWhole; return C_lCarStateReserved;
  case SEQ_C_lPurposeMemory: *p_lMode = SEQ_C_lSizeWhole; return 16 + lCodes;
  case SEQ_C_lPurposeFile:
    // First the 16 fixed bytes, then the event codes, then nothing: with three events the answers
    // are 16, 2 and 0.
    switch (p_lCell[1]++) {
    case 0: *p_lMode = SEQ_C_lSizeMore; return 16;
    case 1: *p_lMode = SEQ_C_lSizeLast; return lCodes;
    case 2: *p_lMode = SEQ_C_lSizeLast; return 0;
    default: break;
    }
    break;
  default: break;
  }
  *p_lMode = SEQ_C_lSizeNone;
  return 0;
}

int32_t fn_lCarStateDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  const uint8_t *p_uc = p_st->p_ucKeyframe;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, p_uc, static_cast<size_t>(SEQ_fn_lCarStateSize(p_uc)));
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  int32_t lCar = 0;
  stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), true, &lCar);
  if (p_stCar == nullptr) return -1;
  uint32_t ulFlags;
  std::memcpy(&ulFlags, p_uc, 4);
  // In a rewind the wheels' surface flags are taken as 0, so no wheel counts as marking while time
  // runs backwards.
  const uint32_t ulWheels = g_ucReplayRewinding ? 0 : (ulFlags & 0xFF);
  for (int32_t i = 0; i < 4; ++i) {
    // Each wheel has two neighbouring bits: wheel 2 uses bits 4 and 5. The flag keeps the masked
    // bit, for instance 16, so these bytes are to be tested for non-zero and not compared with 1.
    p_stCar->stMeca_.ax_stWheel[i].ucFlags = static_cast<uint8_t>(ulWheels & (1u << (2 * i)));
    p_stCar->stMeca_.ax_stWheel[i].ucMarking = static_cast<uint8_t>(ulWheels & (2u << (2 * i)));
  }
  const int32_t n = static_cast<int32_t>((ulFlags >> 8) & 0x0F);
  uint8_t a_ucCodes[C_lMaxCarEvents] = {};
  uint32_t a_ul[2] = {0, 0};
  std::memcpy(a_ul, p_uc + 16, static_cast<size_t>(SEQ_fn_lCarStateSize(p_uc) - 16));
  for (int32_t k = 0; k < n && k < C_lMaxCarEvents; ++k)
    a_ucCodes[k] = static_cast<uint8_t>((a_ul[k / 5] >> (5 * (k % 5))) & 31);
  SEQ_fn_lReplayCarEvents(lCar, n, a_ucCodes);
  stCompetitor &c = g_a_stCompetitor[lCar];
  if (ulFlags & (1u << 14)) c.aucFlags[1] |= 1;
  else c.aucFlags[1] &= static_cast<uint8_t>(~1u);
  if (lCar < C_lNbSmokeCars) g_a_ucDamageSmokeOn[lCar] = (ulFlags >> 15) & 1;
  // Nine bits of whole units moved back to 16.16. Fraction and sign were dropped in recording, so
  // -83.7 comes back as 83.0.
  p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed] = static_cast<tdrReal>(((ulFlags >> 16) & 0x1FF) << 16);
  const stCarDamage &d = g_ax_stAllCarDamage[lCar];
  // The damage tables can be absent, and their levels are then passed over. The levels are signed
  // bytes in the keyframe.
  for (int32_t i = 0; i < 3 && d.p_stMainObjDom != nullptr; ++i)
    d.p_stMainObjDom[i].lLevel = static_cast<int8_t>(p_uc[4 + i]);
  for (int32_t i = 0; i < 4 && d.p_stWheelDom != nullptr; ++i)
    d.p_stWheelDom[i].lLevel = static_cast<int8_t>(p_uc[7 + i]);
  SEQ_fn_vResetWheelOffsets(lCar);
  if (lCar < C_lNbMaxCompetitors) g_aucReplayEffects[lCar] = p_uc[14];
  uint16_t uwDamage;
  std::memcpy(&uwDamage, p_uc + 12, 2);
  fn_vUnpackDamageState(lCar, uwDamage);
  // One shared byte for all cars, so the car state decoded last decides what it shows.
  g_ucReplayRevLeds = static_cast<uint8_t>(p_uc[15] & 0x0F);
  return 0;
}

int32_t fn_lCarStateEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr) return -1;
  const int32_t s = p_stB->lSelector;
  uint8_t *p_uc = p_st->p_ucKeyframe;
  // A block is copied at the length given by its own event count, so the source must already hold
  // a well-formed keyframe.
  if (fn_bMemory(s)) {
    const uint8_t *p_ucSrc = static_cast<const uint8_t *>(p_stB->p_vTarget);
    if (p_ucSrc == nullptr || p_uc == nullptr) return -1;
    std::memcpy(p_uc, p_ucSrc, static_cast<size_t>(SEQ_fn_lCarStateSize(p_ucSrc)));
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  int32_t lCar = 0;
  stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), false, &lCar);
  if (p_stCar == nullptr || p_uc == nullptr) return -1;
  // A car's index (below C_lNbMaxCars) indexes every per-car table without a check of its
  // own: a check against a table's size would have the optimiser think of the index past it.
  static_assert(C_lNbTimingRecords >= C_lNbMaxCars && C_lNbMaxCompetitors >= C_lNbMaxCars &&
                C_lNbEventSlots >= C_lNbMaxCars);
  // Clearing the block first gives a car without damage tables zero levels, and leaves unused
  // bytes zero instead of holding a previous keyframe.
  std::memset(p_uc, 0, C_lCarStateReserved);
  uint32_t ulFlags = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (p_stCar->stMeca_.ax_stWheel[i].ucFlags) ulFlags |= 1u << (2 * i);
    if (p_stCar->stMeca_.ax_stWheel[i].ucMarking) ulFlags |= 2u << (2 * i);
  }
  stCarEventSlot &e = g_a_stCarEventSlots[lCar];
  // The count is cut to the maximum the keyframe allows. Events beyond it are dropped, because the
  // slot is emptied below.
  const int32_t n = e.ucCount > C_lMaxCarEvents ? C_lMaxCarEvents : e.ucCount;
  ulFlags |= static_cast<uint32_t>(n) << 8;
  uint32_t a_ul[2] = {0, 0};
  // Codes are five bits wide and packed from the low end: code 3 starts at bit 15 of the first
  // word. The decoder uses the same arithmetic.
  for (int32_t k = 0; k < n; ++k) a_ul[k / 5] |= static_cast<uint32_t>(e.a_ucCodes[k] & 31) << (5 * (k % 5));
  std::memcpy(p_uc + 16, a_ul, 8);
  // Encoding uses up the car's events, so that each one lands in a single keyframe. A second live
  // encoding of the same car in one frame would find none.
  e.ucCount = 0;
  std::memset(e.a_ucCodes, 0, 8);
  // Bits 12 and 13: the low bits of the last timing line the car crossed.
  ulFlags += (static_cast<uint32_t>(g_a_lLastTimingLine[lCar]) & 3u) << 12;
  const stCompetitor &c = g_a_stCompetitor[lCar];
  if (c.aucFlags[1] & 1) ulFlags |= 1u << 14;
  if (lCar < C_lNbSmokeCars && g_a_ucDamageSmokeOn[lCar]) ulFlags |= 1u << 15;
  // The sign is removed before the shift, as the nine-bit field has no room for it. Speeds of 512
  // units and more wrap round.
  tdrReal rSpeed = p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed];
  if (rSpeed < 0) rSpeed = -rSpeed;
  ulFlags |= (static_cast<uint32_t>(rSpeed >> 16) & 0x1FF) << 16;
  // The top seven bits: the lap the player is driving (the lap counter of timing record 0),
  // by which a saved lap finds the keyframes of one lap.
  ulFlags += static_cast<uint32_t>(g_a_stTimingRecord[0].ucLapCounter) << 25;
  std::memcpy(p_uc, &ulFlags, 4);
  const stCarDamage &d = g_ax_stAllCarDamage[lCar];
  // Bytes 4 to 6 hold the levels of the three main parts, bytes 7 to 10 those of the four wheels.
  // The decoder depends on these places.
  for (int32_t i = 0; i < 3 && d.p_stMainObjDom != nullptr; ++i)
    p_uc[4 + i] = static_cast<uint8_t>(d.p_stMainObjDom[i].lLevel);
  for (int32_t i = 0; i < 4 && d.p_stWheelDom != nullptr; ++i)
    p_uc[7 + i] = static_cast<uint8_t>(d.p_stWheelDom[i].lLevel);
  // The wheels' hub-spark byte (the tyre-particle flags) is taken for this keyframe only.
  p_uc[14] = g_aucReplayEffects[lCar];
  g_aucReplayEffects[lCar] = 0;
  uint16_t uwDamage = 0;
  fn_vPackDamageState(lCar, &uwDamage);
  std::memcpy(p_uc + 12, &uwDamage, 2);
  p_uc[15] = g_ucReplayRevLeds;
  return 0;
}

} // namespace

int32_t SEQ_fn_lInterpolateCarState(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  if (p_stA == nullptr || p_stB == nullptr || p_stOut == nullptr) return -1;
  // Flags, codes and levels cannot be mixed, so the nearer keyframe is copied whole. A weight of
  // exactly one half, 0x8000, takes the later one.
  const uint8_t *p_uc = static_cast<const uint8_t *>(lW < 0x8000 ? p_stA->p_vTarget : p_stB->p_vTarget);
  if (p_uc == nullptr || p_stOut->p_vTarget == nullptr) return -1;
  std::memcpy(p_stOut->p_vTarget, p_uc, static_cast<size_t>(SEQ_fn_lCarStateSize(p_uc)));
  return 0;
}

int32_t SEQ_fn_lRegisterCarStateType() {
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolateCarState, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lCreateTarget = fn_lCarStateCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lFreeBlock;
  // The size query needs a cell whatever the variant, because this type has a single layout and
  // does not look at the variant.
  s_st.p_fn_p_vCreateState = fn_p_vAnyCell;
  s_st.p_fn_lKeyframeSize = fn_lCarStateSize;
  s_st.p_fn_lDecode = fn_lCarStateDecode;
  s_st.p_fn_lEncode = fn_lCarStateEncode;
  return fn_lRegister(&s_st, &g_lSeqTypeCarState);
}

// ---- scene objects ----

namespace {

// The low seven bits of byte 0 count the records. The top bit is not part of the count and is
// masked off wherever the length is worked out.
int32_t fn_lSceneLength(const uint8_t *p_uc) { return C_lSceneHeaderSize + C_lSceneRecordSize * (p_uc[0] & 0x7F); }

int32_t fn_lSceneCreateTarget(stSeqBinding *p_st) { return fn_lMakeBlock(p_st, C_lSceneReserved); }
int32_t fn_lSceneSize(stSeqChannelInstance *p_st, void *p_vState, int32_t *p_lMode) {
  const uint8_t *p_uc = p_st->p_ucKeyframe;
  if (p_uc == nullptr) {
    *p_lMode = SEQ_C_lSizeWhole;
    return C_lSceneReserved;
  }
  int32_t *p_lCell = static_cast<int32_t *>(p_vState);
  const int32_t lPurpose = p_lCell != nullptr ? p_lCell[0] : SEQ_C_lPurposeMemory;
  switch (lPurpose) {
  case SEQ_C_lPurposeMeasure:
  case SEQ_C_lPurposeMemoryFixed: *p_lMode = SEQ_C_lSizeWhole; return C_lSceneReserved;
  case SEQ_C_lPurposeMemory: *p_lMode = SEQ_C_lSizeWhole; return fn_lSceneLength(p_uc);
  case SEQ_C_lPurposeFile:
    // The first byte alone tells the length, so a file driver is asked for 1 byte, then for the
    // rest, then for 0.
    switch (p_lCell[1]++) {
    case 0: *p_lMode = SEQ_C_lSizeMore; return 1;
    case 1: *p_lMode = SEQ_C_lSizeLast; return fn_lSceneLength(p_uc) - 1;
    case 2: *p_lMode = SEQ_C_lSizeLast; return 0;
    default: break;
    }
    break;
  default: break;
  }
  *p_lMode = SEQ_C_lSizeNone;
  return 0;
}

// A table place with neither orientation nor position counts as unused. The bytes are compared, so
// one non-zero word is enough to make the object real.
bool fn_bEmpty(const stObjet &o) {
  const stVector z = {};
  for (const stVector &r : o.Matrice.a_stRow)
    if (std::memcmp(&r, &z, sizeof z) != 0) return false;
  return std::memcmp(&o.Position, &z, sizeof z) == 0;
}

int32_t fn_lSceneEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr) return -1;
  uint8_t *p_uc = p_st->p_ucKeyframe;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    const uint8_t *p_ucSrc = static_cast<const uint8_t *>(p_stB->p_vTarget);
    if (p_ucSrc == nullptr || p_uc == nullptr) return -1;
    std::memcpy(p_uc, p_ucSrc, static_cast<size_t>(fn_lSceneLength(p_ucSrc)));
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  if (p_uc == nullptr) return -1;
  // The header is the record count in byte 0, two event words at bytes 1 and 5, and the highlight
  // word at byte 9. The event words are cleared once taken, so they appear in one keyframe only.
  std::memcpy(p_uc + 1, &g_ulReplayDetachWord, 4);
  std::memcpy(p_uc + 5, &g_ulSceneEventWord2, 4);
  g_ulReplayDetachWord = 0;
  g_ulSceneEventWord2 = 0;
  // The kind keeps four bits, also in the global itself, and the tail car takes the five bits
  // above: kind 3 with tail car 2 gives 3 + 2 * 16 = 35. A set cut marker adds its flag on top.
  g_ucHighlightKind &= 0x0F;
  uint32_t ulHighlight = g_ucHighlightKind + static_cast<uint32_t>(REPLAY_fn_lTailCar() & 0x1F) * 16;
  if (g_lReplayCutMarker) ulHighlight += C_lCutFlag;
  std::memcpy(p_uc + 9, &ulHighlight, 4);
  const int32_t lCount = Objets_Collisionnables != nullptr ? g_lNbObjetsCollisionnables : 0;
  const int32_t lDecor = g_lNbReinitObjets;
  // Detached parts take up the end of the list: with 12 objects and 2 parts, the first part is
  // number 10.
  const int32_t lFirstPart = lCount - g_lNbDetachedParts;
  int32_t n = 0;
  for (int32_t j = 0; j < C_lSceneMaxObjects; ++j) {
    const bool bLive = j < lCount;
    const bool bEmpty = !bLive || fn_bEmpty(Objets_Collisionnables[j]);
    // Unused places are normally left out. In the first keyframe and in a snapshot, those below
    // the decor count plus 10 get a record too, without bit 24, which the decoder takes as no
    // object.
    if (bEmpty && !((g_ucReplayFirstKeyframe || g_ucReplaySnapshot) && j < lDecor + 10)) continue;
    uint8_t *p_ucRec = p_uc + C_lSceneHeaderSize + C_lSceneRecordSize * n;
    std::memset(p_ucRec, 0, C_lSceneRecordSize);
    // The record's first word packs the table index in bits 0 to 6, a detached-part mark in bit 7,
    // the structure number from bit 8, the car from bit 16 and the object mark in bit 24.
    uint32_t ulWord = static_cast<uint32_t>(j);
    // The test uses the number of the record and not the table index: with the first part at 10,
    // record 10 belongs to part entry 0 and record 11 to entry 1.
    if (n + 1 > lFirstPart && bLive) {
      const int32_t lEntry = n + 1 - lFirstPart - 1;
      if (lEntry >= 0 && lEntry < C_lNbMaxDetachedParts) {
        const stDetachedPart &d = g_a_stDetachedParts[lEntry];
        ulWord |= 0x80u;
        ulWord += (static_cast<uint32_t>(d.wStructure) & 0xFF) << 8;
        ulWord += static_cast<uint32_t>(static_cast<uint16_t>(d.wCar)) << 16;
        std::memcpy(p_ucRec + 52, &d.stAttachPoint, 12);
      }
    }
    if (bLive) {
      // Behind the word come 36 bytes of matrix, 12 of position at byte 40 and, for a detached
      // part, 12 of attachment point at byte 52.
      std::memcpy(p_ucRec + 4, &Objets_Collisionnables[j].Matrice, 36);
      std::memcpy(p_ucRec + 40, &Objets_Collisionnables[j].Position, 12);
      if (!bEmpty) ulWord |= 1u << 24;
    }
    std::memcpy(p_ucRec, &ulWord, 4);
    ++n;
  }
  // The count is known only after the walk and is written last.
  p_uc[0] = static_cast<uint8_t>(n);
  return 0;
}

int32_t fn_lSceneDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr) return -1;
  const uint8_t *p_uc = p_st->p_ucKeyframe;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    // No keyframe is not an error for this type: the target keeps its contents.
    if (p_uc == nullptr) return 0;
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, p_uc, static_cast<size_t>(fn_lSceneLength(p_uc)));
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  // The scene belongs to no single car, yet the channel's slot must still lead to a car of the
  // race, or the scene is not restored.
  if (fn_p_stCar(fn_lSlotOf(p_st, p_stB), true) == nullptr) return -1;
  if (p_uc == nullptr) return 0;
  std::memcpy(&g_ulReplayDetachWord, p_uc + 1, 4);
  // Debris is switched off in a rewind, after the recorded detach word has been put back.
  if (g_ucReplayRewinding) g_bDebrisActive = 0;
  std::memcpy(&g_ulSceneEventWord2, p_uc + 5, 4);
  if (Objets_Collisionnables == nullptr) return 0;
  // Mend: the count and every object index are kept within the live table.
  int32_t n = p_uc[0] & 0x7F;
  if (n > C_lSceneMaxObjects) n = C_lSceneMaxObjects;
  int32_t lCount = n;
  int32_t lParts = 0;
  for (int32_t i = 0; i < lCount && i < n; ++i) {
    const uint8_t *p_ucRec = p_uc + C_lSceneHeaderSize + C_lSceneRecordSize * i;
    uint32_t ulWord;
    std::memcpy(&ulWord, p_ucRec, 4);
    if (!(ulWord & (1u << 24))) {
      --lCount;
      continue;
    }
    const int32_t j = static_cast<int32_t>(ulWord & 0x7F);
    if (j >= C_lSceneMaxObjects || j >= fn_lMovableRoom()) continue;
    stObjet &o = Objets_Collisionnables[j];
    stDetachedPart *p_stPart = nullptr;
    if ((ulWord & 0x80) && lParts < C_lNbMaxDetachedParts) {
      p_stPart = &g_a_stDetachedParts[lParts];
      p_stPart->wStructure = static_cast<int16_t>((ulWord >> 8) & 0xFF);
      p_stPart->wCar = static_cast<int16_t>((ulWord >> 16) & 0xFF);
      std::memcpy(&p_stPart->stAttachPoint, p_ucRec + 52, 12);
      // The part's object from its competitor's car model.
      // Mend: the list place keeps its own contact array (the model's object points at the
      // car's, which the part's motion would overwrite), and a competitor without a car model
      // or a part number outside its model's table copies no object.
      const int32_t lComp = p_stPart->wCar, lStructure = p_stPart->wStructure;
      const stCar *p_stCar = lComp < C_lNbMaxCompetitors ? g_a_stCompetitor[lComp].p_stCar : nullptr;
      const st3DCar *p_stModel = p_stCar != nullptr ? p_stCar->p_st3DCar : nullptr;
      if (p_stModel != nullptr && lStructure < p_stModel->lNbStructures && p_stModel->pp_stStructure != nullptr &&
          p_stModel->pp_stStructure[lStructure] != nullptr) {
        stContact *p_stContacts = o.Contacts;
        o = *p_stModel->pp_stStructure[lStructure];
        o.Contacts = p_stContacts;
      }
    }
    std::memcpy(&o.Matrice, p_ucRec + 4, 36);
    std::memcpy(&o.Position, p_ucRec + 40, 12);
    if (p_stPart != nullptr) {
      fn_vTransformPoint(&g_a_stDetachedPartPositions[lParts], &o.Matrice, &p_stPart->stAttachPoint, &o.Position);
      // Parts are numbered from 0 in the order of their records, so the list and the positions
      // have no gaps.
      ++lParts;
    }
  }
  // Both counts are replaced at the end, which makes the live lists as long as the decoded scene.
  g_lNbObjetsCollisionnables = lCount;
  g_lNbDetachedParts = lParts;
  return 0;
}

} // namespace

int32_t SEQ_fn_lInterpolateScene(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  if (p_stA == nullptr || p_stB == nullptr || p_stOut == nullptr) return -1;
  const uint8_t *a = static_cast<const uint8_t *>(p_stA->p_vTarget);
  const uint8_t *b = static_cast<const uint8_t *>(p_stB->p_vTarget);
  uint8_t *o = static_cast<uint8_t *>(p_stOut->p_vTarget);
  if (a == nullptr || b == nullptr || o == nullptr) return -1;
  // Header and record words hold counts, flags and indices that cannot be mixed, so they come from
  // the nearer side. The record count of that side also sets how many records are produced.
  const uint8_t *p_ucSide = lW < 0x8000 ? a : b;
  std::memcpy(o, p_ucSide, C_lSceneHeaderSize);
  const int32_t n = o[0] & 0x7F;
  for (int32_t i = 0; i < n && i < C_lSceneMaxObjects; ++i) {
    const int32_t lAt = C_lSceneHeaderSize + C_lSceneRecordSize * i;
    std::memcpy(o + lAt, p_ucSide + lAt, 4);
    // Words 1 to 15 are matrix, position and attachment point. Records are paired by their place
    // in the keyframe and not by the object index in their first word.
    for (int32_t k = 1; k < 16; ++k) {
      int32_t la, lb;
      std::memcpy(&la, a + lAt + 4 * k, 4);
      std::memcpy(&lb, b + lAt + 4 * k, 4);
      const int32_t lo = la + fn_rMul(lb - la, lW);
      std::memcpy(o + lAt + 4 * k, &lo, 4);
    }
  }
  return 0;
}

int32_t SEQ_fn_lRegisterSceneType() {
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolateScene, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lCreateTarget = fn_lSceneCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lFreeBlock;
  s_st.p_fn_p_vCreateState = fn_p_vAnyCell;
  s_st.p_fn_lKeyframeSize = fn_lSceneSize;
  s_st.p_fn_lDecode = fn_lSceneDecode;
  s_st.p_fn_lEncode = fn_lSceneEncode;
  return fn_lRegister(&s_st, &g_lSeqTypeScene);
}

// ---- car motion ----

namespace {

// Speeds and engine speed are kept as whole units without their fraction, and the unused bytes pad
// the struct to its fixed size.
struct stCarMotionKeyframe {
  int32_t a_lVelocity[3];
  int32_t lEngine;
  uint8_t ucGear;
  uint8_t a_ucUnused[3];
};
static_assert(sizeof(stCarMotionKeyframe) == C_lCarMotionSize);

int32_t fn_lMotionCreateTarget(stSeqBinding *p_st) {
  if (!fn_bMemory(p_st->lSelector)) return 0;
  return fn_lMakeBlock(p_st, C_lCarMotionSize);
}
// One layout for every variant and no state: the full size is answered at once as the last piece.
int32_t fn_lMotionSize(stSeqChannelInstance *, void *, int32_t *p_lMode) {
  *p_lMode = SEQ_C_lSizeLast;
  return C_lCarMotionSize;
}
int32_t fn_lMotionDecode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr) return -1;
    std::memcpy(p_stB->p_vTarget, p_st->p_ucKeyframe, C_lCarMotionSize);
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), true);
  if (p_stCar == nullptr) return -1;
  stCarMotionKeyframe k;
  std::memcpy(&k, p_st->p_ucKeyframe, sizeof k);
  stMeca &m = p_stCar->stMeca_;
  // Back to 16.16. The shift is done unsigned, because a negative number may be recorded: -3
  // becomes 0xFFFD0000, which is -3.0 again.
  m.stVelocity = {static_cast<tdrReal>(static_cast<uint32_t>(k.a_lVelocity[0]) << 16),
                  static_cast<tdrReal>(static_cast<uint32_t>(k.a_lVelocity[1]) << 16),
                  static_cast<tdrReal>(static_cast<uint32_t>(k.a_lVelocity[2]) << 16)};
  m.rEngineSpeed = static_cast<tdrReal>(static_cast<uint32_t>(k.lEngine) << 16);
  m.ucGear = k.ucGear;
  return 0;
}
int32_t fn_lMotionEncode(stSeqChannelInstance *p_st, stSeqBinding *p_stB) {
  if (p_st == nullptr || p_stB == nullptr) return -1;
  const int32_t s = p_stB->lSelector;
  if (fn_bMemory(s)) {
    if (p_stB->p_vTarget == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
    std::memcpy(p_st->p_ucKeyframe, p_stB->p_vTarget, C_lCarMotionSize);
    return 0;
  }
  if (!fn_bLive(s)) return 0;
  const stCar *p_stCar = fn_p_stCar(fn_lSlotOf(p_st, p_stB), false);
  if (p_stCar == nullptr || p_st->p_ucKeyframe == nullptr) return -1;
  const stMeca &m = p_stCar->stMeca_;
  // The shift rounds down, so 12.75 is kept as 12 and -2.5 as -3.
  stCarMotionKeyframe k = {
      {m.stVelocity.x >> 16, m.stVelocity.y >> 16, m.stVelocity.z >> 16}, m.rEngineSpeed >> 16, m.ucGear, {0, 0, 0}};
  std::memcpy(p_st->p_ucKeyframe, &k, sizeof k);
  return 0;
}

} // namespace

int32_t SEQ_fn_lInterpolateCarMotion(stSeqBinding *p_stA, stSeqBinding *p_stB, stSeqBinding *p_stOut, int32_t lW) {
  if (p_stA == nullptr || p_stB == nullptr || p_stOut == nullptr) return -1;
  const stCarMotionKeyframe *a = static_cast<const stCarMotionKeyframe *>(p_stA->p_vTarget);
  const stCarMotionKeyframe *b = static_cast<const stCarMotionKeyframe *>(p_stB->p_vTarget);
  stCarMotionKeyframe *o = static_cast<stCarMotionKeyframe *>(p_stOut->p_vTarget);
  if (a == nullptr || b == nullptr || o == nullptr) return -1;
  // Raised to 16.16 so that the vector functions and the weight can work on them, and brought down
  // to whole units afterwards. The length-keeping mix holds the speed steady while the car changes
  // direction.
  const stVector va = {a->a_lVelocity[0] * 65536, a->a_lVelocity[1] * 65536, a->a_lVelocity[2] * 65536};
  const stVector vb = {b->a_lVelocity[0] * 65536, b->a_lVelocity[1] * 65536, b->a_lVelocity[2] * 65536};
  stVector vo;
  fn_vLerpRow(&vo, va, vb, lW);
  o->a_lVelocity[0] = vo.x >> 16;
  o->a_lVelocity[1] = vo.y >> 16;
  o->a_lVelocity[2] = vo.z >> 16;
  // The 64-bit product leaves room for both factors of 65536: from 1000 to 1100 at a weight of
  // 32768 the result is 1050.
  o->lEngine =
      static_cast<int32_t>(a->lEngine + ((((static_cast<int64_t>(b->lEngine) - a->lEngine) * 65536 * lW) >> 16) >> 16));
  // There is no gear between two gears, so the nearer keyframe decides.
  o->ucGear = lW < 0x8000 ? a->ucGear : b->ucGear;
  return 0;
}

int32_t SEQ_fn_lRegisterCarMotionType() {
  static stSeqTypeExtension s_stExt = {SEQ_fn_lInterpolateCarMotion, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  // This type has no state cell, and the default reset would report an error for the null pointer
  // it is given.
  s_st.p_fn_lResetState = [](void *) { return 0; };
  s_st.p_fn_lFreeState = [](void *) { return 0; };
  s_st.p_fn_lCreateTarget = fn_lMotionCreateTarget;
  s_st.p_fn_lDestroyTarget = fn_lFreeBlock;
  s_st.p_fn_lKeyframeSize = fn_lMotionSize;
  s_st.p_fn_lDecode = fn_lMotionDecode;
  s_st.p_fn_lEncode = fn_lMotionEncode;
  return fn_lRegister(&s_st, &g_lSeqTypeCarMotion);
}

// ---- inert types ----

namespace {

// Nothing is written, so in a resampling the output target of an inert channel keeps its contents.
int32_t fn_lInterpolateNothing(stSeqBinding *, stSeqBinding *, stSeqBinding *, int32_t) { return 0; }
int32_t fn_lCode0(stSeqChannelInstance *, stSeqBinding *) { return 0; }

// Registers a type that takes up KEY bytes in every frame and PARAM bytes of parameter but neither
// reads nor writes them. The static tables belong to one pair of arguments, so the types stay
// apart because their pairs differ. Two types with the same pair would share a single table.
template <int32_t KEY, int32_t PARAM> int32_t fn_lRegisterInert(int32_t *p_lIndex) {
  static stSeqTypeExtension s_stExt = {fn_lInterpolateNothing, 0};
  static stSeqChannelType s_st = fn_stBaseType(&s_stExt);
  s_st.p_fn_lResetState = [](void *) { return 0; };
  s_st.p_fn_lFreeState = [](void *) { return 0; };
  s_st.p_fn_lKeyframeSize = [](stSeqChannelInstance *, void *, int32_t *p_lMode) {
    *p_lMode = SEQ_C_lSizeLast;
    return KEY;
  };
  s_st.p_fn_lParameterSize = [](stSeqChannelInstance *) { return PARAM; };
  s_st.p_fn_lDecode = fn_lCode0;
  s_st.p_fn_lEncode = fn_lCode0;
  return fn_lRegister(&s_st, p_lIndex);
}

} // namespace

// Takes four bytes per frame and has no parameter, so it needs no car slot.
int32_t SEQ_fn_lRegisterSpareType() { return fn_lRegisterInert<4, 0>(&g_lSeqTypeSpare); }
int32_t SEQ_fn_lRegisterInertType5() { return fn_lRegisterInert<4, 4>(&g_lSeqTypeInert5); }
// Twelve bytes per frame. The number of bytes must stay, as it decides where the channels behind
// it lie in a recorded frame.
int32_t SEQ_fn_lRegisterInertType6() { return fn_lRegisterInert<12, 4>(&g_lSeqTypeInert6); }
