// Block files: every format of the table written by the writers and read back
// by the game's layer; damaged files end in the fatal file error naming them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ksbf.h"
#include "core/mmg.h"
#include "data_test_util.h"
#include "tools/writers/ksbf_writer.h"

namespace {

// Builds streams of known bytes, turns them into block files and compares what the reading layer
// returns with what went in. A stream begins with a header of 4 x (2 + entries) bytes: a size
// word, the entry count and the table of section offsets. It is cut into blocks whose last 4 bytes
// are a checksum, so a block of B bytes carries B - 4. Contents come from this seeded generator,
// so equal size and seed give equal bytes. The damage tests change a finished image or its
// content, and the reader must end a child process with the expected text.
std::vector<uint8_t> fn_aPattern(size_t ulSize, uint32_t ulSeed) {
  std::vector<uint8_t> a_uc(ulSize);
  uint32_t ulState = ulSeed;
  for (uint8_t &uc : a_uc) {
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform.
    ulState = ulState * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after a few steps. Seed 1
    // gives the state 0x41C67EA6 and so the first byte 0xC6.
    uc = static_cast<uint8_t>(ulState >> 16);
  }
  return a_uc;
}

// Starts at 1 because a zero would end the string when it is read back as C text. The result is
// 255 characters long, the most a one-byte length can express.
std::string fn_szAllBytes() {
  std::string sz;
  for (int i = 1; i <= 255; ++i) sz += static_cast<char>(i);
  return sz;
}

// One content, written by the tools writer or by the game's writer.
struct stContent {
  uint32_t ulBlockSize;
  std::string szLong = fn_szAllBytes();
  // An odd size, so the values that follow do not stay aligned to 4 bytes.
  std::vector<uint8_t> a_ucSmall = fn_aPattern(37, 1);
  std::vector<uint8_t> a_ucLarge; // spans several blocks
  std::vector<uint8_t> a_ucTail = fn_aPattern(11, 3);
  // Set by fn_stBuild and read by the game-side writer and the reading test, so fn_stBuild has to
  // run first.
  size_t ulPad = 0; // puts section 3 on a block boundary
};

// Entry 0 is the start of the data and is filled in without a mark. The content marks sections 1
// to 3, and 5 is the first number outside the table.
constexpr long C_lEntries = 5;

stContent fn_stContent(uint32_t ulBlockSize) {
  stContent stC;
  stC.ulBlockSize = ulBlockSize;
  // Longer than three whole blocks, so it crosses several block ends wherever it starts.
  stC.a_ucLarge = fn_aPattern(3 * ulBlockSize + 17, 2);
  return stC;
}

// Takes the content by reference because it stores the computed padding in it. The order of the
// writes is the file's layout: fn_vWriteWithGame must repeat it step by step, and the reading test
// expects it.
stWrtKsbf fn_stBuild(eKsbfFormat eFormat, stContent &stC) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(eFormat, C_lEntries);
  WRT_fn_vKsbfU32(stFile, 0xA1B2C3D4u);
  WRT_fn_vKsbfString(stFile, "");
  WRT_fn_vKsbfString(stFile, "hello");
  WRT_fn_vKsbfMark(stFile); // section 1, in the first block
  WRT_fn_vKsbfString(stFile, stC.szLong);
  // An empty blob is just a count of zero, with no bytes after it.
  WRT_fn_vKsbfBlob(stFile, {});
  WRT_fn_vKsbfBlob(stFile, stC.a_ucSmall);
  WRT_fn_vKsbfMark(stFile); // section 2
  WRT_fn_vKsbfBlob(stFile, stC.a_ucLarge);
  // Section 3 exactly at the start of a block's payload.
  const uint64_t ullPayload = stC.ulBlockSize - 4;
  // Position in the stream, header included but checksums not: 28 header bytes for 5 entries, plus
  // the data so far.
  const uint64_t ullStream = 4 * (2 + C_lEntries) + stFile.a_ucData.size();
  // The outer remainder turns a full payload into no padding. With a payload of 508, a position
  // 300 bytes into a block needs 208 more, while a position already on a boundary gives 508 % 508
  // = 0.
  stC.ulPad = static_cast<size_t>((ullPayload - ullStream % ullPayload) % ullPayload);
  stFile.a_ucData.insert(stFile.a_ucData.end(), stC.ulPad, 0xEE);
  WRT_fn_vKsbfMark(stFile);
  WRT_fn_vKsbfU32(stFile, 0x01020304u);
  // Written without a count in front, so a reader has to know the length.
  WRT_fn_vKsbfBytes(stFile, stC.a_ucTail.data(), stC.a_ucTail.size());
  return stFile;
}

