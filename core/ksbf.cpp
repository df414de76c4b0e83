// Scrambled-block data files: reader and writer.
#include "core/ksbf.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "platform/plat_path.h"

namespace {

// Per thread: a reader selects the variant right before opening its file.
thread_local eKsbfVariant g_eSelectedVariant = KSBF_eVariantFirst;

// The table of section offsets follows these two words, so it begins at byte 8. With 3 entries the
// data starts at 4 * (2 + 3) = byte 20.
constexpr uint32_t C_ulHeaderWords = 2; // header word and entry count

// The last word of a block is its checksum, so a 512-byte block carries 508 bytes of stream. File
// offsets count the checksum words, stream positions do not.
uint32_t fn_ulPayloadSize(const stKSBFFile *p_stFile) { return p_stFile->ulBlockSize - 4; }

// Masking is its own inverse: the same pass reads and writes the header words.
void fn_vMaskHeaderWords(uint8_t *p_ucWords, uint32_t ulNbWords, uint32_t ulKey) {
  // Words are converted in place and as little-endian bytes, so the result does not depend on the
  // machine's byte order.
  for (uint32_t i = 0; i < ulNbWords; ++i)
    KSBF_fn_vStoreLE(p_ucWords + 4 * i, KSBF_fn_ulMaskHeaderWord(KSBF_fn_ulLoadLE(p_ucWords + 4 * i), ulKey));
}

// Stream offset where the data begins: after the header and the table.
uint32_t fn_ulDataStart(uint32_t ulEntryCount) { return 4 * (C_ulHeaderWords + ulEntryCount); }

// Scrambling and the checksum work on 32-bit words, so a block must divide into whole words.
bool fn_bValidBlockSize(uint32_t ulBlockSize) { return ulBlockSize >= C_ulKsbfMinBlockSize && ulBlockSize % 4 == 0; }

// The header word holds the file size combined with the key.
uint32_t fn_ulCombineSize(uint64_t ullSize, uint32_t ulKey) { return static_cast<uint32_t>(ullSize) + ulKey; }

// A longer name is cut to fit and a null one becomes empty. Opening uses the caller's full string;
// this copy serves the error messages.
void fn_vCopyName(stKSBFFile *p_stFile, const char *szName) {
  size_t ulLen = szName != nullptr ? std::strlen(szName) : 0;
  if (ulLen >= C_ulKsbfNameSize) ulLen = C_ulKsbfNameSize - 1;
  if (ulLen > 0) std::memcpy(p_stFile->szName, szName, ulLen);
  p_stFile->szName[ulLen] = '\0';
}

// Buffers of open files, so a fuzzing run can free what a fatal error left behind.
std::mutex s_xBuffersLock;
// Shared by all threads and touched only under s_xBuffersLock. It holds the block buffers and
// offset tables, not the blobs handed to callers.
std::vector<void *> s_a_p_vBuffers;

// The layer's buffers are dynamic allocations whatever the caller's mode.
void *fn_p_vAllocBuffer(size_t ulSize, const char *szWhat) {
  void *p_vBuffer = MEM_fn_p_vAllocDynamic(ulSize);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (p_vBuffer == nullptr) fn_vFatalError("MEMORY", "ALLOC", szWhat);
  std::lock_guard<std::mutex> xLock(s_xBuffersLock);
  s_a_p_vBuffers.push_back(p_vBuffer);
  return p_vBuffer;
}

// Frees a buffer and drops it from the list, searching from the newest. A pointer that is not
// listed is still freed, which KSBF_fn_vCopyFileInto relies on for its temporary copy. Null is
// ignored.
void fn_vReleaseBuffer(void *p_vBuffer) {
  if (p_vBuffer == nullptr) return;
  {
    // The lock covers only the list; the inner scope ends it before the memory is freed.
    std::lock_guard<std::mutex> xLock(s_xBuffersLock);
    for (size_t i = s_a_p_vBuffers.size(); i-- > 0;)
      if (s_a_p_vBuffers[i] == p_vBuffer) {
        s_a_p_vBuffers.erase(s_a_p_vBuffers.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  }
  MEM_fn_vFreeRaw(p_vBuffer);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrFree, GAME_C_uwFatalBelow);
}

// Makes the whole payload available from its first byte, for reading or for filling. In block 0
// that includes the header and table, which therefore pass through the ordinary stream calls.
void fn_vStartBlock(stKSBFFile *p_stFile) {
  p_stFile->p_ucCursor = p_stFile->p_ucBuffer;
  p_stFile->lBytesLeft = static_cast<int32_t>(fn_ulPayloadSize(p_stFile));
}

} // namespace

// Frees what is still listed and returns how many buffers that was. A file record still open
// afterwards would point to freed memory, so call this only when no thread is using one.
size_t KSBF_fn_ulReleaseAbandonedBuffers() {
  std::vector<void *> a_p_v;
  {
    std::lock_guard<std::mutex> xLock(s_xBuffersLock);
    // Swapping empties the shared list in one step, so the freeing can run without the lock.
    a_p_v.swap(s_a_p_vBuffers);
  }
  for (void *p_v : a_p_v) MEM_fn_vFreeRaw(p_v);
  return a_p_v.size();
}

// The choice lasts on this thread until KSBF_fn_vClose, which sets it back to the first variant.
// An open file keeps its own copy, so a later selection does not change how its blocks are
// decoded.
void KSBF_fn_vSelectVariant(eKsbfVariant eVariant) { g_eSelectedVariant = eVariant; }

eKsbfVariant KSBF_fn_eSelectedVariant() { return g_eSelectedVariant; }

// Loads and decodes one block, then puts the cursor at its start. A short read or a wrong checksum
// is fatal, so asking for data past the end of the file ends here too.
void KSBF_fn_vReadBlock(stKSBFFile *p_stFile) {
  const uint32_t ulBlockSize = p_stFile->ulBlockSize;
  // With a block loaded, the next one in sequence follows. Otherwise ullBlockStart already names
  // the block wanted: 0 after opening, or the place KSBF_fn_vSeekEntry set. The file position must
  // already match, since nothing here seeks.
  const uint64_t ullStart = p_stFile->bBlockLoaded ? p_stFile->ullBlockStart + ulBlockSize : p_stFile->ullBlockStart;
  size_t ulRead = 0;
  if (!fn_bReadDataFile(p_stFile->hFile, p_stFile->p_ucBuffer, ulBlockSize, &ulRead) || ulRead != ulBlockSize)
    fn_vFatalError("BINARY", "READBUF", p_stFile->szName);
  p_stFile->ullBlockStart = ullStart;
  p_stFile->bBlockLoaded = true;

  uint8_t *p_ucWords = p_stFile->p_ucBuffer;
  uint32_t ulWordCount = fn_ulPayloadSize(p_stFile) / 4;
  if (ullStart == 0) {
    // First block: the header words are masked with the key alone and not summed.
    uint32_t ulCount = KSBF_fn_ulMaskHeaderWord(KSBF_fn_ulLoadLE(p_ucWords + 4), p_stFile->ulKey);
    // While opening, the count is still 0 and is taken from the file; it must fit the first block
    // because it decides how many words get unmasked. When a seek returns to block 0, the count
    // already known is used.
    if (p_stFile->ulEntryCount != 0) ulCount = p_stFile->ulEntryCount;
    else if (ulCount < 1 || ulCount > KSBF_fn_ulMaxEntryCount(ulBlockSize))
      fn_vFatalError("BINARY", "HEADER", p_stFile->szName);
    // With 3 entries, 5 words are only masked. In a 512-byte block this leaves 127 - 5 = 122
    // scrambled words, starting at byte 20.
    const uint32_t ulMasked = C_ulHeaderWords + ulCount;
    fn_vMaskHeaderWords(p_ucWords, ulMasked, p_stFile->ulKey);
    p_ucWords += 4 * ulMasked;
    ulWordCount -= ulMasked;
  }
  // The sum comes out of the same pass that decodes the words. The stored checksum it is compared
  // with is itself neither masked nor scrambled.
  const uint32_t ulSum = KSBF_fn_ulUnscrambleBlock(p_ucWords, ulWordCount, p_stFile->ulKey, p_stFile->eVariant);
  if (ulSum != KSBF_fn_ulLoadLE(p_stFile->p_ucBuffer + ulBlockSize - 4))
    fn_vFatalError("BINARY", "CHEKSUM", p_stFile->szName);
  fn_vStartBlock(p_stFile);
}

// Returns 0, or -1 for an unusable block size or a file that cannot be opened; damaged content is
// a fatal error instead. After -1 the record has no buffers and an invalid handle, which
// KSBF_fn_vClose accepts. Do not pass a record that is still open: clearing it would lose its
// buffers.
long KSBF_fn_lOpen(const char *szName, uint32_t ulKey, uint32_t ulBlockSize, int32_t lDataKind, stKSBFFile *p_stFile) {
  std::memset(p_stFile, 0, sizeof *p_stFile);
  fn_vCopyName(p_stFile, szName);
  p_stFile->hFile = C_hInvalidDataFile;
  p_stFile->eVariant = g_eSelectedVariant;
  if (!fn_bValidBlockSize(ulBlockSize)) return -1;
  p_stFile->hFile = fn_hOpenDataFile(szName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr, lDataKind);
  if (p_stFile->hFile == C_hInvalidDataFile) return -1;
  const int64_t llSize = fn_llDataFileSize(p_stFile->hFile);
  // A failed or empty size becomes 0.
  p_stFile->ullFileSize = llSize > 0 ? static_cast<uint64_t>(llSize) : 0;
  p_stFile->ulKey = ulKey;
  p_stFile->ulBlockSize = ulBlockSize;

  // Key, block size, variant and buffer must all be set before the first block is read, as
  // decoding uses each of them.
  p_stFile->p_ucBuffer = static_cast<uint8_t *>(fn_p_vAllocBuffer(ulBlockSize, "KSBF->Buffer"));
  KSBF_fn_vReadBlock(p_stFile);
  // The first block's read has already unmasked the header and table in the buffer, so they are
  // taken as plain words. This also leaves the cursor at the start of section 0.
  p_stFile->ulHeaderWord = KSBF_fn_ulReadU32(p_stFile);
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  p_stFile->ulEntryCount = ulCount; // checked by the first block's read
  p_stFile->p_ulOffsetTable =
      static_cast<uint32_t *>(fn_p_vAllocBuffer(4 * static_cast<size_t>(ulCount), "KSBF->Table"));
  for (uint32_t i = 0; i < ulCount; ++i) p_stFile->p_ulOffsetTable[i] = KSBF_fn_ulReadU32(p_stFile);
  // Mend: the header word must give the file's size, else the file is cut or foreign.
  if (p_stFile->ulHeaderWord != fn_ulCombineSize(p_stFile->ullFileSize, ulKey))
    fn_vFatalError("BINARY", "HEADER", p_stFile->szName);
  return 0;
}

// On success the format's variant stays selected until the file is closed. On failure it is reset
// here, so that it does not leak into the thread's next open.
long KSBF_fn_lOpenFormat(const char *szName, eKsbfFormat eFormat, stKSBFFile *p_stFile) {
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
  KSBF_fn_vSelectVariant(stFormat.eVariant);
  const long lResult = KSBF_fn_lOpen(szName, stFormat.ulKey, stFormat.ulBlockSize, stFormat.lDataKind, p_stFile);
  if (lResult == -1) KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  return lResult;
}

void KSBF_fn_vRead(void *p_vDest, size_t ulCount, stKSBFFile *p_stFile) {
  uint8_t *p_ucDest = static_cast<uint8_t *>(p_vDest);
  while (ulCount > 0) {
    // The next block is read only when more bytes are wanted.
    if (p_stFile->lBytesLeft <= 0) KSBF_fn_vReadBlock(p_stFile);
    // A read may span blocks. With 8 bytes left and 20 wanted, 8 are copied, the next block is
    // loaded and the other 12 come from its start.
    size_t ulTake = static_cast<size_t>(p_stFile->lBytesLeft);
    if (ulTake > ulCount) ulTake = ulCount;
    std::memcpy(p_ucDest, p_stFile->p_ucCursor, ulTake);
    p_ucDest += ulTake;
    p_stFile->p_ucCursor += ulTake;
    p_stFile->lBytesLeft -= static_cast<int32_t>(ulTake);
    ulCount -= ulTake;
  }
}

// Passes over bytes the way KSBF_fn_vRead does, without copying. Blocks crossed are still loaded,
// so their checksums are checked as well.
void KSBF_fn_vSkip(size_t ulCount, stKSBFFile *p_stFile) {
  while (ulCount > 0) {
    if (p_stFile->lBytesLeft <= 0) KSBF_fn_vReadBlock(p_stFile);
    size_t ulTake = static_cast<size_t>(p_stFile->lBytesLeft);
    if (ulTake > ulCount) ulTake = ulCount;
    p_stFile->p_ucCursor += ulTake;
    p_stFile->lBytesLeft -= static_cast<int32_t>(ulTake);
    ulCount -= ulTake;
  }
}

// A string is a length byte followed by that many scrambled characters. The destination needs room
// for the length plus the terminator, up to 256 bytes.
void KSBF_fn_vReadString(char *szDest, stKSBFFile *p_stFile) {
  const uint8_t ucLength = KSBF_fn_ucReadU8(p_stFile);
  KSBF_fn_vRead(szDest, ucLength, p_stFile);
  szDest[ucLength] = '\0';
  // Only the characters are converted, so the terminator set before stays in place. The same call
  // scrambles on writing and restores here.
  KSBF_fn_vScrambleString(szDest, ucLength);
}

// Counts payload bytes still to come: the rest of the current block plus the whole blocks after
// it. In a 1536-byte file of 512-byte blocks, with 100 bytes left in the first, that is 100 + 2 *
// 508 = 1116. A file being written, or a closed one, gives 0.
uint64_t KSBF_fn_ullBytesRemaining(const stKSBFFile *p_stFile) {
  if (p_stFile->ulWriteFlag != 0 || p_stFile->p_ucBuffer == nullptr) return 0;
  uint64_t ullRemaining = p_stFile->lBytesLeft > 0 ? static_cast<uint64_t>(p_stFile->lBytesLeft) : 0;
  const uint64_t ullNext = p_stFile->bBlockLoaded ? p_stFile->ullBlockStart + p_stFile->ulBlockSize : 0;
  if (p_stFile->ullFileSize > ullNext)
    ullRemaining += (p_stFile->ullFileSize - ullNext) / p_stFile->ulBlockSize * fn_ulPayloadSize(p_stFile);
  return ullRemaining;
}

// Reads a byte count and then that many bytes into new memory, which the caller must free. The
// result is null for a count of 0 or when memory ran out.
void KSBF_fn_vReadBlob(void **p_p_vBlob, stKSBFFile *p_stFile) {
  *p_p_vBlob = nullptr;
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  if (ulCount == 0) return;
  // A count beyond the end of the file must not turn into a huge allocation.
  if (ulCount > KSBF_fn_ullBytesRemaining(p_stFile)) fn_vFatalError("BINARY", "BLOBSIZE", p_stFile->szName);
  // Unlike the layer's own buffers, this allocation follows the caller's memory mode and is not
  // listed for KSBF_fn_ulReleaseAbandonedBuffers.
  void *p_vBlob = MEM_fn_p_vAlloc(ulCount);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (p_vBlob == nullptr) {
    // No memory: the bytes are skipped so the stream stays in step.
    KSBF_fn_vSkip(ulCount, p_stFile);
    return;
  }
  KSBF_fn_vRead(p_vBlob, ulCount, p_stFile);
  *p_p_vBlob = p_vBlob;
}

// Moves the reader to the start of a section. Index 0, an index outside the table and a file being
// written are ignored and leave the stream where it was, so section 0 cannot be reached again this
// way.
void KSBF_fn_vSeekEntry(uint32_t ulIndex, stKSBFFile *p_stFile) {
  if (p_stFile->ulWriteFlag != 0 || ulIndex == 0 || ulIndex >= p_stFile->ulEntryCount) return;
  const uint32_t ulTarget = p_stFile->p_ulOffsetTable[ulIndex];
  const uint32_t ulBlockSize = p_stFile->ulBlockSize;
  // Table offsets are file offsets, checksum words included. With 512-byte blocks, target 1300 is
  // byte 276 of the block at 1024.
  const uint32_t ulPlace = ulTarget % ulBlockSize;
  const uint64_t ullBlock = static_cast<uint64_t>(ulTarget) - ulPlace;
  // The target must lie in a payload of a block of the file, past the header and table.
  // Mend: an offset back into the header would read the table as data.
  if (ulTarget < fn_ulDataStart(p_stFile->ulEntryCount) || ulPlace >= fn_ulPayloadSize(p_stFile) ||
      ullBlock + ulBlockSize > p_stFile->ullFileSize)
    fn_vFatalError("BINARY", "SEEK", p_stFile->szName);
  // If the wanted block is already in the buffer, only the cursor moves.
  if (!p_stFile->bBlockLoaded || p_stFile->ullBlockStart != ullBlock) {
    if (!fn_bSeekDataFile(p_stFile->hFile, static_cast<int64_t>(ullBlock), SEEK_SET))
      fn_vFatalError("BINARY", "SEEK", p_stFile->szName);
    p_stFile->ullBlockStart = ullBlock;
    // Clearing the flag makes KSBF_fn_vReadBlock load the block at ullBlockStart itself rather
    // than the one after it.
    p_stFile->bBlockLoaded = false;
    KSBF_fn_vReadBlock(p_stFile);
  }
  // Loading a block sets the cursor to its start, so the place inside it is applied last. For
  // place 276 of a 508-byte payload, 232 bytes remain.
  p_stFile->p_ucCursor = p_stFile->p_ucBuffer + ulPlace;
  p_stFile->lBytesLeft = static_cast<int32_t>(fn_ulPayloadSize(p_stFile) - ulPlace);
}

namespace {

// Header and table written through the open file; the table is completed at close.
int32_t fn_bStartWriting(long lEntryCount, uint32_t ulKey, uint32_t ulBlockSize, stKSBFFile *p_stFile) {
  // Section 0 exists in any file, so a count of 0 or less is raised to 1.
  const uint32_t ulCount = lEntryCount < 1 ? 1u : static_cast<uint32_t>(lEntryCount);
  p_stFile->ulKey = ulKey;
  p_stFile->ulBlockSize = ulBlockSize;
  p_stFile->ulEntryCount = ulCount;
  p_stFile->ulWriteFlag = 1;
  // Entry 0 is filled in below with the data start, so KSBF_fn_vMarkEntry begins at 1.
  p_stFile->ulNextEntry = 1;
  p_stFile->ulFirstBlockChecksum = 0xFFFFFFFFu;
  p_stFile->p_ucBuffer = static_cast<uint8_t *>(fn_p_vAllocBuffer(ulBlockSize, "KSBF->Buffer"));
  p_stFile->p_ulOffsetTable =
      static_cast<uint32_t *>(fn_p_vAllocBuffer(4 * static_cast<size_t>(ulCount), "KSBF->Table"));
  // Entries that are not marked stay 0 in the finished file. A reader seeking to one gets a fatal
  // error, because 0 lies before the data start.
  std::memset(p_stFile->p_ulOffsetTable, 0, 4 * static_cast<size_t>(ulCount));
  p_stFile->p_ulOffsetTable[0] = fn_ulDataStart(ulCount);
  p_stFile->ullBlockStart = 0;
  p_stFile->bBlockLoaded = true;
  fn_vStartBlock(p_stFile);

  uint8_t a_ucWord[4];
  // The file size is not known yet, so the header word starts as 0 and KSBF_fn_vClose puts in the
  // real one. The entry count is final already.
  KSBF_fn_vStoreLE(a_ucWord, 0);
  KSBF_fn_vWrite(a_ucWord, 4, p_stFile);
  KSBF_fn_vStoreLE(a_ucWord, ulCount);
  KSBF_fn_vWrite(a_ucWord, 4, p_stFile);
  // Writing the table now reserves its space and moves the cursor to where section 0 begins.
  for (uint32_t i = 0; i < ulCount; ++i) {
    KSBF_fn_vStoreLE(a_ucWord, p_stFile->p_ulOffsetTable[i]);
    KSBF_fn_vWrite(a_ucWord, 4, p_stFile);
  }
  return 1;
}

// The header must fit into the first block.
bool fn_bValidLayout(long lEntryCount, uint32_t ulBlockSize) {
  return fn_bValidBlockSize(ulBlockSize) && lEntryCount <= static_cast<long>(KSBF_fn_ulMaxEntryCount(ulBlockSize));
}

} // namespace

// Returns 1, or 0 when the layout does not fit or the file cannot be created. The layout is
// checked before opening, so a bad one does not touch the disk.
int32_t KSBF_fn_bCreate(const char *szName, long lEntryCount, uint32_t ulKey, uint32_t ulBlockSize, int32_t lDataKind,
                        stKSBFFile *p_stFile) {
  std::memset(p_stFile, 0, sizeof *p_stFile);
  fn_vCopyName(p_stFile, szName);
  p_stFile->hFile = C_hInvalidDataFile;
  p_stFile->eVariant = g_eSelectedVariant;
  if (!fn_bValidLayout(lEntryCount, ulBlockSize)) return 0;
  p_stFile->hFile =
      fn_hOpenDataFile(szName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr, lDataKind);
  if (p_stFile->hFile == C_hInvalidDataFile) return 0;
  return fn_bStartWriting(lEntryCount, ulKey, ulBlockSize, p_stFile);
}

// Builds the same file format in a vector instead of on disk. The vector is emptied first, and
// must stay alive and unchanged by the caller until KSBF_fn_vClose completes its header. The
// variant comes from the argument, not from the thread's selection.
int32_t KSBF_fn_bCreateImage(long lEntryCount, uint32_t ulKey, uint32_t ulBlockSize, eKsbfVariant eVariant,
                             std::vector<uint8_t> *p_aImage, stKSBFFile *p_stFile) {
  std::memset(p_stFile, 0, sizeof *p_stFile);
  fn_vCopyName(p_stFile, "(memory)");
  p_stFile->hFile = C_hInvalidDataFile;
  p_stFile->eVariant = eVariant;
  if (p_aImage == nullptr || !fn_bValidLayout(lEntryCount, ulBlockSize)) return 0;
  p_aImage->clear();
  // Set before writing starts, because a header that fills the first block is flushed at once and
  // needs its destination.
  p_stFile->p_aImage = p_aImage;
  return fn_bStartWriting(lEntryCount, ulKey, ulBlockSize, p_stFile);
}

int32_t KSBF_fn_bCreateFormat(const char *szName, eKsbfFormat eFormat, long lEntryCount, stKSBFFile *p_stFile) {
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
  KSBF_fn_vSelectVariant(stFormat.eVariant);
  const int32_t bResult =
      KSBF_fn_bCreate(szName, lEntryCount, stFormat.ulKey, stFormat.ulBlockSize, stFormat.lDataKind, p_stFile);
  if (!bResult) KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  return bResult;
}

namespace {

// The file a failed write names: the path and the system's reason the data-file layer noted,
// else the name the file was created under.
const char *fn_szWriteFailure(const stKSBFFile *p_stFile) {
  // The noted failure may belong to another file, so it is used only if it mentions this one's
  // name.
  const char *szNoted = PLT_fn_szLastWriteFailure();
  return std::strstr(szNoted, p_stFile->szName) != nullptr ? szNoted : p_stFile->szName;
}

} // namespace

// Finishes the current block: pads it, encodes it, adds the checksum and sends it to the file or
// image. Encoding happens in the buffer itself, so the plain data is gone afterwards.
void KSBF_fn_vWriteBlock(stKSBFFile *p_stFile) {
  const uint32_t ulBlockSize = p_stFile->ulBlockSize;
  uint8_t *p_ucEnd = p_stFile->p_ucBuffer + fn_ulPayloadSize(p_stFile);
  // Unused payload is zero so the same content always gives the same file.
  if (p_stFile->p_ucCursor < p_ucEnd)
    std::memset(p_stFile->p_ucCursor, 0, static_cast<size_t>(p_ucEnd - p_stFile->p_ucCursor));
  uint8_t *p_ucWords = p_stFile->p_ucBuffer;
  uint32_t ulWordCount = fn_ulPayloadSize(p_stFile) / 4;
  // Decided before ullBlockStart moves on, as it is needed again after the write.
  const bool bFirst = p_stFile->ullBlockStart == 0;
  if (bFirst) {
    // Must match KSBF_fn_vReadBlock: header and table words are masked only and stay out of the
    // checksum.
    const uint32_t ulMasked = C_ulHeaderWords + p_stFile->ulEntryCount;
    fn_vMaskHeaderWords(p_ucWords, ulMasked, p_stFile->ulKey);
    p_ucWords += 4 * ulMasked;
    ulWordCount -= ulMasked;
  }
  const uint32_t ulSum = KSBF_fn_ulScrambleBlock(p_ucWords, ulWordCount, p_stFile->ulKey, p_stFile->eVariant);
  KSBF_fn_vStoreLE(p_stFile->p_ucBuffer + ulBlockSize - 4, ulSum);
  if (p_stFile->p_aImage != nullptr)
    p_stFile->p_aImage->insert(p_stFile->p_aImage->end(), p_stFile->p_ucBuffer, p_stFile->p_ucBuffer + ulBlockSize);
  else if (!fn_bWriteDataFile(p_stFile->hFile, p_stFile->p_ucBuffer, ulBlockSize))
    fn_vFatalError("BINARY", "WRITBUF", fn_szWriteFailure(p_stFile));
  if (bFirst) p_stFile->ulFirstBlockChecksum = ulSum;
  // Since blocks are written in sequence, this is also the number of bytes written so far;
  // KSBF_fn_vClose takes it as the file size.
  p_stFile->ullBlockStart += ulBlockSize;
  fn_vStartBlock(p_stFile);
}

void KSBF_fn_vWrite(const void *p_vSource, size_t ulCount, stKSBFFile *p_stFile) {
  const uint8_t *p_ucSource = static_cast<const uint8_t *>(p_vSource);
  while (ulCount > 0) {
    size_t ulTake = static_cast<size_t>(p_stFile->lBytesLeft);
    if (ulTake > ulCount) ulTake = ulCount;
    std::memcpy(p_stFile->p_ucCursor, p_ucSource, ulTake);
    p_ucSource += ulTake;
    p_stFile->p_ucCursor += ulTake;
    p_stFile->lBytesLeft -= static_cast<int32_t>(ulTake);
    ulCount -= ulTake;
    // A full block is written at once, so there is always room when the next write begins. The
    // reader, in contrast, waits until more bytes are wanted.
    if (p_stFile->lBytesLeft == 0) KSBF_fn_vWriteBlock(p_stFile);
  }
}

void KSBF_fn_vWriteString(const char *szText, stKSBFFile *p_stFile) {
  char a_cText[C_ulKsbfStringSize];
  size_t ulLength = szText != nullptr ? std::strlen(szText) : 0;
  // The length is stored in one byte, so longer text is cut to 255 characters. Null is written as
  // an empty string.
  if (ulLength > 255) ulLength = 255;
  if (ulLength > 0) std::memcpy(a_cText, szText, ulLength);
  // Scrambling works on the local copy, leaving the caller's text as it was.
  KSBF_fn_vScrambleString(a_cText, ulLength);
  const uint8_t ucLength = static_cast<uint8_t>(ulLength);
  KSBF_fn_vWrite(&ucLength, 1, p_stFile);
  KSBF_fn_vWrite(a_cText, ulLength, p_stFile);
}

// Records the current position as the start of the next section, so call it before writing that
// section's data. Once the table is full, further marks are ignored.
void KSBF_fn_vMarkEntry(stKSBFFile *p_stFile) {
  if (p_stFile->ulWriteFlag == 0 || p_stFile->ulNextEntry >= p_stFile->ulEntryCount) return;
  // With 512-byte blocks, 40 bytes into the second block is file offset 512 + 40 = 552 but stream
  // position 508 + 40 = 548. The table gets the first; the comparison with the data start uses the
  // second.
  const uint64_t ullPlace = static_cast<uint64_t>(p_stFile->p_ucCursor - p_stFile->p_ucBuffer);
  const uint64_t ullPos = p_stFile->ullBlockStart + ullPlace;
  // The data start is section 0 already.
  // Mend: compared in the stream, so a header that fills the first block (data starting in the second) is the same.
  const uint64_t ullStream = p_stFile->ullBlockStart / p_stFile->ulBlockSize * fn_ulPayloadSize(p_stFile) + ullPlace;
  if (ullStream == fn_ulDataStart(p_stFile->ulEntryCount)) return;
  // Table words are 32-bit file offsets.
  if (ullPos > 0xFFFFFFFFu) fn_vFatalError("BINARY", "WHEAD", p_stFile->szName);
  p_stFile->p_ulOffsetTable[p_stFile->ulNextEntry++] = static_cast<uint32_t>(ullPos);
}

// Appends bytes from the source's current position. They are all read into memory first, and a
// source with fewer bytes than asked for is a fatal error.
void KSBF_fn_vCopyFileInto(FILE *p_xSource, size_t ulCount, stKSBFFile *p_stFile) {
  if (ulCount == 0) return;
  void *p_vCopy = MEM_fn_p_vAllocDynamic(ulCount);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (p_vCopy == nullptr) fn_vFatalError("BINARY", "ALLOBUF", static_cast<uint64_t>(ulCount), p_stFile->szName);
  if (p_xSource == nullptr || std::fread(p_vCopy, 1, ulCount, p_xSource) != ulCount)
    fn_vFatalError("BINARY", "READBUF", p_stFile->szName);
  KSBF_fn_vWrite(p_vCopy, ulCount, p_stFile);
  fn_vReleaseBuffer(p_vCopy);
}

// For a written file, flushes the last block and fills in the header word and table, which could
// not be known earlier. Then it releases the buffers and closes the handle. A second call finds
// nothing left to release and only resets the variant.
void KSBF_fn_vClose(stKSBFFile *p_stFile) {
  if (p_stFile->ulWriteFlag != 0 && p_stFile->p_aImage != nullptr) {
    // Less than a full payload left means the block has data. If the last write ended exactly on a
    // block boundary, no empty block is added.
    if (p_stFile->lBytesLeft < static_cast<int32_t>(fn_ulPayloadSize(p_stFile))) KSBF_fn_vWriteBlock(p_stFile);
    std::vector<uint8_t> &a_ucImage = *p_stFile->p_aImage;
    p_stFile->ulHeaderWord = fn_ulCombineSize(a_ucImage.size(), p_stFile->ulKey);
    // Block 0 is already encoded, so these words are masked one by one before they replace the old
    // ones. Its checksum stays right because it does not cover header or table.
    KSBF_fn_vStoreLE(a_ucImage.data(), KSBF_fn_ulMaskHeaderWord(p_stFile->ulHeaderWord, p_stFile->ulKey));
    for (uint32_t i = 0; i < p_stFile->ulEntryCount; ++i)
      KSBF_fn_vStoreLE(a_ucImage.data() + 8 + 4 * i,
                       KSBF_fn_ulMaskHeaderWord(p_stFile->p_ulOffsetTable[i], p_stFile->ulKey));
    p_stFile->p_aImage = nullptr;
  } else if (p_stFile->ulWriteFlag != 0 && p_stFile->hFile != C_hInvalidDataFile) {
    if (p_stFile->lBytesLeft < static_cast<int32_t>(fn_ulPayloadSize(p_stFile))) KSBF_fn_vWriteBlock(p_stFile);
    // After the flush this lies just past the last block: three blocks of 512 give 1536. The key
    // is then added in 32 bits, and the reader does the same sum to compare.
    const uint64_t ullSize = p_stFile->ullBlockStart;
    p_stFile->ulHeaderWord = fn_ulCombineSize(ullSize, p_stFile->ulKey);
    uint8_t a_ucWord[4];
    if (!fn_bSeekDataFile(p_stFile->hFile, 0, SEEK_SET)) fn_vFatalError("BINARY", "SEEK", p_stFile->szName);
    KSBF_fn_vStoreLE(a_ucWord, KSBF_fn_ulMaskHeaderWord(p_stFile->ulHeaderWord, p_stFile->ulKey));
    if (!fn_bWriteDataFile(p_stFile->hFile, a_ucWord, 4)) fn_vFatalError("BINARY", "WHEAD", p_stFile->szName);
    // Skips the entry count at byte 4, which was right from the start, and continues at the table.
    if (!fn_bSeekDataFile(p_stFile->hFile, 8, SEEK_SET)) fn_vFatalError("BINARY", "SEEK", p_stFile->szName);
    for (uint32_t i = 0; i < p_stFile->ulEntryCount; ++i) {
      KSBF_fn_vStoreLE(a_ucWord, KSBF_fn_ulMaskHeaderWord(p_stFile->p_ulOffsetTable[i], p_stFile->ulKey));
      if (!fn_bWriteDataFile(p_stFile->hFile, a_ucWord, 4)) fn_vFatalError("BINARY", "WHEAD", p_stFile->szName);
    }
    if (!fn_bSeekDataFile(p_stFile->hFile, 0, SEEK_END)) fn_vFatalError("BINARY", "SEEK", p_stFile->szName);
  }
  fn_vReleaseBuffer(p_stFile->p_ucBuffer);
  fn_vReleaseBuffer(p_stFile->p_ulOffsetTable);
  p_stFile->p_ucBuffer = nullptr;
  p_stFile->p_ulOffsetTable = nullptr;
  p_stFile->p_ucCursor = nullptr;
  p_stFile->lBytesLeft = 0;
  if (p_stFile->hFile != C_hInvalidDataFile) {
    // A written file is renamed into place only now: a crash leaves the old one.
    if (!fn_bCloseDataFile(p_stFile->hFile) && p_stFile->ulWriteFlag != 0) {
      // Cleared before the fatal error, so the record no longer refers to a handle that has been
      // through closing.
      p_stFile->hFile = C_hInvalidDataFile;
      fn_vFatalError("BINARY", "WRITBUF", fn_szWriteFailure(p_stFile));
    }
    p_stFile->hFile = C_hInvalidDataFile;
  }
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
}
