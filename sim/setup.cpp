// Car set-up file reader: the competitors' mechanics and the players' set-up pages.
#include "sim/setup.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "race/player_setups.h"
#include "race/roster.h"
#include "sim/car.h"
#include "sim/object3d.h"

// Reads one complete car set-up per entry from a block file and spreads it over the car's
// mechanics, tyre and aerodynamic records. Opening checks the format word and loads the table of
// names; a seek by driver name then places the file at the start of a set-up, and the section
// readers consume it strictly in file order. Later sections use earlier results: the suspension
// needs the radii and body height of the chassis, and the wing terms need the aerodynamic scales.
// The same path serves race cars and, with g_bSetupPagesMode raised, a scratch record from which
// the players' pages are filled.
stSetupEntry g_a_stSetupEntries[NB_MAX_SETUP_ENTRIES];
int32_t g_lNbSetupEntries;
stSetupPage g_aa_stSetupPages[2][3];
// Taken before the rest position is added. Each read in pages mode overwrites them, so after two
// players they hold the second one's limits.
int32_t g_a_lSetupTravelLow[4];
int32_t g_a_lSetupTravelHigh[4];
// fn_vReadPlayerSetupPages raises this round its reads. While it is set, the engine curve is
// skipped instead of allocated and the slipstream values are left alone.
uint8_t g_bSetupPagesMode;

namespace {

// Must equal what fn_vReadTyreBlock consumes: 5 records of 6 words (120 bytes), 5 of 3 words (60),
// 4 shared words (16), then 20 curves of 264 bytes (64 samples and two limits), 5476 in total.
constexpr size_t C_ulTyreBlockSize = 5476;
// Mend: a zero value the physics divides by is refused when the set-up is read.
constexpr const char *C_szZeroValue = "SETUPZERO";

// Mend: a sum or negation of file values the 32-bit fields cannot hold is refused when read.
constexpr const char *C_szRangeValue = "SETUPRANGE";

// Record of the set-up pages and of reads without a car of their own.
stAeroTable g_stScratchAero;
// Wing settings of the latest set-up read, front then rear, whichever car it belonged to.
int32_t g_a_lLastWings[2];
// Front and rear case heights of the latest read. The mechanics record keeps them only merged into
// the rest positions, so the pages take them from here.
tdrReal g_a_rLastCaseHeight[2];

float fn_fRead(stKSBFFile *p_stFile) { return fn_fReadFloat(p_stFile); }
tdrReal fn_rReadFloatReal(stKSBFFile *p_stFile) { return fn_rFromFloat(fn_fReadFloat(p_stFile)); }
// A value the physics divides by must not be zero: the file is refused.
void fn_vRequireNonZero(int64_t llValue, stKSBFFile *p_stFile) {
  // The 64-bit parameter lets a caller pass a difference, such as the wheelbase, before it can
  // wrap.
  if (llValue == 0) fn_vBadFile(p_stFile, C_szZeroValue);
}

// A value computed from file values must fit its 32-bit field: the file is refused.
tdrReal fn_rRequireFits(int64_t llValue, stKSBFFile *p_stFile) {
  // Negating INT32_MIN gives 2147483648, one above INT32_MAX; the 64-bit value still shows that
  // here, before the cast.
  if (llValue < INT32_MIN || llValue > INT32_MAX) fn_vBadFile(p_stFile, C_szRangeValue);
  return static_cast<tdrReal>(llValue);
}

// Leaves the file open and the name table in g_a_stSetupEntries, where fn_vSeekSetup looks. The
// caller ends with fn_vCloseSetupFile.
void fn_vOpenSetupFile(const char *szName, stKSBFFile *p_stFile) {
  char szFile[256];
  fn_vSetFileExtension(szFile, szName, C_szSetupExtension);
  if (KSBF_fn_lOpenFormat(szFile, KSBF_eFormatCarSetup, p_stFile) == -1) fn_vFatalError("BINARY", "OPEN", szFile);
  if (KSBF_fn_ulReadU32(p_stFile) != C_ulSetupFormatWord) fn_vBadFile(p_stFile, "CHEKSUM");
  const uint32_t n = KSBF_fn_ulReadU32(p_stFile);
  // The count must cover the competitors and fit the table of 22. Compared unsigned, a negative
  // count in the file appears as a huge one and is refused too.
  if (n < static_cast<uint32_t>(g_lNbCompetitors) || n > static_cast<uint32_t>(NB_MAX_SETUP_ENTRIES))
    fn_vBadFile(p_stFile, "READBUF");
  g_lNbSetupEntries = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < n; ++i) {
    char szText[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szText, p_stFile);
    // Checked before the copy: 15 characters fit with their end mark, 16 are refused.
    if (std::strlen(szText) >= static_cast<size_t>(C_lSetupNameSize)) fn_vBadFile(p_stFile, "READBUF");
    std::strcpy(g_a_stSetupEntries[i].szName, szText);
    g_a_stSetupEntries[i].ulEntry = KSBF_fn_ulReadU32(p_stFile);
  }
}