// The same sequence through the game's writer.
void fn_vWriteWithGame(const char *szName, eKsbfFormat eFormat, const stContent &stC) {
  stKSBFFile stFile;
  // Creating takes a plain name: the folder follows from the format's data kind, and the test
  // later looks for the file there.
  ASSERT_EQ(KSBF_fn_bCreateFormat(szName, eFormat, C_lEntries, &stFile), 1);
  uint8_t a_uc[4];
  KSBF_fn_vStoreLE(a_uc, 0xA1B2C3D4u);
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vWriteString("", &stFile);
  KSBF_fn_vWriteString("hello", &stFile);
  KSBF_fn_vMarkEntry(&stFile);
  KSBF_fn_vWriteString(stC.szLong.c_str(), &stFile);
  // Blobs are spelled out by hand here: a little-endian 32-bit count, then the bytes. This one is
  // the empty blob.
  KSBF_fn_vStoreLE(a_uc, 0);
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vStoreLE(a_uc, static_cast<uint32_t>(stC.a_ucSmall.size()));
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vWrite(stC.a_ucSmall.data(), stC.a_ucSmall.size(), &stFile);
  KSBF_fn_vMarkEntry(&stFile);
  KSBF_fn_vStoreLE(a_uc, static_cast<uint32_t>(stC.a_ucLarge.size()));
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vWrite(stC.a_ucLarge.data(), stC.a_ucLarge.size(), &stFile);
  // Must have the same length and filler byte as in fn_stBuild, or the two images differ.
  const std::vector<uint8_t> a_ucPad(stC.ulPad, 0xEE);
  KSBF_fn_vWrite(a_ucPad.data(), a_ucPad.size(), &stFile);
  KSBF_fn_vMarkEntry(&stFile);
  KSBF_fn_vStoreLE(a_uc, 0x01020304u);
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vWrite(stC.a_ucTail.data(), stC.a_ucTail.size(), &stFile);
  // The file gets its final name only with the close, so the comparison has to come after it.
  KSBF_fn_vClose(&stFile);
}

std::string fn_szFileName(eKsbfFormat eFormat) { return "round" + std::to_string(static_cast<int>(eFormat)) + ".DAT"; }

// The parameter is a plain int because the suite runs over a number range; each test casts it back
// to the format.
class KsbfFormatTest : public DataTest, public ::testing::WithParamInterface<int> {};

TEST_P(KsbfFormatTest, WriterOutputReadsBackByteExactWithSectionsStringsAndBlobs) {
  const eKsbfFormat eFormat = static_cast<eKsbfFormat>(GetParam());
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
  stContent stC = fn_stContent(stFormat.ulBlockSize);
  const stWrtKsbf stWrt = fn_stBuild(eFormat, stC);
  const std::vector<uint8_t> a_ucImage = WRT_fn_aBuildKsbf(stWrt);
  // The last block is filled up, so an image is a whole number of blocks.
  ASSERT_EQ(a_ucImage.size() % stFormat.ulBlockSize, 0u);
  // At least five blocks: the large blob alone exceeds three payloads, the padding completes a
  // block, and section 3 opens another.
  ASSERT_GT(a_ucImage.size() / stFormat.ulBlockSize, 4u);
  const std::string szName = fn_szFileName(eFormat);
  fn_vWriteFile(fn_szPath(szName, stFormat.lDataKind), a_ucImage);

  // The whole data stream, byte for byte.
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat(szName.c_str(), eFormat, &stFile), 0);
  EXPECT_EQ(stFile.ulEntryCount, static_cast<uint32_t>(C_lEntries));
  // 4 x (2 + 5) = 28: entry 0 points just behind the header.
  EXPECT_EQ(stFile.p_ulOffsetTable[0], 4u * (2 + C_lEntries));
  std::vector<uint8_t> a_ucRead(stWrt.a_ucData.size());
  // One call for the whole stream, so the read itself has to move from block to block and leave
  // the checksums out.
  KSBF_fn_vRead(a_ucRead.data(), a_ucRead.size(), &stFile);
  EXPECT_EQ(a_ucRead, stWrt.a_ucData);
  KSBF_fn_vClose(&stFile);
  // Formats of the second variant run through here too, so this shows that opening one does not
  // leave its variant selected for the next file.
  EXPECT_EQ(KSBF_fn_eSelectedVariant(), KSBF_eVariantFirst);

  // The same stream through the typed readers.
  ASSERT_EQ(KSBF_fn_lOpenFormat(szName.c_str(), eFormat, &stFile), 0);
  char a_cText[C_ulKsbfStringSize];
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0xA1B2C3D4u);
  KSBF_fn_vReadString(a_cText, &stFile);
  EXPECT_STREQ(a_cText, "");
  KSBF_fn_vReadString(a_cText, &stFile);
  EXPECT_STREQ(a_cText, "hello");
  KSBF_fn_vReadString(a_cText, &stFile);
  EXPECT_EQ(std::string(a_cText), stC.szLong);
  // A non-null start value, so the check below proves that an empty blob sets the pointer to null.
  void *p_vBlob = reinterpret_cast<void *>(1);
  KSBF_fn_vReadBlob(&p_vBlob, &stFile);
  EXPECT_EQ(p_vBlob, nullptr);
  KSBF_fn_vReadBlob(&p_vBlob, &stFile);
  ASSERT_NE(p_vBlob, nullptr);
  EXPECT_EQ(0, std::memcmp(p_vBlob, stC.a_ucSmall.data(), stC.a_ucSmall.size()));
  // The reader allocates the blob and the caller owns it, so it goes back through the matching
  // free.
  MEM_fn_vFree(p_vBlob);
  KSBF_fn_vReadBlob(&p_vBlob, &stFile);
  ASSERT_NE(p_vBlob, nullptr);
  EXPECT_EQ(0, std::memcmp(p_vBlob, stC.a_ucLarge.data(), stC.a_ucLarge.size()));
  MEM_fn_vFree(p_vBlob);
  // The padding is not part of any typed value; without this skip the next number would be read
  // from the filler bytes.
  KSBF_fn_vSkip(stC.ulPad, &stFile);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x01020304u);

  // Sections by number, in any order: back into the first block, then forward.
  EXPECT_EQ(stFile.p_ulOffsetTable[3] % stFormat.ulBlockSize, 0u);
  KSBF_fn_vSeekEntry(1, &stFile);
  KSBF_fn_vReadString(a_cText, &stFile);
  EXPECT_EQ(std::string(a_cText), stC.szLong);
  KSBF_fn_vSeekEntry(3, &stFile);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x01020304u);
  KSBF_fn_vSeekEntry(2, &stFile);
  // Section 2 begins with the large blob, so the first number there is its byte count.
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), stC.a_ucLarge.size());
  // Section 0, section N and beyond change nothing.
  const uint8_t *p_ucBefore = stFile.p_ucCursor;
  KSBF_fn_vSeekEntry(0, &stFile);
  KSBF_fn_vSeekEntry(C_lEntries, &stFile);
  KSBF_fn_vSeekEntry(1000, &stFile);
  // The cursor points into the block in memory, so an unchanged pointer shows that the ignored
  // seeks did not move the reading position.
  EXPECT_EQ(stFile.p_ucCursor, p_ucBefore);
  KSBF_fn_vClose(&stFile);
}

