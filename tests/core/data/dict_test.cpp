// Dictionaries: loading from the language's folder, lookups with defaults,
// formatting, the error boxes' texts, and damaged files.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/dict.h"
#include "data_test_util.h"
#include "tools/writers/dictionary_writer.h"
#include "tests/support/test_dictionary.h"

namespace {

// Writes small dictionaries with the tools writer, loads them through the game's code and compares
// the texts that come back. The sample built here is shared by the lookup, formatting and damage
// tests: two sections of three entries and one with only a default. Files go to the folder of the
// language g_szLanguage names at that moment, so it must be set before a write or a load. DIC_ERR
// and the error text hook are global, and the fixture clears them before and after a test. Damage
// is put into the built content before it is stored, and the load must then end the process.
stWrtDictionary fn_stSample() {
  stWrtDictionary stDic;
  stDic.szDefault = "dictionary default";
  stDic.a_stSections["ALPHA"] = {"alpha default", {{"ONE", "one"}, {"TWO", "two %s"}, {"one", "lower one"}}};
  stDic.a_stSections["BETA"] = {"beta default", {{"FULLKEY8", "eight"}, {"K", "%ld laps"}, {"N", "%d%n%s %*d %x"}}};
  stDic.a_stSections["GAMMA"] = {"gamma default %s", {}};
  return stDic;
}

// The pack hands each argument on with its own type, which is how an int can be written as a
// number even where the text asks for %s.
template <class... T>
void fn_vGetText(const stDictionary *p_stDic, const char *szSection, const char *szKey, char *szOut, size_t ulSize,
                 const T &...xArgs) {
  DIC_fn_vGetTextArgs(p_stDic, szSection, szKey, szOut, ulSize, xArgs...);
}

// The test framework builds a new fixture object for each test, so m_stDic starts out zeroed and
// no loaded text passes from one test to the next.
class DictTest : public DataTest {
protected:
  stDictionary m_stDic{};
  // A failed ASSERT here leaves only this helper, not the calling test, which then goes on to its
  // load.
  void fn_vWriteSample(const char *szFile, const stWrtDictionary &stDic) {
    ASSERT_TRUE(WRT_fn_bWriteDictionaryFile(fn_szPath(szFile, eDataKindDicos), stDic));
  }
};

TEST_F(DictTest, LookupsBeforeLoadingGiveTheEmptyText) {
  stDictionary stEmpty{};
  EXPECT_STREQ(DIC_fn_szGetText(&stEmpty, "ALPHA", "ONE"), "");
  // Filled beforehand, so that an empty result proves the call wrote the terminator and did not
  // just leave the buffer alone.
  char a_cOut[16] = "junk";
  fn_vGetText(&stEmpty, "ALPHA", "ONE", a_cOut, sizeof a_cOut, "x");
  EXPECT_STREQ(a_cOut, "");
  char a_cErr[16];
  // Precondition of the next check: the lookup reads the global DIC_ERR, and its false result
  // tells the caller that there is no text to use.
  ASSERT_EQ(DIC_ERR.ulSectionCount, 0u);
  EXPECT_FALSE(DIC_fn_bErrorTextLookup("ERROR", "BINARY", a_cErr, sizeof a_cErr));
}

TEST_F(DictTest, LookupsBySectionAndKeyWithTheirDefaults) {
  fn_vWriteSample("SAMPLE.BMD", fn_stSample());
  TST_fn_vLoadDictionary(&m_stDic, "SAMPLE");
  ASSERT_EQ(m_stDic.ulSectionCount, 3u);
  struct {
    const char *szSection, *szKey, *szExpected;
  } a_stCases[] = {
      {"ALPHA", "ONE", "one"},
      {"ALPHA", "one", "lower one"},         // keys differing in case are different keys
      {"ALPHA", "One", "alpha default"},     // no such key: the section's default
      {"ALPHA", "TWO", "two %s"},            // formats stay as they are
      {"BETA", "FULLKEY8", "eight"},         // a key filling its 8-byte field
      {"BETA", "FULLKEY89", "beta default"}, // longer than the field: not that key
      {"BETA", "K", "%ld laps"},
      {"GAMMA", "ANY", "gamma default %s"}, // a section without entries
      {"DELTA", "ONE", "dictionary default"},
      {"alpha", "ONE", "dictionary default"},
      {"", "", "dictionary default"},
  };
  for (const auto &stCase : a_stCases) {
    SCOPED_TRACE(std::string(stCase.szSection) + "/" + stCase.szKey);
    EXPECT_STREQ(DIC_fn_szGetText(&m_stDic, stCase.szSection, stCase.szKey), stCase.szExpected);
    char a_cOut[64];
    // With a null argument array and a count of 0 the text is copied unformatted: "two %s" keeps
    // its %s here, whereas a call with arguments would replace it.
    DIC_fn_vGetText(&m_stDic, stCase.szSection, stCase.szKey, nullptr, 0, a_cOut, sizeof a_cOut);
    EXPECT_STREQ(a_cOut, stCase.szExpected);
  }
}

TEST_F(DictTest, OnlyAnEntryIsFormattedAndLongTextsAreCut) {
  fn_vWriteSample("SAMPLE.BMD", fn_stSample());
  TST_fn_vLoadDictionary(&m_stDic, "SAMPLE.XYZ"); // any extension becomes BMD
  char a_cOut[64];
  fn_vGetText(&m_stDic, "ALPHA", "TWO", a_cOut, sizeof a_cOut, "words");
  EXPECT_STREQ(a_cOut, "two words");
  fn_vGetText(&m_stDic, "BETA", "K", a_cOut, sizeof a_cOut, 12L);
  EXPECT_STREQ(a_cOut, "12 laps");
  // A file's text never acts as a printf format: %n and '*' stay text, a number
  // asked as text is written as a number, a missing argument gives nothing.
  fn_vGetText(&m_stDic, "BETA", "N", a_cOut, sizeof a_cOut, 7, 8);
  // Traced: %d takes 7, %n is copied, %s takes 8, %*d is copied, and %x finds no argument left, so
  // only the space before it remains.
  EXPECT_STREQ(a_cOut, "7%n8 %*d ");
  // A section default is copied as it is, even with arguments.
  fn_vGetText(&m_stDic, "GAMMA", "NONE", a_cOut, sizeof a_cOut, "ignored");
  EXPECT_STREQ(a_cOut, "gamma default %s");
  char a_cSmall[6];
  fn_vGetText(&m_stDic, "ALPHA", "TWO", a_cSmall, sizeof a_cSmall, "words");
  // Six bytes hold five characters and the terminator, so "two words" is cut after "two w".
  EXPECT_STREQ(a_cSmall, "two w");
}

TEST_F(DictTest, TheFileComesFromTheLanguagesFolder) {
  stWrtDictionary stEnglish = fn_stSample();
  stWrtDictionary stFrench = fn_stSample();
  // The only difference between the two files, so this one text tells which folder was read.
  stFrench.a_stSections["ALPHA"].a_szTexts["ONE"] = "un";
  std::strcpy(g_szLanguage, "English");
  fn_vWriteSample("LANG.BMD", stEnglish);
  // Stays French for the rest of the test: the write, the path check and the load below depend on
  // it.
  std::strcpy(g_szLanguage, "French");
  fn_vWriteSample("LANG.BMD", stFrench);
  char a_cPath[C_ulSettingPathSize];
  fn_vBuildDataPaths("LANG.BMD", a_cPath, nullptr, eDataKindDicos);
  // Compared as plain text, separators included: a slash after the installation folder,
  // backslashes from there on.
  EXPECT_EQ(std::string(a_cPath), m_szInstall + "/Z9DataB\\Dicos\\French\\LANG.BMD");
  TST_fn_vLoadDictionary(&m_stDic, "LANG");
  EXPECT_STREQ(DIC_fn_szGetText(&m_stDic, "ALPHA", "ONE"), "un");
}

TEST_F(DictTest, LoadingTheErrorDictionaryGivesTheBoxesTheirTexts) {
  fn_vWriteSample("DIC_ERR.BMD", WRT_fn_stErrorDictionary());
  // The load has to go into the global DIC_ERR, because that is where the error lookup searches;
  // it also sets the hook checked below.
  TST_fn_vLoadDictionary(&DIC_ERR, C_szDicErrFile);
  char a_cText[128];
  ASSERT_TRUE(DIC_fn_bErrorTextLookup("ERROR", "BINARY", a_cText, sizeof a_cText));
  // The lookup returns the raw format; the file name is put in only when the fatal error builds
  // its message.
  EXPECT_STREQ(a_cText, "The data file %s is damaged or cannot be read.");
  EXPECT_EQ(g_p_fnErrorTextLookup.load(), &DIC_fn_bErrorTextLookup);
  // The dictionary's text replaces the fallback "BINARY CHEKSUM: circuit.TR6", so the detail word
  // no longer shows. The pattern is a regular expression, hence the escaped dots.
  EXPECT_DEATH(fn_vFatalError("BINARY", "CHEKSUM", "circuit.TR6"),
               "Corvanta Fatal error: The data file circuit\\.TR6 is damaged or cannot be read\\.");
  std::memset(&DIC_ERR, 0, sizeof DIC_ERR);
  g_p_fnErrorTextLookup.store(nullptr);
}

// ---- damaged dictionaries ----

struct stBend {
  // Also becomes the test's name, so it must be unique and made of letters and digits.
  const char *szCase;
  int iPart;          // 0 counts, 1 head, 2 sections, 3 entries
  uint64_t ullOffset; // within the part
  uint32_t ulValue;
  const char *szExpected;
};

// Found by the test framework through the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const stBend &stCase, std::ostream *p_xOut) { *p_xOut << stCase.szCase; }

class DictDamageTest : public DictTest, public ::testing::WithParamInterface<stBend> {};

TEST_P(DictDamageTest, EndsInTheFatalErrorNamingTheFile) {
  // From here on the name stBend means this object and hides the type.
  const stBend &stBend = GetParam();
  stWrtDicLayout stLayout;
  stWrtKsbf stWrt = WRT_fn_stBuildDictionary(fn_stSample(), &stLayout);
  // Start of each part in the data stream, indexed by iPart; the three counts open the stream at
  // 0.
  const uint64_t a_ullPart[4] = {0, stLayout.ullHead, stLayout.ullSections, stLayout.ullEntries};
  // Bent before the file is built, so the block checksums match the bad value and the dictionary's
  // own checks have to catch it.
  KSBF_fn_vStoreLE(stWrt.a_ucData.data() + a_ullPart[stBend.iPart] + stBend.ullOffset, stBend.ulValue);
  ASSERT_TRUE(WRT_fn_bWriteKsbf(fn_szPath("BAD.BMD", eDataKindDicos), stWrt));
  EXPECT_DEATH(DIC_fn_vLoad(&m_stDic, "BAD"), stBend.szExpected);
}

// The huge values also probe the arithmetic: a first entry of 0xFFFFFFFE plus a count of 3 wraps
// to 1 in 32 bits and would look valid. A pool size of zero ends in the allocation error, whose
// text is matched without a file name.
INSTANTIATE_TEST_SUITE_P(
    Bends, DictDamageTest,
    ::testing::Values(stBend{"SectionCountHuge", 0, 0, 0x0FFFFFFFu, "BINARY COUNT: BAD\\.BMD"},
                      stBend{"EntryCountHuge", 0, 4, 0xFFFFFFFFu, "BINARY COUNT: BAD\\.BMD"},
                      stBend{"PoolSizeHuge", 0, 8, 0xFFFFFFF0u, "BINARY COUNT: BAD\\.BMD"},
                      stBend{"PoolSizeZero", 0, 8, 0, "Dictionnary allocation error"},
                      stBend{"HeadCountDiffers", 1, 68, 200, "BINARY COUNT: BAD\\.BMD"},
                      stBend{"SectionDefaultOutsidePool", 2, 12, 100000, "BINARY RELOC: BAD\\.BMD"},
                      stBend{"SectionFirstEntryOutside", 2, 16, 0xFFFFFFFEu, "BINARY RELOC: BAD\\.BMD"},
                      stBend{"SectionEntryCountOutside", 2, 20, 4, "BINARY RELOC: BAD\\.BMD"},
                      stBend{"EntryTextOutsidePool", 3, 8, 0x80000000u, "BINARY RELOC: BAD\\.BMD"}),
    [](const ::testing::TestParamInfo<stBend> &stInfo) { return std::string(stInfo.param.szCase); });

} // namespace
