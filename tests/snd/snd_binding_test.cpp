// Binding of the driver families and of velmo's services: the tables against the
// interface lists, velmo's export list, a driver library binding the host and calls
// crossing both ways, a driver missing a name.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/erm.h"
#include "platform/plat_dynlib.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_test_folder.h"

namespace {

// The interfaces as published, name for name.
const char *const C_a_szMpegNames[] = {
    "_SND_fn_lPlayMPEG@20",
    "_SND_fn_vRemoveCallbackMPEG@4",
    "_SND_fn_bSetParamMPEG@8",
    "_SND_fn_bTestIsPlayingMPEG@4",
    "_SND_fn_vStopMPEG@4",
    "_SND_fn_vPauseMPEG@4",
    "_SND_fn_vResumeMPEG@4",
    "_SND_fn_iInitMPEG@4",
    "_SND_fn_bTestInitMPEG@0",
    "_SND_fn_vDesInitMPEG@0",
    "_SND_fn_tdGetResForVoiceMPEG@4",
    "_SND_fn_vConvertResDiskToMemMPEG@12",
    "_SND_fn_bLoadResScriptMPEG@8",
    "_SND_fn_bLoadResBinaryMPEG@12",
    "_SND_fn_vUnLoadResMPEG@4",
    "_SND_fn_bIsResLoadedMPEG@4",
    "_SND_fn_rGetPosMPEG@4",
    "_SND_fn_rGetLengthMPEG@4",
    "_SND_fn_lPlayTransitionMPEG@12",
    "_SND_fn_bSetNextTransitionMPEG@8",
    "_SND_fn_vStopTransitionMPEG@4",
    "_SND_fn_vPauseTransitionMPEG@4",
    "_SND_fn_vResumeTransitionMPEG@4",
    "_SND_fn_vReleaseDriverMPEG@0",
    "_SND_fn_vRestoreDriverMPEG@0",
    "_SND_fn_bCanFreeDataMPEG@0",
};

// The comparison with g_a_stSxdFunctions goes entry by entry, so the order counts as much as the
// spelling. The number after @ is the byte size of the arguments in the stdcall name scheme:
// lPlaySxd@20 takes five of 4 bytes, as the calls below pass. The last name ends in Sample, not
// Sxd, and has to stay so to match.
const char *const C_a_szSxdNames[] = {
    "_SND_fn_lPlaySxd@20",
    "_SND_fn_vRemoveCallbackSxd@4",
    "_SND_fn_bSetParamSxd@8",
    "_SND_fn_bTestIsPlayingSxd@4",
    "_SND_fn_vStopSxd@4",
    "_SND_fn_vPauseSxd@4",
    "_SND_fn_vResumeSxd@4",
    "_SND_fn_vSetSoundVolumeSxd@4",
    "_SND_fn_ucGetSoundVolumeSxd@0",
    "_SND_fn_vSetStereoSxd@4",
    "_SND_fn_bGetStereoSxd@0",
    "_SND_fn_iInitSxd@4",
    "_SND_fn_bTestInitSxd@0",
    "_SND_fn_vDesInitSxd@0",
    "_SND_fn_iInitBnkSxd@4",
    "_SND_fn_bTestInitBnkSxd@4",
    "_SND_fn_vDesInitBnkSxd@4",
    "_SND_fn_vDesInitAllBnkSxd@0",
    "_SND_fn_vSetEffectSxd@4",
    "_SND_fn_lCreateMicroSxd@4",
    "_SND_fn_vSetMicroParamSxd@8",
    "_SND_fn_vDestroyMicroSxd@4",
    "_SND_fn_lCreateNewBufferSxd@28",
    "_SND_fn_vSetParamBufferSxd@8",
    "_SND_fn_vDeleteBufferSxd@4",
    "_SND_fn_vPauseBufferSxd@4",
    "_SND_fn_vResumeBufferSxd@4",
    "_SND_fn_pvGetPtrBufferSxd@4",
    "_SND_fn_rGetPosBufferSxd@4",
    "_SND_fn_vConvertResDiskToMemSxd@12",
    "_SND_fn_bLoadResScriptSxd@8",
    "_SND_fn_bLoadResBinarySxd@12",
    "_SND_fn_vUnLoadResSxd@4",
    "_SND_fn_bIsResLoadedSxd@4",
    "_SND_fn_rGetPosSxd@4",
    "_SND_fn_rGetLengthSxd@4",
    "_SND_fn_lPlayTransitionSxd@12",
    "_SND_fn_bSetNextTransitionSxd@8",
    "_SND_fn_vStopTransitionSxd@4",
    "_SND_fn_vPauseTransitionSxd@4",
    "_SND_fn_vResumeTransitionSxd@4",
    "_SND_fn_vReleaseDriverSxd@0",
    "_SND_fn_vRestoreDriverSxd@0",
    "_SND_fn_vGetTargetLabelSxd@8",
    "_SND_fn_vSetupTargetSxd@0",
    "_SND_fn_bCanSetupTargetSxd@0",
    "_SND_fn_bCanFreeDataSample@0",
};

// The order is again the table's. lPlayMidiWithFade@28 takes 28 / 4 = 7 arguments, two more than
// lPlayMidi@20.
const char *const C_a_szMidiNames[] = {
    "_SND_fn_bLoadResScriptMidi@8", "_SND_fn_bLoadResBinaryMidi@12",
    "_SND_fn_bIsResLoadedMidi@4",   "_SND_fn_bSetParamMidi@8",
    "_SND_fn_bTestInitMidi@0",      "_SND_fn_bTestIsPlayingMidi@4",
    "_SND_fn_iInitMidi@4",          "_SND_fn_lPlayMidi@20",
    "_SND_fn_lPlayMidiWithFade@28", "_SND_fn_vConvertResDiskToMemMidi@12",
    "_SND_fn_vDesInitMidi@0",       "_SND_fn_vPauseMidi@4",
    "_SND_fn_vResumeMidi@4",        "_SND_fn_vRemoveCallbackMidi@4",
    "_SND_fn_vStopMidi@4",          "_SND_fn_vUnLoadResMidi@4",
    "_SND_fn_vReleaseDriverMidi@0", "_SND_fn_vRestoreDriverMidi@0",
    "_SND_fn_rGetPosMidi@4",        "_SND_fn_rGetLengthMidi@4",
    "_SND_fn_bCanFreeDataMidi@0",
};

// The two bLoadRes names write Cd and the others CD. Names are compared letter for letter, so
// evening out the case here would break the match with the table.
const char *const C_a_szCdNames[] = {
    "_SND_fn_bLoadResScriptCd@8",  "_SND_fn_bLoadResBinaryCd@12",
    "_SND_fn_bSetParamCD@8",       "_SND_fn_bTestInitCD@0",
    "_SND_fn_bTestIsPlayingCD@4",  "_SND_fn_iInitCD@4",
    "_SND_fn_lNextCDTrack@0",      "_SND_fn_lPlayCD@20",
    "_SND_fn_lPlayCDWithFade@28",  "_SND_fn_vConvertResDiskToMemCD@12",
    "_SND_fn_vDesInitCD@0",        "_SND_fn_vPauseCD@4",
    "_SND_fn_vRemoveCallbackCD@4", "_SND_fn_vResumeCD@4",
    "_SND_fn_vStopCD@4",           "_SND_fn_vStopCDWithFade@8",
    "_SND_fn_vReleaseDriverCD@0",  "_SND_fn_vRestoreDriverCD@0",
    "_SND_fn_rGetPosCD@4",         "_SND_fn_rGetLengthCD@4",
};

// 57 names in the order in which a driver library keeps its host entries. The driver test reads
// both lists by the same index, so a name moved here fails there. The panel test derives its 53
// names by dropping the three SndEx names and vResizeMemoryBlockSnd.
const char *const C_a_szHostBindNames[] = {
    "_SND_fn_vGetHModuleMpeg@0",
    "_SND_fn_vGetHModuleWav@0",
    "_SND_fn_vGetHModuleCd@0",
    "_SND_fn_vDisplayError@8",
    "_SND_fn_iErreurInit@4",
    "__snd_assert@12",
    "_snd_erreur_init@4",
    "_SND_fn_vInitMallocSnd@0",
    "_SND_fn_vDesInitMallocSnd@0",
    "_SND_fn_pvMallocSnd@4",
    "_SND_fn_pvReAllocSnd@8",
    "_SND_fn_vFreeSnd@4",
    "_SND_fn_pvMallocSndEx@8",
    "_SND_fn_pvReAllocSndEx@12",
    "_SND_fn_vFreeSndEx@8",
    "_SND_fn_vResizeMemoryBlockSnd@8",
    "_SND_fn_bLoadDataInMem@16",
    "_SND_fn_bLoadDataInMemAndSwap@20",
    "_SND_fn_bSetCurrentDirectory@4",
    "_SND_fn_dwFileSndLength@4",
    "_SND_fn_dwWriteFileSnd@12",
    "_SND_fn_vAddDataDirectory@4",
    "_SND_fn_bGetOneDataDirectory@12",
    "_SND_fn_iGetNumberOfDataDirectory@0",
    "_SND_fn_iGetIdDataDirectory@4",
    "_SND_fn_bIsDataDirectory@4",
    "_SND_fn_vResolveFileName@8",
    "_SND_fn_dwReadFileSnd@12",
    "_SND_fn_dwSeekFileSnd@12",
    "_SND_fn_hOpenFileReadSnd@4",
    "_SND_fn_vCloseFileSnd@4",
    "_SND_fn_ucDistanceToVolume@4",
    "_SND_fn_rDopplerPitch@16",
    "_SND_fn_ucPositionToPan@16",
    "_SND_fn_ucPositionToDolby@12",
    "_SND_fn_rMulRealRealSnd@8",
    "_SND_fn_rMulRealRealQuickSnd@8",
    "_SND_fn_rDivRealRealSnd@8",
    "_SND_fn_rAbsRealSnd@4",
    "_SND_fn_rNormeVectorSnd@4",
    "_SND_fn_rPseudoNormeVectorSnd@4",
    "_SND_fn_rScalaireVectorSnd@8",
    "_SND_fn_rPseudoScalaireNormeVectorSnd@8",
    "_SND_fn_vProduitVectorSnd@12",
    "_SND_fn_vInitThreadSnd@0",
    "_SND_fn_vDesInitThreadSnd@0",
    "_SND_fn_vEnterCriticalSectionThreadSnd_@0",
    "_SND_fn_vQuitCriticalSectionThreadSnd@0",
    "_SND_fn_vMouchardThreadsnd@8",
    "_SND_fn_vWaitForValueThreadSnd@8",
    "_SND_fn_bTestSnd_Pentium@0",
    "_SND_fn_bTestSnd_MMX@0",
    "_SND_fn_bTestSnd_WinMM@4",
    "_SND_fn_bTestSnd_Win32@0",
    "_dbgSND_fn_vAddVoiceSample@12",
    "_dbgSND_fn_vSetParVoiceSample@8",
    "_dbgSND_fn_vDelVoiceSample@4",
};

// 63 names in the order of g_a_stSndExports. Six of them are not in the host list, for example
// vInitErrorSnd and vSetSoftDirectory, which leaves its 57. SND_fn_rGetRandomSnd_ has no leading
// underscore and no @ part, so fn_szSymbol passes it through unchanged.
const char *const C_a_szExportNames[] = {
    "_SND_fn_vDisplayError@8",
    "_SND_fn_vInitErrorSnd@0",
    "_SND_fn_vDesInitErrorSnd@0",
    "__snd_assert@12",
    "_snd_erreur_init@4",
    "_SND_fn_iErreurInit@4",
    "_SND_fn_vInitMallocSnd@0",
    "_SND_fn_vDesInitMallocSnd@0",
    "_SND_fn_pvMallocSnd@4",
    "_SND_fn_pvMallocSndEx@8",
    "_SND_fn_pvReAllocSnd@8",
    "_SND_fn_pvReAllocSndEx@12",
    "_SND_fn_vFreeSnd@4",
    "_SND_fn_vFreeSndEx@8",
    "_SND_fn_vResizeMemoryBlockSnd@8",
    "_SND_fn_rMulRealRealSnd@8",
    "_SND_fn_rMulRealRealQuickSnd@8",
    "_SND_fn_rDivRealRealSnd@8",
    "_SND_fn_rAbsRealSnd@4",
    "_SND_fn_rNormeVectorSnd@4",
    "_SND_fn_rPseudoNormeVectorSnd@4",
    "_SND_fn_rScalaireVectorSnd@8",
    "_SND_fn_rPseudoScalaireNormeVectorSnd@8",
    "_SND_fn_vProduitVectorSnd@12",
    "_SND_fn_vSetDistanceForVolume@8",
    "_SND_fn_ucDistanceToVolume@4",
    "_SND_fn_rDopplerPitch@16",
    "_SND_fn_ucPositionToPan@16",
    "_SND_fn_ucPositionToDolby@12",
    "_SND_fn_vSetSoftDirectory@4",
    "_SND_fn_szGetSoftDirectory@0",
    "_SND_fn_vAddDataDirectory@4",
    "_SND_fn_bGetOneDataDirectory@12",
    "_SND_fn_iGetNumberOfDataDirectory@0",
    "_SND_fn_iGetIdDataDirectory@4",
    "_SND_fn_bIsDataDirectory@4",
    "_SND_fn_vResolveFileName@8",
    "_SND_fn_bSetCurrentDirectory@4",
    "_SND_fn_bLoadDataInMemAndSwap@20",
    "_SND_fn_bLoadDataInMem@16",
    "_SND_fn_dwFileSndLength@4",
    "_SND_fn_hOpenFileReadSnd@4",
    "_SND_fn_dwReadFileSnd@12",
    "_SND_fn_dwWriteFileSnd@12",
    "_SND_fn_dwSeekFileSnd@12",
    "_SND_fn_vCloseFileSnd@4",
    "_SND_fn_vInitThreadSnd@0",
    "_SND_fn_vDesInitThreadSnd@0",
    "_SND_fn_vMouchardThreadsnd@8",
    "_SND_fn_vEnterCriticalSectionThreadSnd_@0",
    "_SND_fn_vQuitCriticalSectionThreadSnd@0",
    "_SND_fn_vWaitForValueThreadSnd@8",
    "SND_fn_rGetRandomSnd_",
    "_SND_fn_bTestSnd_Pentium@0",
    "_SND_fn_bTestSnd_MMX@0",
    "_SND_fn_bTestSnd_WinMM@4",
    "_SND_fn_bTestSnd_Win32@0",
    "_SND_fn_vGetHModuleMpeg@0",
    "_SND_fn_vGetHModuleWav@0",
    "_SND_fn_vGetHModuleCd@0",
    "_dbgSND_fn_vAddVoiceSample@12",
    "_dbgSND_fn_vSetParVoiceSample@8",
    "_dbgSND_fn_vDelVoiceSample@4",
};

// Taking the array by reference lets N be deduced, so a table that gains or loses an entry changes
// the length of the result and fails the comparison. Table order is kept.
template <size_t N> std::vector<std::string> fn_a_szNames(const stSndDriverFunctions (&a_st)[N]) {
  std::vector<std::string> a_sz;
  for (const stSndDriverFunctions &st : a_st) a_sz.push_back(st.szName);
  return a_sz;
}
// Copying into std::string makes the later comparison one of text; raw pointers would be compared
// by address.
template <size_t N> std::vector<std::string> fn_a_szList(const char *const (&a_sz)[N]) {
  return std::vector<std::string>(a_sz, a_sz + N);
}
// "_Name@N" gives Name.
std::string fn_szSymbol(const std::string &szDecorated) {
  // The search runs from the end because the argument size is the last part of a decorated name.
  size_t ulAt = szDecorated.rfind('@');
  // Both marks are needed: a name lacking either one is taken as already plain.
  if (szDecorated[0] != '_' || ulAt == std::string::npos) return szDecorated;
  // One underscore goes, not all: "__snd_assert@12" has its @ at index 12, so substr(1, 11) gives
  // "_snd_assert", which still starts with an underscore.
  return szDecorated.substr(1, ulAt - 1);
}

// The defined names of an ELF file's dynamic symbol table.
std::set<std::string> fn_a_szDynamicSymbols(const std::string &szFile) {
  // A file that cannot be opened leaves the buffer empty and so gives an empty set; the comparison
  // with the service list then fails instead of the reader crashing.
  std::ifstream xIn(szFile, std::ios::binary);
  std::vector<char> a_c((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  // Reads an unsigned field of up to 8 bytes at a file offset. The bytes land in the low end of a
  // zeroed 64-bit value, so a 2-byte field needs no masking on a little-endian machine. A field
  // past the end of the file reads as 0.
  auto fn_ull = [&](size_t ulAt, size_t ulBytes) {
    uint64_t ull = 0;
    if (ulAt + ulBytes <= a_c.size()) std::memcpy(&ull, &a_c[ulAt], ulBytes); // little-endian
    return ull;
  };
  std::set<std::string> a_szNames;
  // The ELF64 header is 64 bytes long, and its byte 4 gives the class, where 2 means 64-bit. The
  // field offsets used below hold for that class alone.
  if (a_c.size() < 64 || a_c[4] != 2) return a_szNames; // ELF64 only
  // Offset of the section header table, size of one header and number of headers. The walk goes
  // through the sections, so a file without section headers gives no names.
  uint64_t ullShOff = fn_ull(0x28, 8), ullShSize = fn_ull(0x3A, 2), ullShNum = fn_ull(0x3C, 2);
  for (uint64_t i = 0; i < ullShNum; ++i) {
    size_t ulSh = ullShOff + i * ullShSize;
    if (fn_ull(ulSh + 4, 4) != 11) continue; // the dynamic symbol table
    // File offset, total size and entry size of the symbol table, as its section header gives
    // them.
    uint64_t ullOff = fn_ull(ulSh + 0x18, 8), ullSize = fn_ull(ulSh + 0x20, 8), ullEnt = fn_ull(ulSh + 0x38, 8);
    // The link field of a symbol table's header is the index of the section holding its strings,
    // so the names are found through that header and not by a section name.
    size_t ulStr = ullShOff + fn_ull(ulSh + 0x28, 4) * ullShSize;
    uint64_t ullStrOff = fn_ull(ulStr + 0x18, 8);
    // An entry size of 0 would never advance, so it ends the loop at once. An incomplete last
    // entry is left out: 50 bytes with entries of 24 give two symbols.
    for (uint64_t ullSym = ullOff; ullEnt != 0 && ullSym + ullEnt <= ullOff + ullSize; ullSym += ullEnt) {
      // The 2-byte section index is 0 for a symbol the file imports from elsewhere. Without this
      // skip the C and C++ library functions it calls would count as exports.
      if (fn_ull(ullSym + 6, 2) == 0) continue; // undefined here
      // A symbol holds its name as an offset into the string section, which has to be added to
      // that section's own place in the file.
      size_t ulName = ullStrOff + fn_ull(ullSym, 4);
      if (ulName < a_c.size()) a_szNames.insert(std::string(&a_c[ulName]));
    }
  }
  return a_szNames;
}

// The driver tables, module handles and switches are globals that outlive a test, so this fixture
// puts them back to a known state on both sides of each one.
class SndBindingTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    // The error module's registration is kept for the whole process, so it is done just when no
    // earlier test has done it.
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDriverBindings();
    // A configuration can switch families off through these flags, so they start as on whatever
    // ran before.
    g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 1;
    g_uwSndLastError = 0;
  }
  void TearDown() override {
    // The drivers are freed while the module handles are still set. The handles are nulled next,
    // so that no later test sees one of an unloaded library, and the bindings are reset last.
    SND_fn_vFreeDrivers();
    g_hModuleWav = g_hModuleCd = g_hModuleMpeg = nullptr;
    SND_fn_vResetDriverBindings();
    // The soft directory pointed into this test's own folder; left so, a later test would look for
    // its drivers there.
    SND_fn_vSetSoftDirectory(".");
    SndFolderTest::TearDown();
  }
  // A soft directory holding the test drivers and a configuration.
  void fn_vInstall(const std::string &szIni) {
    // The paths are relative while the soft directory is given from m_szFolder, so the two agree
    // as long as the current directory is the test folder.
    std::filesystem::create_directories("Qvx/dll");
    // copy_file reports an error when the target exists, so a test can install once in its folder.
    for (const char *szLib : {"tstbvd.dll", "tsmbvd.dll"})
      std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, std::string("Qvx/dll/") + szLib);
    fn_vWriteText("Qvx/dll/SND_Qvx.INI", szIni);
    // The directory is passed with backslashes, though the files were made with forward slashes,
    // so the path handling of the sound code is exercised too.
    SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
  }
  stSndInitRecord m_stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
};