TEST_P(KsbfFormatTest, GameWriterMakesTheSameBytesAsTheToolsWriter) {
  const eKsbfFormat eFormat = static_cast<eKsbfFormat>(GetParam());
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
  stContent stC = fn_stContent(stFormat.ulBlockSize);
  // Has to come before the game's writer runs, since building is what sets stC.ulPad.
  const std::vector<uint8_t> a_ucImage = WRT_fn_aBuildKsbf(fn_stBuild(eFormat, stC));
  const std::string szName = fn_szFileName(eFormat);
  fn_vWriteWithGame(szName.c_str(), eFormat, stC);
  EXPECT_EQ(fn_aReadFile(fn_szPath(szName, stFormat.lDataKind)), a_ucImage);
  // Written through a temporary file renamed into place: nothing left beside it.
  EXPECT_FALSE(std::filesystem::exists(fn_szPath(szName, stFormat.lDataKind) + ".tmp~"));
}

// The end of the range is exclusive, so the formats run from 0 to the count minus one, and a
// format added to the enumeration is tested without a change here.
INSTANTIATE_TEST_SUITE_P(EveryFormat, KsbfFormatTest, ::testing::Range(0, static_cast<int>(KSBF_eFormatCount)),
                         [](const ::testing::TestParamInfo<int> &stInfo) {
                           return "Format" + std::to_string(stInfo.param);
                         });

TEST_F(DataTest, FormatTableHoldsTheBlockSizesKindsAndVariants) {
  struct {
    eKsbfFormat eFormat;
    uint32_t ulBlock;
    int32_t lKind;
    eKsbfVariant eVariant;
  } a_stRows[] = {
      {KSBF_eFormatCircuit, 28672, 2, KSBF_eVariantSecond},
      {KSBF_eFormatCarBank, 17920, 1, KSBF_eVariantSecond},
      {KSBF_eFormatCarSetup, 10752, 1, KSBF_eVariantSecond},
      {KSBF_eFormatRoster, 1152, 7, KSBF_eVariantSecond},
      {KSBF_eFormatLoadingPictures, 70656, 13, KSBF_eVariantSecond},
      {KSBF_eFormatLoadingTexts, 8704, 13, KSBF_eVariantFirst},
      {KSBF_eFormatTextureBank, 16384, 3, KSBF_eVariantFirst},
      {KSBF_eFormatCockpit, 16384, 1, KSBF_eVariantFirst},
      {KSBF_eFormatPictureBank, 8192, 13, KSBF_eVariantFirst},
      {KSBF_eFormatAnims, 8192, 15, KSBF_eVariantFirst},
      {KSBF_eFormatHud, 1536, 7, KSBF_eVariantFirst},
      {KSBF_eFormatWeather, 4096, 2, KSBF_eVariantFirst},
      {KSBF_eFormatDictionary, 512, 4, KSBF_eVariantFirst},
      {KSBF_eFormatRecords, 4096, 8, KSBF_eVariantFirst},
  };
  // Makes a format added without a row in this list fail the test.
  ASSERT_EQ(sizeof a_stRows / sizeof a_stRows[0], static_cast<size_t>(KSBF_eFormatCount));
  for (const auto &stRow : a_stRows) {
    SCOPED_TRACE(KSBF_C_a_stFormats[stRow.eFormat].szWhat);
    EXPECT_EQ(KSBF_C_a_stFormats[stRow.eFormat].ulBlockSize, stRow.ulBlock);
    EXPECT_EQ(KSBF_C_a_stFormats[stRow.eFormat].lDataKind, stRow.lKind);
    EXPECT_EQ(KSBF_C_a_stFormats[stRow.eFormat].eVariant, stRow.eVariant);
  }
}

