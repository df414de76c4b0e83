// Fuzz targets: one per reader of outside data. A target takes the bytes of an input,
// writes them where the reader looks for its file(s) and runs the reader. In the
// fuzzing build (ZARN_FUZZ) the game's fatal error returns here and the files and
// buffers it left open are released; in other builds a fatal error ends the process,
// as in the game, so the replay tests run each input in a child process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ksbf.h"
#include "tools/writers/ksbf_writer.h"

typedef std::vector<uint8_t> tdaFzBytes;

struct FZ_stTarget {
  const char *szName;
  // What a fatal error of this target must name: the file (an extended regular expression).
  const char *szFile;
  void (*p_fnRun)(const uint8_t *p_ucData, size_t ulSize);
  // Seed inputs made by the data writers.
  void (*p_fnSeeds)(std::vector<tdaFzBytes> *p_a_aSeeds);
};

extern const FZ_stTarget FZ_g_a_stTargets[];
extern const size_t FZ_g_ulNbTargets;
const FZ_stTarget *FZ_fn_p_stFindTarget(const char *szName);

// The process's installation folder (made once), the race memory block and the tables
// every reader needs; called by every target before its first read.
void FZ_fn_vSetUp();
const std::string &FZ_fn_szInstall();
// Runs one input of a target: state reset, the reader, then (fuzzing build) a fatal
// error caught and what it left open released. True when the reader finished.
bool FZ_fn_bRunInput(const FZ_stTarget *p_stTarget, const uint8_t *p_ucData, size_t ulSize);

// Block-file inputs: byte 0 bit 0 set, the rest is the file as it stands; clear, the rest
// is the plain content under the scramble: a mark count M (byte 1, at most 15), M
// little-endian 32-bit data offsets of sections 1..M, then the data stream. The file is
// built with the writers' block layout, so checksums and masks are right.
tdaFzBytes FZ_fn_aBlockFile(eKsbfFormat eFormat, const uint8_t *p_ucData, size_t ulSize);
// Seed inputs: the plain content of a writer's image, of a block file the writers wrote
// (szName of kind eFormat, read back through the block-file layer), or a file as it stands.
tdaFzBytes FZ_fn_aPlainInput(const stWrtKsbf &stImage);
tdaFzBytes FZ_fn_aPlainInputOfFile(const char *szName, eKsbfFormat eFormat);
tdaFzBytes FZ_fn_aRawInput(const tdaFzBytes &a_ucFile);

// Several named files in one input: records "name" NUL bytes, separated by C_szFzSplit.
constexpr const char C_szFzSplit[] = "\n@FZ@\n";
std::vector<std::pair<std::string, tdaFzBytes>> FZ_fn_a_stSplitFiles(const uint8_t *p_ucData, size_t ulSize);
tdaFzBytes FZ_fn_aJoinFiles(const std::vector<std::pair<std::string, tdaFzBytes>> &a_stFiles);

bool FZ_fn_bWriteBytes(const std::string &szPath, const uint8_t *p_ucData, size_t ulSize);
tdaFzBytes FZ_fn_aReadBytes(const std::string &szPath);
