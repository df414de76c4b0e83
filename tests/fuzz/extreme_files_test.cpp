// Extreme files, small fixtures written by the writers: counts near 2^31 and 2^32, negative
// lengths, offsets back into the header, cyclic next indices, an empty file, a folder in a
// file's place, masses at the ends of the range, names leaving their folder. Each is refused
// with the file error naming the file; vertices at the ends of the range read through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/settings.h"
#include "fuzz/fuzz_harness.h"
#include "platform/plat_input.h"
#include "platform/plat_joystick.h"
#include "sim/object3d.h"
#include "tools/writers/circuit_writer.h"
#include "tools/writers/dictionary_writer.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/object_writer.h"
#include "tools/writers/picture_files.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"

namespace {

// A block-file input of the "ksbf" target: the format byte, then the file.
tdaFzBytes fn_aKsbfInput(eKsbfFormat eFormat, bool bRecords, const tdaFzBytes &a_ucFile) {
  tdaFzBytes a_uc{static_cast<uint8_t>(eFormat | (bRecords ? 16 : 0))};
  a_uc.insert(a_uc.end(), a_ucFile.begin(), a_ucFile.end());
  return a_uc;
}

// A dictionary image with its masked header word i replaced.
tdaFzBytes fn_aBentHeaderWord(size_t ulWord, uint32_t ulValue) {
  tdaFzBytes a_uc = WRT_fn_aBuildKsbf(WRT_fn_stBuildDictionary(WRT_fn_stErrorDictionary()));
  KSBF_fn_vStoreLE(a_uc.data() + 4 * ulWord, KSBF_fn_ulMaskHeaderWord(ulValue, KSBF_C_ulKeyDictionary));
  return fn_aKsbfInput(KSBF_eFormatDictionary, false, a_uc);
}

// A record stream: an empty string, then a blob of the given count and four bytes.
tdaFzBytes fn_aBlobOfCount(uint32_t ulCount) {
  stWrtKsbf st = WRT_fn_stNewKsbf(KSBF_eFormatRoster, 1);
  WRT_fn_vKsbfString(st, "");
  WRT_fn_vKsbfU32(st, ulCount);
  WRT_fn_vKsbfU32(st, 0x01020304u);
  return fn_aKsbfInput(KSBF_eFormatRoster, true, WRT_fn_aBuildKsbf(st));
}

// A dictionary whose three counts (sections, entries, pool) are given.
tdaFzBytes fn_aDictionaryCounts(uint32_t ulSections, uint32_t ulEntries, uint32_t ulPool) {
  stWrtKsbf st = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  for (uint32_t ul : {ulSections, ulEntries, ulPool}) WRT_fn_vKsbfU32(st, ul);
  st.a_ucData.resize(st.a_ucData.size() + 200, 0);
  return FZ_fn_aPlainInput(st);
}

tdaFzBytes fn_aSetups(const std::function<void(stWrtSetup &)> &fn_vBend, long lDeclared = -1) {
  stWrtSetup st = WRT_fn_stSampleSetup("CAR0");
  fn_vBend(st);
  return FZ_fn_aPlainInput(WRT_fn_stBuildSetupFile({st, WRT_fn_stSampleSetup("CAR1")}, lDeclared));
}

// A circuit as the writers write it, as the raw input of the "circuit" target.
tdaFzBytes fn_aCircuit(const std::function<void(stWrtCircuit &)> &fn_vBend) {
  stWrtCircuit stC = WRT_fn_stMinimalCircuit(
      "Mini", {WRT_fn_stMakeFlatSector(0, 0, 10 * C_rOne, 0), WRT_fn_stMakeFlatSector(10 * C_rOne, 0, 10 * C_rOne, 0)});
  fn_vBend(stC);
  if (!WRT_fn_bWriteCircuit("EXTREME.TR6", stC)) return {};
  return FZ_fn_aRawInput(
      FZ_fn_aReadBytes(WRT_fn_szDataPath(FZ_fn_szInstall(), "EXTREME.TR6", eDataKindCircuits, g_szLanguage)));
}

// A decor model with lContacts contacts, placed lPlaced times in the first sector.
void fn_vManyPlacedContacts(stWrtCircuit &c, int32_t lContacts, int32_t lPlaced) {
  stWrtDecorModel stM;
  stM.szName = "Box\\MiniTex";
  stM.stTexture = WRT_fn_stMakeCircuitProject("MiniTex", 1);
  stM.stObject = WRT_fn_stMakeOldBox(2 * C_rOne, 2 * C_rOne, 2 * C_rOne, 0x112233);
  stM.rMass = 10 * C_rOne;
  for (int32_t k = 0; k < lContacts; ++k) {
    stContact stC{};
    stC.rMass = C_rOne;
    stM.a_stContacts.push_back(stC);
  }
  c.stEnv.bPresent = true;
  c.stEnv.a_stModels = {stM};
  c.stEnv.a_a_stSectorDecor = {std::vector<stWrtPlaced>(static_cast<size_t>(lPlaced)), {}};
}

// The loose-file project of a car bank (the second seed) with one file replaced or added.
tdaFzBytes fn_aLooseWith(const std::string &szExtension, const std::string &szContent) {
  std::vector<tdaFzBytes> a_aSeeds;
  FZ_fn_p_stFindTarget("loosetextures")->p_fnSeeds(&a_aSeeds);
  auto a_stFiles = FZ_fn_a_stSplitFiles(a_aSeeds.at(1).data(), a_aSeeds.at(1).size());
  std::string szProject;
  for (const auto &st : a_stFiles)
    if (st.first.size() > 4 && st.first.substr(st.first.size() - 4) == ".CHP")
      szProject = st.first.substr(0, st.first.size() - 4);
  bool bReplaced = false;
  for (auto &st : a_stFiles)
    if (st.first == szProject + szExtension) {
      st.second.assign(szContent.begin(), szContent.end());
      bReplaced = true;
    }
  if (!bReplaced)
    a_stFiles.insert(a_stFiles.begin(), {szProject + szExtension, tdaFzBytes(szContent.begin(), szContent.end())});
  return FZ_fn_aJoinFiles(a_stFiles);
}

struct stExtremeCase {
  const char *szName;
  const char *szTarget;
  std::function<tdaFzBytes()> fn_aInput;
  const char *szExpected; // the refusal and the file it names
};

const stExtremeCase C_a_stCases[] = {
    {"entry_count_near_2_31", "ksbf", [] { return fn_aBentHeaderWord(1, 0x80000001u); }, "BINARY HEADER: FUZZ\\.BIN"},
    {"entry_count_near_2_32", "ksbf", [] { return fn_aBentHeaderWord(1, 0xFFFFFFFFu); }, "BINARY HEADER: FUZZ\\.BIN"},
    {"header_word_of_another_size", "ksbf", [] { return fn_aBentHeaderWord(0, 512 * 7); }, "BINARY HEADER: FUZZ\\.BIN"},
    {"section_offset_back_into_the_header", "ksbf",
     [] {
       stWrtKsbf st = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 2);
       WRT_fn_vKsbfU32(st, 7);
       WRT_fn_vKsbfMark(st);
       WRT_fn_vKsbfU32(st, 8);
       tdaFzBytes a_uc = WRT_fn_aBuildKsbf(st);
       // Table word 1 (file offset 12) names offset 4, the entry count.
       KSBF_fn_vStoreLE(a_uc.data() + 12, KSBF_fn_ulMaskHeaderWord(4, KSBF_C_ulKeyDictionary));
       return fn_aKsbfInput(KSBF_eFormatDictionary, false, a_uc);
     },
     "BINARY SEEK: FUZZ\\.BIN"},
    {"blob_count_near_2_31", "ksbf", [] { return fn_aBlobOfCount(0x80000000u); }, "BINARY BLOBSIZE: FUZZ\\.BIN"},
    {"blob_count_near_2_32", "ksbf", [] { return fn_aBlobOfCount(0xFFFFFFF0u); }, "BINARY BLOBSIZE: FUZZ\\.BIN"},
    {"empty_file", "ksbf", [] { return tdaFzBytes{KSBF_eFormatCircuit}; }, "BINARY READBUF: FUZZ\\.BIN"},
    {"dictionary_pool_of_minus_one", "dictionary", [] { return fn_aDictionaryCounts(1, 1, 0xFFFFFFFFu); },
     "BINARY COUNT: FUZZ\\.BMD"},
    {"dictionary_sections_near_2_31", "dictionary", [] { return fn_aDictionaryCounts(0x7FFFFFFFu, 1, 16); },
     "BINARY COUNT: FUZZ\\.BMD"},
    {"dictionary_empty_pool", "dictionary", [] { return fn_aDictionaryCounts(1, 1, 0); }, "FUZZ\\.BMD"},
    {"setup_count_near_2_31", "setup", [] { return fn_aSetups([](stWrtSetup &) {}, 0x7FFFFFFF); }, "FUZZ\\.CRS"},
    {"setup_count_of_minus_one", "setup", [] { return fn_aSetups([](stWrtSetup &) {}, 0xFFFFFFFFL); }, "FUZZ\\.CRS"},
    {"masses_at_the_end_of_the_range", "setup",
     [] {
       return fn_aSetups([](stWrtSetup &s) {
         s.rBodyMass = INT32_MAX;
         s.rFrontAxleMass = s.rRearAxleMass = INT32_MAX;
       });
     },
     "BINARY SETUPRANGE: FUZZ\\.CRS"},
    {"half_track_saturated_negative", "setup",
     [] { return fn_aSetups([](stWrtSetup &s) { s.fFrontHalfTrack = -1e30f; }); }, "BINARY SETUPRANGE: FUZZ\\.CRS"},
    {"rest_position_beyond_the_range", "setup",
     [] {
       return fn_aSetups([](stWrtSetup &s) {
         s.rFrontRadius = INT32_MIN + 1;
         s.fBodyHeight = 30000.0f;
       });
     },
     "BINARY SETUPRANGE: FUZZ\\.CRS"},
    {"travel_limit_beyond_the_range", "setup",
     [] { return fn_aSetups([](stWrtSetup &s) { s.aa_lWheel[0][1] = INT32_MIN; }); }, "BINARY SETUPRANGE: FUZZ\\.CRS"},
    {"cyclic_next_indices", "circuit",
     [] {
       return fn_aCircuit([](stWrtCircuit &c) { c.stEvents.a_stMacroTable = {{0, 0, 1}, {19, 0, 2}, {24, 0, 0}}; });
     },
     "BINARY ACTIONLOOP: FUZZ\\.TR6"},
    {"placed_objects_copying_many_contacts", "circuit",
     [] { return fn_aCircuit([](stWrtCircuit &c) { fn_vManyPlacedContacts(c, 200, 400); }); },
     "BINARY CONTACTCOPY: FUZZ\\.TR6"},
    {"description_first_number_2_31_negated", "loosetextures", [] { return fn_aLooseWith(".DPT", "-2147483648\n"); },
     "\\.DPT"},
    {"description_number_beyond_32_bits", "loosetextures", [] { return fn_aLooseWith(".DPT", "4294967297\n"); },
     "\\.DPT"},
    // Fixed-text boxes of the readers name the file too.
    {"texture_project_of_another_tag", "texproject",
     [] {
       stWrtKsbf st = WRT_fn_stNewKsbf(KSBF_eFormatCircuit, 1);
       WRT_fn_vKsbfString(st, "NOTAPROJECT");
       st.a_ucData.resize(st.a_ucData.size() + 64, 0);
       return FZ_fn_aPlainInput(st); // the full form
     },
     "Was expecting a texture project: FUZZ\\.TXP"},
    {"picture_conversion_not_made", "bmp",
     [] {
       stWrtBmpFile stBmp;
       stBmp.lBits = 32;
       stBmp.lWidth = stBmp.lHeight = 2;
       stBmp.a_ucPixels.assign(16, 0x20);
       tdaFzBytes a_uc = WRT_fn_aBuildBmpFile(stBmp);
       a_uc.insert(a_uc.begin(), 1); // as 565
       return a_uc;
     },
     "Woops! Conversion type not made yet!.*FUZZ\\.BMP"},
    {"palette_name_leaving_the_folder", "palette", [] { return fn_aLooseWith(".IPT", "..\\..\\evil\n"); },
     "FILEIO READ: .*\\.IPT"},
};

