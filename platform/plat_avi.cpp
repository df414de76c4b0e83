// AVI files through FFmpeg. The file's own headers (main header and stream headers) are
// read here field by field for the values the game relies on (flags, rates, lengths,
// buffer sizes); FFmpeg demuxes and decodes.
#include "platform/plat_avi.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_avi_lib.h"

namespace {

// Reads AVI files in two passes over the same path: a small RIFF parser takes the header fields,
// and FFmpeg does the demuxing and decoding. A file handle gives out stream handles, and each of
// those holds a reference on the file. Audio is decoded in full when its stream is taken, so later
// reads only copy from memory. Video is decoded frame by frame through a reader that has its own
// demuxer and decoder and keeps one converted picture at a time. The entry points that open a file
// or test for a codec check that the FFmpeg library table is there, and the rest rely on a handle
// from a successful open.
constexpr int32_t C_lMaxStreams = 64;
constexpr uint32_t C_ulHeaderBytes = 1 << 20; // the header list is read from this much at most
constexpr size_t C_ulDibHeader = 40;
// Decoded audio beyond this many sample frames is dropped (about 25 min at 22 kHz stereo).
constexpr size_t C_ulMaxAudioFrames = 32u << 20;

// Read only by PLT_fn_bAviCodecInstalled; opening and decoding files go on as before while it is
// set.
std::atomic<bool> g_bHideCodecs{false};

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// the bytes 10 27 00 00 (hex) give 0x2710, which is 10000.
uint32_t fn_ulLe32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct stStreamHeader {
  uint32_t ulType, ulHandler, ulScale, ulRate, ulStart, ulLength, ulSuggested, ulSampleSize;
};

// bValid becomes true only when a main header of sufficient size was found. Streams are appended
// in file order, so an index into v_stStreams is also used as FFmpeg's stream index.
struct stHeaders {
  bool bValid = false;
  uint32_t ulFlags = 0;
  int32_t lWidth = 0, lHeight = 0;
  std::vector<stStreamHeader> v_stStreams;
};

// Walks the chunks of [ulBegin, ulEnd) of the header list: "avih" and "strl"/"strh".
void fn_vWalkChunks(const std::vector<uint8_t> &v_uc, size_t ulBegin, size_t ulEnd, stHeaders &st, int iDepth) {
  size_t ul = ulBegin;
  // The depth limit bounds the recursion on nested lists. Eight bytes must remain, because the id
  // and the size are both read before anything else is checked.
  while (iDepth < 4 && ul + 8 <= ulEnd) {
    const uint32_t ulId = fn_ulLe32(&v_uc[ul]);
    const uint32_t ulSize = fn_ulLe32(&v_uc[ul + 4]);
    const size_t ulData = ul + 8;
    // A chunk that claims more than its parent holds ends this level. The subtraction cannot wrap,
    // since the loop condition has shown that ulData is at most ulEnd. The same test stops at a
    // chunk cut off by the C_ulHeaderBytes limit.
    if (ulSize > ulEnd - ulData) break;
    if (ulId == PLT_fn_ulFourCc('L', 'I', 'S', 'T') && ulSize >= 4) {
      // The first four data bytes are the list's type, so its children start after them. The type
      // is not checked: chunks are recognised by their own id in whatever list they stand.
      fn_vWalkChunks(v_uc, ulData + 4, ulData + ulSize, st, iDepth + 1);
    } else if (ulId == PLT_fn_ulFourCc('a', 'v', 'i', 'h') && ulSize >= 40) {
      st.ulFlags = fn_ulLe32(&v_uc[ulData + 12]);
      st.lWidth = int32_t(fn_ulLe32(&v_uc[ulData + 32]));
      st.lHeight = int32_t(fn_ulLe32(&v_uc[ulData + 36]));
      st.bValid = true;
    } else if (ulId == PLT_fn_ulFourCc('s', 't', 'r', 'h') && ulSize >= 48 && st.v_stStreams.size() < C_lMaxStreams) {
      const uint8_t *p = &v_uc[ulData];
      // The order must match the fields of stStreamHeader. The gaps in the offsets are the flags,
      // priority, initial frames and quality fields of the header, which are not kept. The last
      // read ends at byte 48, hence the size test above.
      st.v_stStreams.push_back({fn_ulLe32(p), fn_ulLe32(p + 4), fn_ulLe32(p + 20), fn_ulLe32(p + 24), fn_ulLe32(p + 28),
                                fn_ulLe32(p + 32), fn_ulLe32(p + 36), fn_ulLe32(p + 44)});
    }
    // RIFF chunks are padded to an even length and the pad byte is not counted in the size: a
    // chunk of 5 bytes is followed by the next one 6 bytes after its data begins.
    ul = ulData + ulSize + (ulSize & 1);
  }
}

// Expects the header list to be the first chunk after the RIFF header. When the file can't be
// opened or has another layout, the result comes back with bValid false, which makes
// PLT_fn_hAviFileOpen give up.
stHeaders fn_stReadHeaders(const char *szPath) {
  stHeaders st;
  FILE *p_x = std::fopen(szPath, "rb");
  if (!p_x) return st;
  uint8_t a_ucRiff[12];
  if (std::fread(a_ucRiff, 1, 12, p_x) == 12 && fn_ulLe32(a_ucRiff) == PLT_fn_ulFourCc('R', 'I', 'F', 'F') &&
      fn_ulLe32(a_ucRiff + 8) == PLT_fn_ulFourCc('A', 'V', 'I', ' ')) {
    uint8_t a_ucList[12];
    if (std::fread(a_ucList, 1, 12, p_x) == 12 && fn_ulLe32(a_ucList) == PLT_fn_ulFourCc('L', 'I', 'S', 'T') &&
        fn_ulLe32(a_ucList + 8) == PLT_fn_ulFourCc('h', 'd', 'r', 'l')) {
      // The list size counts the four type bytes that were already read, so four fewer are
      // fetched. A short read is fine, because the walk gets ulGot as its end and not the size of
      // the vector.
      const uint32_t ulSize = std::min(fn_ulLe32(a_ucList + 4), C_ulHeaderBytes);
      std::vector<uint8_t> v_uc(ulSize >= 4 ? ulSize - 4 : 0);
      const size_t ulGot = std::fread(v_uc.data(), 1, v_uc.size(), p_x);
      fn_vWalkChunks(v_uc, 0, ulGot, st, 0);
    }
  }
  std::fclose(p_x);
  return st;
}

// Only made by an open, so the libraries are loaded.
struct stFormatCloser {
  void operator()(AVFormatContext *p) const { PLT_fn_p_stAviLibrary()->avformat_close_input(&p); }
};
struct stCodecCloser {
  void operator()(AVCodecContext *p) const { PLT_fn_p_stAviLibrary()->avcodec_free_context(&p); }
};
typedef std::unique_ptr<AVFormatContext, stFormatCloser> tdpFormat;
typedef std::unique_ptr<AVCodecContext, stCodecCloser> tdpCodec;

// Names the AVI demuxer instead of leaving the choice to probing. The context goes into the smart
// pointer before the stream scan, so a failed scan closes it again. Every call gives an
// independent demuxer with its own read position.
tdpFormat fn_pOpenInput(const std::string &szPath) {
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  AVFormatContext *p_st = nullptr;
  const AVInputFormat *p_stAvi = p_stAv->av_find_input_format("avi");
  if (p_stAv->avformat_open_input(&p_st, szPath.c_str(), p_stAvi, nullptr) < 0) return nullptr;
  tdpFormat p(p_st);
  if (p_stAv->avformat_find_stream_info(p_st, nullptr) < 0) return nullptr;
  return p;
}

// Returns null when no decoder exists or it can't be set up. The stream's parameters have to be
// copied in before avcodec_open2, since decoders read their setup data from the context when they
// open.
tdpCodec fn_pOpenDecoder(const AVStream *p_stStream) {
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  const AVCodec *p_stCodec = p_stAv->avcodec_find_decoder(p_stStream->codecpar->codec_id);
  if (!p_stCodec) return nullptr;
  tdpCodec p(p_stAv->avcodec_alloc_context3(p_stCodec));
  if (!p || p_stAv->avcodec_parameters_to_context(p.get(), p_stStream->codecpar) < 0) return nullptr;
  // Must be set before avcodec_open2, which is where the decoder sets up its threads.
  p->thread_count = 1;
  if (p_stAv->avcodec_open2(p.get(), p_stCodec, nullptr) < 0) return nullptr;
  return p;
}

} // namespace