// Needs the table loaded by fn_vOpenSetupFile. A null or unknown name becomes -1 and refuses the
// file, so a driver without a set-up stops the read here.
void fn_vSeekSetup(const char *szName, stKSBFFile *p_stFile) {
  const int32_t lEntry = szName ? fn_lFindSetupEntry(szName) : -1;
  if (lEntry < 0) fn_vBadFile(p_stFile, "READBUF");
  const uint32_t ulEntry = g_a_stSetupEntries[lEntry].ulEntry;
  // Entry 0 is refused as well as one at or past the file's entry count, before the number is used
  // to seek.
  if (ulEntry == 0 || ulEntry >= p_stFile->ulEntryCount) fn_vBadFile(p_stFile, "READBUF");
  KSBF_fn_vSeekEntry(ulEntry, p_stFile);
}

// Also selects the first KSBF variant again, so both set-up readers end with the same reader
// state.
void fn_vCloseSetupFile(stKSBFFile *p_stFile) {
  KSBF_fn_vClose(p_stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
}

// Changes a to z alone; accented bytes compare as they stand, whatever the locale.
char fn_cUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

// szName must not be null; fn_vSeekSetup tests that before calling.
int32_t fn_lFindSetupEntry(const char *szName) {
  for (int32_t i = 0; i < g_lNbSetupEntries; ++i) {
    const char *a = g_a_stSetupEntries[i].szName, *b = szName;
    while (*a && fn_cUpper(*a) == fn_cUpper(*b)) ++a, ++b;
    // Both strings must have ended: "ABC" against "ABCD" stops with a D left over and does not
    // match.
    if (*a == 0 && *b == 0) return i;
  }
  return -1;
}

// Returns the upper limit because stCurve keeps just the lower limit and the scale, and the tyre
// reader needs the end of the curve.
float fn_fReadBinaryCurve(stCurve *p_stCurve, stKSBFFile *p_stFile) {
  for (float &f : p_stCurve->a_fSample) f = fn_fRead(p_stFile);
  // The limits follow the samples in the file. A span of zero, or one that is infinite or not a
  // number, refuses the file before the division.
  const float fMin = fn_fRead(p_stFile), fMax = fn_fRead(p_stFile);
  // The index scale divides by the curve's span.
  if (!(fMax - fMin != 0.0f) || !std::isfinite(fMax - fMin)) fn_vBadFile(p_stFile, C_szZeroValue);
  p_stCurve->fMin = fMin;
  // With this scale the upper limit lands on 63.9, so the whole part of an index stays at 63.
  // Limits 0 and 100 give 0.639, and an input of 50 lands on 31.95.
  p_stCurve->fScale = 63.9f / (fMax - fMin);
  return fMax;
}

// Must run before the suspension reader, which uses the body height and wheel radii set here. The
// reads follow the file order, so moving one shifts the meaning of those after it.
int32_t fn_lReadBinaryChassis(stKSBFFile *p_stFile, stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  stWheel *w = m.ax_stWheel;
  m.rGravityFactor = fn_lReadI32(p_stFile);
  m.lSetupSpare = fn_lReadI32(p_stFile);
  m.lDriveType = fn_lReadI32(p_stFile);
  // Declarators are evaluated left to right, so the order is front x, front y, rear x, rear y.
  const tdrReal xF = fn_rReadFloatReal(p_stFile), bF = fn_rReadFloatReal(p_stFile);
  const tdrReal xR = fn_rReadFloatReal(p_stFile), bR = fn_rReadFloatReal(p_stFile);
  m.rBodyHeight = fn_rReadFloatReal(p_stFile);
  // The track reciprocals divide by each axle's width, the sag by the wheelbase.
  fn_vRequireNonZero(bF, p_stFile);
  fn_vRequireNonZero(bR, p_stFile);
  fn_vRequireNonZero(static_cast<int64_t>(xF) - xR, p_stFile);
  w[0].stLocalOffset.x = w[2].stLocalOffset.x = xF;
  // Positive y is to the left, so the right-hand wheels 0 and 1 take the negated value: 0.75 gives
  // -0.75 for wheel 0 and 0.75 for wheel 2.
  w[0].stLocalOffset.y = fn_rRequireFits(-static_cast<int64_t>(bF), p_stFile);
  w[2].stLocalOffset.y = bF;
  w[1].stLocalOffset.x = w[3].stLocalOffset.x = xR;
  w[1].stLocalOffset.y = fn_rRequireFits(-static_cast<int64_t>(bR), p_stFile);
  w[3].stLocalOffset.y = bR;
  int32_t a_lI[5];
  for (int32_t &l : a_lI) l = fn_lReadI32(p_stFile);
  // Index 3, the XZ term, is left out because it may be zero.
  for (int32_t i : {0, 1, 2, 4}) fn_vRequireNonZero(a_lI[i], p_stFile);
  m.rInertiaX = fn_lWrapShl(a_lI[0], 16);
  m.rInertiaY = fn_lWrapShl(a_lI[1], 16);
  m.rInertiaZ = m.rInertiaZDry = fn_lWrapShl(a_lI[2], 16);
  m.rInertiaXZ = a_lI[3];
  m.rWheelInertia = fn_lWrapShl(a_lI[4], 16);
  // Tested again after the shift, since a non-zero file value can lose its bits there: 65536
  // shifted by 16 leaves 0 in 32 bits.
  fn_vRequireNonZero(m.rWheelInertia, p_stFile);
  for (int32_t i = 0; i < 4; ++i) w[i].rInertia = m.rWheelInertia;
  const tdrReal rFrontAxle = fn_lReadI32(p_stFile), rRearAxle = fn_lReadI32(p_stFile);
  const tdrReal rBody = fn_lReadI32(p_stFile);
  const tdrReal rFrontRadius = fn_lReadI32(p_stFile), rRearRadius = fn_lReadI32(p_stFile);
  // The file gives the mass of an axle; each of its two wheels takes half.
  w[0].rMass = w[2].rMass = rFrontAxle >> 1;
  w[1].rMass = w[3].rMass = rRearAxle >> 1;
  // The suspension divides by each wheel's mass >> 8.
  fn_vRequireNonZero(w[0].rMass >> 8, p_stFile);
  fn_vRequireNonZero(w[1].rMass >> 8, p_stFile);
  fn_vRequireNonZero(rBody, p_stFile);
  // Body plus four wheels, summed in 64 bits so that an overflow is seen. The dry and the current
  // mass start out equal.
  m.rDryMass = m.rMass =
      fn_rRequireFits(static_cast<int64_t>(rBody) + w[0].rMass + w[1].rMass + w[2].rMass + w[3].rMass, p_stFile);
  fn_vRequireNonZero(rFrontRadius, p_stFile);
  fn_vRequireNonZero(rRearRadius, p_stFile);
  w[0].rRadius = w[2].rRadius = rFrontRadius;
  w[1].rRadius = w[3].rRadius = rRearRadius;
  // One entry of the wheel array stands for the body; its contact point is what the simplified car
  // traces across the trigger lines.
  stWheel &b = w[C_lBodyRecord];
  b.stLocalOffset.x = fn_rReadFloatReal(p_stFile);
  b.stLocalOffset.y = fn_rReadFloatReal(p_stFile);
  b.stLocalOffset.z = fn_rReadFloatReal(p_stFile);
  b.rMass = fn_lReadI32(p_stFile);
  b.rRadius = fn_lReadI32(p_stFile);
  int32_t p[11];
  for (int32_t &l : p) l = fn_lReadI32(p_stFile);
  m.rFuel = p[0];
  m.rFuelConsumption = p[1];
  m.rBrakeRampTime = p[2];
  fn_vRequireNonZero(m.rBrakeRampTime, p_stFile);
  // Multiplied by the front radius, so the radii must already be stored.
  m.lMaxBrakeTorque = fn_rMul(p[3], w[0].rRadius);
  m.rBrakeBalance = p[4];
  // Integer division: 3276800 gives 32768, which is 0.5 in 16.16.
  fn_vSetBrakePedalKnee(p_stMeca, p[5] / 100);
  m.lEngineFriction = p[6];
  // 1144 / 65536 is about pi / 180, degrees to radians: 20 degrees (1310720) becomes 22880, about
  // 0.349.
  m.rSteerAngle2 = fn_rMul(p[7], 1144);
  m.rRearSteerRatio = p[8];
  m.rSteerAngleMax = fn_rMul(p[9], 1144);
  m.lSteerSetup3 = p[10];
  return 1;
}

// Consumes ten floats, five integers and the engine curve, whichever mode is set, so that the
// suspension follows.
int32_t fn_lReadBinaryBMT(stKSBFFile *p_stFile, stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  float q[10];
  for (float &f : q) f = fn_fRead(p_stFile);
  // Each stored ratio is q[8] divided by the gear's own value: 4 over 2 gives 2.0. Slot 8 takes
  // the seventh value, and slots 0 and 7 stay zero and are not checked.
  for (int32_t k = 1; k <= 6; ++k) m.a_rGearRatio[k] = fn_rFromFloat(static_cast<double>(q[8] / q[k - 1]));
  m.a_rGearRatio[8] = fn_rFromFloat(static_cast<double>(q[8] / q[6]));
  m.a_rGearRatio[0] = m.a_rGearRatio[7] = 0;
  // Gear changes, the gearbox thresholds and the wheel-spin limits divide by each ratio.
  for (int32_t k : {1, 2, 3, 4, 5, 6, 8}) fn_vRequireNonZero(m.a_rGearRatio[k], p_stFile);
  m.rRatioTerm7 = fn_rFromFloat(q[7]);
  m.rFinalDrive = fn_rFromFloat(q[8]);
  m.rRatioTerm9 = fn_rFromFloat(q[9]);
  int32_t s[5];
  for (int32_t &l : s) l = fn_lReadI32(p_stFile);
  // 6863 / 65536 is about 2 * pi / 60, turning revolutions per minute into radians per second:
  // 12000 becomes about 1257.
  m.rMaxEngineSpeed = fn_rMul(s[0], 6863);
  fn_vRequireNonZero(m.rMaxEngineSpeed, p_stFile);
  m.lEngineSetup1 = s[1];
  m.lEngineSetup2 = s[2];
  m.rThrottleFall = s[3];
  m.rThrottleRise = s[4];
  if (g_bSetupPagesMode) {
    // The scratch record of the pages needs no curve, but its bytes must still be passed over.
    KSBF_fn_vSkip(C_ulCurveFileSize, p_stFile);
    return 1;
  }
  stEngineCurve *p_stCurve = static_cast<stEngineCurve *>(
      fn_p_vReaderAlloc(sizeof(stEngineCurve), "_p_stMeca->p_curEngineCurve", "fn_lReadBinaryBMT"));
  fn_fReadBinaryCurve(p_stCurve, p_stFile);
  // Moves the curve's axis from revolutions per minute to radians per second. Limit and scale must
  // change together, in opposite directions, so that a given speed keeps its index.
  p_stCurve->fMin *= 0.10471976f;
  p_stCurve->fScale *= 9.5492964f;
  m.p_curEngineCurve = p_stCurve;
  return 1;
}

// Relies on the radii and body height from fn_lReadBinaryChassis.
int32_t fn_lReadBinarySuspension(stKSBFFile *p_stFile, stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  // Front then rear case height; odd wheel numbers are the rear ones.
  const float t0 = fn_fRead(p_stFile), t1 = fn_fRead(p_stFile);
  // Rest position is radius less case height less body height: 0.33 - 0.05 - 0.30 gives -0.02.
  for (int32_t i = 0; i < 4; ++i)
    m.ax_stWheel[i].rRestPosition = fn_rRequireFits(
        static_cast<int64_t>(m.ax_stWheel[i].rRadius) - fn_rFromFloat((i & 1) ? t1 : t0) - m.rBodyHeight, p_stFile);
  g_a_rLastCaseHeight[0] = fn_rFromFloat(t0);
  g_a_rLastCaseHeight[1] = fn_rFromFloat(t1);
  m.lRollSteepnessFront = fn_lReadI32(p_stFile);
  m.lRollSteepnessRear = fn_lReadI32(p_stFile);
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    w.lSpringSteepness = fn_lReadI32(p_stFile);
    // The static sag divides by the springs.
    fn_vRequireNonZero(w.lSpringSteepness, p_stFile);
    const int32_t lLow = fn_lReadI32(p_stFile), lHigh = fn_lReadI32(p_stFile);
    if (g_bSetupPagesMode) {
      g_a_lSetupTravelLow[i] = lLow;
      g_a_lSetupTravelHigh[i] = lHigh;
    }
    // The file gives travel relative to the rest position; the wheel stores it with that added, so
    // a low limit of -0.05 with a rest of -0.02 becomes -0.07.
    w.rTravelLow = fn_rRequireFits(static_cast<int64_t>(lLow) + w.rRestPosition, p_stFile);
    w.rTravelHigh = fn_rRequireFits(static_cast<int64_t>(lHigh) + w.rRestPosition, p_stFile);
    w.rStopLength = fn_lReadI32(p_stFile);
    w.lStopSteepness = fn_lReadI32(p_stFile);
  }
  // Gains are held per axle, camber per wheel, so each camber value goes to both wheels of its
  // axle.
  m.a_rCamberGain[0] = fn_lReadI32(p_stFile);
  m.a_rCamber[0] = m.a_rCamber[2] = fn_lReadI32(p_stFile);
  m.a_rCamberGain[1] = fn_lReadI32(p_stFile);
  m.a_rCamber[1] = m.a_rCamber[3] = fn_lReadI32(p_stFile);
  // The dampers follow the springs of all four wheels in the file, hence a second pass.
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t &l : m.ax_stWheel[i].a_lDamper) l = fn_lReadI32(p_stFile);
  return 1;
}

