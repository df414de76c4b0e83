/*
 * Checks path lookup and file services on a real folder tree, where names asked in Windows
 * spelling (drive letter, backslashes, any case) must reach entries whose case differs on disk.
 * The fixture gives a test its own folder and removes it afterwards, so tests can count directory
 * entries to catch a left-over temporary file. Two helpers write and read files through the
 * standard library rather than the services under test, which keeps the expected state independent
 * of them. The last tests steer the folder lookups through environment variables; those belong to
 * the whole process, so guards put them back.
 */
#include "platform/plat_path.h"
#include "platform/plat_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

void fn_vWriteText(const fs::path &xPath, const std::string &szText) {
  fs::create_directories(xPath.parent_path());
  std::ofstream xOut(xPath, std::ios::binary);
  xOut << szText;
}

std::string fn_szReadText(const fs::path &xPath) {
  std::ifstream xIn(xPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(xIn), {});
}

class PathTest : public ::testing::Test {
protected:
  void SetUp() override { m_szRoot = TST_fn_szFreshFolder("zarn_path_"); }
  void TearDown() override { fs::remove_all(m_szRoot); }
  std::string m_szRoot;
};

// Only components found on disk change their spelling: with "d:" before the root and "/DATA/cars"
// after it, the drive is dropped, DATA becomes Data and cars becomes Cars. A drive alone gives
// ".", while an empty path stays empty.
TEST_F(PathTest, ResolverMatchesEveryComponentWhateverItsCase) {
  fn_vWriteText(m_szRoot + "/Data/Cars/Zed.DAT", "car");
  fn_vWriteText(m_szRoot + "/Data/Mixed.txt", "1");
  fn_vWriteText(m_szRoot + "/Data/mixed.TXT", "2");
  const std::string &R = m_szRoot;
  struct stCase {
    std::string szIn;
    std::string szWant;
  } a_stCases[] = {
      {R + "/data/cars/zed.dat", R + "/Data/Cars/Zed.DAT"},
      {R + "\\DATA\\CARS\\ZED.DAT", R + "/Data/Cars/Zed.DAT"},
      {"C:" + R + "\\data\\Cars\\zed.Dat", R + "/Data/Cars/Zed.DAT"},
      {"d:" + R + "/DATA/cars", R + "/Data/Cars"},
      // Missing components are kept as written, so the file can be created.
      {R + "\\data\\cars\\NEW\\Save.TXT", R + "/Data/Cars/NEW/Save.TXT"},
      {R + "/DATA/Cars/new.dat", R + "/Data/Cars/new.dat"},
      {R + "//data///cars/", R + "/Data/Cars/"},
      {R + "/data/./CARS/../cars/ZED.dat", R + "/Data/./Cars/../Cars/Zed.DAT"},
      // Found as written: kept as written, but for doubled and trailing slashes.
      {R + "/Data/./Cars/../Cars//Zed.DAT", R + "/Data/./Cars/../Cars/Zed.DAT"},
      {R + "//Data/Cars/", R + "/Data/Cars/"},
      {"C:" + R + "\\Data\\Mixed.txt", R + "/Data/Mixed.txt"},
      // Found as written up to a missing file, or through a file: the rest kept as written.
      {R + "/Data/Cars/Zed.DAT/more", R + "/Data/Cars/Zed.DAT/more"},
      {R + "/Data/Cars/zed.dat/MORE", R + "/Data/Cars/Zed.DAT/MORE"},
      // Two spellings on disk: the exact one, else the smallest in byte order.
      {R + "/data/mixed.TXT", R + "/Data/mixed.TXT"},
      {R + "/data/MIXED.TXT", R + "/Data/Mixed.txt"},
      {"", ""},
      {"Q:", "."},
  };
  for (const stCase &stC : a_stCases) {
    char szOut[PLT_C_ulMaxPath];
    ASSERT_TRUE(PLT_fn_bResolvePath(stC.szIn.c_str(), szOut, sizeof szOut)) << stC.szIn;
    EXPECT_EQ(std::string(szOut), stC.szWant) << stC.szIn;
  }
}