TEST_F(SndBindingTest, TablesFollowTheInterfaceListsNameForName) {
  EXPECT_EQ(fn_a_szNames(g_a_stMpegFunctions), fn_a_szList(C_a_szMpegNames));
  EXPECT_EQ(fn_a_szNames(g_a_stSxdFunctions), fn_a_szList(C_a_szSxdNames));
  EXPECT_EQ(fn_a_szNames(g_a_stMidiFunctions), fn_a_szList(C_a_szMidiNames));
  EXPECT_EQ(fn_a_szNames(g_a_stCdFunctions), fn_a_szList(C_a_szCdNames));
  std::vector<std::string> a_szExports, a_szBound, a_szPanel;
  for (const stSndExport &st : g_a_stSndExports) {
    a_szExports.push_back(st.szName);
    // The mark 'A' puts a service in both lists and 'D' in the drivers' list alone. The counts 57
    // and 53 below therefore mean 53 services marked 'A' and four marked 'D'.
    if (st.cBound == 'A' || st.cBound == 'D') a_szBound.push_back(st.szName);
    if (st.cBound == 'A') a_szPanel.push_back(st.szName);
  }
  EXPECT_EQ(a_szExports, fn_a_szList(C_a_szExportNames));
  EXPECT_EQ(a_szBound.size(), 57u);
  EXPECT_EQ(a_szPanel.size(), 53u);
  // The drivers' host list holds the same 57 names in its own order.
  std::multiset<std::string> a_szHost(std::begin(C_a_szHostBindNames), std::end(C_a_szHostBindNames));
  // Multisets ignore the order but still count repeats: a name listed twice in place of another
  // would show.
  EXPECT_EQ(a_szHost, std::multiset<std::string>(a_szBound.begin(), a_szBound.end()));
}

