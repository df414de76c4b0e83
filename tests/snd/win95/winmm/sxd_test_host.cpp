/*
 * Stands in for the host services a driver calls back into: each service is a small function in
 * the unnamed namespace, and a table pairs it with its name. A lookup by name hands the function
 * out as an untyped pointer, which the binder stores in the driver's host list. What the services
 * answer and what they record both live in g_stTstHost, so a test sets answers there before
 * driving the driver and reads the records afterwards. Reset the host before binding, since that
 * also sets the folder in which file names resolve.
 */
#include "tests/snd/win95/winmm/sxd_test_host.h"
#include "snd/src/win95/drvcommon/sxd_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

stTstHost g_stTstHost;

namespace {

// Guards the error and assert lists and the open file map, because services may be called from the
// driver's own threads while the test reads. The allocation count is atomic and does without it.
std::mutex g_stLock;
std::map<intptr_t, FILE *> g_a_stFiles;
// Handles count up from 1 and are not reused, so a closed handle is no longer found in the map
// instead of reaching a file opened later.
intptr_t g_lNextFile = 1;

// A null text is stored as an empty one, since a std::string cannot be built from a null pointer.
void TST_vDisplayError(uint16_t uwCode, const char *szText) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_stTstHost.a_stErrors.push_back({uwCode, szText ? szText : ""});
}
void TST_vAssert(const char *szExpression, const char *, int32_t) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_stTstHost.a_szAsserts.push_back(szExpression ? szExpression : "");
}
// Bound to both error-initialisation services, so lErreurInitCalls is the sum of the calls to the
// two.
int32_t TST_lErreurInit(int32_t) {
  g_stTstHost.lErreurInitCalls++;
  return g_stTstHost.lErreurInitAnswer;
}
// Serves the set-up, tear-down and critical-section services, which have nothing to do here; the
// host's own records rely on g_stLock instead.
void TST_vNothing() {}
// A request for zero bytes takes one, so that a null answer means failure and not an empty block.
void *TST_pvMalloc(uint32_t ulSize) {
  g_stTstHost.lLiveAllocs++;
  return malloc(ulSize ? ulSize : 1);
}
// Leaves lLiveAllocs alone: the block returned takes the place of one already counted.
void *TST_pvRealloc(void *p, uint32_t ulSize) { return realloc(p, ulSize); }
// Freeing null is allowed and leaves the count as it is, as no allocation stands behind it.
void TST_vFree(void *p) {
  if (p) g_stTstHost.lLiveAllocs--;
  free(p);
}
void *TST_pvMallocEx(uint8_t, uint32_t ulSize) { return TST_pvMalloc(ulSize); }
void *TST_pvReallocEx(uint8_t, void *p, uint32_t ulSize) { return realloc(p, ulSize); }
void TST_vFreeEx(uint8_t, void *p) { TST_vFree(p); }
void TST_vResize(uint8_t, uint32_t) {}
// Opens szName as given, without the data folder, and answers 1 only when all ulSize bytes were
// read. A short read answers 0 with the buffer already partly filled.
int32_t TST_bLoadSwap(void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset, int32_t bSwap) {
  FILE *p_st = fopen(szName, "rb");
  if (!p_st) return 0;
  fseek(p_st, ulOffset, SEEK_SET);
  size_t ulGot = fread(p_vBuffer, 1, ulSize, p_st);
  fclose(p_st);
  // Swaps the two bytes of each 16-bit word. An odd last byte stays in place: with a size of 5,
  // bytes 0-1 and 2-3 change places and byte 4 is left.
  if (bSwap)
    for (uint32_t i = 0; i + 1 < ulSize; i += 2) std::swap(((char *)p_vBuffer)[i], ((char *)p_vBuffer)[i + 1]);
  return ulGot == ulSize;
}
int32_t TST_bLoad(void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset) {
  return TST_bLoadSwap(p_vBuffer, ulSize, szName, ulOffset, 0);
}
int32_t TST_bString(const char *) { return 1; }
uint32_t TST_ulLength(tdhSndFile) { return 0; }
uint32_t TST_ulWrite(tdhSndFile, uint32_t, const void *) { return 0; }
void TST_vAddDir(const char *) {}
int32_t TST_bGetDir(int32_t, char *, int32_t) { return 0; }
int32_t TST_lZero() { return 0; }
int32_t TST_lOne() { return 1; }
// The caller's buffer must hold 256 bytes; a longer path is cut to fit, with its closing zero.
void TST_vResolve(const char *szName, char *szOut) {
  snprintf(szOut, 256, "%s/%s", g_stTstHost.szDataFolder.c_str(), szName);
}
uint32_t TST_ulRead(tdhSndFile h, uint32_t ulSize, void *p_vBuffer) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  auto it = g_a_stFiles.find(h);
  return it == g_a_stFiles.end() ? 0 : (uint32_t)fread(p_vBuffer, 1, ulSize, it->second);
}
// Methods 0, 1 and any other value seek from the start, the current position and the end. The
// answer is the new position from the start of the file, or all bits set for an unknown handle.
uint32_t TST_ulSeek(tdhSndFile h, int32_t lDistance, uint32_t ulMethod) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  auto it = g_a_stFiles.find(h);
  if (it == g_a_stFiles.end()) return 0xFFFFFFFFu;
  fseek(it->second, lDistance, ulMethod == 0 ? SEEK_SET : (ulMethod == 1 ? SEEK_CUR : SEEK_END));
  return (uint32_t)ftell(it->second);
}
tdhSndFile TST_hOpen(const char *szName) {
  FILE *p_st = fopen(szName, "rb");
  if (!p_st) return C_hSndInvalidFile;
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_a_stFiles[g_lNextFile] = p_st;
  return g_lNextFile++;
}
void TST_vClose(tdhSndFile h) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  auto it = g_a_stFiles.find(h);
  if (it == g_a_stFiles.end()) return;
  fclose(it->second);
  g_a_stFiles.erase(it);
}
// Spatialisation as the engine computes it, enough for the drivers' tests.
tdrReal TST_rPseudoNorme(const stVector *p) {
  auto P = [](tdrReal a, tdrReal b) { return a < b ? b + (a >> 1) : a + (b >> 1); };
  return P(P(abs(p->x), abs(p->y)), abs(p->z));
}
// Full volume below 3.0, then a straight fall to 0 at 11.0, in fixed point where 65536 is 1.0. At
// 7.0 the remaining 4.0 becomes 1024 after the shift, and 1024 * 127 / 2048 gives 63.
uint8_t TST_ucDistanceToVolume(tdrReal d) {
  const tdrReal rSat = 3 * 65536, rFade = 8 * 65536;
  if (d < rSat) return 127;
  if (d > rSat + rFade) return 0;
  int32_t v = (((rSat + rFade - d) >> 8) * 127) / (rFade >> 8);
  return (uint8_t)(v < 0 ? 0 : (v > 127 ? 127 : v));
}
tdrReal TST_rDoppler(const stVector *, const stVector *, const stVector *, const stVector *) {
  return g_stTstHost.rDoppler;
}
uint8_t TST_ucPan(const stVector *, const stVector *, const stVector *, const stVector *) { return g_stTstHost.ucPan; }
uint8_t TST_ucDolby(const stVector *, const stVector *, const stVector *) { return g_stTstHost.ucFrontBack; }
// The product is formed in 64 bits before the shift, as two 16.16 numbers can overflow 32: 1.5 *
// 2.0 is 98304 * 131072 >> 16 = 196608, which is 3.0.
tdrReal TST_rMul(tdrReal a, tdrReal b) { return (tdrReal)(((int64_t)a * b) >> 16); }
// The dividend is widened and shifted first to keep the fraction: 1.0 / 2.0 gives 32768. A zero
// divisor answers 0.
tdrReal TST_rDiv(tdrReal a, tdrReal b) { return b ? (tdrReal)(((int64_t)a << 16) / b) : 0; }
tdrReal TST_rAbs(tdrReal a) { return a < 0 ? -a : a; }
tdrReal TST_rNorme(const stVector *) { return 0; }
tdrReal TST_rScalaire(const stVector *, const stVector *) { return 0; }
void TST_vProduit(const stVector *, const stVector *, stVector *p) { *p = {0, 0, 0}; }
void TST_vMouchard(const char *, int32_t) {}
void TST_vWait(const std::atomic<int32_t> *, int32_t) {}
int32_t TST_bWinMM(const stSndWaveFormat *) { return 1; }
void *TST_pvNull() { return nullptr; }
void TST_vAddVoice(tdlSndVoice, const stSoundResource *, const stSxdVoiceParam *) {}
void TST_vSetParVoice(tdlSndVoice, const stSxdVoiceParam *) {}
void TST_vDelVoice(tdlSndVoice) {}

