// The delta codec: golden vectors for every size class of both forms and of the three
// tagged configurations, the flags' edge cases, and a property test: random walks of
// numbers decode to the encoder's own previous words, whose error stays below one step
// of the coarsest shift (the part cut off a change is carried into the next one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "replay/recorder/seq_codec.h"

namespace {

struct stCoded {
  std::vector<uint8_t> a_ucBytes;
  uint8_t ucTag;
};

// Encodes a series from a previous word of 0, one tag per number.
std::vector<stCoded> fn_a_stEncode(const std::vector<int32_t> &a_lValues, int32_t lShift1, int32_t lShift2,
                                   uint32_t ulFlags, std::vector<int32_t> *p_a_lPrevious = nullptr) {
  std::vector<stCoded> a_st;
  int32_t lPrevious = 0;
  for (int32_t lValue : a_lValues) {
    uint8_t a_uc[8] = {};
    uint8_t *p_uc = a_uc;
    uint8_t ucTag = 0;
    const int32_t lBytes = SEQ_fn_lEncodeDelta(lValue, &lPrevious, nullptr, &p_uc, lShift1, lShift2, ulFlags, &ucTag);
    EXPECT_EQ(p_uc - a_uc, lBytes);
    a_st.push_back({std::vector<uint8_t>(a_uc, p_uc), ucTag});
    if (p_a_lPrevious != nullptr) p_a_lPrevious->push_back(lPrevious);
  }
  return a_st;
}

struct stGolden {
  const char *szName;
  uint32_t ulFlags;
  int32_t lShift1;
  int32_t lShift2;
  std::vector<int32_t> a_lValues;
  std::vector<std::vector<uint8_t>> a_aBytes;
  std::vector<uint8_t> a_ucTags;
  std::vector<int32_t> a_lPrevious;
};

const stGolden C_a_stGolden[] = {
    // The configuration whose 1-byte form has the 1-bit code, with shifts 5 and 1.
    {"tagged 0x1C",
     0x201C,
     5,
     1,
     {96, 100, 130, 5000, 100000, 99900},
     {{0x06}, {}, {0x02}, {0x13, 0x26}, {0xA1, 0x86, 0x01, 0x00}, {0xFA}},
     {1, 0, 1, 1, 1, 1},
     {96, 96, 128, 5000, 100000, 99904}},
    // The 2-byte form has the 1-bit code.
    {"tagged 0x31",
     0x2031,
     0,
     0,
     {5, 1005, 101005},
     {{0x15}, {0xD0, 0x07}, {0x8F, 0x8A, 0x01, 0x00}},
     {1, 1, 1},
     {5, 1005, 101004}},
    // The full form has the 1-bit code.
    {"tagged 0x07",
     0x2007,
     0,
     0,
     {-3, 4997, 74997},
     {{0xF7}, {0x21, 0x4E}, {0xF4, 0x24, 0x01, 0x00}},
     {1, 1, 1},
     {-3, 4997, 74996}},
    // The plain form: size codes 1, 2, 3 and 0.
    {"plain",
     0,
     0,
     0,
     {5, 300, -70000, -70000},
     {{0x05}, {0x27, 0x01}, {0x90, 0xEE, 0xFE, 0xFF}, {}},
     {1, 2, 3, 0},
     {5, 300, -70000, -70000}},
    // A 3-byte full form, always full.
    {"plain 3-byte full", 0x1400, 0, 0, {-70000, 8}, {{0x90, 0xEE, 0xFE}, {0x08, 0x00, 0x00}}, {3, 3}, {-70000, 8}},
    // Shifted full form: the value moves past the tag bits.
    {"tagged shifted full", 0x209C, 0, 0, {100000}, {{0x81, 0x1A, 0x06, 0x00}}, {1}, {100000}},
    // Unsigned small forms: 200 fits one byte, -1 does not fit two.
    {"plain unsigned", 0x100, 0, 0, {200, 199}, {{0xC8}, {0xC7, 0x00, 0x00, 0x00}}, {1, 3}, {200, 199}},
};

class SeqCodecGolden : public ::testing::TestWithParam<stGolden> {};

TEST_P(SeqCodecGolden, EncodesAndDecodesTheVectors) {
  const stGolden &st = GetParam();
  std::vector<int32_t> a_lPrevious;
  const std::vector<stCoded> a_stCoded = fn_a_stEncode(st.a_lValues, st.lShift1, st.lShift2, st.ulFlags, &a_lPrevious);
  ASSERT_EQ(a_stCoded.size(), st.a_aBytes.size());
  int32_t lDecoded = 0;
  for (size_t i = 0; i < a_stCoded.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a_stCoded[i].a_ucBytes, st.a_aBytes[i]);
    EXPECT_EQ(a_stCoded[i].ucTag, st.a_ucTags[i]);
    EXPECT_EQ(a_lPrevious[i], st.a_lPrevious[i]);
    uint8_t a_uc[8] = {};
    std::copy(a_stCoded[i].a_ucBytes.begin(), a_stCoded[i].a_ucBytes.end(), a_uc);
    const uint8_t *p_uc = a_uc;
    SEQ_fn_lDecodeDelta(&lDecoded, &p_uc, nullptr, st.lShift1, st.lShift2, st.ulFlags, a_stCoded[i].ucTag);
    EXPECT_EQ(p_uc - a_uc, static_cast<ptrdiff_t>(st.a_aBytes[i].size()));
    EXPECT_EQ(lDecoded, st.a_lPrevious[i]);
    const uint8_t *p_ucSkip = a_uc;
    EXPECT_EQ(SEQ_fn_lSkipCoded(a_stCoded[i].ucTag, st.ulFlags, &p_ucSkip),
              static_cast<int32_t>(st.a_aBytes[i].size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, SeqCodecGolden, ::testing::ValuesIn(C_a_stGolden),
                         [](const ::testing::TestParamInfo<stGolden> &st) {
                           std::string sz = st.param.szName;
                           for (char &c : sz)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return sz;
                         });

TEST(SeqCodec, AChangeCutToZeroIsWrittenOnlyWithTheZeroFlag) {
  for (uint32_t ulFlags : {0x201Cu, 0x0u}) {
    SCOPED_TRACE(ulFlags);
    std::vector<stCoded> a_st = fn_a_stEncode({4}, 5, 0, ulFlags);
    EXPECT_TRUE(a_st[0].a_ucBytes.empty());
    EXPECT_EQ(a_st[0].ucTag, 0);
    a_st = fn_a_stEncode({4}, 5, 0, ulFlags | SEQ_C_ulCodeWriteZero);
    EXPECT_EQ(a_st[0].a_ucBytes, std::vector<uint8_t>{0x00});
    EXPECT_EQ(a_st[0].ucTag, 1);
  }
  // With the zero flag a tagged number is read even when its presence bit is clear.
  const uint8_t a_uc[1] = {0x06};
  const uint8_t *p_uc = a_uc;
  int32_t lPrevious = 0;
  SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, nullptr, 5, 1, 0x201C | SEQ_C_ulCodeWriteZero, 0);
  EXPECT_EQ(lPrevious, 96);
}

TEST(SeqCodec, TheOneByteLimitOfTheOneBitCode) {
  for (int32_t lShift : {0, 3}) {
    SCOPED_TRACE(lShift);
    const int32_t lLimit = (64 << lShift) - 1;
    EXPECT_EQ(fn_a_stEncode({lLimit}, lShift, 0, 0x201C)[0].a_ucBytes.size(), 1u);
    EXPECT_EQ(fn_a_stEncode({lLimit + 1}, lShift, 0, 0x201C)[0].a_ucBytes.size(), 2u);
    EXPECT_EQ(fn_a_stEncode({-(64 << lShift)}, lShift, 0, 0x201C)[0].a_ucBytes.size(), 1u);
    EXPECT_EQ(fn_a_stEncode({-(64 << lShift) - 1}, lShift, 0, 0x201C)[0].a_ucBytes.size(), 2u);
  }
}

TEST(SeqCodec, AlwaysFullMakesThePreviousWordTheNumber) {
  std::vector<int32_t> a_lPrevious;
  const std::vector<stCoded> a_st = fn_a_stEncode({1, 2, 3}, 0, 0, SEQ_C_ulCodeAlwaysFull, &a_lPrevious);
  for (size_t i = 0; i < a_st.size(); ++i) {
    EXPECT_EQ(a_st[i].a_ucBytes.size(), 4u);
    EXPECT_EQ(a_st[i].ucTag, 3);
    EXPECT_EQ(a_lPrevious[i], static_cast<int32_t>(i + 1));
  }
}

TEST(SeqCodec, AThreeByteFullFormIsSignExtendedUnlessUnsigned) {
  const uint8_t a_uc[3] = {0x90, 0xEE, 0xFE};
  struct stCase {
    uint32_t ulFlags;
    int32_t lExpected;
  } a_stCases[] = {{0x1400, -70000}, {0x1600, 0x00FEEE90}};
  for (const stCase &st : a_stCases) {
    const uint8_t *p_uc = a_uc;
    int32_t lPrevious = 5;
    int32_t lRaw = 0;
    EXPECT_EQ(SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, &lRaw, 0, 0, st.ulFlags, 3), st.lExpected);
    EXPECT_EQ(lPrevious, st.lExpected);
    EXPECT_EQ(lRaw, st.lExpected);
    EXPECT_EQ(p_uc, a_uc + 3);
  }
}

TEST(SeqCodec, AnAbsentNumberConsumesNothing) {
  const uint8_t a_uc[2] = {0x06, 0x06};
  const uint8_t *p_uc = a_uc;
  int32_t lPrevious = 77;
  int32_t lRaw = 5;
  EXPECT_EQ(SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, &lRaw, 5, 1, 0x201C, 0), 0);
  EXPECT_EQ(p_uc, a_uc);
  EXPECT_EQ(lPrevious, 77);
  EXPECT_EQ(lRaw, 0);
  EXPECT_EQ(SEQ_fn_lSkipCoded(0, 0x201C, &p_uc), 0);
  // The plain form's size code 0 likewise.
  EXPECT_EQ(SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(lPrevious, 77);
}

TEST(SeqCodec, AForcedSizeClassWritesItsBytesWhateverTheChange) {
  // One byte (with the zero flag, so that a number is always there to read), then two.
  std::vector<int32_t> a_lPrevious;
  std::vector<stCoded> a_st = fn_a_stEncode({3, 3, -100}, 0, 0, 0x0049, &a_lPrevious);
  EXPECT_EQ(a_st[0].a_ucBytes, std::vector<uint8_t>{0x03});
  EXPECT_EQ(a_st[1].a_ucBytes, std::vector<uint8_t>{0x00});
  EXPECT_EQ(a_st[2].a_ucBytes, std::vector<uint8_t>{0x99});
  a_st = fn_a_stEncode({3, 300}, 0, 0, 0x000A);
  EXPECT_EQ(a_st[0].a_ucBytes, (std::vector<uint8_t>{0x03, 0x00}));
  EXPECT_EQ(a_st[1].a_ucBytes, (std::vector<uint8_t>{0x29, 0x01}));
  const uint8_t a_uc[3] = {0x03, 0x00, 0x99};
  const uint8_t *p_uc = a_uc;
  int32_t lPrevious = 0;
  for (int32_t lExpected : {3, 3, -100}) {
    SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, nullptr, 0, 0, 0x0049, 0);
    EXPECT_EQ(lPrevious, lExpected);
  }
}