// The result needs its length plus one byte for the terminator, so a size of exactly szWant.size()
// must be refused and one byte more accepted.
TEST_F(PathTest, ResolverRefusesATooSmallBuffer) {
  fn_vWriteText(m_szRoot + "/Data/Zed.DAT", "car");
  std::string szIn = m_szRoot + "\\data\\zed.dat";
  std::string szWant = m_szRoot + "/Data/Zed.DAT";
  // The filler 'x' and the spare bytes make an overrun visible: when the size given is
  // szWant.size(), the byte at that index lies just outside the allowed room.
  std::vector<char> a_cOut(szWant.size() + 8, 'x');
  EXPECT_FALSE(PLT_fn_bResolvePath(szIn.c_str(), a_cOut.data(), szWant.size()));
  EXPECT_EQ(a_cOut[0], '\0');
  EXPECT_EQ(a_cOut[szWant.size()], 'x'); // nothing written past the buffer
  ASSERT_TRUE(PLT_fn_bResolvePath(szIn.c_str(), a_cOut.data(), szWant.size() + 1));
  EXPECT_EQ(std::string(a_cOut.data()), szWant);
  EXPECT_FALSE(PLT_fn_bResolvePath(nullptr, a_cOut.data(), a_cOut.size()));
  EXPECT_FALSE(PLT_fn_bResolvePath(szIn.c_str(), a_cOut.data(), 0));
}

TEST_F(PathTest, FileServicesGoThroughTheResolver) {
  fn_vWriteText(m_szRoot + "/Orvane/Orvan.ini", "12345");
  std::string szWin = m_szRoot + "\\ORVANE\\orvan.INI";
  EXPECT_TRUE(PLT_fn_bFileExists(szWin.c_str()));
  EXPECT_FALSE(PLT_fn_bDirectoryExists(szWin.c_str()));
  EXPECT_TRUE(PLT_fn_bDirectoryExists((m_szRoot + "\\orvane").c_str()));
  EXPECT_FALSE(PLT_fn_bFileExists((m_szRoot + "\\orvane").c_str()));
  EXPECT_EQ(PLT_fn_llFileSize(szWin.c_str()), 5);
  EXPECT_EQ(PLT_fn_llFileSize((m_szRoot + "/nothing").c_str()), -1);

  FILE *p_xFile = PLT_fn_p_xOpenFile(szWin.c_str(), "rb");
  ASSERT_NE(p_xFile, nullptr);
  char szBuf[8] = {};
  EXPECT_EQ(std::fread(szBuf, 1, 7, p_xFile), 5u);
  std::fclose(p_xFile);
  EXPECT_STREQ(szBuf, "12345");

  std::string szDeep = m_szRoot + "\\ORVANE\\Saves\\Ghosts";
  EXPECT_TRUE(PLT_fn_bCreateDirectories(szDeep.c_str()));
  EXPECT_TRUE(fs::is_directory(m_szRoot + "/Orvane/Saves/Ghosts"));
  EXPECT_TRUE(PLT_fn_bCreateDirectories(szDeep.c_str())); // already there
  // Orvan.ini is a plain file, so no folder can be made beneath it.
  EXPECT_FALSE(PLT_fn_bCreateDirectories((m_szRoot + "/orvane/orvan.ini/sub").c_str()));

  EXPECT_TRUE(PLT_fn_bDeleteFile(szWin.c_str()));
  EXPECT_FALSE(fs::exists(m_szRoot + "/Orvane/Orvan.ini"));
  EXPECT_FALSE(PLT_fn_bDeleteFile(szWin.c_str()));
}

