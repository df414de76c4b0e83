// The system's files of the file driver hold back writes that follow one another: scripts
// of writes, seeks, reads, lengths and cuts give the same answers and the same bytes as the
// files held in memory, the stored file is only replaced at the close, and a frame-sized
// stream of writes reaches the system in few calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plat_file.h"
#include "replay/recorder/seq_fs.h"
#include "tests/support/test_folder.h"

namespace {

// Compares the system's files with the in-memory files by running the same script of operations on
// both and comparing the answers, the bytes read and the stored result. A script is a list of
// operations with one value each, played by fn_aRun through the function table of either file
// system, so the in-memory store acts as the reference. Two further tests look at what a script
// cannot show: when the stored file changes and is synchronised, and how many write calls reach
// the system.
enum class eOp { Write, Seek, Read, Length, Truncate, Tell };
struct stOp {
  eOp eKind;
  int64_t llValue; // bytes to write or read, offset of a seek, length of a cut
};

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> fn_aBytes(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>()};
}

// Runs the script on a file opened in lMode through the file system; every answer (and
// every byte read) in order, then the stored file after the close.
std::vector<int64_t> fn_aRun(const stSeqFileSystem &stFs, const char *szPath, int32_t lMode,
                             const std::vector<stOp> &a_stOps) {
  std::vector<int64_t> a_ll;
  void *h = stFs.p_fn_p_vOpen(szPath, lMode, nullptr);
  // The lone -100 makes an open that fails in one store only show up as a difference in the
  // answers.
  if (h == nullptr) return {-100};
  uint8_t ucNext = 1;
  for (const stOp &st : a_stOps) {
    switch (st.eKind) {
    case eOp::Write: {
      // A negative count is still handed to the write below, but the buffer is then empty, since a
      // negative size cannot be allocated.
      std::vector<uint8_t> a_uc(static_cast<size_t>(std::max<int64_t>(st.llValue, 0)));
      // The bytes run 10, 73, 2, 17 and so on, and the sequence carries over from one write to the
      // next, so a block stored twice or in the wrong place differs from the reference.
      for (uint8_t &uc : a_uc) uc = ucNext = static_cast<uint8_t>(ucNext * 7 + 3);
      a_ll.push_back(stFs.p_fn_llWrite(h, a_uc.data(), st.llValue));
      break;
    }
    case eOp::Seek: a_ll.push_back(stFs.p_fn_bSeek(h, st.llValue)); break;
    case eOp::Read: {
      // The whole buffer is recorded, not just the bytes read: after a short read the tail must
      // still be 0xEE in both stores.
      std::vector<uint8_t> a_uc(static_cast<size_t>(st.llValue), 0xEE);
      a_ll.push_back(stFs.p_fn_llRead(h, a_uc.data(), st.llValue));
      a_ll.insert(a_ll.end(), a_uc.begin(), a_uc.end());
      break;
    }
    case eOp::Length: a_ll.push_back(stFs.p_fn_llLength(h)); break;
    case eOp::Truncate: a_ll.push_back(stFs.p_fn_bTruncate(h, st.llValue)); break;
    case eOp::Tell: a_ll.push_back(stFs.p_fn_llTell(h)); break;
    }
  }
  // Held bytes may reach the file as late as here, so the caller looks at the stored file after
  // this answer.
  a_ll.push_back(stFs.p_fn_bClose(h));
  return a_ll;
}

class SeqSystemFilesTest : public ::testing::Test {
protected:
  void SetUp() override { m_szRoot = TST_fn_szFreshFolder("seq_system_files"); }
  void TearDown() override { SEQ_fn_vClearMemoryFiles(); }
  std::string m_szRoot;
};

constexpr int64_t C_llMax = SEQ_C_llHeldWriteMax;