TEST(SeqCodec, AbsoluteNumbersAndSubtraction) {
  // The number itself, unscaled; the small forms take the full form's signedness.
  std::vector<int32_t> a_lPrevious;
  std::vector<stCoded> a_st =
      fn_a_stEncode({-5, 200}, 0, 0, SEQ_C_ulCodeAbsolute | SEQ_C_ulCodeSmallUnsigned, &a_lPrevious);
  EXPECT_EQ(a_lPrevious, (std::vector<int32_t>{-5, 200}));
  EXPECT_EQ(a_st[0].a_ucBytes, std::vector<uint8_t>{0xFB});
  EXPECT_EQ(a_st[1].a_ucBytes, (std::vector<uint8_t>{0xC8, 0x00}));
  int32_t lPrevious = 1000;
  const uint8_t *p_uc = a_st[0].a_ucBytes.data();
  SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, nullptr, 0, 0, SEQ_C_ulCodeAbsolute, a_st[0].ucTag);
  EXPECT_EQ(lPrevious, -5);
  // Subtracting decoder: the change is taken away, scaled by its shift.
  const uint8_t a_uc[1] = {0x03};
  p_uc = a_uc;
  lPrevious = 100;
  EXPECT_EQ(SEQ_fn_lDecodeDelta(&lPrevious, &p_uc, nullptr, 2, 0, SEQ_C_ulCodeSubtract, 1), 3);
  EXPECT_EQ(lPrevious, 88);
}

