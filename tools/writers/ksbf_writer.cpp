// Block files built in memory.
#include "tools/writers/ksbf_writer.h"

#include <cstring>
#include <string>

#include "platform/plat_path.h"

// Collects a data stream and its section offsets in a stWrtKsbf, then has the game's block writer
// turn them into a file image. The append functions only add to the end of a_ucData, and
// WRT_fn_vKsbfMark records the current length, so calls must be made in stream order. Strings are
// scrambled as they are appended; block layout and checksums come only with WRT_fn_aBuildKsbf.
// Until then the stream and marks can still be edited.
stWrtKsbf WRT_fn_stNewKsbfRaw(uint32_t ulBlockSize, uint32_t ulKey, eKsbfVariant eVariant, long lEntryCount) {
  stWrtKsbf stFile;
  stFile.ulBlockSize = ulBlockSize;
  stFile.ulKey = ulKey;
  stFile.eVariant = eVariant;
  stFile.ulEntryCount = lEntryCount < 1 ? 1u : static_cast<uint32_t>(lEntryCount);
  return stFile;
}

stWrtKsbf WRT_fn_stNewKsbf(eKsbfFormat eFormat, long lEntryCount) {
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
  return WRT_fn_stNewKsbfRaw(stFormat.ulBlockSize, stFormat.ulKey, stFormat.eVariant, lEntryCount);
}

void WRT_fn_vKsbfBytes(stWrtKsbf &stFile, const void *p_vBytes, size_t ulCount) {
  const uint8_t *p_ucBytes = static_cast<const uint8_t *>(p_vBytes);
  stFile.a_ucData.insert(stFile.a_ucData.end(), p_ucBytes, p_ucBytes + ulCount);
}

void WRT_fn_vKsbfU8(stWrtKsbf &stFile, uint8_t ucValue) { stFile.a_ucData.push_back(ucValue); }

// Low byte first: 0x1234 is stored as 34 12.
void WRT_fn_vKsbfU16(stWrtKsbf &stFile, uint16_t uwValue) {
  stFile.a_ucData.push_back(static_cast<uint8_t>(uwValue));
  stFile.a_ucData.push_back(static_cast<uint8_t>(uwValue >> 8));
}

void WRT_fn_vKsbfU32(stWrtKsbf &stFile, uint32_t ulValue) {
  uint8_t a_ucBytes[4];
  KSBF_fn_vStoreLE(a_ucBytes, ulValue);
  WRT_fn_vKsbfBytes(stFile, a_ucBytes, 4);
}

void WRT_fn_vKsbfString(stWrtKsbf &stFile, const std::string &szText) {
  // The length must fit in one byte, so 300 characters become 255. Scrambling works on this copy
  // and leaves the caller's text alone; the length byte itself is not scrambled.
  std::string szCut = szText.substr(0, 255);
  KSBF_fn_vScrambleString(szCut.data(), szCut.size());
  WRT_fn_vKsbfU8(stFile, static_cast<uint8_t>(szCut.size()));
  WRT_fn_vKsbfBytes(stFile, szCut.data(), szCut.size());
}

void WRT_fn_vKsbfBlob(stWrtKsbf &stFile, const std::vector<uint8_t> &a_ucBytes) {
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(a_ucBytes.size()));
  WRT_fn_vKsbfBytes(stFile, a_ucBytes.data(), a_ucBytes.size());
}

void WRT_fn_vKsbfMark(stWrtKsbf &stFile) {
  // The same rule as the game's writer, which records the marks.
  if (stFile.a_ullMarks.size() + 1 >= stFile.ulEntryCount || stFile.a_ucData.empty()) return;
  stFile.a_ullMarks.push_back(stFile.a_ucData.size());
}

uint64_t WRT_fn_ullKsbfFileOffset(const stWrtKsbf &stFile, uint64_t ullDataOffset) {
  const uint64_t ullPayload = stFile.ulBlockSize - 4;
  // The stream starts with two header words and one word per entry. With 512-byte blocks and one
  // entry, data offset 500 is stream position 512; that is 4 bytes past the first 508-byte
  // payload, so the file offset is 512 + 4 = 516.
  const uint64_t ullStream = 4 * (2 + static_cast<uint64_t>(stFile.ulEntryCount)) + ullDataOffset;
  return ullStream / ullPayload * stFile.ulBlockSize + ullStream % ullPayload;
}

std::vector<uint8_t> WRT_fn_aBuildKsbf(const stWrtKsbf &stFile) {
  // Written by the game's own writer, so the tools and the game make the same files.
  std::vector<uint8_t> a_ucImage;
  stKSBFFile stOut;
  // The selected variant is global state, so it is noted before the image is created and selected
  // again after the close.
  const eKsbfVariant eWas = KSBF_fn_eSelectedVariant();
  if (!KSBF_fn_bCreateImage(stFile.ulEntryCount, stFile.ulKey, stFile.ulBlockSize, stFile.eVariant, &a_ucImage, &stOut))
    return {};
  size_t ulDone = 0;
  for (uint64_t ullMark : stFile.a_ullMarks) {
    // Marks are held to the data's end, and ulDone never moves back, so no byte is written twice.
    // With 100 bytes and marks at 40 and 70, the writes are 40, 30 and a last 30 bytes, with a
    // mark after each of the first two.
    const size_t ulUpTo = ullMark < stFile.a_ucData.size() ? static_cast<size_t>(ullMark) : stFile.a_ucData.size();
    if (ulUpTo > ulDone) KSBF_fn_vWrite(stFile.a_ucData.data() + ulDone, ulUpTo - ulDone, &stOut);
    ulDone = ulUpTo > ulDone ? ulUpTo : ulDone;
    KSBF_fn_vMarkEntry(&stOut);
  }
  if (stFile.a_ucData.size() > ulDone)
    KSBF_fn_vWrite(stFile.a_ucData.data() + ulDone, stFile.a_ucData.size() - ulDone, &stOut);
  KSBF_fn_vClose(&stOut);
  KSBF_fn_vSelectVariant(eWas);
  return a_ucImage;
}

bool WRT_fn_bWriteFileBytes(const std::string &szPath, const std::vector<uint8_t> &a_ucBytes) {
  // Both kinds of slash count as separators. A bare file name, or a path whose only slash is the
  // leading one, has no folder to create.
  const size_t ulSlash = szPath.find_last_of("/\\");
  if (ulSlash != std::string::npos && ulSlash > 0 && !PLT_fn_bCreateDirectories(szPath.substr(0, ulSlash).c_str()))
    return false;
  return PLT_fn_bWriteFileAtomic(szPath.c_str(), a_ucBytes.data(), a_ucBytes.size());
}

bool WRT_fn_bWriteKsbf(const std::string &szPath, const stWrtKsbf &stFile) {
  return WRT_fn_bWriteFileBytes(szPath, WRT_fn_aBuildKsbf(stFile));
}
