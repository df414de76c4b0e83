// AVI files and streams as the video player reads them: the file's streams in file order,
// per stream its kind, rate, start and length, video frames decoded one by one into packed
// 24-bit DIBs, and audio read as PCM samples by sample number. Decoding is FFmpeg's, so the
// codecs of the era play; audio of any codec comes out as 16-bit PCM at its own rate.
// A writer makes AVI files with FFmpeg's encoders (the sample data's videos).
// FFmpeg's libraries are loaded by the first open, codec look-up or write, not with the
// program; when one cannot be loaded those calls fail, after one message naming it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plat_waveout.h"

struct PLT_stAviFile;
struct PLT_stAviStream;
struct PLT_stAviFrameReader;
typedef PLT_stAviFile *PLT_tdhAviFile;
typedef PLT_stAviStream *PLT_tdhAviStream;
typedef PLT_stAviFrameReader *PLT_tdhAviFrameReader;

constexpr uint32_t PLT_fn_ulFourCc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t PLT_C_ulStreamTypeVideo = PLT_fn_ulFourCc('v', 'i', 'd', 's');
constexpr uint32_t PLT_C_ulStreamTypeAudio = PLT_fn_ulFourCc('a', 'u', 'd', 's');
// The file's "interleaved" flag.
constexpr uint32_t PLT_C_ulAviFileInterleaved = 0x100;

struct PLT_stAviFileInfo {
  uint32_t ulFlags;
  uint32_t ulStreams;
  int32_t lWidth;
  int32_t lHeight;
};

struct PLT_stAviStreamInfo {
  uint32_t ulType;    // PLT_C_ulStreamTypeVideo, PLT_C_ulStreamTypeAudio, other
  uint32_t ulHandler; // codec four-character code, 0 when unknown
  uint32_t ulScale;   // samples per second = ulRate / ulScale
  uint32_t ulRate;
  int32_t lStart;  // first sample
  int32_t lLength; // samples (frames of a video stream, sample frames of an audio stream)
  uint32_t ulSuggestedBufferSize;
  uint32_t ulSampleSize; // bytes of one audio sample frame, 0 for video
};

// Opens a file for reading; NULL when it is not an AVI file that can be read.
PLT_tdhAviFile PLT_fn_hAviFileOpen(const char *szPath);
// Every stream taken from the file holds a reference; a release returns the references left
// (the file is freed at 0).
int32_t PLT_fn_lAviFileRelease(PLT_tdhAviFile hFile);
bool PLT_fn_bAviFileInfo(PLT_tdhAviFile hFile, PLT_stAviFileInfo *p_stInfo);
// The stream of index lIndex among the streams of type ulType (0: any type); NULL when none.
PLT_tdhAviStream PLT_fn_hAviFileGetStream(PLT_tdhAviFile hFile, uint32_t ulType, int32_t lIndex);
int32_t PLT_fn_lAviStreamRelease(PLT_tdhAviStream hStream);
bool PLT_fn_bAviStreamInfo(PLT_tdhAviStream hStream, PLT_stAviStreamInfo *p_stInfo);
// Audio streams: the format of the samples PLT_fn_lAviStreamRead gives (16-bit PCM). With
// p_stFormat NULL only *p_lSize (the format's size) is written. 0 on success.
int32_t PLT_fn_lAviStreamReadFormat(PLT_tdhAviStream hStream, PLT_stWaveFormat *p_stFormat, int32_t *p_lSize);
// Audio streams: reads up to lSamples sample frames from lStart into the buffer (never more
// than ulBufferSize bytes); 0 on success with the bytes and samples read (0 past the data).
int32_t PLT_fn_lAviStreamRead(PLT_tdhAviStream hStream, int32_t lStart, int32_t lSamples, void *p_vBuffer,
                              uint32_t ulBufferSize, int32_t *p_lBytes, int32_t *p_lSamples);
// Sample number to milliseconds and back (floor), as the stream's rate says.
int32_t PLT_fn_lAviStreamSampleToTime(PLT_tdhAviStream hStream, int32_t lSample);
int32_t PLT_fn_lAviStreamTimeToSample(PLT_tdhAviStream hStream, int32_t lTime);

// Video streams: a frame reader decodes frames by number. NULL when no decoder knows the
// stream's codec.
PLT_tdhAviFrameReader PLT_fn_hAviStreamGetFrameOpen(PLT_tdhAviStream hStream);
// A packed DIB (40-byte header, 24-bit bottom-up rows padded to 4 bytes) of the frame, valid
// until the next call on the reader, its size in *p_ulSize; NULL when the frame cannot be
// read or decoded.
const uint8_t *PLT_fn_p_ucAviStreamGetFrame(PLT_tdhAviFrameReader hReader, int32_t lFrame, size_t *p_ulSize);
void PLT_fn_vAviStreamGetFrameClose(PLT_tdhAviFrameReader hReader);

// Whether a decoder for a codec (four-character code, e.g. "IV41") is installed.
bool PLT_fn_bAviCodecInstalled(const char *szFourCc);
// Tests: makes every codec look missing to PLT_fn_bAviCodecInstalled.
void PLT_fn_vAviHideCodecs(bool bHide);

// Whether the decoding libraries are in the process now (asked of the dynamic loader).
bool PLT_fn_bAviLibrariesLoaded();
// Why the decoding libraries could not be loaded (loading them if not yet tried); "" when
// they are loaded.
const char *PLT_fn_szAviLibraryError();
// Tests: the file one of the libraries ("avutil", "swresample", "swscale", "avcodec",
// "avformat") is loaded from, set before their first load.
void PLT_fn_vAviSetLibraryFile(const char *szLibrary, const char *szFile);

// ---- Writing (the sample data) ----

struct PLT_stAviAudioTrack {
  uint32_t ulRate;
  uint16_t uwChannels;
  const int16_t *p_swSamples; // interleaved
  uint32_t ulFrames;          // sample frames
};
struct PLT_stAviWriteSpec {
  const char *szCodec; // FFmpeg encoder name, e.g. "cinepak"
  int32_t lWidth;
  int32_t lHeight;
  int32_t lFramesPerSecond;
  int32_t lFrames;
  // Frame lFrame as top-down RGB rows (3 bytes a pixel, lWidth * 3 bytes a row).
  void (*p_fnFrame)(void *p_vContext, int32_t lFrame, uint8_t *p_ucRgb);
  void *p_vContext;
  const PLT_stAviAudioTrack *a_stTracks;
  int32_t lTracks;
};
// Writes the file; false (with a message on stderr) when an encoder or the file fails.
bool PLT_fn_bAviWrite(const char *szPath, const PLT_stAviWriteSpec *p_stSpec);