namespace {

// Fields are grouped by kind, not by compound, so the loops over the records repeat. The total
// read must stay equal to C_ulTyreBlockSize, which the skips rely on.
void fn_vReadTyreBlock(stTyreCompound *a_stTable, stKSBFFile *p_stFile) {
  // The file holds the records in the order 1, 2, 3, 4, 0.
  static constexpr int32_t C_a_lOrder[C_lNbTyreCompounds] = {1, 2, 3, 4, 0};
  for (int32_t k : C_a_lOrder) {
    stTyreCompound &t = a_stTable[k];
    t.rWearRate = fn_lReadI32(p_stFile);
    t.rNewGrip = fn_lReadI32(p_stFile);
    t.rRunInWear = fn_lReadI32(p_stFile);
    t.rDecayWear = fn_lReadI32(p_stFile);
    t.rWornGrip = fn_lReadI32(p_stFile);
    t.lCompoundSpare = fn_lReadI32(p_stFile);
  }
  for (int32_t k : C_a_lOrder) {
    a_stTable[k].rWetLoss = fn_lReadI32(p_stFile);
    a_stTable[k].a_lWetSpare[0] = fn_lReadI32(p_stFile);
    a_stTable[k].a_lWetSpare[1] = fn_lReadI32(p_stFile);
  }
  // One set of four values serves the whole table and is copied into each record.
  int32_t a_lShared[4];
  for (int32_t &l : a_lShared) l = fn_lReadI32(p_stFile);
  for (int32_t k = 0; k < C_lNbTyreCompounds; ++k) {
    a_stTable[k].rCompoundValue = a_lShared[0];
    a_stTable[k].rCamberHeat = a_lShared[1];
    a_stTable[k].rSlipHeat = a_lShared[2];
    a_stTable[k].lHeatSpare = a_lShared[3];
    // Cleared first, because the curve loop below can only raise the peaks.
    a_stTable[k].a_rPeakGrip[0] = a_stTable[k].a_rPeakGrip[1] = 0;
  }
  // Curves 0, 2, 1, 3 of every record in turn.
  for (int32_t lCurve : {0, 2, 1, 3}) {
    for (int32_t k : C_a_lOrder) {
      stTyreCompound &t = a_stTable[k];
      stCurve &c = t.a_stGripCurve[lCurve];
      // The returned limit is still in degrees; the next two lines turn the stored limit and scale
      // to radians.
      const float fMax = fn_fReadBinaryCurve(&c, p_stFile);
      c.fMin *= 0.017453292f;
      c.fScale *= 57.29578f;
      // Curves 0 and 1 belong to axle 0, curves 2 and 3 to axle 1.
      const int32_t lAxle = lCurve / 2;
      // Sine of the angle at which the axle's first curve ends: 30 degrees gives 0.5.
      // fn_bTyreTableLoaded also reads this value as its mark.
      if (lCurve == 0 || lCurve == 2) t.a_rCurveSwitch[lAxle] = fn_rFromFloat(std::sin(fMax * M_PI * (1.0 / 180.0)));
      // The peak runs over both curves of the axle.
      for (float f : c.a_fSample) {
        const tdrReal r = fn_rFromFloat(f);
        if (r > t.a_rPeakGrip[lAxle]) t.a_rPeakGrip[lAxle] = r;
      }
    }
  }
}

// A non-zero switch value in record 0 marks a filled table. fn_vReadCarSetups clears the tables,
// which makes the next read fill them again.
bool fn_bTyreTableLoaded(int32_t lTable) { return g_aa_stTyreCompounds[lTable][0].a_rCurveSwitch[0] != 0; }

} // namespace