TEST_F(SeqSystemFilesTest, ScriptsGiveTheAnswersAndBytesOfFilesInMemory) {
  // These 13 bytes are what the update, read and working-file cases find in place.
  const std::vector<uint8_t> a_ucStored = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 11, 12};
  struct stCase {
    const char *szName;
    int32_t lMode;
    std::vector<stOp> a_stOps;
  };
  using O = eOp;
  // The expected answers are not written down, they come from the in-memory run. Traced by hand,
  // the first script ends at length 100 + 2500 + 2500 + 1 = 5101. In the script that leaves zeros
  // between writes, the file ends at 310, so a read of 320 from the start comes back 10 short. In
  // the update script the writes cover 2 to 4 and 5 to 24, which takes the 13 stored bytes to a
  // length of 25.
  const std::vector<stCase> a_stCases = {
      {"frames one after another",
       SEQ_C_lFsCreate,
       {{O::Write, 100}, {O::Write, 2500}, {O::Tell, 0}, {O::Write, 2500}, {O::Write, 1}, {O::Length, 0}}},
      {"a frame written, the position set back to its start, then the next",
       SEQ_C_lFsCreate,
       {{O::Write, 40}, {O::Tell, 0}, {O::Write, 30}, {O::Seek, 40}, {O::Seek, 70}, {O::Write, 30}, {O::Tell, 0}}},
      {"a frame rewritten in place while held",
       SEQ_C_lFsCreate,
       {{O::Write, 64}, {O::Write, 64}, {O::Seek, 64}, {O::Write, 64}, {O::Write, 10}, {O::Seek, 0}, {O::Read, 200}}},
      {"reads of held bytes and past them",
       SEQ_C_lFsCreate,
       {{O::Write, 500}, {O::Seek, 100}, {O::Read, 50}, {O::Tell, 0}, {O::Write, 20}, {O::Seek, 450}, {O::Read, 100}}},
      {"writes past the end leave zeros between",
       SEQ_C_lFsCreate,
       {{O::Write, 10}, {O::Seek, 300}, {O::Write, 10}, {O::Seek, 0}, {O::Read, 320}}},
      {"held writes reach the most held, then go on",
       SEQ_C_lFsCreate,
       {{O::Write, C_llMax - 5}, {O::Write, 5}, {O::Write, 7}, {O::Length, 0}, {O::Seek, C_llMax - 8}, {O::Read, 20}}},
      {"a write crosses the most held",
       SEQ_C_lFsCreate,
       {{O::Write, C_llMax - 5}, {O::Write, 9}, {O::Seek, C_llMax - 10}, {O::Read, 20}}},
      {"writes larger than the most held among small ones",
       SEQ_C_lFsCreate,
       {{O::Write, 3}, {O::Write, C_llMax}, {O::Write, 4}, {O::Write, C_llMax + 17}, {O::Length, 0}}},
      {"a cut after held writes and writes after it",
       SEQ_C_lFsCreate,
       {{O::Write, 800}, {O::Truncate, 300}, {O::Write, 5}, {O::Length, 0}, {O::Seek, 290}, {O::Read, 50}}},
      {"an update of a stored file: held writes over it and past its end",
       SEQ_C_lFsUpdate,
       {{O::Read, 4}, {O::Seek, 2}, {O::Write, 3}, {O::Write, 20}, {O::Seek, 0}, {O::Read, 30}, {O::Length, 0}}},
      {"an update cut shorter with nothing written", SEQ_C_lFsUpdate, {{O::Truncate, 5}, {O::Length, 0}}},
      {"a read-only file refuses writes",
       SEQ_C_lFsRead,
       {{O::Write, 4}, {O::Truncate, 2}, {O::Read, 6}, {O::Length, 0}}},
      {"a working file made over a stored one",
       SEQ_C_lFsCreate | SEQ_C_lFsScratch,
       {{O::Write, 100}, {O::Write, 2500}, {O::Seek, 50}, {O::Read, 100}, {O::Length, 0}}},
      {"a working file updated", SEQ_C_lFsUpdate | SEQ_C_lFsScratch, {{O::Seek, 8}, {O::Write, 30}, {O::Read, 4}}},
      {"a negative seek and a negative write fail",
       SEQ_C_lFsCreate,
       {{O::Write, 6}, {O::Seek, -1}, {O::Write, -1}, {O::Tell, 0}, {O::Write, 2}, {O::Length, 0}}},
  };
  int32_t lCase = 0;
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szName);
    // Each case has a file of its own, so no case starts from what another one left.
    const std::string szPath = m_szRoot + "/f" + std::to_string(lCase++) + ".seq";
    // Plain creation starts from no file; the other modes, creation of a working file included,
    // start from the same stored bytes in both stores.
    if (st.lMode != SEQ_C_lFsCreate) {
      // The temporary stream closes at the end of this statement, so the bytes are on file before
      // the script opens it.
      std::ofstream(szPath, std::ios::binary)
          .write(reinterpret_cast<const char *>(a_ucStored.data()), static_cast<std::streamsize>(a_ucStored.size()));
      ASSERT_TRUE(SEQ_fn_bPutMemoryFile(szPath.c_str(), a_ucStored.data(), a_ucStored.size()));
    }
    // The same path can serve both runs, because the in-memory files are kept apart from those on
    // disk.
    const std::vector<int64_t> a_llMemory = fn_aRun(SEQ_g_stMemoryFiles, szPath.c_str(), st.lMode, st.a_stOps);
    const std::vector<int64_t> a_llSystem = fn_aRun(SEQ_g_stSystemFiles, szPath.c_str(), st.lMode, st.a_stOps);
    EXPECT_EQ(a_llSystem, a_llMemory);
    size_t ulSize = 0;
    const uint8_t *p_uc = SEQ_fn_p_ucGetMemoryFile(szPath.c_str(), &ulSize);
    // Must hold before the pointer is used as the start of a range.
    ASSERT_NE(p_uc, nullptr);
    EXPECT_EQ(fn_aBytes(szPath), std::vector<uint8_t>(p_uc, p_uc + ulSize));
  }
}

