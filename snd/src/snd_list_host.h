// The services velmo exports to the driver libraries and the option panel: the one
// list from which velmo's declarations, its export table, its linker dynamic list and
// the drivers' forwarders and stubs are made.
//
// X(result, name, argument bytes, bound, (parameters), (arguments))
//   bound: A bound by the drivers and the panel, D by the drivers only, N by nobody,
//          P by nobody and exported under its plain name (not decorated).
// The decorated export name is "_" name "@" bytes; bytes is 4 x the parameter count
// (checked at compile time). Order: velmo's export table.
#pragma once
#include <atomic>
#include <cstdint>

#include "snd/src/snd_types.h"

// Two macro tables drive repeated expansion over velmo's services, so that one row feeds each use
// of a service. SND_LIST_HOST carries the full signature. Its parameter and argument lists are
// parenthesised so that their commas stay inside one macro argument. SND_LIST_HOSTBIND repeats the
// rows marked A and D, with 1 for A and 0 for D, and leaves out N and P. A service added, renamed
// or given another parameter must therefore change in both tables, with the same byte count: five
// parameters give 20, as in SND_fn_bLoadDataInMemAndSwap. Row order matters in each table and
// differs between them.
#define SND_LIST_HOST(X)                                                                                               \
  X(void, SND_fn_vDisplayError, 8, A, (uint16_t uwCode, const char *szText), (uwCode, szText))                         \
  X(void, SND_fn_vInitErrorSnd, 0, N, (), ())                                                                          \
  X(void, SND_fn_vDesInitErrorSnd, 0, N, (), ())                                                                       \
  X(void, _snd_assert, 12, A, (const char *szExpression, const char *szFile, int32_t lLine),                           \
    (szExpression, szFile, lLine))                                                                                     \
  X(int32_t, snd_erreur_init, 4, A, (int32_t lIgnored), (lIgnored))                                                    \
  X(int32_t, SND_fn_iErreurInit, 4, A, (int32_t lIgnored), (lIgnored))                                                 \
  X(void, SND_fn_vInitMallocSnd, 0, A, (), ())                                                                         \
  X(void, SND_fn_vDesInitMallocSnd, 0, A, (), ())                                                                      \
  X(void *, SND_fn_pvMallocSnd, 4, A, (uint32_t ulSize), (ulSize))                                                     \
  X(void *, SND_fn_pvMallocSndEx, 8, D, (uint8_t ucBlock, uint32_t ulSize), (ucBlock, ulSize))                         \
  X(void *, SND_fn_pvReAllocSnd, 8, A, (void *p_vOld, uint32_t ulSize), (p_vOld, ulSize))                              \
  X(void *, SND_fn_pvReAllocSndEx, 12, D, (uint8_t ucBlock, void *p_vOld, uint32_t ulSize), (ucBlock, p_vOld, ulSize)) \
  X(void, SND_fn_vFreeSnd, 4, A, (void *p_vPointer), (p_vPointer))                                                     \
  X(void, SND_fn_vFreeSndEx, 8, D, (uint8_t ucBlock, void *p_vPointer), (ucBlock, p_vPointer))                         \
  X(void, SND_fn_vResizeMemoryBlockSnd, 8, D, (uint8_t ucBlock, uint32_t ulSize), (ucBlock, ulSize))                   \
  X(tdrReal, SND_fn_rMulRealRealSnd, 8, A, (tdrReal rA, tdrReal rB), (rA, rB))                                         \
  X(tdrReal, SND_fn_rMulRealRealQuickSnd, 8, A, (tdrReal rA, tdrReal rB), (rA, rB))                                    \
  X(tdrReal, SND_fn_rDivRealRealSnd, 8, A, (tdrReal rA, tdrReal rB), (rA, rB))                                         \
  X(tdrReal, SND_fn_rAbsRealSnd, 4, A, (tdrReal rA), (rA))                                                             \
  X(tdrReal, SND_fn_rNormeVectorSnd, 4, A, (const stVector *p_stV), (p_stV))                                           \
  X(tdrReal, SND_fn_rPseudoNormeVectorSnd, 4, A, (const stVector *p_stV), (p_stV))                                     \
  X(tdrReal, SND_fn_rScalaireVectorSnd, 8, A, (const stVector *p_stU, const stVector *p_stV), (p_stU, p_stV))          \
  X(tdrReal, SND_fn_rPseudoScalaireNormeVectorSnd, 8, A, (const stVector *p_stU, const stVector *p_stV),               \
    (p_stU, p_stV))                                                                                                    \
  X(void, SND_fn_vProduitVectorSnd, 12, A, (const stVector *p_stU, const stVector *p_stV, stVector *p_stOut),          \
    (p_stU, p_stV, p_stOut))                                                                                           \
  X(void, SND_fn_vSetDistanceForVolume, 8, N, (const tdrReal *p_rSatur, const tdrReal *p_rFade), (p_rSatur, p_rFade))  \
  X(uint8_t, SND_fn_ucDistanceToVolume, 4, A, (tdrReal rDistance), (rDistance))                                        \
  X(tdrReal, SND_fn_rDopplerPitch, 16, A,                                                                              \
    (const stVector *p_stSndPos, const stVector *p_stSndSpeed, const stVector *p_stMicPos,                             \
     const stVector *p_stMicSpeed),                                                                                    \
    (p_stSndPos, p_stSndSpeed, p_stMicPos, p_stMicSpeed))                                                              \
  X(uint8_t, SND_fn_ucPositionToPan, 16, A,                                                                            \
    (const stVector *p_stSndPos, const stVector *p_stMicPos, const stVector *p_stMicNor, const stVector *p_stMicTan),  \
    (p_stSndPos, p_stMicPos, p_stMicNor, p_stMicTan))                                                                  \
  X(uint8_t, SND_fn_ucPositionToDolby, 12, A,                                                                          \
    (const stVector *p_stSndPos, const stVector *p_stMicPos, const stVector *p_stMicNor),                              \
    (p_stSndPos, p_stMicPos, p_stMicNor))                                                                              \
  X(void, SND_fn_vSetSoftDirectory, 4, N, (const char *szPath), (szPath))                                              \
  X(const char *, SND_fn_szGetSoftDirectory, 0, N, (), ())                                                             \
  X(void, SND_fn_vAddDataDirectory, 4, A, (const char *szPath), (szPath))                                              \
  X(int32_t, SND_fn_bGetOneDataDirectory, 12, A, (int32_t lIndex, char *szBuffer, int32_t lLength),                    \
    (lIndex, szBuffer, lLength))                                                                                       \
  X(int32_t, SND_fn_iGetNumberOfDataDirectory, 0, A, (), ())                                                           \
  X(int32_t, SND_fn_iGetIdDataDirectory, 4, A, (const char *szPath), (szPath))                                         \
  X(int32_t, SND_fn_bIsDataDirectory, 4, A, (const char *szPath), (szPath))                                            \
  X(void, SND_fn_vResolveFileName, 8, A, (const char *szName, char *szOut), (szName, szOut))                           \
  X(int32_t, SND_fn_bSetCurrentDirectory, 4, A, (const char *szPath), (szPath))                                        \
  X(int32_t, SND_fn_bLoadDataInMemAndSwap, 20, A,                                                                      \
    (void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset, int32_t bSwap),                          \
    (p_vBuffer, ulSize, szName, ulOffset, bSwap))                                                                      \
  X(int32_t, SND_fn_bLoadDataInMem, 16, A, (void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset),  \
    (p_vBuffer, ulSize, szName, ulOffset))                                                                             \
  X(uint32_t, SND_fn_dwFileSndLength, 4, A, (tdhSndFile hFile), (hFile))                                               \
  X(tdhSndFile, SND_fn_hOpenFileReadSnd, 4, A, (const char *szName), (szName))                                         \
  X(uint32_t, SND_fn_dwReadFileSnd, 12, A, (tdhSndFile hFile, uint32_t ulSize, void *p_vBuffer),                       \
    (hFile, ulSize, p_vBuffer))                                                                                        \
  X(uint32_t, SND_fn_dwWriteFileSnd, 12, A, (tdhSndFile hFile, uint32_t ulSize, const void *p_vBuffer),                \
    (hFile, ulSize, p_vBuffer))                                                                                        \
  X(uint32_t, SND_fn_dwSeekFileSnd, 12, A, (tdhSndFile hFile, int32_t lDistance, uint32_t ulMethod),                   \
    (hFile, lDistance, ulMethod))                                                                                      \
  X(void, SND_fn_vCloseFileSnd, 4, A, (tdhSndFile hFile), (hFile))                                                     \
  X(void, SND_fn_vInitThreadSnd, 0, A, (), ())                                                                         \
  X(void, SND_fn_vDesInitThreadSnd, 0, A, (), ())                                                                      \
  X(void, SND_fn_vMouchardThreadsnd, 8, A, (const char *szFile, int32_t lLine), (szFile, lLine))                       \
  X(void, SND_fn_vEnterCriticalSectionThreadSnd_, 0, A, (), ())                                                        \
  X(void, SND_fn_vQuitCriticalSectionThreadSnd, 0, A, (), ())                                                          \
  X(void, SND_fn_vWaitForValueThreadSnd, 8, A, (const std::atomic<int32_t> *p_lValue, int32_t lExpected),              \
    (p_lValue, lExpected))                                                                                             \
  X(tdrReal, SND_fn_rGetRandomSnd_, 4, P, (tdrReal rMax), (rMax))                                                      \
  X(int32_t, SND_fn_bTestSnd_Pentium, 0, A, (), ())                                                                    \
  X(int32_t, SND_fn_bTestSnd_MMX, 0, A, (), ())                                                                        \
  X(int32_t, SND_fn_bTestSnd_WinMM, 4, A, (const stSndWaveFormat *p_stFormat), (p_stFormat))                           \
  X(int32_t, SND_fn_bTestSnd_Win32, 0, A, (), ())                                                                      \
  X(void *, SND_fn_vGetHModuleMpeg, 0, A, (), ())                                                                      \
  X(void *, SND_fn_vGetHModuleWav, 0, A, (), ())                                                                       \
  X(void *, SND_fn_vGetHModuleCd, 0, A, (), ())                                                                        \
  X(void, dbgSND_fn_vAddVoiceSample, 12, A,                                                                            \
    (tdlSndVoice hVoice, const stSoundResource *p_stResource, const stSxdVoiceParam *p_stParam),                       \
    (hVoice, p_stResource, p_stParam))                                                                                 \
  X(void, dbgSND_fn_vSetParVoiceSample, 8, A, (tdlSndVoice hVoice, const stSxdVoiceParam *p_stParam),                  \
    (hVoice, p_stParam))                                                                                               \
  X(void, dbgSND_fn_vDelVoiceSample, 4, A, (tdlSndVoice hVoice), (hVoice))