// Two blocks follow each other, the players' then the computers'. Whatever is kept, 2 * 5476 =
// 10952 bytes are consumed, so the aerodynamics come next. Returns 1 when a table was filled, 0
// when it already was.
int32_t fn_lReadBinaryTyres(stKSBFFile *p_stFile, int32_t lSelector) {
  if (lSelector == 0) {
    if (fn_bTyreTableLoaded(C_lTyreTablePlayers)) {
      KSBF_fn_vSkip(2 * C_ulTyreBlockSize, p_stFile);
      return 0;
    }
    fn_vReadTyreBlock(g_aa_stTyreCompounds[C_lTyreTablePlayers], p_stFile);
    KSBF_fn_vSkip(C_ulTyreBlockSize, p_stFile);
    return 1;
  }
  KSBF_fn_vSkip(C_ulTyreBlockSize, p_stFile);
  if (fn_bTyreTableLoaded(C_lTyreTableComputers)) {
    KSBF_fn_vSkip(C_ulTyreBlockSize, p_stFile);
    return 0;
  }
  fn_vReadTyreBlock(g_aa_stTyreCompounds[C_lTyreTableComputers], p_stFile);
  return 1;
}

// A record without a table is given the shared scratch one, which the next such read overwrites.
int32_t fn_lReadBinaryAero(stKSBFFile *p_stFile, stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  if (!m.p_stAeroTable) m.p_stAeroTable = &g_stScratchAero;
  stAeroTable &a = *m.p_stAeroTable;
  int32_t y[8];
  for (int32_t &l : y) l = fn_lReadI32(p_stFile);
  m.ax_fAero[4] = static_cast<float>(y[0]) / 65536.0f;
  // The scales come from words 1, 3 and 4; word 2 is the second 16.16 value stored as a float.
  a.lScale1 = y[1];
  a.lScale2 = y[3];
  a.lScale3 = y[4];
  m.ax_fAero[7] = static_cast<float>(y[2]) / 65536.0f;
  if (!g_bSetupPagesMode) {
    a.rSlipstreamMin = y[5] / 100;
    a.rSlipstreamRange = y[6];
    a.lY7 = y[7];
  }
  for (stCurve &c : a.a_stCurve) fn_fReadBinaryCurve(&c, p_stFile);
  return 1;
}

