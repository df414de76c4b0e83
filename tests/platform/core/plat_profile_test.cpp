#include "platform/plat_profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szRoot = TST_fn_szFreshFolder("zarn_ini_");
    fs::create_directories(m_szRoot + "/Orvane");
    // The game names the file in Windows spelling.
    m_szFile = m_szRoot + "\\ORVANE\\orvan.INI";
  }
  void TearDown() override { fs::remove_all(m_szRoot); }

  void fn_vWrite(const std::string &szText) {
    std::ofstream xOut(m_szRoot + "/Orvane/Orvan.ini", std::ios::binary);
    xOut << szText;
  }
  std::string fn_szRead() {
    std::ifstream xIn(m_szRoot + "/Orvane/Orvan.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(xIn), {});
  }
  std::string fn_szGet(const char *szSection, const char *szKey, const char *szDefault = "DEF") {
    char szOut[256];
    size_t ulLen = PLT_fn_ulGetProfileString(szSection, szKey, szDefault, szOut, sizeof szOut, m_szFile.c_str());
    EXPECT_EQ(ulLen, std::string(szOut).size());
    return szOut;
  }

  std::string m_szRoot;
  std::string m_szFile;
};

const char *C_szSample = "; settings of the game\r\n"
                         "[Z9]\r\n"
                         "Directory = C:\\ORVANE\\  \r\n"
                         "  Volume=  80\r\n"
                         "Empty=\r\n"
                         "; the end of Z9\r\n"
                         "\r\n"
                         "[Race]\r\n"
                         "Laps=-3\r\n"
                         "Name=\"Quoted\"\r\n";

TEST_F(ProfileTest, ReadsWithCaseInsensitiveNamesAndTrimmedValues) {
  fn_vWrite(C_szSample);
  struct stCase {
    const char *szSection, *szKey, *szWant;
  } a_stCases[] = {
      {"Z9", "Directory", "C:\\ORVANE\\"},
      {"z9", "DIRECTORY", "C:\\ORVANE\\"},
      {" Z9", "Directory", "DEF"}, // names are not trimmed on the asking side
      {"Z9", "volume", "80"},
      {"Z9", "Empty", ""},
      {"Z9", "Laps", "DEF"}, // belongs to another section
      {"RACE", "laps", "-3"},
      {"Race", "Name", "\"Quoted\""},
      {"Race", "Missing", "DEF"},
      {"Nowhere", "Laps", "DEF"},
      {"Z9", "; the end of Z9", "DEF"},
  };
  for (const stCase &stC : a_stCases)
    EXPECT_EQ(fn_szGet(stC.szSection, stC.szKey), stC.szWant) << stC.szSection << "/" << stC.szKey;

  // Bounded copy.
  char szSmall[5];
  EXPECT_EQ(PLT_fn_ulGetProfileString("Z9", "Directory", "", szSmall, sizeof szSmall, m_szFile.c_str()), 4u);
  EXPECT_STREQ(szSmall, "C:\\O");
  // No file at all: the default.
  char szOut[16];
  EXPECT_EQ(
      PLT_fn_ulGetProfileString("Z9", "Directory", "None", szOut, sizeof szOut, (m_szRoot + "/absent.ini").c_str()),
      4u);
  EXPECT_STREQ(szOut, "None");
}

TEST_F(ProfileTest, IntegersParseLeadingDigitsWithSign) {
  fn_vWrite("[N]\na=42\nb=  -17 laps\nc=+8\nd=x12\ne=\nf=-\ng=99999999999999999999999\nh=12.5\n");
  struct stCase {
    const char *szKey;
    long lWant;
  } a_stCases[] = {
      {"a", 42}, {"b", -17}, {"c", 8}, {"d", 7}, {"e", 7}, {"f", 7}, {"g", LONG_MAX}, {"h", 12}, {"missing", 7},
  };
  for (const stCase &stC : a_stCases)
    EXPECT_EQ(PLT_fn_lGetProfileInt("n", stC.szKey, 7, m_szFile.c_str()), stC.lWant) << stC.szKey;
}

