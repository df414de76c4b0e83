// seqdump: prints a sequence file (".seq") in readable form: its header, channel table,
// extra block and frames. Frames are split into keyframes by the recorder itself when
// every channel's type is one it knows (the test channel types of tools/writers, else the
// game's: replays, ghosts and saved laps); else the frame data is printed as it stands.
// Exit status 0 for a whole file, 1 for an empty, damaged or short one (or one that cannot
// be read), 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_recorder.h"
#include "replay/seq_game.h"
#include "tools/writers/seq_test_types.h"
#include "tools/writers/tool_switches.h"

namespace {

// Loads the whole file into memory and goes over it twice. First main decodes the header, channel
// table and extra block itself with stReader, stopping with status 1 where the bytes run out or a
// check fails. Then fn_lDumpFrames gives the same bytes to the recorder as a memory file and seeks
// frame by frame. When the recorder refuses them, main falls back to a hex dump of the frame data.
const char C_szUsage[] = "usage: seqdump FILE.seq [--frames N]\n"
                         "Prints the header, channels, extra block and frames (at most N, default 100) of a\n"
                         "sequence file.\n";

// Points at main's byte vector and owns nothing. fn_lDumpFrames has to set it before
// fn_vStartRecorder, which dereferences it without a test.
const std::vector<uint8_t> *g_p_a_ucFile;

// Cursor over the file's bytes. A word that does not fit sets bShort and moves ulAt to the end, so
// the words after it come back as 0 too and a caller may test bShort once after several reads.
// ulAt stays at or below the size, which keeps the subtraction "size - ulAt" in main from
// wrapping.
struct stReader {
  const std::vector<uint8_t> &a_uc;
  size_t ulAt;
  bool bShort;
  int32_t fn_lWord() {
    if (ulAt + 4 > a_uc.size()) {
      bShort = true;
      ulAt = a_uc.size();
      return 0;
    }
    uint32_t ul = 0;
    // The lowest byte comes first whatever the host's byte order: 02 01 00 00 gives 0x102. The
    // cast before the shift keeps the top byte out of an int's sign bit.
    for (size_t i = 0; i < 4; ++i) ul |= static_cast<uint32_t>(a_uc[ulAt + i]) << (8 * i);
    ulAt += 4;
    return static_cast<int32_t>(ul);
  }
};

void fn_vHex(const uint8_t *p_uc, size_t ulCount, const char *szIndent) {
  for (size_t i = 0; i < ulCount; ++i) {
    // The line break is printed before a byte that starts a new row, not after the sixteenth, so
    // 32 bytes give two rows and no blank one.
    if (i % 16 == 0) std::printf("%s%s", i ? "\n" : "", szIndent);
    std::printf("%02X ", p_uc[i]);
  }
  std::printf("\n");
}

// The recorder started on the test channel types or on the game's.
void fn_vStartRecorder(bool bGame) {
  WRT_fn_vStartSeqRecorder(16u << 20, "dump/", true);
  if (bGame) {
    SEQ_g_p_a_p_fnTypeInits = SEQ_g_a_p_fnGameTypeInits;
    SEQ_fn_lInit();
    std::strncpy(g_szSeqFolder, "dump/", sizeof g_szSeqFolder - 1);
  }
  // The name is made of the folder "dump/", the name "file" that fn_lDumpFrames opens, and ".seq";
  // these have to change together.
  SEQ_fn_bPutMemoryFile("dump/file.seq", g_p_a_ucFile->data(), g_p_a_ucFile->size());
}

// The frames through the recorder, keyframe by keyframe: 1 when all were read, 0 when the
// file ends before the frames its header counts, -1 when the recorder refuses it.
int32_t fn_lDumpFrames(const std::vector<uint8_t> &a_uc, int32_t lMaxFrames, int32_t lHeaderFrames) {
  g_p_a_ucFile = &a_uc;
  fn_vStartRecorder(false);
  stSeqSequence stSeq = {};
  int32_t lOpen = SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "file");
  if (lOpen == -2) {
    // Channel types the test ones do not know: the game's.
    fn_vStartRecorder(true);
    // Cleared again so that nothing the failed open left behind reaches the second one.
    stSeq = {};
    lOpen = SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "file");
  }
  if (lOpen < 0) {
    std::printf("frames: not readable by the recorder (error %d)\n", lOpen);
    return -1;
  }
  SEQ_fn_lEnterReadMode(&stSeq);
  std::printf("frames: %d\n", stSeq.lNbFrames);
  // lHeaderFrames is -1 for a version 2 file, which states no frame count, so the comparison is
  // made for version 3 only.
  int32_t lResult = lHeaderFrames >= 0 && stSeq.lNbFrames < lHeaderFrames ? 0 : 1;
  int32_t lWhole = 0;
  // lWhole follows f after the increment, so it counts the frames that were read: when frame 7
  // fails, the break skips the increment and lWhole stays 7, for frames 0 to 6.
  for (int32_t f = 0; f < stSeq.lNbFrames && lResult == 1; ++f, lWhole = f) {
    const int32_t lSeek = SEQ_fn_lSeek(&stSeq, f);
    if (lSeek != f) {
      std::printf("frame %d: cannot be read (error %d)\n", f, lSeek);
      lResult = 0;
      break;
    }
    // Placed after the seek, so frames beyond the print limit are still read and damage there
    // still changes the exit status.
    if (f >= lMaxFrames) continue;
    std::printf("frame %d\n", f);
    for (int32_t c = 0; c < stSeq.lNbChannels; ++c) {
      const stSeqChannel &st = stSeq.a_stChannels[c];
      const int32_t lSize = SEQ_fn_lFixedKeyframeSize(st.lType, st.lVariant, st.p_vParameter, st.p_ucKeyframe);
      std::printf("  channel %d: %d bytes\n", c, lSize);
      // The size is compared with the room left in the channel's buffer; one that does not fit is
      // reported above, but its bytes are not touched.
      if (lSize > 0 && lSize <= st.p_ucBufferEnd - st.p_ucKeyframe)
        fn_vHex(st.p_ucKeyframe, static_cast<size_t>(lSize), "    ");
    }
  }
  if (lResult == 1 && stSeq.lNbFrames > lMaxFrames) std::printf("... %d more frames\n", stSeq.lNbFrames - lMaxFrames);
  if (lResult == 0)
    std::printf("short: the header counts %d frames, the file holds %d whole\n",
                lHeaderFrames >= 0 ? lHeaderFrames : stSeq.lNbFrames, lWhole);
  stSeq.lAccessMode = SEQ_C_lAccessRead;
  SEQ_fn_lCloseSequence(&stSeq);
  return lResult;
}

} // namespace