// The drivers' host list, in their binding order: X(name, argument bytes, bound by the panel).
// The first three entries are the module-handle services read right after they are bound.
#define SND_LIST_HOSTBIND(X)                                                                                           \
  X(SND_fn_vGetHModuleMpeg, 0, 1)                                                                                      \
  X(SND_fn_vGetHModuleWav, 0, 1)                                                                                       \
  X(SND_fn_vGetHModuleCd, 0, 1)                                                                                        \
  X(SND_fn_vDisplayError, 8, 1)                                                                                        \
  X(SND_fn_iErreurInit, 4, 1)                                                                                          \
  X(_snd_assert, 12, 1)                                                                                                \
  X(snd_erreur_init, 4, 1)                                                                                             \
  X(SND_fn_vInitMallocSnd, 0, 1)                                                                                       \
  X(SND_fn_vDesInitMallocSnd, 0, 1)                                                                                    \
  X(SND_fn_pvMallocSnd, 4, 1)                                                                                          \
  X(SND_fn_pvReAllocSnd, 8, 1)                                                                                         \
  X(SND_fn_vFreeSnd, 4, 1)                                                                                             \
  X(SND_fn_pvMallocSndEx, 8, 0)                                                                                        \
  X(SND_fn_pvReAllocSndEx, 12, 0)                                                                                      \
  X(SND_fn_vFreeSndEx, 8, 0)                                                                                           \
  X(SND_fn_vResizeMemoryBlockSnd, 8, 0)                                                                                \
  X(SND_fn_bLoadDataInMem, 16, 1)                                                                                      \
  X(SND_fn_bLoadDataInMemAndSwap, 20, 1)                                                                               \
  X(SND_fn_bSetCurrentDirectory, 4, 1)                                                                                 \
  X(SND_fn_dwFileSndLength, 4, 1)                                                                                      \
  X(SND_fn_dwWriteFileSnd, 12, 1)                                                                                      \
  X(SND_fn_vAddDataDirectory, 4, 1)                                                                                    \
  X(SND_fn_bGetOneDataDirectory, 12, 1)                                                                                \
  X(SND_fn_iGetNumberOfDataDirectory, 0, 1)                                                                            \
  X(SND_fn_iGetIdDataDirectory, 4, 1)                                                                                  \
  X(SND_fn_bIsDataDirectory, 4, 1)                                                                                     \
  X(SND_fn_vResolveFileName, 8, 1)                                                                                     \
  X(SND_fn_dwReadFileSnd, 12, 1)                                                                                       \
  X(SND_fn_dwSeekFileSnd, 12, 1)                                                                                       \
  X(SND_fn_hOpenFileReadSnd, 4, 1)                                                                                     \
  X(SND_fn_vCloseFileSnd, 4, 1)                                                                                        \
  X(SND_fn_ucDistanceToVolume, 4, 1)                                                                                   \
  X(SND_fn_rDopplerPitch, 16, 1)                                                                                       \
  X(SND_fn_ucPositionToPan, 16, 1)                                                                                     \
  X(SND_fn_ucPositionToDolby, 12, 1)                                                                                   \
  X(SND_fn_rMulRealRealSnd, 8, 1)                                                                                      \
  X(SND_fn_rMulRealRealQuickSnd, 8, 1)                                                                                 \
  X(SND_fn_rDivRealRealSnd, 8, 1)                                                                                      \
  X(SND_fn_rAbsRealSnd, 4, 1)                                                                                          \
  X(SND_fn_rNormeVectorSnd, 4, 1)                                                                                      \
  X(SND_fn_rPseudoNormeVectorSnd, 4, 1)                                                                                \
  X(SND_fn_rScalaireVectorSnd, 8, 1)                                                                                   \
  X(SND_fn_rPseudoScalaireNormeVectorSnd, 8, 1)                                                                        \
  X(SND_fn_vProduitVectorSnd, 12, 1)                                                                                   \
  X(SND_fn_vInitThreadSnd, 0, 1)                                                                                       \
  X(SND_fn_vDesInitThreadSnd, 0, 1)                                                                                    \
  X(SND_fn_vEnterCriticalSectionThreadSnd_, 0, 1)                                                                      \
  X(SND_fn_vQuitCriticalSectionThreadSnd, 0, 1)                                                                        \
  X(SND_fn_vMouchardThreadsnd, 8, 1)                                                                                   \
  X(SND_fn_vWaitForValueThreadSnd, 8, 1)                                                                               \
  X(SND_fn_bTestSnd_Pentium, 0, 1)                                                                                     \
  X(SND_fn_bTestSnd_MMX, 0, 1)                                                                                         \
  X(SND_fn_bTestSnd_WinMM, 4, 1)                                                                                       \
  X(SND_fn_bTestSnd_Win32, 0, 1)                                                                                       \
  X(dbgSND_fn_vAddVoiceSample, 12, 1)                                                                                  \
  X(dbgSND_fn_vSetParVoiceSample, 8, 1)                                                                                \
  X(dbgSND_fn_vDelVoiceSample, 4, 1)
