// Block files built in memory: the data stream and its section marks are laid
// out into blocks, scrambled and summed with the same transforms as the game.
// Tests use the image to make damaged files (flip a byte, cut the file, bend a
// section offset) before writing it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ksbf.h"

struct stWrtKsbf {
  uint32_t ulBlockSize = 512;
  uint32_t ulKey = 0;
  eKsbfVariant eVariant = KSBF_eVariantFirst;
  uint32_t ulEntryCount = 1;
  std::vector<uint8_t> a_ucData;    // the stream after the offset table
  std::vector<uint64_t> a_ullMarks; // data offsets of sections 1, 2, ...
};

// An empty file of a format of the table; an entry count below 1 gives 1.
stWrtKsbf WRT_fn_stNewKsbf(eKsbfFormat eFormat, long lEntryCount);
stWrtKsbf WRT_fn_stNewKsbfRaw(uint32_t ulBlockSize, uint32_t ulKey, eKsbfVariant eVariant, long lEntryCount);

void WRT_fn_vKsbfBytes(stWrtKsbf &stFile, const void *p_vBytes, size_t ulCount);
void WRT_fn_vKsbfU8(stWrtKsbf &stFile, uint8_t ucValue);
void WRT_fn_vKsbfU16(stWrtKsbf &stFile, uint16_t uwValue);
void WRT_fn_vKsbfU32(stWrtKsbf &stFile, uint32_t ulValue);
// Length byte and scrambled characters; texts over 255 characters are cut.
void WRT_fn_vKsbfString(stWrtKsbf &stFile, const std::string &szText);
// 32-bit count and the bytes.
void WRT_fn_vKsbfBlob(stWrtKsbf &stFile, const std::vector<uint8_t> &a_ucBytes);
// The current position becomes the next section (ignored once the table is full or
// at the data start, as the game's writer does).
void WRT_fn_vKsbfMark(stWrtKsbf &stFile);

// File offset of a data offset (blocks carry B - 4 payload bytes each).
uint64_t WRT_fn_ullKsbfFileOffset(const stWrtKsbf &stFile, uint64_t ullDataOffset);
// The whole file: blocks with header, table, scrambled payload and checksums.
std::vector<uint8_t> WRT_fn_aBuildKsbf(const stWrtKsbf &stFile);
// Writes bytes to a path (folders created, temporary file renamed into place).
bool WRT_fn_bWriteFileBytes(const std::string &szPath, const std::vector<uint8_t> &a_ucBytes);
bool WRT_fn_bWriteKsbf(const std::string &szPath, const stWrtKsbf &stFile);