TEST(SeqCodec, RandomWalksDecodeToTheEncodersWordsWithoutAccumulatingError) {
  const uint32_t a_ulFlags[] = {0x0,    0x100,  0x400,  0x201C, 0x2031, 0x2007, 0x209C,
                                0x2131, 0x2207, 0x241C, 0x0040, 0x205C, 0x1000, 0x0300};
  std::mt19937 xRandom(1234);
  for (uint32_t ulFlags : a_ulFlags) {
    for (int32_t lTrial = 0; lTrial < 20; ++lTrial) {
      const int32_t lShift1 = static_cast<int32_t>(xRandom() % 7);
      const int32_t lShift2 = static_cast<int32_t>(xRandom() % 7);
      SCOPED_TRACE(::testing::Message() << "flags " << ulFlags << " shifts " << lShift1 << "," << lShift2);
      std::vector<int32_t> a_lValues;
      int64_t llValue = 0;
      for (int32_t i = 0; i < 200; ++i) {
        const int32_t lScale = 1 << (xRandom() % 22);
        llValue += static_cast<int32_t>(xRandom() % (2 * static_cast<uint32_t>(lScale) + 1)) - lScale;
        if (llValue > (1 << 22) || llValue < -(1 << 22)) llValue = 0;
        a_lValues.push_back(static_cast<int32_t>(llValue));
      }
      std::vector<uint8_t> a_ucStream;
      std::vector<uint8_t> a_ucTags;
      std::vector<int32_t> a_lEncoder;
      int32_t lPrevious = 0;
      for (int32_t lValue : a_lValues) {
        uint8_t a_uc[8];
        uint8_t *p_uc = a_uc;
        uint8_t ucTag = 0;
        SEQ_fn_lEncodeDelta(lValue, &lPrevious, nullptr, &p_uc, lShift1, lShift2, ulFlags, &ucTag);
        a_ucStream.insert(a_ucStream.end(), a_uc, p_uc);
        a_ucTags.push_back(ucTag);
        a_lEncoder.push_back(lPrevious);
      }
      const int64_t llBound = int64_t{1} << (lShift1 > lShift2 ? lShift1 : lShift2);
      const uint8_t *p_uc = a_ucStream.data();
      int32_t lDecoded = 0;
      for (size_t i = 0; i < a_lValues.size(); ++i) {
        SEQ_fn_lDecodeDelta(&lDecoded, &p_uc, nullptr, lShift1, lShift2, ulFlags, a_ucTags[i]);
        ASSERT_EQ(lDecoded, a_lEncoder[i]) << "number " << i;
        // A forced size class may not hold the change; every other form stays close.
        ASSERT_LT(std::llabs(static_cast<int64_t>(a_lValues[i]) - lDecoded), llBound < 4 ? 4 : llBound)
            << "number " << i;
      }
      EXPECT_EQ(p_uc, a_ucStream.data() + a_ucStream.size());
    }
  }
}

} // namespace