// Shared by the opener and the streams taken from it. The path is kept because audio decoding and
// each frame reader open the file anew.
struct PLT_stAviFile {
  std::string szPath;
  tdpFormat p_stFormat;
  stHeaders stHead;
  // One reference belongs to the opener; PLT_fn_hAviFileGetStream adds one for each stream it
  // returns.
  int32_t lRefs = 1;
};

// p_stFile is kept alive by the reference this stream holds, so the caller may release the file
// handle before the stream.
struct PLT_stAviStream {
  PLT_stAviFile *p_stFile;
  int32_t lIndex; // FFmpeg's stream index, the file's order
  PLT_stAviStreamInfo stInfo;
  // Audio, decoded when the stream is taken.
  bool bAudioDecoded = false;
  uint16_t uwChannels = 0;
  uint32_t ulSampleRate = 0;
  // Interleaved samples, uwChannels for each sample frame. Positions and lengths given to callers
  // count sample frames, so the size is divided by uwChannels wherever it is used.
  std::vector<int16_t> v_swAudio;
};

// Decoding state for one video stream. hStream is a plain pointer without a reference, so the
// stream must not be released before its reader is closed.
struct PLT_stAviFrameReader {
  PLT_tdhAviStream hStream;
  tdpFormat p_stFormat;
  tdpCodec p_stCodec;
  SwsContext *p_stSws = nullptr;
  AVFrame *p_stFrame = nullptr;
  AVPacket *p_stPacket = nullptr;
  int32_t lWidth = 0, lHeight = 0;
  int32_t lDecoded = -1; // number of the frame held in v_ucDib, -1 none
  bool bEof = false;
  std::vector<uint8_t> v_ucDib;
};