TEST_F(DataTest, TheTwoVariantsScrambleDifferentlyAndEachUndoesItself) {
  // The scrambling works on 32-bit words: 400 bytes here are the 100 words passed below.
  std::vector<uint8_t> a_ucPlain = fn_aPattern(4 * 100, 9);
  for (eKsbfVariant eVariant : {KSBF_eVariantFirst, KSBF_eVariantSecond}) {
    std::vector<uint8_t> a_uc = a_ucPlain;
    const uint32_t ulSum = KSBF_fn_ulScrambleBlock(a_uc.data(), 100, 0x1234567u, eVariant);
    EXPECT_NE(a_uc, a_ucPlain);
    // Both directions return the same sum, which is what lets a reader compare its own result with
    // the one stored by the writer.
    EXPECT_EQ(KSBF_fn_ulUnscrambleBlock(a_uc.data(), 100, 0x1234567u, eVariant), ulSum);
    EXPECT_EQ(a_uc, a_ucPlain);
  }
  std::vector<uint8_t> a_ucFirst = a_ucPlain, a_ucSecond = a_ucPlain;
  KSBF_fn_ulScrambleBlock(a_ucFirst.data(), 100, 7, KSBF_eVariantFirst);
  KSBF_fn_ulScrambleBlock(a_ucSecond.data(), 100, 7, KSBF_eVariantSecond);
  EXPECT_NE(a_ucFirst, a_ucSecond);
}

TEST_F(DataTest, PayloadEndingOnABlockBoundaryReadsToItsLastByte) {
  stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  // Header 12 bytes + data = exactly two payloads of 508 bytes.
  stWrt.a_ucData = fn_aPattern(2 * 508 - 12, 5);
  const std::vector<uint8_t> a_ucImage = WRT_fn_aBuildKsbf(stWrt);
  // No third, empty block may follow when the data ends exactly with a payload.
  ASSERT_EQ(a_ucImage.size(), 2u * 512);
  fn_vWriteFile(fn_szPath("edge.BMD", eDataKindDicos), a_ucImage);
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("edge.BMD", KSBF_eFormatDictionary, &stFile), 0);
  std::vector<uint8_t> a_ucRead(stWrt.a_ucData.size());
  KSBF_fn_vRead(a_ucRead.data(), a_ucRead.size(), &stFile);
  EXPECT_EQ(a_ucRead, stWrt.a_ucData);
  // The padding of a last block would count as remaining bytes; here there is none, so the count
  // must reach zero.
  EXPECT_EQ(KSBF_fn_ullBytesRemaining(&stFile), 0u);
  KSBF_fn_vClose(&stFile);
}

// Numbers read one after another give the stream's bytes in little-endian order wherever
// they fall: inside a block, or across the end of one into the next, at every offset.
TEST_F(DataTest, NumbersReadAcrossBlockEndsGiveTheStreamsBytes) {
  stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  // Fills three payloads to the last byte, header included: 3 x 508 - 12 = 1512 bytes of data.
  stWrt.a_ucData = fn_aPattern(3 * 508 - 12, 9);
  fn_vWriteFile(fn_szPath("numbers.BMD", eDataKindDicos), WRT_fn_aBuildKsbf(stWrt));
  const std::vector<uint8_t> &a_uc = stWrt.a_ucData;
  // Sizes in turn, so that each size meets each offset of a block's end.
  const size_t a_ulSizes[] = {4, 2, 4, 1, 4, 4, 2, 1, 2, 4, 1, 1, 4};
  for (size_t ulShift = 0; ulShift < 4; ++ulShift) {
    SCOPED_TRACE(ulShift);
    stKSBFFile stFile;
    ASSERT_EQ(KSBF_fn_lOpenFormat("numbers.BMD", KSBF_eFormatDictionary, &stFile), 0);
    size_t ulAt = 0;
    // Single bytes read first move the whole sequence of sizes by 0 to 3 positions against the
    // block ends.
    for (; ulAt < ulShift; ++ulAt) ASSERT_EQ(KSBF_fn_ucReadU8(&stFile), a_uc[ulAt]);
    // Stops when fewer than 4 bytes are left, since the next size may be 4; up to 3 bytes then
    // stay unread.
    for (size_t i = 0; ulAt + 4 <= a_uc.size(); ++i) {
      const size_t ulSize = a_ulSizes[i % std::size(a_ulSizes)];
      uint32_t ulWanted = 0;
      // Builds the expected number with the lowest byte first: the bytes 34 12 in hexadecimal give
      // 0x1234.
      for (size_t b = 0; b < ulSize; ++b) ulWanted |= static_cast<uint32_t>(a_uc[ulAt + b]) << (8 * b);
      const uint32_t ulGot = ulSize == 4   ? KSBF_fn_ulReadU32(&stFile)
                             : ulSize == 2 ? KSBF_fn_uwReadU16(&stFile)
                                           : KSBF_fn_ucReadU8(&stFile);
      ASSERT_EQ(ulGot, ulWanted) << "at byte " << ulAt << ", " << ulSize << " bytes";
      ulAt += ulSize;
    }
    // The bytes left by the loop must match the reader's own count, which shows that reads across
    // block ends neither lost nor repeated a byte.
    EXPECT_EQ(KSBF_fn_ullBytesRemaining(&stFile), a_uc.size() - ulAt);
    KSBF_fn_vClose(&stFile);
  }
}