TEST_F(SndBindingTest, TheProgramExportsExactlyItsServiceList) {
  void *p_vProgram = PLT_fn_p_vGetProgramModule();
  ASSERT_NE(p_vProgram, nullptr);
  // The program is asked for the decorated names just as the list writes them, while driver
  // libraries are asked for the plain symbol that fn_szSymbol gives.
  for (const stSndExport &st : g_a_stSndExports)
    EXPECT_EQ(PLT_fn_p_vGetProcAddress(p_vProgram, st.szName), reinterpret_cast<void *>(st.p_fnFunction)) << st.szName;
  // The program's own forwarders and internal functions stay inside it.
  for (const char *szName :
       {"_SND_fn_lPlaySxd@20", "_SND_fn_iInitMidi@4", "_SND_fn_lPlayMPEG@20", "SND_fn_vLogLine", "fn_bQueueComment"})
    EXPECT_EQ(PLT_fn_p_vGetProcAddress(p_vProgram, szName), nullptr) << szName;

  // velmo itself defines exactly the list among its dynamic symbols: no C++ library
  // instantiation, entry point or linker marker beside it.
  const std::set<std::string> a_szOwn = fn_a_szDynamicSymbols(std::string(ZARN_BIN_DIR) + "/velmo");
  std::set<std::string> a_szList;
  for (const stSndExport &st : g_a_stSndExports) a_szList.insert(fn_szSymbol(st.szName));
  // Equality of the two sets catches an extra symbol as well as a lacking one. The symbols in the
  // file are plain names, which is why the list went through fn_szSymbol first.
  EXPECT_EQ(a_szOwn, a_szList);
}