namespace {

// The decoded audio of a stream as 16-bit interleaved PCM (at most two channels).
void fn_vDecodeAudio(PLT_stAviStream &st) {
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  st.bAudioDecoded = true;
  tdpFormat p_stFormat = fn_pOpenInput(st.p_stFile->szPath);
  if (!p_stFormat || st.lIndex >= int32_t(p_stFormat->nb_streams)) return;
  AVStream *p_stStream = p_stFormat->streams[st.lIndex];
  tdpCodec p_stCodec = fn_pOpenDecoder(p_stStream);
  if (!p_stCodec || p_stCodec->sample_rate <= 0 || p_stCodec->ch_layout.nb_channels <= 0) return;
  // Sources with more than two channels are mixed down to stereo by the resampler. The sample rate
  // is left alone, so one input sample frame gives one output sample frame.
  st.uwChannels = uint16_t(std::min(p_stCodec->ch_layout.nb_channels, 2));
  st.ulSampleRate = uint32_t(p_stCodec->sample_rate);
  AVChannelLayout stOut{};
  p_stAv->av_channel_layout_default(&stOut, st.uwChannels);
  SwrContext *p_stSwr = nullptr;
  if (p_stAv->swr_alloc_set_opts2(&p_stSwr, &stOut, AV_SAMPLE_FMT_S16, p_stCodec->sample_rate, &p_stCodec->ch_layout,
                                  p_stCodec->sample_fmt, p_stCodec->sample_rate, 0, nullptr) < 0 ||
      p_stAv->swr_init(p_stSwr) < 0) {
    p_stAv->swr_free(&p_stSwr);
    return;
  }
  AVPacket *p_stPacket = p_stAv->av_packet_alloc();
  AVFrame *p_stFrame = p_stAv->av_frame_alloc();
  auto fn_vDrain = [&]() {
    // A single packet can yield several frames or none, so the decoder is emptied after each
    // packet it accepts.
    while (p_stAv->avcodec_receive_frame(p_stCodec.get(), p_stFrame) == 0) {
      // This is an upper bound: the vector grows to it first, then shrinks to the count
      // swr_convert really wrote. A negative result counts as zero and leaves the earlier audio as
      // it was.
      const int iOut = p_stAv->swr_get_out_samples(p_stSwr, p_stFrame->nb_samples);
      // The limit is tested before a frame is added, so the last one may run a little past it.
      // Frames after that are still decoded but not stored.
      if (iOut > 0 && st.v_swAudio.size() / st.uwChannels < C_ulMaxAudioFrames) {
        const size_t ulOld = st.v_swAudio.size();
        st.v_swAudio.resize(ulOld + size_t(iOut) * st.uwChannels);
        uint8_t *p_ucOut = reinterpret_cast<uint8_t *>(st.v_swAudio.data() + ulOld);
        const int iGot = p_stAv->swr_convert(
            p_stSwr, &p_ucOut, iOut, const_cast<const uint8_t **>(p_stFrame->extended_data), p_stFrame->nb_samples);
        st.v_swAudio.resize(ulOld + size_t(std::max(iGot, 0)) * st.uwChannels);
      }
      p_stAv->av_frame_unref(p_stFrame);
    }
  };
  while (p_stAv->av_read_frame(p_stFormat.get(), p_stPacket) >= 0) {
    if (p_stPacket->stream_index == st.lIndex && p_stAv->avcodec_send_packet(p_stCodec.get(), p_stPacket) >= 0)
      fn_vDrain();
    p_stAv->av_packet_unref(p_stPacket);
  }
  // A null packet tells the decoder that the input has ended, so the frames it still holds come
  // out in the last drain.
  p_stAv->avcodec_send_packet(p_stCodec.get(), nullptr);
  fn_vDrain();
  p_stAv->av_frame_free(&p_stFrame);
  p_stAv->av_packet_free(&p_stPacket);
  p_stAv->swr_free(&p_stSwr);
  p_stAv->av_channel_layout_uninit(&stOut);
}

// Frame number of a decoded frame in the stream's own rate.
int64_t fn_llFrameNumber(const PLT_stAviFrameReader &st, const AVFrame *p_stFrame) {
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  const AVStream *p_stStream = st.p_stFormat->streams[st.hStream->lIndex];
  int64_t llTs = p_stFrame->best_effort_timestamp;
  if (llTs == AV_NOPTS_VALUE) llTs = p_stFrame->pts;
  if (llTs == AV_NOPTS_VALUE) return -1;
  const PLT_stAviStreamInfo &stI = st.hStream->stInfo;
  // A zero here would put a zero into the rational passed to the rescale below.
  if (stI.ulScale == 0 || stI.ulRate == 0) return llTs;
  return p_stAv->av_rescale_q_rnd(llTs, p_stStream->time_base, AVRational{int(stI.ulScale), int(stI.ulRate)},
                                  AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

bool fn_bConvert(PLT_stAviFrameReader &st, const AVFrame *p_stFrame) {
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  if (p_stFrame->width != st.lWidth || p_stFrame->height != st.lHeight || !st.p_stSws) {
    p_stAv->sws_freeContext(st.p_stSws);
    st.lWidth = p_stFrame->width;
    st.lHeight = p_stFrame->height;
    if (st.lWidth <= 0 || st.lHeight <= 0 || st.lWidth > 8192 || st.lHeight > 8192) return false;
    st.p_stSws = p_stAv->sws_getContext(st.lWidth, st.lHeight, AVPixelFormat(p_stFrame->format), st.lWidth, st.lHeight,
                                        AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!st.p_stSws) return false;
  }
  // DIB rows are padded to a multiple of four bytes. A width of 5 gives 15 bytes of pixels and a
  // stride of 16, so a 5 by 4 picture takes 40 + 64 = 104 bytes.
  const int32_t lStride = (st.lWidth * 3 + 3) & ~3;
  // Filling with zeros matters: the header fields not written below, among them the compression
  // field, must read as zero, and so do the row padding bytes.
  st.v_ucDib.assign(C_ulDibHeader + size_t(lStride) * st.lHeight, 0);
  uint8_t *p = st.v_ucDib.data();
  auto fn_vPut32 = [](uint8_t *p_uc, uint32_t ul) {
    for (int i = 0; i < 4; ++i) p_uc[i] = uint8_t(ul >> (8 * i));
  };
  fn_vPut32(p, 40);
  fn_vPut32(p + 4, uint32_t(st.lWidth));
  fn_vPut32(p + 8, uint32_t(st.lHeight));
  // Planes and bits per pixel are 16-bit fields; their high bytes are already zero.
  p[12] = 1;
  p[14] = 24;
  fn_vPut32(p + 20, uint32_t(lStride * st.lHeight));
  // Bottom-up: the first source row goes to the last DIB row.
  uint8_t *a_p_ucDst[4] = {p + C_ulDibHeader + size_t(lStride) * (st.lHeight - 1), nullptr, nullptr, nullptr};
  // The negative stride makes the scaler step backwards through the buffer, which turns FFmpeg's
  // top-down rows into the bottom-up order that a positive DIB height means.
  int a_iDstStride[4] = {-lStride, 0, 0, 0};
  p_stAv->sws_scale(st.p_stSws, p_stFrame->data, p_stFrame->linesize, 0, st.lHeight, a_p_ucDst, a_iDstStride);
  return true;
}

} // namespace

// Fails with null when the libraries are not available, the headers can't be read, FFmpeg rejects
// the file or a video stream has no decoder. The returned handle holds one reference, to be given
// back with PLT_fn_lAviFileRelease.
PLT_tdhAviFile PLT_fn_hAviFileOpen(const char *szPath) {
  if (!szPath) return nullptr;
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  if (!p_stAv) return nullptr;
  // The log level belongs to the whole FFmpeg library, not to this file alone.
  p_stAv->av_log_set_level(AV_LOG_QUIET);
  stHeaders stHead = fn_stReadHeaders(szPath);
  if (!stHead.bValid) return nullptr;
  tdpFormat p_stFormat = fn_pOpenInput(szPath);
  if (!p_stFormat) return nullptr;
  // Mend: a video stream no decoder knows makes the file fail to open (it is skipped, with
  // one line naming it), instead of its sound playing over a black picture.
  for (unsigned i = 0; i < p_stFormat->nb_streams; ++i) {
    const AVCodecParameters *p_stPar = p_stFormat->streams[i]->codecpar;
    if (p_stPar->codec_type != AVMEDIA_TYPE_VIDEO || p_stAv->avcodec_find_decoder(p_stPar->codec_id)) continue;
    // Prefers the handler code from the stream's own header and falls back to FFmpeg's tag when
    // the header is missing or the code is zero.
    const uint32_t ulTag = size_t(i) < stHead.v_stStreams.size() && stHead.v_stStreams[i].ulHandler
                               ? stHead.v_stStreams[i].ulHandler
                               : p_stPar->codec_tag;
    char szTag[5] = {};
    for (int k = 0; k < 4; ++k) {
      const char c = char(ulTag >> (8 * k));
      // The code comes from the file and may hold control bytes or zeros; those are shown as
      // question marks so that the message stays readable and four characters long.
      szTag[k] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    std::fprintf(stderr, "video: %s: no decoder for its video codec \"%s\", the file is skipped\n", szPath, szTag);
    return nullptr;
  }
  auto *p_st = new PLT_stAviFile;
  p_st->szPath = szPath;
  p_st->p_stFormat = std::move(p_stFormat);
  p_st->stHead = std::move(stHead);
  return p_st;
}

// Returns the references left. The file is deleted at zero, which may happen here or in
// PLT_fn_lAviStreamRelease, whichever comes last.
int32_t PLT_fn_lAviFileRelease(PLT_tdhAviFile hFile) {
  if (!hFile) return 0;
  const int32_t lLeft = --hFile->lRefs;
  if (lLeft <= 0) {
    delete hFile;
    return 0;
  }
  return lLeft;
}

bool PLT_fn_bAviFileInfo(PLT_tdhAviFile hFile, PLT_stAviFileInfo *p_stInfo) {
  if (!hFile || !p_stInfo) return false;
  p_stInfo->ulFlags = hFile->stHead.ulFlags;
  p_stInfo->ulStreams = hFile->p_stFormat->nb_streams;
  p_stInfo->lWidth = hFile->stHead.lWidth;
  p_stInfo->lHeight = hFile->stHead.lHeight;
  return true;
}

// lIndex counts only streams of the wanted type, and type 0 matches them all. In a file with
// video, audio, audio, asking for audio number 1 returns FFmpeg stream 2. Each call makes a new
// handle, and for audio decodes the whole track again, so callers do well to keep the handle.
PLT_tdhAviStream PLT_fn_hAviFileGetStream(PLT_tdhAviFile hFile, uint32_t ulType, int32_t lIndex) {
  if (!hFile || lIndex < 0) return nullptr;
  const AVFormatContext *p_stFormat = hFile->p_stFormat.get();
  int32_t lSeen = 0;
  for (int32_t i = 0; i < int32_t(p_stFormat->nb_streams) && i < C_lMaxStreams; ++i) {
    const AVStream *p_stStream = p_stFormat->streams[i];
    const AVMediaType eType = p_stStream->codecpar->codec_type;
    const uint32_t ulKind = eType == AVMEDIA_TYPE_VIDEO   ? PLT_C_ulStreamTypeVideo
                            : eType == AVMEDIA_TYPE_AUDIO ? PLT_C_ulStreamTypeAudio
                                                          : PLT_fn_ulFourCc('d', 'a', 't', 's');
    if (ulType != 0 && ulKind != ulType) continue;
    if (lSeen++ != lIndex) continue;
    auto *p_st = new PLT_stAviStream;
    p_st->p_stFile = hFile;
    p_st->lIndex = i;
    PLT_stAviStreamInfo &stI = p_st->stInfo;
    stI = {};
    stI.ulType = ulKind;
    stI.ulHandler = p_stStream->codecpar->codec_tag;
    const bool bHead = size_t(i) < hFile->stHead.v_stStreams.size();
    // Without a matching header this is all zeros, so the suggested buffer size becomes 0 and the
    // rate is taken from FFmpeg further down.
    const stStreamHeader stH = bHead ? hFile->stHead.v_stStreams[size_t(i)] : stStreamHeader{};
    if (bHead && stH.ulHandler) stI.ulHandler = stH.ulHandler;
    stI.ulSuggestedBufferSize = stH.ulSuggested;
    if (ulKind == PLT_C_ulStreamTypeAudio) {
      fn_vDecodeAudio(*p_st);
      // Describes the decoded PCM and not the stored format: one unit is one sample frame, 2 bytes
      // for mono and 4 for stereo. If decoding failed, rate, sample size and length are all 0.
      stI.ulScale = 1;
      stI.ulRate = p_st->ulSampleRate;
      stI.ulSampleSize = 2u * p_st->uwChannels;
      stI.lLength = p_st->uwChannels ? int32_t(p_st->v_swAudio.size() / p_st->uwChannels) : 0;
    } else if (bHead && stH.ulScale && stH.ulRate) {
      stI.ulScale = stH.ulScale;
      stI.ulRate = stH.ulRate;
      // The header's values are unsigned and the fields of the info are signed, so large ones are
      // capped instead of turning negative.
      stI.lStart = int32_t(std::min<uint32_t>(stH.ulStart, INT32_MAX));
      stI.lLength = int32_t(std::min<uint32_t>(stH.ulLength, INT32_MAX));
    } else {
      // With no usable rate in the header, FFmpeg's time base takes its place: a time base of 1/25
      // gives scale 1 and rate 25. Raising both to at least 1 keeps the time conversions from
      // dividing by zero.
      stI.ulScale = uint32_t(std::max(p_stStream->time_base.num, 1));
      stI.ulRate = uint32_t(std::max(p_stStream->time_base.den, 1));
      stI.lLength = int32_t(std::clamp<int64_t>(p_stStream->nb_frames, 0, INT32_MAX));
    }
    ++hFile->lRefs;
    return p_st;
  }
  return nullptr;
}

// Needs the file pointer saved first, since the stream is gone when the file's reference is
// dropped. The result is 0 in every case and does not tell whether the file was deleted too.
int32_t PLT_fn_lAviStreamRelease(PLT_tdhAviStream hStream) {
  if (!hStream) return 0;
  PLT_stAviFile *p_stFile = hStream->p_stFile;
  delete hStream;
  PLT_fn_lAviFileRelease(p_stFile);
  return 0;
}

bool PLT_fn_bAviStreamInfo(PLT_tdhAviStream hStream, PLT_stAviStreamInfo *p_stInfo) {
  if (!hStream || !p_stInfo) return false;
  *p_stInfo = hStream->stInfo;
  return true;
}

// Describes the decoded 16-bit PCM. With a null p_stFormat only the size is reported. p_lSize is
// purely an output, so the caller's structure must already have room for a whole PLT_stWaveFormat.
int32_t PLT_fn_lAviStreamReadFormat(PLT_tdhAviStream hStream, PLT_stWaveFormat *p_stFormat, int32_t *p_lSize) {
  if (!hStream || hStream->stInfo.ulType != PLT_C_ulStreamTypeAudio || hStream->uwChannels == 0) return -1;
  if (p_lSize) *p_lSize = int32_t(sizeof(PLT_stWaveFormat));
  if (!p_stFormat) return 0;
  p_stFormat->uwFormatTag = PLT_C_uwWaveFormatPcm;
  p_stFormat->uwChannels = hStream->uwChannels;
  p_stFormat->ulSamplesPerSec = hStream->ulSampleRate;
  p_stFormat->uwBlockAlign = uint16_t(2 * hStream->uwChannels);
  p_stFormat->ulAvgBytesPerSec = hStream->ulSampleRate * p_stFormat->uwBlockAlign;
  p_stFormat->uwBitsPerSample = 16;
  p_stFormat->uwExtraSize = 0;
  return 0;
}

// Copies whole sample frames and reports how many. For a stereo stream of 1000 frames, start 990,
// 50 wanted and a 30-byte buffer, 10 frames remain but only 30 / 4 = 7 fit, so 28 bytes are
// copied. A start at or past the end succeeds with zero samples; bad arguments return -1.
int32_t PLT_fn_lAviStreamRead(PLT_tdhAviStream hStream, int32_t lStart, int32_t lSamples, void *p_vBuffer,
                              uint32_t ulBufferSize, int32_t *p_lBytes, int32_t *p_lSamples) {
  if (p_lBytes) *p_lBytes = 0;
  if (p_lSamples) *p_lSamples = 0;
  if (!hStream || hStream->uwChannels == 0 || lStart < 0 || lSamples < 0) return -1;
  const size_t ulFrames = hStream->v_swAudio.size() / hStream->uwChannels;
  if (size_t(lStart) >= ulFrames) return 0;
  const size_t ulFrameBytes = 2u * hStream->uwChannels;
  size_t ulTake = std::min<size_t>(size_t(lSamples), ulFrames - size_t(lStart));
  // Without a buffer the size is ignored and the counts tell what a read would deliver.
  if (p_vBuffer) ulTake = std::min(ulTake, ulBufferSize / ulFrameBytes);
  if (p_vBuffer && ulTake)
    std::memcpy(p_vBuffer, hStream->v_swAudio.data() + size_t(lStart) * hStream->uwChannels, ulTake * ulFrameBytes);
  if (p_lBytes) *p_lBytes = int32_t(ulTake * ulFrameBytes);
  if (p_lSamples) *p_lSamples = int32_t(ulTake);
  return 0;
}

// The result is in milliseconds, rounded towards zero and limited to 32 bits. At scale 100 and
// rate 2997, sample 30 gives 3000000 / 2997 = 1001.
int32_t PLT_fn_lAviStreamSampleToTime(PLT_tdhAviStream hStream, int32_t lSample) {
  if (!hStream || hStream->stInfo.ulRate == 0) return -1;
  const int64_t ll = int64_t(lSample) * hStream->stInfo.ulScale * 1000 / hStream->stInfo.ulRate;
  return int32_t(std::clamp<int64_t>(ll, INT32_MIN, INT32_MAX));
}

// Also rounds towards zero, so a round trip may come out one lower: at scale 100 and rate 2997,
// time 1001 gives 2999997 / 100000 = 29, although sample 30 is what converts to 1001.
int32_t PLT_fn_lAviStreamTimeToSample(PLT_tdhAviStream hStream, int32_t lTime) {
  if (!hStream || hStream->stInfo.ulScale == 0) return -1;
  const int64_t ll = int64_t(lTime) * hStream->stInfo.ulRate / (int64_t(hStream->stInfo.ulScale) * 1000);
  return int32_t(std::clamp<int64_t>(ll, INT32_MIN, INT32_MAX));
}

// Opens the file again for this reader, so several readers on one stream keep separate positions.
// Nothing is decoded until the first frame is asked for.
PLT_tdhAviFrameReader PLT_fn_hAviStreamGetFrameOpen(PLT_tdhAviStream hStream) {
  if (!hStream || hStream->stInfo.ulType != PLT_C_ulStreamTypeVideo) return nullptr;
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  tdpFormat p_stFormat = fn_pOpenInput(hStream->p_stFile->szPath);
  if (!p_stFormat || hStream->lIndex >= int32_t(p_stFormat->nb_streams)) return nullptr;
  tdpCodec p_stCodec = fn_pOpenDecoder(p_stFormat->streams[hStream->lIndex]);
  if (!p_stCodec) return nullptr;
  auto *p_st = new PLT_stAviFrameReader;
  p_st->hStream = hStream;
  p_st->p_stFormat = std::move(p_stFormat);
  p_st->p_stCodec = std::move(p_stCodec);
  p_st->p_stFrame = p_stAv->av_frame_alloc();
  p_st->p_stPacket = p_stAv->av_packet_alloc();
  return p_st;
}

namespace {
const uint8_t *fn_p_ucGetFrame(PLT_tdhAviFrameReader hReader, int32_t lFrame);
}

// The pointer leads into the reader's own buffer and holds until the next frame is fetched or the
// reader is closed. The size covers header and pixels and is read after the call, because
// converting a frame can change it.
const uint8_t *PLT_fn_p_ucAviStreamGetFrame(PLT_tdhAviFrameReader hReader, int32_t lFrame, size_t *p_ulSize) {
  const uint8_t *p_uc = fn_p_ucGetFrame(hReader, lFrame);
  if (p_ulSize) *p_ulSize = p_uc ? hReader->v_ucDib.size() : 0;
  return p_uc;
}

namespace {
const uint8_t *fn_p_ucGetFrame(PLT_tdhAviFrameReader hReader, int32_t lFrame) {
  if (!hReader || lFrame < 0) return nullptr;
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  PLT_stAviFrameReader &st = *hReader;
  // Asking again for the picture already in the buffer costs no decoding.
  if (lFrame == st.lDecoded) return st.v_ucDib.data();
  // Backwards, or far ahead: from the key frame before it.
  if (lFrame < st.lDecoded || st.lDecoded < 0 || lFrame > st.lDecoded + 32 || st.bEof) {
    const AVStream *p_stStream = st.p_stFormat->streams[st.hStream->lIndex];
    const PLT_stAviStreamInfo &stI = st.hStream->stInfo;
    int64_t llTs = lFrame;
    if (stI.ulScale && stI.ulRate)
      llTs = p_stAv->av_rescale_q(lFrame, AVRational{int(stI.ulScale), int(stI.ulRate)}, p_stStream->time_base);
    // The timestamp is in the stream's time base, and the backward flag picks a key frame at or
    // before it. If that fails, the second try goes to the start of the stream.
    if (p_stAv->av_seek_frame(st.p_stFormat.get(), st.hStream->lIndex, llTs, AVSEEK_FLAG_BACKWARD) < 0 &&
        p_stAv->av_seek_frame(st.p_stFormat.get(), st.hStream->lIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
      return nullptr;
    // The decoder still holds data from the old position and has to drop it before packets from
    // the new one arrive.
    p_stAv->avcodec_flush_buffers(st.p_stCodec.get());
    st.lDecoded = -1;
    st.bEof = false;
  }
  // Decodes on until the frame comes; the frame before a gap stands for the missing ones.
  bool bHave = false;
  // Each pass takes one frame or feeds one packet; the bound ends the search in a stream that
  // never reaches the wanted number.
  for (int iGuard = 0; iGuard < 100000; ++iGuard) {
    int iRet = p_stAv->avcodec_receive_frame(st.p_stCodec.get(), st.p_stFrame);
    if (iRet == 0) {
      const int64_t llNumber = fn_llFrameNumber(st, st.p_stFrame);
      if (llNumber > lFrame && bHave) {
        p_stAv->av_frame_unref(st.p_stFrame);
        return st.v_ucDib.data();
      }
      const bool bOk = fn_bConvert(st, st.p_stFrame);
      p_stAv->av_frame_unref(st.p_stFrame);
      if (!bOk) return nullptr;
      // A frame without a timestamp has number -1, which marks the buffer as holding no known
      // frame, so the next request seeks.
      st.lDecoded = int32_t(std::clamp<int64_t>(llNumber, -1, INT32_MAX));
      bHave = true;
      if (llNumber >= lFrame) return st.v_ucDib.data();
      continue;
    }
    // The stream ended before the wanted frame. bEof makes the next request that is not for the
    // held picture seek first.
    if (iRet == AVERROR_EOF) {
      st.bEof = true;
      return nullptr;
    }
    if (iRet != AVERROR(EAGAIN)) return nullptr;
    // Needs a packet.
    for (;;) {
      iRet = p_stAv->av_read_frame(st.p_stFormat.get(), st.p_stPacket);
      if (iRet < 0) {
        // At the end of the file the decoder is told to drain. The outer loop then collects its
        // remaining frames until it reports the end.
        p_stAv->avcodec_send_packet(st.p_stCodec.get(), nullptr);
        break;
      }
      if (st.p_stPacket->stream_index == st.hStream->lIndex) {
        p_stAv->avcodec_send_packet(st.p_stCodec.get(), st.p_stPacket);
        p_stAv->av_packet_unref(st.p_stPacket);
        break;
      }
      // Packets of other streams are thrown away, which costs nobody anything, since this demuxer
      // belongs to the reader alone.
      p_stAv->av_packet_unref(st.p_stPacket);
    }
  }
  return nullptr;
}
} // namespace

// Frame and packet are raw pointers and need freeing by hand; the decoder and then the input are
// closed by the members' destructors. The stream handle stays with the caller.
void PLT_fn_vAviStreamGetFrameClose(PLT_tdhAviFrameReader hReader) {
  if (!hReader) return;
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  p_stAv->sws_freeContext(hReader->p_stSws);
  p_stAv->av_frame_free(&hReader->p_stFrame);
  p_stAv->av_packet_free(&hReader->p_stPacket);
  delete hReader;
}

// Looks the code up in FFmpeg's RIFF video table and then asks for a decoder, since a code can be
// known while this FFmpeg has no decoder for it. The code must be exactly four characters long.
bool PLT_fn_bAviCodecInstalled(const char *szFourCc) {
  if (g_bHideCodecs || !szFourCc || std::strlen(szFourCc) != 4) return false;
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  if (!p_stAv) return false;
  const uint32_t ulTag = PLT_fn_ulFourCc(szFourCc[0], szFourCc[1], szFourCc[2], szFourCc[3]);
  // FFmpeg expects a list of tables that ends with a null pointer.
  const AVCodecTag *const a_p_stTables[] = {p_stAv->avformat_get_riff_video_tags(), nullptr};
  const AVCodecID eId = p_stAv->av_codec_get_id(a_p_stTables, ulTag);
  return eId != AV_CODEC_ID_NONE && p_stAv->avcodec_find_decoder(eId) != nullptr;
}

void PLT_fn_vAviHideCodecs(bool bHide) { g_bHideCodecs = bHide; }