struct stEntry {
  const char *szName;
  SND_tdpfnAny p_fn;
};
#define E(n, f)                                                                                                        \
  { "_" #n, (SND_tdpfnAny) static_cast<decltype(&n)>(f) }
const stEntry g_a_stEntries[] = {
    E(SND_fn_vGetHModuleMpeg, TST_pvNull),
    E(SND_fn_vGetHModuleWav, TST_pvNull),
    E(SND_fn_vGetHModuleCd, TST_pvNull),
    E(SND_fn_vDisplayError, TST_vDisplayError),
    E(SND_fn_iErreurInit, TST_lErreurInit),
    E(_snd_assert, TST_vAssert),
    E(snd_erreur_init, TST_lErreurInit),
    E(SND_fn_vInitMallocSnd, TST_vNothing),
    E(SND_fn_vDesInitMallocSnd, TST_vNothing),
    E(SND_fn_pvMallocSnd, TST_pvMalloc),
    E(SND_fn_pvReAllocSnd, TST_pvRealloc),
    E(SND_fn_vFreeSnd, TST_vFree),
    E(SND_fn_pvMallocSndEx, TST_pvMallocEx),
    E(SND_fn_pvReAllocSndEx, TST_pvReallocEx),
    E(SND_fn_vFreeSndEx, TST_vFreeEx),
    E(SND_fn_vResizeMemoryBlockSnd, TST_vResize),
    E(SND_fn_bLoadDataInMem, TST_bLoad),
    E(SND_fn_bLoadDataInMemAndSwap, TST_bLoadSwap),
    E(SND_fn_bSetCurrentDirectory, TST_bString),
    E(SND_fn_dwFileSndLength, TST_ulLength),
    E(SND_fn_dwWriteFileSnd, TST_ulWrite),
    E(SND_fn_vAddDataDirectory, TST_vAddDir),
    E(SND_fn_bGetOneDataDirectory, TST_bGetDir),
    E(SND_fn_iGetNumberOfDataDirectory, TST_lZero),
    E(SND_fn_iGetIdDataDirectory, TST_bString),
    E(SND_fn_bIsDataDirectory, TST_bString),
    E(SND_fn_vResolveFileName, TST_vResolve),
    E(SND_fn_dwReadFileSnd, TST_ulRead),
    E(SND_fn_dwSeekFileSnd, TST_ulSeek),
    E(SND_fn_hOpenFileReadSnd, TST_hOpen),
    E(SND_fn_vCloseFileSnd, TST_vClose),
    E(SND_fn_ucDistanceToVolume, TST_ucDistanceToVolume),
    E(SND_fn_rDopplerPitch, TST_rDoppler),
    E(SND_fn_ucPositionToPan, TST_ucPan),
    E(SND_fn_ucPositionToDolby, TST_ucDolby),
    E(SND_fn_rMulRealRealSnd, TST_rMul),
    E(SND_fn_rMulRealRealQuickSnd, TST_rMul),
    E(SND_fn_rDivRealRealSnd, TST_rDiv),
    E(SND_fn_rAbsRealSnd, TST_rAbs),
    E(SND_fn_rNormeVectorSnd, TST_rNorme),
    E(SND_fn_rPseudoNormeVectorSnd, TST_rPseudoNorme),
    E(SND_fn_rScalaireVectorSnd, TST_rScalaire),
    E(SND_fn_rPseudoScalaireNormeVectorSnd, TST_rScalaire),
    E(SND_fn_vProduitVectorSnd, TST_vProduit),
    E(SND_fn_vInitThreadSnd, TST_vNothing),
    E(SND_fn_vDesInitThreadSnd, TST_vNothing),
    E(SND_fn_vEnterCriticalSectionThreadSnd_, TST_vNothing),
    E(SND_fn_vQuitCriticalSectionThreadSnd, TST_vNothing),
    E(SND_fn_vMouchardThreadsnd, TST_vMouchard),
    E(SND_fn_vWaitForValueThreadSnd, TST_vWait),
    E(SND_fn_bTestSnd_Pentium, TST_lOne),
    E(SND_fn_bTestSnd_MMX, TST_lOne),
    E(SND_fn_bTestSnd_WinMM, TST_bWinMM),
    E(SND_fn_bTestSnd_Win32, TST_lOne),
    E(dbgSND_fn_vAddVoiceSample, TST_vAddVoice),
    E(dbgSND_fn_vSetParVoiceSample, TST_vSetParVoice),
    E(dbgSND_fn_vDelVoiceSample, TST_vDelVoice),
};
#undef E

} // namespace

