// Sequence files (".seq") and the file storage driver. A file holds a header (28 bytes
// in version 2, 44 in version 3), the channel table, the extra block and the frames back
// to back; every field is a 32-bit little-endian word, read one by one; a header is laid out in
// memory and written in one go.
// The driver keeps a sequence in the file "<name>.seq" of the sequence folder and works
// through the file system of seq_fs.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "replay/recorder/seq_index.h"
#include "replay/recorder/seq_recorder.h"

constexpr uint32_t SEQ_C_ulMagic1 = 0x12345678u;
constexpr uint32_t SEQ_C_ulMagic2 = 0x78451236u;
constexpr int32_t SEQ_C_lHeaderSizeV2 = 28;
constexpr int32_t SEQ_C_lHeaderSizeV3 = 44;
// Where lDataOffset is in each version.
constexpr int32_t SEQ_C_lDataOffsetFieldV2 = 12;
constexpr int32_t SEQ_C_lDataOffsetFieldV3 = 24;
constexpr int32_t SEQ_C_lFrameCountFieldV3 = 40;

// The header of a file with its channel table and extra block.
struct stSeqHeader {
  uint32_t ulMagic1;
  uint32_t ulMagic2;
  int32_t lVersion;
  int32_t lKind;
  int32_t lFlags;
  int32_t lTag;
  int32_t lDataOffset;
  int32_t lExtraOffset;
  int32_t lNbChannels;
  int32_t lFrameLimit;
  int32_t lNbFrames;
  int32_t *a_lTypes;
  int32_t *a_lVariants;
  int32_t *a_lParameterSizes;
  void **a_p_vParameters;
  int32_t lExtraSize;
  void *p_vExtraData;
};

// The driver's record of an open file sequence.
struct stSeqFileData {
  int32_t lVersion;
  void *hFile;    // null while the file is closed
  int32_t lDirty; // the current frame was marked and is not stored yet
  int32_t lDataOffset;
  int32_t lFrameSize;         // F (fixed size), or the largest keyframe (variable size; negative: unknown)
  stSeqFrameIndex *p_stIndex; // frame offsets (variable size)
  uint8_t *p_ucScratch;       // lFrameSize bytes for scanning frames (variable size)
  void **a_p_vStates;         // one decoding state per channel (variable size), or null
};

// The registration index of the file driver, -1 when it failed.
extern int32_t g_lSeqFileDriver;
// A stored frame's keyframes are written gathered in runs of at most g_lSeqFrameRunBytes
// bytes (0: one write per keyframe; a keyframe larger than a run is written alone); the
// bytes in the file are the same whatever the run. At most SEQ_C_lFrameRunMax, the default.
constexpr int32_t SEQ_C_lFrameRunMax = 8192;
extern int32_t g_lSeqFrameRunBytes;

// Which sequences are working files that need not outlive a power cut (given the name the
// driver is given): their files are replaced at the close as any other's, a reader by name
// seeing the old or the new bytes, but the driver does not wait for the disk. Null (the
// default): every file is kept.
typedef bool (*SEQ_tdpfnWorkingName)(const char *szName);
extern SEQ_tdpfnWorkingName SEQ_g_p_fnWorkingName;

int32_t SEQ_fn_lRegisterFileDriver();
// A header and channel table into an open file (hFile of SEQ_g_p_stFileSystem).
int32_t SEQ_fn_lWriteFileHeader(stSeqHeader *p_stHeader, void *hFile);
// Reads and checks a header; on success the record owns heap arrays (SEQ_fn_vFreeFileHeader).
int32_t SEQ_fn_lReadFileHeader(stSeqHeader *p_stHeader, void *hFile);
void SEQ_fn_vFreeFileHeader(stSeqHeader *p_stHeader);
// The full path of a sequence's file into szPath; false for a name that is not a plain
// file name or a path that does not fit.
bool SEQ_fn_bSequencePath(const char *szName, char *szPath, size_t ulSize);
// The driver's further query, not used by the game: -2 for 4, -1 otherwise.
int32_t SEQ_fn_lFileDriverQuery(int32_t lWhat);