TEST_F(PathTest, AtomicWriteReplacesAndReadsBack) {
  fn_vWriteText(m_szRoot + "/Records/Best.REC", "old");
  std::string szPath = m_szRoot + "\\records\\best.rec";
  const unsigned char a_ucNew[] = {0, 1, 2, 255, 'x'};
  ASSERT_TRUE(PLT_fn_bWriteFileAtomic(szPath.c_str(), a_ucNew, sizeof a_ucNew));
  // Read back under the old spelling: the write must replace Best.REC, not add a best.rec beside
  // it.
  EXPECT_EQ(fn_szReadText(m_szRoot + "/Records/Best.REC"), std::string(reinterpret_cast<const char *>(a_ucNew), 5));

  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  ASSERT_TRUE(PLT_fn_bReadWholeFile(szPath.c_str(), &p_ucData, &ulSize));
  ASSERT_EQ(ulSize, sizeof a_ucNew);
  EXPECT_EQ(std::memcmp(p_ucData, a_ucNew, ulSize), 0);
  // After a successful read the buffer belongs to the caller, who releases it with delete[] before
  // the pointer is used again.
  delete[] p_ucData;

  // A new file, and an empty one.
  ASSERT_TRUE(PLT_fn_bWriteFileAtomic((m_szRoot + "/Records/Empty.rec").c_str(), nullptr, 0));
  ASSERT_TRUE(PLT_fn_bReadWholeFile((m_szRoot + "/records/EMPTY.REC").c_str(), &p_ucData, &ulSize));
  EXPECT_EQ(ulSize, 0u);
  delete[] p_ucData;
  EXPECT_FALSE(PLT_fn_bReadWholeFile((m_szRoot + "/records/none.rec").c_str(), &p_ucData, &ulSize));
  // The pointer still held the buffer just freed; a failed read must set it to null so that a
  // caller cannot free it twice.
  EXPECT_EQ(p_ucData, nullptr);
  EXPECT_FALSE(PLT_fn_bReadWholeFile((m_szRoot + "/records").c_str(), &p_ucData, &ulSize));

  // Only the two files remain: no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_szRoot + "/Records"), fs::directory_iterator()), 2);
}

TEST_F(PathTest, FailedAtomicWriteLeavesTheOldFileWhole) {
  std::string szOld(3000, 'o');
  fn_vWriteText(m_szRoot + "/Records/Best.REC", szOld);
  std::string szPath = m_szRoot + "/records/best.rec";

  // The write fails half-way: the child may write no more than 1000 bytes to any file.
  pid_t xPid = fork();
  ASSERT_GE(xPid, 0);
  if (xPid == 0) {
    // Without this the signal sent on passing the file size limit would kill the child; ignored,
    // it lets the write fail with an error that the service can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Set in the child only, so the test program keeps its own limits. 1000 is below the 5000 new
    // bytes, so the write cannot complete.
    rlimit stLimit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &stLimit);
    std::string szNew(5000, 'n');
    // The exit code is turned round: 0 means the write returned false, as wanted. _exit leaves
    // without running the test program's exit handlers in the child as well.
    _exit(PLT_fn_bWriteFileAtomic(szPath.c_str(), szNew.data(), szNew.size()) ? 1 : 0);
  }
  int lStatus = 0;
  ASSERT_EQ(waitpid(xPid, &lStatus, 0), xPid);
  ASSERT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), 0); // the write reported its failure
  EXPECT_EQ(fn_szReadText(m_szRoot + "/Records/Best.REC"), szOld);

  // The target is a folder: the rename fails.
  fs::create_directories(m_szRoot + "/Records/Folder");
  EXPECT_FALSE(PLT_fn_bWriteFileAtomic((m_szRoot + "/records/folder").c_str(), "x", 1));
  // The folder is missing.
  EXPECT_FALSE(PLT_fn_bWriteFileAtomic((m_szRoot + "/nowhere/file.rec").c_str(), "x", 1));

  // The two entries are Best.REC and Folder; a third would be a temporary file left by one of the
  // failed writes, the child's included.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_szRoot + "/Records"), fs::directory_iterator()), 2);
}