// A header that fills the first block's payload (8 + 4N = B - 4) puts the data start at
// the second block: a mark there is the data start all the same, on either writer.
TEST_F(DataTest, AHeaderFillingTheFirstBlockKeepsTheSectionsInStep) {
  constexpr uint32_t C_ulBlock = 64;
  constexpr long C_lCount = 13;
  // (64 - 4 - 8) / 4 = 13: a 64-byte block less its checksum and two header words leaves room for
  // 13 offsets.
  ASSERT_EQ(KSBF_fn_ulMaxEntryCount(C_ulBlock), static_cast<uint32_t>(C_lCount));
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[KSBF_eFormatRecords];
  stWrtKsbf stWrt = WRT_fn_stNewKsbfRaw(C_ulBlock, stFormat.ulKey, stFormat.eVariant, C_lCount);
  // If this mark were counted, section 1 would be the first word and later marks would move up by
  // one.
  WRT_fn_vKsbfMark(stWrt); // at the data start: not a section
  WRT_fn_vKsbfU32(stWrt, 0x11111111u);
  WRT_fn_vKsbfMark(stWrt);
  WRT_fn_vKsbfU32(stWrt, 0x22222222u);
  const std::vector<uint8_t> a_ucImage = WRT_fn_aBuildKsbf(stWrt);
  ASSERT_EQ(a_ucImage.size(), 2u * C_ulBlock);

  // The game's writer on the same content gives the same bytes.
  KSBF_fn_vSelectVariant(stFormat.eVariant);
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_bCreate("full.REC", C_lCount, stFormat.ulKey, C_ulBlock, stFormat.lDataKind, &stFile), 1);
  uint8_t a_uc[4];
  // The header ends at the end of block one and the data starts at the beginning of block two; the
  // writer has to treat these as one position.
  KSBF_fn_vMarkEntry(&stFile);
  KSBF_fn_vStoreLE(a_uc, 0x11111111u);
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vMarkEntry(&stFile);
  KSBF_fn_vStoreLE(a_uc, 0x22222222u);
  KSBF_fn_vWrite(a_uc, 4, &stFile);
  KSBF_fn_vClose(&stFile);
  EXPECT_EQ(fn_aReadFile(fn_szPath("full.REC", stFormat.lDataKind)), a_ucImage);

  // Section 1 is the second word.
  KSBF_fn_vSelectVariant(stFormat.eVariant);
  ASSERT_EQ(KSBF_fn_lOpen("full.REC", stFormat.ulKey, C_ulBlock, stFormat.lDataKind, &stFile), 0);
  // Data starts at file offset 64 and section 1 lies one word further, at 68.
  EXPECT_EQ(stFile.p_ulOffsetTable[1], C_ulBlock + 4);
  // Only one mark counted, so the second table word was never filled and is still zero.
  EXPECT_EQ(stFile.p_ulOffsetTable[2], 0u);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x11111111u);
  KSBF_fn_vSeekEntry(1, &stFile);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x22222222u);
  KSBF_fn_vClose(&stFile);
}

TEST_F(DataTest, EntryCountBelowOneGivesATableOfOne) {
  for (long lCount : {0L, -3L}) {
    stKSBFFile stFile;
    ASSERT_EQ(KSBF_fn_bCreateFormat("count.REC", KSBF_eFormatRecords, lCount, &stFile), 1);
    EXPECT_EQ(stFile.ulEntryCount, 1u);
    KSBF_fn_vMarkEntry(&stFile); // no slot left: ignored
    KSBF_fn_vWriteString("x", &stFile);
    KSBF_fn_vClose(&stFile);
    ASSERT_EQ(KSBF_fn_lOpenFormat("count.REC", KSBF_eFormatRecords, &stFile), 0);
    EXPECT_EQ(stFile.ulEntryCount, 1u);
    // 4 x (2 + 1) = 12: the data starts behind a table of one entry, not of none.
    EXPECT_EQ(stFile.p_ulOffsetTable[0], 12u);
    char a_cText[C_ulKsbfStringSize];
    KSBF_fn_vReadString(a_cText, &stFile);
    EXPECT_STREQ(a_cText, "x");
    KSBF_fn_vClose(&stFile);
  }
}