int main(int argc, char **argv) {
  if (const int iDone = WRT_fn_iHelpOrVersion(argc, argv, 1, "seqdump", C_szUsage); iDone >= 0) return iDone;
  const char *szFile = nullptr;
  int32_t lMaxFrames = 100;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) {
      char *szEnd = nullptr;
      const long l = i + 1 < argc ? std::strtol(argv[i + 1], &szEnd, 10) : -1;
      // With no value after the switch, l is -1 and szEnd is still null; the test for l < 0 comes
      // first and so keeps *szEnd from being reached. The last two tests refuse text without
      // digits and trailing characters, as in "12x". 0 is accepted: the frames are checked but not
      // printed.
      if (l < 0 || l > 2147483647L || szEnd == argv[i + 1] || *szEnd != '\0')
        return WRT_fn_iWrongSwitch("seqdump", "--frames takes a whole number from 0 to 2147483647");
      lMaxFrames = static_cast<int32_t>(l);
      ++i;
    } else if (argv[i][0] == '-') {
      return WRT_fn_iWrongSwitch("seqdump", (std::string("unknown switch \"") + argv[i] + "\"").c_str());
    } else if (szFile == nullptr) {
      szFile = argv[i];
    } else {
      return WRT_fn_iWrongSwitch("seqdump", "give one file");
    }
  }
  if (szFile == nullptr) return WRT_fn_iWrongSwitch("seqdump", "give the sequence file to print");
  FILE *p_xFile = std::fopen(szFile, "rb");
  if (p_xFile == nullptr) {
    std::fprintf(stderr, "seqdump: cannot read %s\n", szFile);
    return 1;
  }
  std::vector<uint8_t> a_uc;
  uint8_t a_ucBlock[65536];
  for (size_t ulRead; (ulRead = std::fread(a_ucBlock, 1, sizeof a_ucBlock, p_xFile)) > 0;)
    a_uc.insert(a_uc.end(), a_ucBlock, a_ucBlock + ulRead);
  std::fclose(p_xFile);

  std::printf("file: %s (%zu bytes)\n", szFile, a_uc.size());
  if (a_uc.empty()) {
    std::printf("empty\n");
    return 1;
  }
  stReader st{a_uc, 0, false};
  const uint32_t ulMagic1 = static_cast<uint32_t>(st.fn_lWord());
  const uint32_t ulMagic2 = static_cast<uint32_t>(st.fn_lWord());
  if (st.bShort) {
    std::printf("short: the file ends inside its header\n");
    return 1;
  }
  std::printf("magic: 0x%08X 0x%08X\n", ulMagic1, ulMagic2);
  if (ulMagic1 != SEQ_C_ulMagic1 || ulMagic2 != SEQ_C_ulMagic2) {
    std::printf("not a sequence file\n");
    return 1;
  }
  const int32_t lVersion = st.fn_lWord();
  std::printf("version: %d\n", lVersion);
  if (lVersion != 2 && lVersion != 3) {
    std::printf("unknown version: nothing more is read\n");
    return 1;
  }
  // Version 2 lacks these three words, so these values are printed for it.
  int32_t lKind = 2, lFlags = 0, lTag = 1;
  if (lVersion == 3) {
    lKind = st.fn_lWord();
    lFlags = st.fn_lWord();
    lTag = st.fn_lWord();
  }
  std::printf("kind: %d\nflags: 0x%X (%s keyframes)\ntag: %d\n", lKind, static_cast<unsigned>(lFlags),
              (lFlags & SEQ_C_lFlagVariable) ? "variable" : "fixed", lTag);
  const int32_t lDataOffset = st.fn_lWord();
  const int32_t lExtraOffset = st.fn_lWord();
  const int32_t lChannels = st.fn_lWord();
  const int32_t lFrameLimit = st.fn_lWord();
  std::printf("data offset: %d\nextra offset: %d\nchannels: %d\nframe limit: %d\n", lDataOffset, lExtraOffset,
              lChannels, lFrameLimit);
  int32_t lHeaderFrames = -1;
  if (lVersion == 3) {
    lHeaderFrames = st.fn_lWord();
    std::printf("frame count: %d\n", lHeaderFrames);
  }
  // A damaged, huge channel count ends with the first word that does not fit, and a negative one
  // gives no channels.
  for (int32_t c = 0; c < lChannels && !st.bShort; ++c) {
    const int32_t lType = st.fn_lWord();
    const int32_t lVariant = lVersion == 3 ? st.fn_lWord() : -1;
    const int32_t lSize = st.fn_lWord();
    std::printf("channel %d: type %d, variant %d, parameter of %d bytes\n", c, lType, lVariant, lSize);
    if (lSize > 0) {
      // Clamped to what is left: a parameter of 100 bytes with 40 remaining prints 40, and then
      // bShort ends the table.
      const size_t ulCount =
          static_cast<size_t>(lSize) <= a_uc.size() - st.ulAt ? static_cast<size_t>(lSize) : a_uc.size() - st.ulAt;
      fn_vHex(a_uc.data() + st.ulAt, ulCount, "  ");
      st.ulAt += ulCount;
      if (ulCount < static_cast<size_t>(lSize)) st.bShort = true;
    }
  }
  if (!st.bShort) {
    const int32_t lExtra = st.fn_lWord();
    std::printf("extra block at %zu: %d bytes\n", st.ulAt - 4, lExtra);
    if (lExtra > 0 && !st.bShort) {
      const size_t ulCount =
          static_cast<size_t>(lExtra) <= a_uc.size() - st.ulAt ? static_cast<size_t>(lExtra) : a_uc.size() - st.ulAt;
      fn_vHex(a_uc.data() + st.ulAt, ulCount, "  ");
      st.ulAt += ulCount;
    }
  }
  if (st.bShort) {
    std::printf("short: the file ends inside its header\n");
    return 1;
  }
  // The offset counts from the start of the file. One equal to the size is accepted and means zero
  // bytes of frame data.
  if (lDataOffset < 0 || static_cast<size_t>(lDataOffset) > a_uc.size()) {
    std::printf("short: the frame data should begin at byte %d\n", lDataOffset);
    return 1;
  }
  std::printf("frame data: %zu bytes\n", a_uc.size() - static_cast<size_t>(lDataOffset));
  const int32_t lFrames = fn_lDumpFrames(a_uc, lMaxFrames, lHeaderFrames);
  // Only a refusal (-1) brings the raw dump, cut at 4096 bytes, or 256 rows.
  if (lFrames < 0 && static_cast<size_t>(lDataOffset) < a_uc.size()) {
    const size_t ulCount = a_uc.size() - static_cast<size_t>(lDataOffset);
    fn_vHex(a_uc.data() + lDataOffset, ulCount < 4096 ? ulCount : 4096, "  ");
  }
  return lFrames == 1 ? 0 : 1;
}