struct stListing {
  std::vector<std::string> a_szNames;
  std::vector<bool> a_bDirs;
};

// Listing callback; p_vCtx must point to the stListing passed along with it. The name is copied
// into a string, so nothing depends on how long szName stays valid.
void fn_vCollect(const char *szName, bool bIsDirectory, void *p_vCtx) {
  stListing *p_stL = static_cast<stListing *>(p_vCtx);
  p_stL->a_szNames.push_back(szName);
  p_stL->a_bDirs.push_back(bIsDirectory);
}

// The pattern must cover the whole name: "*.seq" takes b.seq but not c.Seq1 or d.seq.bak, while
// "*.SEQ?" wants exactly one more character. "*.*" also takes readme, which has no dot, as on
// Windows. Results come in byte order, capitals before small letters, so Sub.SEQ precedes b.seq.
TEST_F(PathTest, ListingMatchesWildcardsWhateverTheCase) {
  for (const char *szName : {"A.SEQ", "b.seq", "c.Seq1", "readme", "d.seq.bak"})
    fn_vWriteText(m_szRoot + "/Menus/" + szName, "");
  fs::create_directories(m_szRoot + "/Menus/Sub.SEQ");
  struct stCase {
    const char *szPattern;
    std::vector<std::string> a_szWant;
  } a_stCases[] = {
      {"*.seq", {"A.SEQ", "Sub.SEQ", "b.seq"}},
      {"*.SEQ?", {"c.Seq1"}},
      {"?.seq", {"A.SEQ", "b.seq"}},
      {"*.*", {"A.SEQ", "Sub.SEQ", "b.seq", "c.Seq1", "d.seq.bak", "readme"}},
      {"READ*", {"readme"}},
      {"*.wav", {}},
  };
  for (const stCase &stC : a_stCases) {
    stListing stL;
    ASSERT_TRUE(PLT_fn_bListDirectory((m_szRoot + "\\MENUS").c_str(), stC.szPattern, fn_vCollect, &stL));
    EXPECT_EQ(stL.a_szNames, stC.a_szWant) << stC.szPattern;
    for (size_t i = 0; i < stL.a_szNames.size(); ++i) EXPECT_EQ(stL.a_bDirs[i], stL.a_szNames[i] == "Sub.SEQ");
  }
  stListing stL;
  // A missing folder is a failure, unlike a pattern without matches, which succeeds with an empty
  // list.
  EXPECT_FALSE(PLT_fn_bListDirectory((m_szRoot + "/absent").c_str(), "*", fn_vCollect, &stL));
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
  explicit EnvGuard(const char *szName) : m_szName(szName) {
    const char *szOld = std::getenv(szName);
    m_bHad = szOld != nullptr;
    if (m_bHad) m_szOld = szOld;
  }
  ~EnvGuard() {
    if (m_bHad) setenv(m_szName.c_str(), m_szOld.c_str(), 1);
    else unsetenv(m_szName.c_str());
  }

private:
  std::string m_szName, m_szOld;
  // Tells a variable that was unset from one set to an empty string, which the saved text alone
  // cannot.
  bool m_bHad = false;
};