class ExtremeFiles : public ::testing::TestWithParam<stExtremeCase> {
protected:
  // The board's drawing threads do not survive a fork: every case re-runs the program.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ExtremeFiles, RefusedNamingTheFile) {
  const stExtremeCase &st = GetParam();
  FZ_fn_vSetUp();
  const FZ_stTarget *p_stTarget = FZ_fn_p_stFindTarget(st.szTarget);
  ASSERT_NE(p_stTarget, nullptr);
  const tdaFzBytes a_uc = st.fn_aInput();
  ASSERT_FALSE(a_uc.empty());
  EXPECT_EXIT(FZ_fn_bRunInput(p_stTarget, a_uc.data(), a_uc.size()), ::testing::ExitedWithCode(1), st.szExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtremeFiles, ::testing::ValuesIn(C_a_stCases),
                         [](const ::testing::TestParamInfo<stExtremeCase> &stInfo) {
                           return std::string(stInfo.param.szName);
                         });

class ExtremeFolders : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A folder in a data file's place is a damaged installation: the file error, not the
// insert-CD prompt (which, answered OK, would ask again for ever).
TEST_F(ExtremeFolders, AFolderWhereADataFileIsExpectedIsTheFileError) {
  FZ_fn_vSetUp();
  g_bCdFound = 1;
  std::filesystem::create_directories(WRT_fn_szDataPath(FZ_fn_szInstall(), "Folder.TR6", eDataKindCircuits));
  stKSBFFile stFile;
  EXPECT_EXIT(KSBF_fn_lOpenFormat("Folder.TR6", KSBF_eFormatCircuit, &stFile), ::testing::ExitedWithCode(1),
              "FILEIO READ: Folder\\.TR6");
  g_bCdFound = 0;
}

TEST_F(ExtremeFolders, AFolderGivenAsAScriptCannotBeRead) {
  FZ_fn_vSetUp();
  const std::string szFolder = FZ_fn_szInstall() + "/script.dir";
  std::filesystem::create_directories(szFolder);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(PLT_fn_bLoadInputScript(szFolder.c_str()));
  EXPECT_FALSE(PLT_fn_bLoadJoystickScript(szFolder.c_str()));
  const std::string szErr = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(szErr.find("input script " + szFolder + ": cannot be read"), std::string::npos) << szErr;
  EXPECT_NE(szErr.find("joystick script " + szFolder + ": cannot be read"), std::string::npos) << szErr;
  EXPECT_FALSE(PLT_fn_bScriptedInputPending());
}

// Older-layout objects with vertices at both ends of the range: the quadrilateral's half
// normals are computed in floating point from the converted coordinates.
TEST_F(ExtremeFolders, OlderLayoutVerticesAtTheEndsOfTheRangeReadThrough) {
  FZ_fn_vSetUp();
  stWrtOldObject stObj = WRT_fn_stMakeOldBox(C_rOne, C_rOne, C_rOne, 0x808080);
  for (stVector &stV : stObj.a_stVertices) {
    stV.x = stV.x > 0 ? INT32_MAX : INT32_MIN;
    stV.y = stV.y > 0 ? INT32_MAX : INT32_MIN;
    stV.z = stV.z > 0 ? INT32_MAX : INT32_MIN;
  }
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat("EDGE.OBJ", KSBF_eFormatCircuit, 1, &stFile));
  WRT_fn_vWriteOldObject(&stFile, stObj, true);
  KSBF_fn_vClose(&stFile);
  ASSERT_EQ(KSBF_fn_lOpenFormat("EDGE.OBJ", KSBF_eFormatCircuit, &stFile), 0);
  const stObjet *p_stObj = Lecture_Objet(&stFile, "EDGE", 0, 1);
  KSBF_fn_vClose(&stFile);
  ASSERT_NE(p_stObj, nullptr);
  ASSERT_GT(p_stObj->Nb_Quadrilateres, 0);
  // Each half normal is a unit vector (16.16, truncated), not the wreck of a wrapped difference.
  for (int32_t i = 0; i < p_stObj->Nb_Quadrilateres; ++i) {
    const stVector &n = p_stObj->P_Quadrilatere[i].stNormal012;
    const double dLen =
        std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y + static_cast<double>(n.z) * n.z) /
        C_rOne;
    EXPECT_NEAR(dLen, 1.0, 1e-3) << "quadrilateral " << i;
  }
}

} // namespace