TEST_F(ProfileTest, WritingChangesOnlyTheKeyLine) {
  fn_vWrite(C_szSample);
  std::string szWant = C_szSample;
  struct stStep {
    const char *szSection, *szKey, *szValue;
    const char *szFrom, *szTo; // the change expected in the file
  } a_stSteps[] = {
      // Replaced in place.
      {"z9", "VOLUME", "55", "  Volume=  80\r\n", "VOLUME=55\r\n"},
      // Appended after the last key of its section, before the comment.
      {"Z9", "Flag", "1", "Empty=\r\n", "Empty=\r\nFlag=1\r\n"},
      // Deleted.
      {"RACE", "laps", nullptr, "Laps=-3\r\n", ""},
      // Deleting what is not there changes nothing.
      {"Race", "Nothing", nullptr, "", ""},
      // A new section goes at the end.
      {"Sound", "Volume", "3", "\"Quoted\"\r\n", "\"Quoted\"\r\n\r\n[Sound]\r\nVolume=3\r\n"},
  };
  for (const stStep &stS : a_stSteps) {
    ASSERT_TRUE(PLT_fn_bWriteProfileString(stS.szSection, stS.szKey, stS.szValue, m_szFile.c_str()));
    if (stS.szFrom[0] != '\0') {
      size_t ulAt = szWant.find(stS.szFrom);
      ASSERT_NE(ulAt, std::string::npos) << stS.szFrom;
      szWant.replace(ulAt, std::strlen(stS.szFrom), stS.szTo);
    }
    EXPECT_EQ(fn_szRead(), szWant) << stS.szKey;
  }
  EXPECT_EQ(fn_szGet("Z9", "Volume"), "55");
  EXPECT_EQ(fn_szGet("Z9", "flag"), "1");
  EXPECT_EQ(fn_szGet("Race", "Laps"), "DEF");
  EXPECT_EQ(fn_szGet("sound", "volume"), "3");
  // Nothing but the ini file in the folder: the rewrite left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_szRoot + "/Orvane"), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, WritingCreatesTheFileAndCompletesALastLine) {
  // A new file keeps the spelling it was asked with.
  std::string szNew = m_szRoot + "\\orvane\\New.INI";
  ASSERT_TRUE(PLT_fn_bWriteProfileString("Z9", "Directory", "D:\\GAME", szNew.c_str()));
  std::ifstream xIn(m_szRoot + "/Orvane/New.INI", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(xIn), {}), "[Z9]\nDirectory=D:\\GAME\n");
  fn_vWrite("[Z9]\nA=1");
  ASSERT_TRUE(PLT_fn_bWriteProfileString("Z9", "B", "2", m_szFile.c_str()));
  EXPECT_EQ(fn_szRead(), "[Z9]\nA=1\nB=2\n");
  EXPECT_FALSE(PLT_fn_bWriteProfileString("Z9", "B", "2", (m_szRoot + "/no/folder.ini").c_str()));
  EXPECT_FALSE(PLT_fn_bWriteProfileString(nullptr, "B", "2", m_szFile.c_str()));
}

// Several keys written in one rewrite leave the file as writing them one by one does,
// whatever the file held before and whatever the keys do (replace, add, delete, start a
// section, a value with a line end in it that the next key's write reads as two lines).
TEST_F(ProfileTest, SeveralKeysInOneRewriteEndAsWrittenOneByOne) {
  struct stKeys {
    const char *szName;
    const char *szSection;
    std::vector<const char *> a_szKeys, a_szValues;
  };
  const stKeys a_stKeySets[] = {
      {"the race tool's two", "Z9", {"Z9TMP_NBCONC", "Z9TMP_NBTOURS"}, {"22", "3"}},
      {"replaced twice", "z9", {"VOLUME", "volume"}, {"1", "2"}},
      {"added, then deleted", "Z9", {"Flag", "Volume", "flag"}, {"1", "7", nullptr}},
      {"in a new section", "Sound", {"Volume", "Rate"}, {"3", "22050"}},
      {"nothing deleted", "Race", {"Nothing", "None"}, {nullptr, nullptr}},
      {"a line end in a value", "Z9", {"A", "B", "C"}, {"1\nB=9", "2", "3\r\n[Z9]"}},
      {"none", "Z9", {}, {}},
  };
  const char *a_szFiles[] = {C_szSample, "[Z9]\nA=1", "", "no section\r\n", nullptr};
  // The folder starts with the file or without any (a file made then takes the spelling
  // the game asks with); what it holds after is every file's name and bytes.
  auto fn_vStart = [&](const char *szStart) {
    fs::remove_all(m_szRoot + "/Orvane");
    fs::create_directories(m_szRoot + "/Orvane");
    if (szStart) fn_vWrite(szStart);
  };
  auto fn_szFolder = [&] {
    std::string sz;
    for (const auto &xEntry : fs::directory_iterator(m_szRoot + "/Orvane")) {
      std::ifstream xIn(xEntry.path(), std::ios::binary);
      sz += xEntry.path().filename().string() + ":" + std::string(std::istreambuf_iterator<char>(xIn), {}) + "|";
    }
    return sz;
  };
  for (const char *szStart : a_szFiles) {
    for (const stKeys &stK : a_stKeySets) {
      SCOPED_TRACE(std::string(stK.szName) + ", from " + (szStart ? "\"" + std::string(szStart) + "\"" : "no file"));
      fn_vStart(szStart);
      for (size_t i = 0; i < stK.a_szKeys.size(); ++i)
        ASSERT_TRUE(PLT_fn_bWriteProfileString(stK.szSection, stK.a_szKeys[i], stK.a_szValues[i], m_szFile.c_str()));
      const std::string szOneByOne = fn_szFolder();
      fn_vStart(szStart);
      ASSERT_TRUE(PLT_fn_bWriteProfileStrings(stK.szSection, stK.a_szKeys.data(), stK.a_szValues.data(),
                                              stK.a_szKeys.size(), m_szFile.c_str()));
      EXPECT_EQ(fn_szFolder(), szOneByOne);
    }
  }
  // A null key or list writes nothing.
  fn_vWrite(C_szSample);
  const char *a_szKeys[] = {"A", nullptr};
  const char *a_szValues[] = {"1", "2"};
  EXPECT_FALSE(PLT_fn_bWriteProfileStrings("Z9", a_szKeys, a_szValues, 2, m_szFile.c_str()));
  EXPECT_FALSE(PLT_fn_bWriteProfileStrings("Z9", nullptr, a_szValues, 1, m_szFile.c_str()));
  EXPECT_EQ(fn_szRead(), C_szSample);
}

} // namespace
