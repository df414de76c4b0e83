// The sample installation written by the sample-data builder starts the way
// the game reads it: ini file, language file, the three dictionaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/dict.h"
#include "core/settings.h"
#include "data_test_util.h"
#include "tools/writers/dictionary_writer.h"
#include "tests/support/test_dictionary.h"

namespace {

// Every text key the game looks up, by dictionary and section.
struct stKeyUse {
  // The address, not the content, tells which written dictionary to compare with: the loop below
  // tests for &DIC_ERR, then &DIC_GAM, and takes anything else as the menu dictionary.
  stDictionary *p_stDic;
  const char *szSection;
  std::vector<const char *> a_szKeys;
};

// Runs the real builder as a separate process, starts up inside its output, then compares each
// text the loaded dictionaries return with the one the writer functions hold in memory.
TEST_F(DataTest, SampleInstallationHoldsEverySettingAndText) {
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_TRUE(std::filesystem::exists(szTool)) << szTool;
  const std::string szSample = m_szDir + "/sample";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\"").c_str()), 0);

  // As the run script starts the game: configuration folder, current directory.
  const std::filesystem::path xOldCwd = std::filesystem::current_path();
  // The language file is looked up in the current directory, so the process must stand in the
  // sample while the settings are read. The old directory comes back straight after.
  std::filesystem::current_path(szSample);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  // Nothing here creates this folder, and a CD setting naming a missing folder yields no CD,
  // whatever disc the machine holds.
  setenv("ZARN_CD_DIR", (m_szDir + "/no-cd").c_str(), 1);
  char a_cCommandLine[] = "velmo";
  fn_vReadStartupSettings(a_cCommandLine);
  std::filesystem::current_path(xOldCwd);
  unsetenv("ZARN_CONFIG_DIR");
  unsetenv("ZARN_CD_DIR");
  EXPECT_EQ(std::string(g_szInstallDir), std::filesystem::canonical(szSample).string() + "/");
  EXPECT_STREQ(g_szLanguage, "English");
  EXPECT_EQ(g_bIniConfiguration, 0);

  TST_fn_vLoadDictionary(&DIC_ERR, C_szDicErrFile);
  TST_fn_vLoadDictionary(&DIC_GAM, C_szDicGamFile);
  TST_fn_vLoadDictionary(&DIC_MNU, C_szDicMnuFile);
  const std::vector<stKeyUse> a_stUses = {
      {&DIC_ERR,
       "ERROR",
       {"BINARY", "MEMORY", "3D", "FILEIO", "HARD", "LAYOUT", "CONC", "EVENTS", "MENU", "SECTOR", "FATAL", "WARNING"}},
      {&DIC_ERR, "WARNING", {"VIDEO", "INSCDR"}},
      {&DIC_GAM, "AFFICH", {"PRANKED"}},
      {&DIC_GAM, "CHRONO", {"LAP", "LAPS", "PART", "BSTLAP", "BSTPART", "BSTTOTL", "YOURBST"}},
      {&DIC_MNU, "INFOS", {"PLAYER"}},
      {&DIC_MNU,
       "ENDRACE",
       {"BESTLAP", "BEST3L", "BESTINT", "CLASST", "DESERTD", "OVRTIME", "PAGHOST", "RBESTL", "TA_HOF", "VIRT1", "VIRT2",
        "YOURBST", "TRACK", "PBESTLP", "RBESTXL"}},
  };
  // The order must match the index chosen in the loop: 0 error, 1 game, 2 menu.
  const stWrtDictionary a_stWritten[3] = {WRT_fn_stErrorDictionary(), WRT_fn_stGameDictionary(),
                                          WRT_fn_stMenuDictionary()};
  for (const stKeyUse &stUse : a_stUses) {
    const stWrtDictionary &stWritten = a_stWritten[stUse.p_stDic == &DIC_ERR ? 0 : stUse.p_stDic == &DIC_GAM ? 1 : 2];
    for (const char *szKey : stUse.a_szKeys) {
      SCOPED_TRACE(std::string(stUse.szSection) + "/" + szKey);
      // Both lookups are asserted before use, because dereferencing an end iterator is undefined.
      const auto itSection = stWritten.a_stSections.find(stUse.szSection);
      ASSERT_NE(itSection, stWritten.a_stSections.end());
      const auto itText = itSection->second.a_szTexts.find(szKey);
      ASSERT_NE(itText, itSection->second.a_szTexts.end());
      // Two empty texts would compare equal, so emptiness is checked separately.
      EXPECT_FALSE(itText->second.empty());
      EXPECT_EQ(std::string(DIC_fn_szGetText(stUse.p_stDic, stUse.szSection, szKey)), itText->second);
    }
  }
  char a_cText[128];
  ASSERT_TRUE(DIC_fn_bErrorTextLookup("WARNING", "INSCDR", a_cText, sizeof a_cText));
  EXPECT_STREQ(a_cText, "Please insert Corvanta CD-ROM.");
}

} // namespace