// The header word holds the file's size plus the key: any other value (a cut, grown or
// foreign file) is the header error, though every block's sum is right.
TEST_F(DataTest, AHeaderWordNotGivingTheFileSizeIsTheHeaderError) {
  stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatHud, 1);
  WRT_fn_vKsbfU32(stWrt, 77);
  const std::vector<uint8_t> a_ucGood = WRT_fn_aBuildKsbf(stWrt);
  fn_vWriteFile(fn_szPath("good.rsb", eDataKindScripts), a_ucGood);
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("good.rsb", KSBF_eFormatHud, &stFile), 0);
  // The key is added to the file size, so the same file under another key would not give a valid
  // header word.
  EXPECT_EQ(stFile.ulHeaderWord, static_cast<uint32_t>(a_ucGood.size()) + KSBF_C_ulKeyHud);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 77u);
  KSBF_fn_vClose(&stFile);
  std::vector<uint8_t> a_ucBent = a_ucGood;
  // Changes only the size word; the expected text shows that the header check reports it and not
  // the checksum.
  a_ucBent[0] ^= 0xFF;
  fn_vWriteFile(fn_szPath("head.rsb", eDataKindScripts), a_ucBent);
  // Checks the exit code as well as the text: the fatal error leaves through a normal exit with
  // code 1, not through a signal.
  EXPECT_EXIT(KSBF_fn_lOpenFormat("head.rsb", KSBF_eFormatHud, &stFile), ::testing::ExitedWithCode(1),
              "BINARY HEADER: head\\.rsb");
  // A whole block more (the file is one block): the first block's sums right, the size wrong.
  std::vector<uint8_t> a_ucGrown = a_ucGood;
  // The added block is a copy of the good one, so only the total size disagrees with the header
  // word.
  a_ucGrown.insert(a_ucGrown.end(), a_ucGood.begin(), a_ucGood.end());
  fn_vWriteFile(fn_szPath("grown.rsb", eDataKindScripts), a_ucGrown);
  EXPECT_EXIT(KSBF_fn_lOpenFormat("grown.rsb", KSBF_eFormatHud, &stFile), ::testing::ExitedWithCode(1),
              "BINARY HEADER: grown\\.rsb");
}

TEST_F(DataTest, MissingFileOfAnInstallOnlyKindGivesMinusOne) {
  stKSBFFile stFile;
  // A missing file is reported by the return value and does not end the program, so a caller must
  // test for it before reading.
  EXPECT_EQ(KSBF_fn_lOpenFormat("none.REC", KSBF_eFormatRecords, &stFile), -1);
  EXPECT_EQ(stFile.hFile, C_hInvalidDataFile);
  // The selection is at the first variant after a failed open as well.
  EXPECT_EQ(KSBF_fn_eSelectedVariant(), KSBF_eVariantFirst);
}

TEST_F(DataTest, RewritingARecordFileKeepsTheOldOneUntilTheClose) {
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_bCreateFormat("best.REC", KSBF_eFormatRecords, 1, &stFile), 1);
  KSBF_fn_vWriteString("old", &stFile);
  KSBF_fn_vClose(&stFile);
  const std::vector<uint8_t> a_ucOld = fn_aReadFile(fn_szPath("best.REC", eDataKindRecords));
  // Creates the file under a name that already exists; the new content goes elsewhere until the
  // close.
  ASSERT_EQ(KSBF_fn_bCreateFormat("best.REC", KSBF_eFormatRecords, 1, &stFile), 1);
  KSBF_fn_vWriteString("new", &stFile);
  // Mid-write (a crash here) the file on disk is still the old, whole one.
  EXPECT_EQ(fn_aReadFile(fn_szPath("best.REC", eDataKindRecords)), a_ucOld);
  // The close is the moment the new content takes the place of the old.
  KSBF_fn_vClose(&stFile);
  ASSERT_EQ(KSBF_fn_lOpenFormat("best.REC", KSBF_eFormatRecords, &stFile), 0);
  char a_cText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(a_cText, &stFile);
  EXPECT_STREQ(a_cText, "new");
  KSBF_fn_vClose(&stFile);
}

// Two threads read two files of different variants at the same time.
TEST_F(DataTest, VariantBelongsToEachOpenFile) {
  // With the 12 header bytes this fills two circuit blocks of 28672 bytes and ten weather blocks
  // of 4096, so both readers load further blocks while the other is at work.
  const std::vector<uint8_t> a_ucData = fn_aPattern(40000, 11);
  stWrtKsbf stCircuit = WRT_fn_stNewKsbf(KSBF_eFormatCircuit, 1);
  stWrtKsbf stWeather = WRT_fn_stNewKsbf(KSBF_eFormatWeather, 1);
  stCircuit.a_ucData = stWeather.a_ucData = a_ucData;
  fn_vWriteFile(fn_szPath("a.TR6", eDataKindCircuits), WRT_fn_aBuildKsbf(stCircuit));
  fn_vWriteFile(fn_szPath("a.BWE", eDataKindCircuits), WRT_fn_aBuildKsbf(stWeather));
  std::atomic<int> lGood{0};
  auto fn_vReader = [&](const char *szName, eKsbfFormat eFormat) {
    for (int i = 0; i < 20; ++i) {
      stKSBFFile stFile;
      // A failure in a thread is not asserted here; the round just goes uncounted and shows in the
      // final total.
      if (KSBF_fn_lOpenFormat(szName, eFormat, &stFile) != 0) return;
      std::vector<uint8_t> a_ucRead(a_ucData.size());
      // 40000 is a multiple of 1000, so the last piece ends exactly at the end of the buffer.
      for (size_t ulAt = 0; ulAt < a_ucRead.size(); ulAt += 1000) {
        KSBF_fn_vRead(a_ucRead.data() + ulAt, 1000, &stFile);
        // Gives the other thread a chance to run between two pieces, so that a variant shared by
        // both would be caught.
        std::this_thread::yield();
      }
      KSBF_fn_vClose(&stFile);
      if (a_ucRead == a_ucData) ++lGood;
    }
  };
  std::thread xA(fn_vReader, "a.TR6", KSBF_eFormatCircuit);
  std::thread xB(fn_vReader, "a.BWE", KSBF_eFormatWeather);
  xA.join();
  xB.join();
  // Two threads with 20 rounds each, and a round counts only if its bytes all matched.
  EXPECT_EQ(lGood.load(), 40);
}

