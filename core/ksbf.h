// Scrambled-block data files (KSBF): the container of every binary data file.
// A file is a whole number of B-byte blocks; each block holds B - 4 payload
// bytes and the 32-bit sum of its plain payload words. The payload of all
// blocks is one stream: a header (header word, entry count N, N-word offset
// table) then the data. Readers open with the format's block size, key, data
// kind and variant, read bytes, strings and blobs in order, jump to numbered
// sections and close. A damaged file is the fatal "BINARY" error naming it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ksbf_scramble.h"
#include "core/settings.h"

constexpr size_t C_ulKsbfNameSize = 256;
constexpr size_t C_ulKsbfStringSize = 256;

// The handle of an open file, normally on the caller's stack.
struct stKSBFFile {
  char szName[C_ulKsbfNameSize];
  uint32_t ulHeaderWord;
  uint32_t ulBlockSize;
  tdhDataFile hFile;
  uint32_t ulKey;
  uint32_t ulEntryCount;
  uint32_t *p_ulOffsetTable;
  uint32_t ulWriteFlag;
  uint32_t ulNextEntry;
  uint32_t ulFirstBlockChecksum;
  uint8_t *p_ucBuffer;
  int32_t lBytesLeft;
  uint8_t *p_ucCursor;
  // The transform variant belongs to the file, so two threads may read two files.
  eKsbfVariant eVariant;
  bool bBlockLoaded;
  uint64_t ullBlockStart; // file offset of the block in the buffer
  uint64_t ullFileSize;   // size when opened for reading
  // A file built in memory (the data tools): its blocks go here, not to hFile.
  std::vector<uint8_t> *p_aImage;
};

// The formats carried, with their block size, data kind, variant and key.
enum eKsbfFormat : int32_t {
  KSBF_eFormatCircuit,
  KSBF_eFormatCarBank,
  KSBF_eFormatCarSetup,
  KSBF_eFormatRoster,
  KSBF_eFormatLoadingPictures,
  KSBF_eFormatLoadingTexts,
  KSBF_eFormatTextureBank,
  KSBF_eFormatCockpit,
  KSBF_eFormatPictureBank,
  KSBF_eFormatAnims,
  KSBF_eFormatHud,
  KSBF_eFormatWeather,
  KSBF_eFormatDictionary,
  KSBF_eFormatRecords,
  KSBF_eFormatCount
};
struct stKsbfFormat {
  const char *szWhat;
  uint32_t ulBlockSize;
  int32_t lDataKind;
  eKsbfVariant eVariant;
  uint32_t ulKey;
};
inline constexpr stKsbfFormat KSBF_C_a_stFormats[KSBF_eFormatCount] = {
    {"circuit TR6", 28672, eDataKindCircuits, KSBF_eVariantSecond, KSBF_C_ulKeyCircuit},
    {"car bank Z9TDC.GRS", 17920, eDataKindVoitures, KSBF_eVariantSecond, KSBF_C_ulKeyCarBank},
    {"car set-up CRS", 10752, eDataKindVoitures, KSBF_eVariantSecond, KSBF_C_ulKeyCarSetup},
    {"roster MenuInit.BSS", 1152, eDataKindScripts, KSBF_eVariantSecond, KSBF_C_ulKeyRoster},
    {"loading pictures TownImg.BIS", 70656, eDataKindVideo, KSBF_eVariantSecond, KSBF_C_ulKeyLoadingPictures},
    {"loading texts TextGame.BTX", 8704, eDataKindVideo, KSBF_eVariantFirst, KSBF_C_ulKeyLoadingTexts},
    {"texture and font banks BP3 BP5", 16384, eDataKindPolices, KSBF_eVariantFirst, KSBF_C_ulKeyTextureBank},
    {"cockpits cock.b", 16384, eDataKindVoitures, KSBF_eVariantFirst, KSBF_C_ulKeyCockpit},
    {"picture banks BVB BVF BBM", 8192, eDataKindVideo, KSBF_eVariantFirst, KSBF_C_ulKeyPictureBank},
    {"animations Anims.BAR", 8192, eDataKindAnims, KSBF_eVariantFirst, KSBF_C_ulKeyAnims},
    {"HUD description rsb", 1536, eDataKindScripts, KSBF_eVariantFirst, KSBF_C_ulKeyHud},
    {"weather Weather.BWE", 4096, eDataKindCircuits, KSBF_eVariantFirst, KSBF_C_ulKeyWeather},
    {"text dictionaries BMD", 512, eDataKindDicos, KSBF_eVariantFirst, KSBF_C_ulKeyDictionary},
    {"records file", 4096, eDataKindRecords, KSBF_eVariantFirst, KSBF_C_ulKeyRecords},
};

// Smallest block that holds the header word, the count and one table entry next to
// the checksum; block sizes are whole words.
constexpr uint32_t C_ulKsbfMinBlockSize = 16;
// Largest entry count a block of ulBlockSize bytes can hold in its first payload.
constexpr uint32_t KSBF_fn_ulMaxEntryCount(uint32_t ulBlockSize) {
  return ulBlockSize < C_ulKsbfMinBlockSize ? 0 : (ulBlockSize - 4 - 8) / 4;
}