// Asking for the folder makes none: a start refused for want of an installation leaves
// nothing behind.
TEST_F(PathTest, WindowsDirectoryFollowsTheEnvironmentAndIsNeverCreatedByTheAsking) {
  // The test goes from ZARN_CONFIG_DIR to XDG_CONFIG_HOME, which gets /zarn added, and then to
  // HOME, which gets /.config/zarn. It unsets one variable before trying the next, as an earlier
  // one left set could still decide the answer.
  EnvGuard xA("ZARN_CONFIG_DIR"), xB("XDG_CONFIG_HOME"), xC("HOME");
  setenv("ZARN_CONFIG_DIR", (m_szRoot + "/cfg/").c_str(), 1);
  const char *szFirst = PLT_fn_szGetWindowsDirectory();
  EXPECT_STREQ(szFirst, (m_szRoot + "/cfg").c_str());
  EXPECT_FALSE(fs::exists(m_szRoot + "/cfg"));

  unsetenv("ZARN_CONFIG_DIR");
  setenv("XDG_CONFIG_HOME", (m_szRoot + "/xdg").c_str(), 1);
  EXPECT_STREQ(PLT_fn_szGetWindowsDirectory(), (m_szRoot + "/xdg/zarn").c_str());
  EXPECT_FALSE(fs::exists(m_szRoot + "/xdg/zarn"));

  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", (m_szRoot + "/home").c_str(), 1);
  EXPECT_STREQ(PLT_fn_szGetWindowsDirectory(), (m_szRoot + "/home/.config/zarn").c_str());
  EXPECT_FALSE(fs::exists(m_szRoot + "/home/.config/zarn"));
  // An earlier answer stays valid.
  EXPECT_STREQ(szFirst, (m_szRoot + "/cfg").c_str());
}

TEST_F(PathTest, RecordsDirectoryIsSetOnlyByItsVariable) {
  EnvGuard xA("ZARN_RECORDS_DIR"), xB("ZARN_CONFIG_DIR");
  // With this set, the null answers below show that the configuration folder does not stand in for
  // a missing records folder.
  setenv("ZARN_CONFIG_DIR", (m_szRoot + "/cfg").c_str(), 1);
  unsetenv("ZARN_RECORDS_DIR");
  EXPECT_EQ(PLT_fn_szGetRecordsDirectory(), nullptr);
  setenv("ZARN_RECORDS_DIR", "", 1);
  EXPECT_EQ(PLT_fn_szGetRecordsDirectory(), nullptr);
  setenv("ZARN_RECORDS_DIR", (m_szRoot + "/one/records//").c_str(), 1);
  const char *szOne = PLT_fn_szGetRecordsDirectory();
  ASSERT_NE(szOne, nullptr);
  EXPECT_STREQ(szOne, (m_szRoot + "/one/records").c_str());
  // Unlike the configuration folder, this one is created by the asking, along with its missing
  // parent.
  EXPECT_TRUE(fs::is_directory(m_szRoot + "/one/records"));
  setenv("ZARN_RECORDS_DIR", (m_szRoot + "/two").c_str(), 1);
  EXPECT_STREQ(PLT_fn_szGetRecordsDirectory(), (m_szRoot + "/two").c_str());
  EXPECT_TRUE(fs::is_directory(m_szRoot + "/two"));
  EXPECT_STREQ(szOne, (m_szRoot + "/one/records").c_str());
}

// A missing folder is valid because it can be created, two levels deep here; a path that is a
// file, or runs through one, is not.
TEST_F(PathTest, ARecordsDirectoryThatCannotBeAFolderStopsTheStart) {
  EnvGuard xA("ZARN_RECORDS_DIR");
  { std::ofstream(m_szRoot + "/taken") << "x"; }
  struct stCase {
    std::string szValue;
    bool bValid;
  };
  for (const stCase &c : {stCase{m_szRoot + "/new/records", true}, stCase{m_szRoot + "/taken", false},
                          stCase{m_szRoot + "/taken/below", false}}) {
    setenv("ZARN_RECORDS_DIR", c.szValue.c_str(), 1);
    char szError[512] = {};
    EXPECT_EQ(PLT_fn_bCheckSettings(szError, sizeof szError), c.bValid) << c.szValue << ": " << szError;
    const std::string szWant = "ZARN_RECORDS_DIR=" + c.szValue + " is not valid";
    if (c.bValid) EXPECT_TRUE(fs::is_directory(c.szValue));
    else EXPECT_NE(std::strstr(szError, szWant.c_str()), nullptr) << szError;
  }
}

} // namespace