// The calls follow the file order and each must consume its section whole. a_lWings may be null
// when the caller has no use for the wing settings.
void fn_vReadBinaryCarSetup(stKSBFFile *p_stFile, stMeca *p_stMeca, int32_t a_lWings[2], int32_t lTyreSelector) {
  fn_lReadBinaryChassis(p_stFile, p_stMeca);
  fn_lReadBinaryBMT(p_stFile, p_stMeca);
  fn_lReadBinarySuspension(p_stFile, p_stMeca);
  fn_lReadBinaryTyres(p_stFile, lTyreSelector);
  fn_lReadBinaryAero(p_stFile, p_stMeca);
  p_stMeca->Bruit = g_p_stRaceCarSound;
  const stAeroTable &a = *p_stMeca->p_stAeroTable;
  // The second number of each pair feeds an aerodynamic term; the first is used just for pairs 0
  // and 1, as the wing settings.
  float ab[6][2];
  for (auto &pair : ab) {
    pair[0] = fn_fRead(p_stFile);
    pair[1] = fn_fRead(p_stFile);
  }
  // Half of b times the 16.16 scale: b = 2 with a scale of 65536 gives 1.0.
  const auto fn_fTerm = [](float b, int32_t lScale) {
    return static_cast<float>(static_cast<double>(b) * lScale * 0.5 / 65536.0);
  };
  // The first three pairs fill slots 2, 5 and 0, which the simplified car sums as drag; the last
  // three fill 3, 6 and 1, which it sums into grip.
  p_stMeca->ax_fAero[2] = fn_fTerm(ab[0][1], a.lScale1);
  p_stMeca->ax_fAero[5] = fn_fTerm(ab[1][1], a.lScale2);
  p_stMeca->ax_fAero[0] = fn_fTerm(ab[2][1], a.lScale3);
  p_stMeca->ax_fAero[3] = fn_fTerm(ab[3][1], a.lScale1);
  p_stMeca->ax_fAero[6] = fn_fTerm(ab[4][1], a.lScale2);
  p_stMeca->ax_fAero[1] = fn_fTerm(ab[5][1], a.lScale3);
  g_a_lLastWings[0] = fn_rFromFloat(ab[0][0]);
  g_a_lLastWings[1] = fn_rFromFloat(ab[1][0]);
  if (a_lWings) {
    a_lWings[0] = g_a_lLastWings[0];
    a_lWings[1] = g_a_lLastWings[1];
  }
}