// A kept file is synchronised with the disk at its close (the file and its folder), a
// working file is not; both replace the stored file only then.
TEST_F(SeqSystemFilesTest, TheStoredFileChangesOnlyAtTheClose) {
  const std::string szPath = m_szRoot + "/kept.seq";
  const std::vector<uint8_t> a_ucOld = {1, 2, 3};
  // Octal escapes: the bytes 1, 2 and 3, as in a_ucOld.
  std::ofstream(szPath, std::ios::binary).write("\1\2\3", 3);
  for (const int32_t lMode :
       {SEQ_C_lFsUpdate, SEQ_C_lFsCreate, SEQ_C_lFsUpdate | SEQ_C_lFsScratch, SEQ_C_lFsCreate | SEQ_C_lFsScratch}) {
    SCOPED_TRACE(lMode);
    // The counter runs on for the whole process, so the check after the close uses the difference.
    const uint64_t ullSyncs = PLT_fn_ullFileSyncs();
    void *h = SEQ_g_stSystemFiles.p_fn_p_vOpen(szPath.c_str(), lMode, nullptr);
    ASSERT_NE(h, nullptr);
    const std::vector<uint8_t> a_uc(3000, 0x5A);
    // 40 writes of 3,000 bytes make the 120,000 expected below.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(SEQ_g_stSystemFiles.p_fn_llWrite(h, a_uc.data(), 3000), 3000);
    EXPECT_EQ(fn_aBytes(szPath), a_ucOld);
    // The length has to count bytes still held, and asking for it must not touch the stored file,
    // hence the same check before and after.
    EXPECT_EQ(SEQ_g_stSystemFiles.p_fn_llLength(h), 120000);
    EXPECT_EQ(fn_aBytes(szPath), a_ucOld);
    ASSERT_TRUE(SEQ_g_stSystemFiles.p_fn_bClose(h));
    EXPECT_EQ(PLT_fn_ullFileSyncs() - ullSyncs, (lMode & SEQ_C_lFsScratch) != 0 ? 0u : 2u);
    // An update starts writing at position 0, so the three old bytes are overwritten and the
    // result is the same in all four modes.
    EXPECT_EQ(fn_aBytes(szPath), std::vector<uint8_t>(120000, 0x5A));
    // Puts the three old bytes back for the next mode.
    std::ofstream(szPath, std::ios::binary | std::ios::trunc).write("\1\2\3", 3);
  }
}

// The system's count of write calls of this process (none when it does not tell).
bool fn_bWriteCalls(long long *p_ll) {
  // Exists on Linux; elsewhere the stream fails at once, the loop does not run and the answer is
  // false.
  std::ifstream xIn("/proc/self/io");
  std::string szKey;
  long long ll = 0;
  // The file is a run of pairs, a key ending in a colon and a number, so two extractions take one
  // entry.
  while (xIn >> szKey >> ll)
    if (szKey == "syscw:") {
      *p_ll = ll;
      return true;
    }
  return false;
}

TEST_F(SeqSystemFilesTest, FramesOfAFewKilobytesReachTheSystemInFewWrites) {
  long long llBefore = 0, llAfter = 0;
  if (!fn_bWriteCalls(&llBefore)) GTEST_SKIP() << "the system does not count write calls";
  void *h = SEQ_g_stSystemFiles.p_fn_p_vOpen((m_szRoot + "/frames.seq").c_str(), SEQ_C_lFsCreate, nullptr);
  ASSERT_NE(h, nullptr);
  // 300 frames of 2,500 bytes (750,000 bytes): 12 full holds and the rest at the close.
  const std::vector<uint8_t> a_uc(2500, 7);
  for (int i = 0; i < 300; ++i) {
    // Going back to the frame's start and then to its end changes nothing in the file, but a store
    // that wrote out its held bytes at every seek would need some 300 calls here.
    const int64_t llAt = SEQ_g_stSystemFiles.p_fn_llTell(h);
    ASSERT_EQ(SEQ_g_stSystemFiles.p_fn_llWrite(h, a_uc.data(), 2500), 2500);
    ASSERT_TRUE(SEQ_g_stSystemFiles.p_fn_bSeek(h, llAt));
    ASSERT_TRUE(SEQ_g_stSystemFiles.p_fn_bSeek(h, llAt + 2500));
  }
  // Read before the close, so the closing writes stay out of the difference.
  ASSERT_TRUE(fn_bWriteCalls(&llAfter));
  ASSERT_TRUE(SEQ_g_stSystemFiles.p_fn_bClose(h));
  // The quotient is the number of full holds in 750,000 bytes; the 3 leaves room for a few more
  // calls.
  EXPECT_LE(llAfter - llBefore, 750000 / C_llMax + 3);
  // Checked after the close, when the frames still held have been written too.
  EXPECT_EQ(std::filesystem::file_size(m_szRoot + "/frames.seq"), 750000u);
}

} // namespace