// ---- damaged files ----

struct stDamage {
  const char *szCase;
  const char *szExpected; // regular expression of the fatal text
};

class KsbfDamageTest : public DataTest {
protected:
  // A dictionary-format file (512-byte blocks) of four blocks; returns its image.
  std::vector<uint8_t> fn_aFourBlocks(stWrtKsbf *p_stWrt = nullptr) {
    stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 3);
    // With a 20-byte header the stream is 1920 bytes, more than three payloads of 508 and less
    // than four, hence four blocks.
    stWrt.a_ucData = fn_aPattern(1900, 21);
    WRT_fn_vKsbfMark(stWrt);
    // Hands out the content before it is scrambled, so a caller can change it and build a file
    // whose checksums match again.
    if (p_stWrt != nullptr) *p_stWrt = stWrt;
    return WRT_fn_aBuildKsbf(stWrt);
  }
  void fn_vReadAll(const char *szName) {
    stKSBFFile stFile;
    // Returning quietly makes the death test fail, because a missing file must not pass for a
    // detected damage.
    if (KSBF_fn_lOpenFormat(szName, KSBF_eFormatDictionary, &stFile) != 0) return;
    std::vector<uint8_t> a_ucRead(1900);
    // Reads all the data in one go, so a damaged block is met wherever it lies.
    KSBF_fn_vRead(a_ucRead.data(), a_ucRead.size(), &stFile);
    KSBF_fn_vClose(&stFile);
  }
};

TEST_F(KsbfDamageTest, OneFlippedPayloadByteIsTheChecksumError) {
  std::vector<uint8_t> a_ucImage = fn_aFourBlocks();
  // Byte 100 of the third block: the open still succeeds, and the error comes when the read
  // arrives there.
  a_ucImage[2 * 512 + 100] ^= 0x01;
  fn_vWriteFile(fn_szPath("flip.BMD", eDataKindDicos), a_ucImage);
  EXPECT_DEATH(fn_vReadAll("flip.BMD"), "BINARY CHEKSUM: flip\\.BMD");
}

TEST_F(KsbfDamageTest, AFlippedStoredChecksumIsTheChecksumError) {
  std::vector<uint8_t> a_ucImage = fn_aFourBlocks();
  // The last byte of the first block belongs to its stored checksum, so here the payload is right
  // and the sum is wrong.
  a_ucImage[512 - 1] ^= 0x80;
  fn_vWriteFile(fn_szPath("sum.BMD", eDataKindDicos), a_ucImage);
  EXPECT_DEATH(fn_vReadAll("sum.BMD"), "BINARY CHEKSUM: sum\\.BMD");
}

TEST_F(KsbfDamageTest, ReadingAFileAsTheOtherVariantIsTheChecksumError) {
  stWrtKsbf stWrt;
  fn_aFourBlocks(&stWrt);
  // Key, block size and content stay the same, so only the variant can cause the mismatch.
  stWrt.eVariant = KSBF_eVariantSecond;
  fn_vWriteFile(fn_szPath("var.BMD", eDataKindDicos), WRT_fn_aBuildKsbf(stWrt));
  EXPECT_DEATH(fn_vReadAll("var.BMD"), "BINARY CHEKSUM: var\\.BMD");
}

TEST_F(KsbfDamageTest, ATruncatedFileIsARefusal) {
  // Within the first block the block read fails; later the header word gives the size
  // the file had.
  const struct {
    // The first case keeps 1736 of 2048 bytes, with the first block whole; the second keeps 100,
    // less than one block.
    size_t ulKeep;
    const char *szExpected;
  } a_stCases[] = {{3 * 512 + 200, "BINARY HEADER: cut\\.BMD"}, {100, "BINARY READBUF: cut\\.BMD"}};
  for (const auto &stCase : a_stCases) {
    std::vector<uint8_t> a_ucImage = fn_aFourBlocks();
    a_ucImage.resize(stCase.ulKeep);
    fn_vWriteFile(fn_szPath("cut.BMD", eDataKindDicos), a_ucImage);
    EXPECT_DEATH(fn_vReadAll("cut.BMD"), stCase.szExpected);
  }
}