// Variant used by the next open or create on this thread; a close puts the
// thread's selection back to the first variant.
void KSBF_fn_vSelectVariant(eKsbfVariant eVariant);
eKsbfVariant KSBF_fn_eSelectedVariant();

// -1 when the file cannot be opened, 0 otherwise.
long KSBF_fn_lOpen(const char *szName, uint32_t ulKey, uint32_t ulBlockSize, int32_t lDataKind, stKSBFFile *p_stFile);
// 1 when created, 0 when the file cannot be created.
int32_t KSBF_fn_bCreate(const char *szName, long lEntryCount, uint32_t ulKey, uint32_t ulBlockSize, int32_t lDataKind,
                        stKSBFFile *p_stFile);
// The same file built in memory: *p_aImage receives the blocks (emptied first), so the
// data tools write exactly what the game writes. 1 when created.
int32_t KSBF_fn_bCreateImage(long lEntryCount, uint32_t ulKey, uint32_t ulBlockSize, eKsbfVariant eVariant,
                             std::vector<uint8_t> *p_aImage, stKSBFFile *p_stFile);
// The same with a row of the format table (selects its variant).
long KSBF_fn_lOpenFormat(const char *szName, eKsbfFormat eFormat, stKSBFFile *p_stFile);
int32_t KSBF_fn_bCreateFormat(const char *szName, eKsbfFormat eFormat, long lEntryCount, stKSBFFile *p_stFile);

void KSBF_fn_vRead(void *p_vDest, size_t ulCount, stKSBFFile *p_stFile);
void KSBF_fn_vSkip(size_t ulCount, stKSBFFile *p_stFile);
// szDest receives the plain characters and a terminating zero (C_ulKsbfStringSize bytes).
void KSBF_fn_vReadString(char *szDest, stKSBFFile *p_stFile);
// Allocates the blob in the caller's current memory mode; NULL for a count of 0 (or
// when the allocation failed: the bytes are then skipped).
void KSBF_fn_vReadBlob(void **p_p_vBlob, stKSBFFile *p_stFile);
void KSBF_fn_vSeekEntry(uint32_t ulIndex, stKSBFFile *p_stFile);
// Payload bytes of the stream between the cursor and the end of the file.
uint64_t KSBF_fn_ullBytesRemaining(const stKSBFFile *p_stFile);

void KSBF_fn_vWrite(const void *p_vSource, size_t ulCount, stKSBFFile *p_stFile);
// Texts longer than 255 characters are cut to 255.
void KSBF_fn_vWriteString(const char *szText, stKSBFFile *p_stFile);
void KSBF_fn_vMarkEntry(stKSBFFile *p_stFile);
void KSBF_fn_vCopyFileInto(FILE *p_xSource, size_t ulCount, stKSBFFile *p_stFile);
void KSBF_fn_vClose(stKSBFFile *p_stFile);

// Frees the buffers of files a fatal error left open (fuzzing runs); returns how many.
size_t KSBF_fn_ulReleaseAbandonedBuffers();
// Little-endian field readers on top of KSBF_fn_vRead. A value wholly inside the block in
// the buffer is taken from there at once; one that runs into the next block (or comes
// before the first) is gathered by KSBF_fn_vRead.
inline uint32_t KSBF_fn_ulReadU32(stKSBFFile *p_stFile) {
  uint8_t a_ucBytes[4];
  if (p_stFile->lBytesLeft >= 4) {
    const uint32_t ulValue = KSBF_fn_ulLoadLE(p_stFile->p_ucCursor);
    p_stFile->p_ucCursor += 4;
    p_stFile->lBytesLeft -= 4;
    return ulValue;
  }
  KSBF_fn_vRead(a_ucBytes, 4, p_stFile);
  return KSBF_fn_ulLoadLE(a_ucBytes);
}

inline uint16_t KSBF_fn_uwReadU16(stKSBFFile *p_stFile) {
  uint8_t a_ucBytes[2];
  if (p_stFile->lBytesLeft >= 2) {
    const uint8_t *p_uc = p_stFile->p_ucCursor;
    p_stFile->p_ucCursor += 2;
    p_stFile->lBytesLeft -= 2;
    return static_cast<uint16_t>(p_uc[0] | (p_uc[1] << 8));
  }
  KSBF_fn_vRead(a_ucBytes, 2, p_stFile);
  return static_cast<uint16_t>(a_ucBytes[0] | (a_ucBytes[1] << 8));
}

inline uint8_t KSBF_fn_ucReadU8(stKSBFFile *p_stFile) {
  uint8_t ucByte;
  if (p_stFile->lBytesLeft >= 1) {
    ucByte = *p_stFile->p_ucCursor++;
    --p_stFile->lBytesLeft;
    return ucByte;
  }
  KSBF_fn_vRead(&ucByte, 1, p_stFile);
  return ucByte;
}

// Internal, exposed for the tools and tests.
void KSBF_fn_vReadBlock(stKSBFFile *p_stFile);
void KSBF_fn_vWriteBlock(stKSBFFile *p_stFile);