// Clearing comes before reading, since a table left from another race would count as loaded and be
// skipped.
void fn_vReadCarSetups(const char *szCircuitFile) {
  // Both compound tables and the aerodynamic records belong to this race's circuit.
  for (auto &a_stTable : g_aa_stTyreCompounds)
    for (stTyreCompound &t : a_stTable) t = stTyreCompound{};
  for (stAeroTable &a : g_a_stAeroTables) a = stAeroTable{};
  stKSBFFile stFile;
  fn_vOpenSetupFile(szCircuitFile, &stFile);
  const int32_t lCount = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  for (int32_t i = 0; i < lCount; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    fn_vSeekSetup(c.p_stRosterDriver ? c.p_stRosterDriver->szText3 : nullptr, &stFile);
    stMeca *p_stMeca = &c.p_stCar->stMeca_;
    // Set before the read; with a null pointer the car would be given the shared scratch table.
    p_stMeca->p_stAeroTable = &g_a_stAeroTables[i];
    // Flag value 1 picks the players' tyre table, other values the computers'.
    fn_vReadBinaryCarSetup(&stFile, p_stMeca, nullptr, c.ulFlags == 1 ? 0 : 1);
  }
  fn_vCloseSetupFile(&stFile);
}

// Reads each player's set-up into a scratch record and copies it to the player's three pages.
// lWithReset is just passed on to fn_vInitTyreSets.
void fn_vReadPlayerSetupPages(int32_t lWithReset) {
  stKSBFFile stFile;
  fn_vOpenSetupFile(g_szCircuitFile, &stFile);
  const int32_t lPlayers = g_bSplitScreen ? 2 : 1;
  g_bSetupPagesMode = 1;
  for (int32_t p = 0; p < lPlayers; ++p) {
    // A slot outside the grid gives no driver. If the race still counts this player as human, the
    // seek then refuses the file.
    const int32_t lSlot = g_lPlayerGridSlot[p];
    const stRosterDriver *p_stDriver =
        lSlot >= 0 && lSlot < NB_GRID_SLOTS ? g_a_stGridSlots[lSlot].p_stRosterDriver : nullptr;
    // Mend: a race of computer drivers has no player slot, hence no page to read.
    if (!p_stDriver && g_lNbRaceHumans <= p) continue;
    fn_vSeekSetup(p_stDriver ? p_stDriver->szText3 : nullptr, &stFile);
    static stMeca s_stScratch;
    // Cleared for each player, so nothing carries over and the null aerodynamic pointer selects
    // the scratch table.
    s_stScratch = stMeca{};
    int32_t a_lWings[2] = {};
    fn_vReadBinaryCarSetup(&stFile, &s_stScratch, a_lWings, 0);
    const stMeca &m = s_stScratch;
    // The before-race, race and default pages start with identical values; lTireType is not
    // written here.
    for (stSetupPage &stPage : g_aa_stSetupPages[p]) {
      for (int32_t i = 0; i < 4; ++i) {
        const stWheel &w = m.ax_stWheel[i];
        // The page's damper steepness holds the spring steepness.
        stPage.a_lDamperSteepness[i] = w.lSpringSteepness;
        stPage.a_lDamperBump[i] = w.a_lDamper[C_lDamperBump1];
        stPage.a_lDamperRebound[i] = w.a_lDamper[C_lDamperRebound1];
        stPage.a_rBodyAngle[i] = m.a_rCamber[i];
        stPage.a_rStopLength[i] = w.rStopLength;
      }
      stPage.lRollSteepnessFront = m.lRollSteepnessFront;
      stPage.lRollSteepnessRear = m.lRollSteepnessRear;
      // 19660800 is 300 * 65536, so the page holds 300 over the ratio: 2.0 gives 150.
      for (int32_t k = 1; k <= 6; ++k)
        stPage.a_lGearBoxRatio[k - 1] = fn_lSaturateToLong(19660800.0 / m.a_rGearRatio[k]);
      // Radians back to degrees, the reverse of the factor 1144 in the chassis reader.
      stPage.rSteeringAngle = fn_rMul(m.rSteerAngleMax, 3754936);
      // A fraction becomes a percentage, multiplied in 64 bits and then saturated.
      stPage.lBrakingDistribution = fn_lSaturateTo32(static_cast<int64_t>(m.rBrakeBalance) * 100);
      stPage.rFuel = m.rFuel;
      stPage.lAileronInclineFront = a_lWings[0];
      stPage.lAileronInclineRear = a_lWings[1];
      stPage.rEngineSpeed = fn_rMul(m.rMaxEngineSpeed, 625823);
      stPage.lCaseHeightFront = g_a_rLastCaseHeight[0];
      stPage.lCaseHeightRear = g_a_rLastCaseHeight[1];
    }
    fn_vInitTyreSets(lWithReset, p);
  }
  // Lowered again before leaving, or a later race read would skip the engine curves.
  g_bSetupPagesMode = 0;
  fn_vCloseSetupFile(&stFile);
}