TEST_F(KsbfDamageTest, ASectionOffsetPastTheEndIsTheSeekError) {
  struct {
    uint32_t ulOffset;
  } a_stCases[] = {{4 * 512 + 8}, {0x7FFFFFF0u}, {512 + 510}};
  for (const auto &stCase : a_stCases) {
    std::vector<uint8_t> a_ucImage = fn_aFourBlocks();
    // Table word 1 lies at file offset 12, masked with the key.
    KSBF_fn_vStoreLE(a_ucImage.data() + 12, KSBF_fn_ulMaskHeaderWord(stCase.ulOffset, KSBF_C_ulKeyDictionary));
    fn_vWriteFile(fn_szPath("seek.BMD", eDataKindDicos), a_ucImage);
    EXPECT_DEATH(
        {
          stKSBFFile stFile;
          KSBF_fn_lOpenFormat("seek.BMD", KSBF_eFormatDictionary, &stFile);
          KSBF_fn_vSeekEntry(1, &stFile);
          KSBF_fn_ulReadU32(&stFile);
        },
        "BINARY SEEK: seek\\.BMD");
  }
}

TEST_F(KsbfDamageTest, AnEntryCountThatCannotFitTheFirstBlockIsTheHeaderError) {
  // A 512-byte block has room for (508 - 8) / 4 = 125 offsets, so 126 is the first count too many;
  // zero is refused as well.
  for (uint32_t ulCount : {0u, 126u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> a_ucImage = fn_aFourBlocks();
    // The count is the second header word, at file offset 4, masked with the key like the offsets.
    KSBF_fn_vStoreLE(a_ucImage.data() + 4, KSBF_fn_ulMaskHeaderWord(ulCount, KSBF_C_ulKeyDictionary));
    fn_vWriteFile(fn_szPath("count.BMD", eDataKindDicos), a_ucImage);
    EXPECT_DEATH(fn_vReadAll("count.BMD"), "BINARY HEADER: count\\.BMD");
  }
}

TEST_F(KsbfDamageTest, AStringLongerThanWhatIsLeftIsAFileError) {
  stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  // The length byte sits 5 bytes before the end of the only block's payload.
  stWrt.a_ucData.assign(508 - 12 - 5, 0x41);
  WRT_fn_vKsbfU8(stWrt, 250);
  fn_vWriteFile(fn_szPath("str.BMD", eDataKindDicos), WRT_fn_aBuildKsbf(stWrt));
  EXPECT_DEATH(
      {
        stKSBFFile stFile;
        KSBF_fn_lOpenFormat("str.BMD", KSBF_eFormatDictionary, &stFile);
        KSBF_fn_vSkip(508 - 12 - 5, &stFile);
        char a_cText[C_ulKsbfStringSize];
        KSBF_fn_vReadString(a_cText, &stFile);
      },
      "BINARY READBUF: str\\.BMD");
}

TEST_F(KsbfDamageTest, ABlobLongerThanWhatIsLeftIsAFileError) {
  // Remaining after the count: the rest of four payloads.
  for (uint32_t ulCount : {4u * 508 - 12 - 4 + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
    WRT_fn_vKsbfU32(stWrt, ulCount);
    // Keeps the count already written and fills up exactly four blocks, so no padding adds to the
    // bytes left.
    stWrt.a_ucData.resize(4 * 508 - 12, 0x5A);
    fn_vWriteFile(fn_szPath("blob.BMD", eDataKindDicos), WRT_fn_aBuildKsbf(stWrt));
    EXPECT_DEATH(
        {
          stKSBFFile stFile;
          KSBF_fn_lOpenFormat("blob.BMD", KSBF_eFormatDictionary, &stFile);
          void *p_vBlob;
          KSBF_fn_vReadBlob(&p_vBlob, &stFile);
        },
        "BINARY BLOBSIZE: blob\\.BMD");
  }
}

TEST_F(KsbfDamageTest, ABlobThatExactlyFillsTheFileIsRead) {
  stWrtKsbf stWrt = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  // 2016 bytes, the largest blob that fits: the limit tested above is inclusive.
  const uint32_t ulCount = 4 * 508 - 12 - 4;
  WRT_fn_vKsbfBlob(stWrt, fn_aPattern(ulCount, 4));
  fn_vWriteFile(fn_szPath("full.BMD", eDataKindDicos), WRT_fn_aBuildKsbf(stWrt));
  stKSBFFile stFile;
  ASSERT_EQ(KSBF_fn_lOpenFormat("full.BMD", KSBF_eFormatDictionary, &stFile), 0);
  void *p_vBlob = nullptr;
  KSBF_fn_vReadBlob(&p_vBlob, &stFile);
  ASSERT_NE(p_vBlob, nullptr);
  // Made again from the same seed, which gives the same bytes as those written.
  EXPECT_EQ(0, std::memcmp(p_vBlob, fn_aPattern(ulCount, 4).data(), ulCount));
  MEM_fn_vFree(p_vBlob);
  KSBF_fn_vClose(&stFile);
}

} // namespace