TEST_F(SndBindingTest, WithoutLibrariesEveryFamilyRunsItsDefaultStubs) {
  // A null module stands for a family without a library. Midi gets no binding call here, so its
  // stubs are those left by the reset in SetUp.
  SND_fn_vBindSxdDriver(nullptr);
  SND_fn_vBindCdDriver(nullptr);
  SND_fn_vBindMpegDriver(nullptr);
  // One enumerator indexes both the function table and the stub table, so the two have to stay in
  // the same order.
  for (long l = 0; l < E_lSndNbSxd; ++l) EXPECT_EQ(g_a_stSxdFunctions[l].p_fnFunction, g_a_p_fnSxdStubs[l]);
  for (long l = 0; l < E_lSndNbCd; ++l) EXPECT_EQ(g_a_stCdFunctions[l].p_fnFunction, g_a_p_fnCdStubs[l]);
  stSoundResource stRes{};
  // -1 is the answer for no voice. The plain play stubs of the four families give it, whereas the
  // Midi play with fade further down gives 0.
  EXPECT_EQ(SND_fn_lPlaySxd(&stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(SND_fn_lPlayMidi(&stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(SND_fn_lPlayCD(&stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(SND_fn_lPlayMPEG(&stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(SND_fn_tdGetResForVoiceMPEG(7), 0);
  EXPECT_EQ(SND_fn_iInitMidi(&m_stInit), 0);
  EXPECT_EQ(SND_fn_iInitCD(&m_stInit), 0);
  EXPECT_EQ(SND_fn_lPlayMidiWithFade(&stRes, nullptr, 0, nullptr, 0, 1, 2), 0);
  EXPECT_EQ(SND_fn_pvGetPtrBufferSxd(3), nullptr);
  EXPECT_EQ(SND_fn_bCanFreeDataSample(), 0);
  SND_fn_vStopCDWithFade(1, 2); // does nothing
  // A second binding changes nothing.
  SND_fn_vBindSxdDriver(PLT_fn_p_vGetProgramModule());
  // The module passed was not null, yet the stubs stay: a family keeps its first binding until
  // SND_fn_vResetDriverBindings. That is why SetUp has to call it.
  EXPECT_EQ(g_a_stSxdFunctions[E_SND_fn_lPlaySxd].p_fnFunction, g_a_p_fnSxdStubs[E_SND_fn_lPlaySxd]);
}

TEST_F(SndBindingTest, ADriverBindsTheHostServicesAndCallsCrossBothWays) {
  // The configured name is the first three letters of the file: tst leads to tstbvd.dll.
  fn_vInstall("[DLL_Sxd]\nUnconditionnal=tst\n");
  SND_fn_vInitDrivers(&m_stInit);
  ASSERT_NE(g_hModuleWav, nullptr);
  EXPECT_EQ(g_hModuleCd, nullptr);
  EXPECT_EQ(g_hModuleMpeg, nullptr);
  // Every entry holds the library's function of that name.
  for (const stSndDriverFunctions &st : g_a_stSxdFunctions)
    EXPECT_EQ(reinterpret_cast<void *>(st.p_fnFunction),
              PLT_fn_p_vGetProcAddress(g_hModuleWav, fn_szSymbol(st.szName).c_str()))
        << st.szName;

  // The driver's start-up binds velmo's services from the host module.
  ASSERT_EQ(SND_fn_iInitSxd(&m_stInit), 3);
  auto p_fnBound = reinterpret_cast<int32_t (*)()>(PLT_fn_p_vGetProcAddress(g_hModuleWav, "TST_fn_bHostBound"));
  auto p_fnEntry = reinterpret_cast<void *(*)(int32_t)>(PLT_fn_p_vGetProcAddress(g_hModuleWav, "TST_fn_p_vHostEntry"));
  auto p_fnEntryName =
      reinterpret_cast<const char *(*)(int32_t)>(PLT_fn_p_vGetProcAddress(g_hModuleWav, "TST_fn_szHostEntryName"));
  auto p_fnWav = reinterpret_cast<void *(*)()>(PLT_fn_p_vGetProcAddress(g_hModuleWav, "TST_fn_p_vModuleWav"));
  // These pointers are called next, so a name the library lacks has to stop the test here.
  ASSERT_TRUE(p_fnBound && p_fnEntry && p_fnEntryName && p_fnWav);
  EXPECT_EQ(p_fnBound(), 1);
  EXPECT_EQ(p_fnWav(), g_hModuleWav);
  // A wrong name at a position ends the test, since the address comparison after it would then be
  // about another service.
  for (int32_t l = 0; l < 57; ++l) {
    ASSERT_STREQ(p_fnEntryName(l), C_a_szHostBindNames[l]);
    EXPECT_EQ(p_fnEntry(l), SND_fn_pvGetExport(C_a_szHostBindNames[l])) << C_a_szHostBindNames[l];
  }

  // velmo -> driver -> velmo's memory and maths -> back.
  stSoundResource stRes{};
  stRes.lId = 5;
  // The count is taken as a base, because blocks from before this point may still be live; the
  // checks look at the difference.
  int32_t lLive = g_stSndAccounting.lLive;
  tdlSndVoice hVoice = SND_fn_lPlaySxd(&stRes, nullptr, 0, nullptr, 0);
  ASSERT_NE(hVoice, -1);
  // The voice is the address of a number the driver computed: id 5 comes back as 10 * C_rOne,
  // which shows that the resource reached the driver.
  EXPECT_EQ(*reinterpret_cast<int32_t *>(hVoice), 10 * C_rOne);
  // One more live block means that the driver's allocation went through velmo's accounted memory;
  // stopping the voice has to bring the count back.
  EXPECT_EQ(g_stSndAccounting.lLive, lLive + 1);
  SND_fn_vStopSxd(hVoice);
  EXPECT_EQ(g_stSndAccounting.lLive, lLive);
  // Filling the label with x first makes a call that writes nothing show up in the comparison.
  char szLabel[8] = "xxxxxxx";
  SND_fn_vGetTargetLabelSxd(szLabel, sizeof szLabel);
  EXPECT_STREQ(szLabel, "tt");
  // No MPEG library in velmo's configuration: the driver's MPEG list is its stubs.
  EXPECT_EQ(SND_fn_bCanSetupTargetSxd(), 1);
}

TEST_F(SndBindingTest, ADriverMissingANameGetsTheStubAndALogLine) {
  fn_vInstall("[DLL_Sxd]\nUnconditionnal=tsm\n");
  ::testing::internal::CaptureStderr();
  SND_fn_vInitDrivers(&m_stInit);
  std::string szLog = ::testing::internal::GetCapturedStderr();
  // One lacking name does not reject the library: it stays loaded, and just that entry falls back.
  ASSERT_NE(g_hModuleWav, nullptr);
  EXPECT_NE(szLog.find("tsmbvd.dll lacks _SND_fn_vGetTargetLabelSxd@8"), std::string::npos) << szLog;
  EXPECT_EQ(g_a_stSxdFunctions[E_SND_fn_vGetTargetLabelSxd].p_fnFunction,
            g_a_p_fnSxdStubs[E_SND_fn_vGetTargetLabelSxd]);
  char szLabel[4] = "abc";
  SND_fn_vGetTargetLabelSxd(szLabel, sizeof szLabel);
  // The stub leaves the caller's buffer alone, so the three letters and their terminator are still
  // there.
  EXPECT_STREQ(szLabel, "abc");
  // The other names are the library's.
  EXPECT_NE(g_a_stSxdFunctions[E_SND_fn_lPlaySxd].p_fnFunction, g_a_p_fnSxdStubs[E_SND_fn_lPlaySxd]);
}

TEST_F(SndBindingTest, ThePanelsHostListLeavesOutTheBlockIndexServices) {
  // The library is loaded directly, without configuration or driver tables, so the test has to
  // look up its start-up function itself.
  void *p_vPanel = PLT_fn_p_vLoadLibrary((std::string(ZARN_BIN_DIR) + "/tspbvd.dll").c_str());
  ASSERT_NE(p_vPanel, nullptr) << PLT_fn_szLibraryError();
  auto p_fnInit =
      reinterpret_cast<int32_t (*)(const stSndInitRecord *)>(PLT_fn_p_vGetProcAddress(p_vPanel, "SND_fn_iInitSxd"));
  auto p_fnCount = reinterpret_cast<int32_t (*)()>(PLT_fn_p_vGetProcAddress(p_vPanel, "TST_fn_lHostEntries"));
  auto p_fnEntry = reinterpret_cast<void *(*)(int32_t)>(PLT_fn_p_vGetProcAddress(p_vPanel, "TST_fn_p_vHostEntry"));
  auto p_fnEntryName =
      reinterpret_cast<const char *(*)(int32_t)>(PLT_fn_p_vGetProcAddress(p_vPanel, "TST_fn_szHostEntryName"));
  ASSERT_TRUE(p_fnInit && p_fnCount && p_fnEntry && p_fnEntryName);
  // The start-up comes before the entries are read, as it is what binds them from the module in
  // m_stInit.
  ASSERT_EQ(p_fnInit(&m_stInit), 3);
  ASSERT_EQ(p_fnCount(), 53);
  std::vector<std::string> a_szExpected;
  // The filter keeps the order of the 57 names and drops four: malloc, realloc and free ending in
  // SndEx, and the block resize. 57 - 4 = 53, the number the panel reports.
  for (const char *sz : C_a_szHostBindNames)
    if (std::strstr(sz, "SndEx@") == nullptr && std::strstr(sz, "ResizeMemoryBlock") == nullptr)
      a_szExpected.push_back(sz);
  ASSERT_EQ(a_szExpected.size(), 53u);
  for (int32_t l = 0; l < 53; ++l) {
    EXPECT_EQ(p_fnEntryName(l), a_szExpected[l]);
    EXPECT_EQ(p_fnEntry(l), SND_fn_pvGetExport(a_szExpected[l].c_str())) << a_szExpected[l];
  }
  PLT_fn_vFreeLibrary(p_vPanel);
}

} // namespace