// Expects the plain name, without the leading underscore that the table's entries carry and the
// comparison skips.
SND_tdpfnAny TST_fn_p_fnHostService(const char *szName) {
  for (const stEntry &st : g_a_stEntries)
    if (strcmp(st.szName + 1, szName) == 0) return st.p_fn;
  return nullptr;
}

// Puts the answers back to their defaults as well as emptying the lists, so one test's settings
// don't reach the next. lLiveAllocs carries on, so a block allocated before the reset and freed
// after it still balances.
void TST_fn_vResetTestHost(const std::string &szDataFolder) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_stTstHost.a_stErrors.clear();
  g_stTstHost.a_szAsserts.clear();
  g_stTstHost.szDataFolder = szDataFolder;
  g_stTstHost.lErreurInitAnswer = 3;
  g_stTstHost.lErreurInitCalls = 0;
  g_stTstHost.ucPan = 64;
  g_stTstHost.ucFrontBack = 0;
  // 1.0 in 16.16, which leaves the pitch unchanged.
  g_stTstHost.rDoppler = 65536;
}

// Looks through all errors since the last reset, whatever their order or number.
bool TST_fn_bRaised(int32_t lCode) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  for (const stTstHostError &st : g_stTstHost.a_stErrors)
    if (st.lCode == lCode) return true;
  return false;
}
