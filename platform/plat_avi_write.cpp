// AVI files written with FFmpeg's encoders: one video stream, then the audio tracks as 16-bit
// PCM streams in the order given.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/plat_avi.h"

#include "platform/plat_avi_lib.h"

namespace {

// One output stream with its encoder. The stream belongs to the format context and goes with it,
// while the codec context is freed separately at the end of PLT_fn_bAviWrite. Both stay null in
// the video slot of a file with sound alone.
struct stOut {
  AVStream *p_stStream = nullptr;
  AVCodecContext *p_stCodec = nullptr;
};

// Returns false so that a caller can report and record the failure in one statement.
bool fn_bFail(const char *szPath, const char *szWhat) {
  std::fprintf(stderr, "avi writer: %s: %s\n", szPath, szWhat);
  return false;
}

// Sends a frame (NULL: flush) and writes every packet the encoder gives.
bool fn_bEncode(AVFormatContext *p_stFormat, stOut &st, AVFrame *p_stFrame) {
  // Not tested for NULL: PLT_fn_bAviWrite has already checked the table before it gets here.
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  if (p_stAv->avcodec_send_frame(st.p_stCodec, p_stFrame) < 0) return false;
  AVPacket *p_stPacket = p_stAv->av_packet_alloc();
  bool bOk = true;
  // One frame may yield no packet, one or several, so packets are taken until the encoder has no
  // more. EAGAIN means it wants another frame and EOF that a flush is complete; both are normal
  // ends, other negative results are failures.
  for (;;) {
    const int iRet = p_stAv->avcodec_receive_packet(st.p_stCodec, p_stPacket);
    if (iRet == AVERROR(EAGAIN) || iRet == AVERROR_EOF) break;
    if (iRet < 0) {
      bOk = false;
      break;
    }
    // The encoder counts in its own time base, but the muxer may have chosen another for the
    // stream when the header was written. For example, time 5 in units of 1/25 s becomes 200 in
    // units of 1/1000 s.
    p_stAv->av_packet_rescale_ts(p_stPacket, st.p_stCodec->time_base, st.p_stStream->time_base);
    p_stPacket->stream_index = st.p_stStream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same packet can
    // serve the next round. It may hold packets back to put the streams in time order.
    if (p_stAv->av_interleaved_write_frame(p_stFormat, p_stPacket) < 0) {
      bOk = false;
      break;
    }
  }
  p_stAv->av_packet_free(&p_stPacket);
  return bOk;
}

} // namespace

// Sets up the streams, opens the file, writes the header, feeds frames and sound, drains the
// encoders and writes the trailer; the muxer requires that order. Once the format context exists,
// a failure clears bOk instead of returning, so the later steps are skipped and the one clean-up
// at the end runs.
bool PLT_fn_bAviWrite(const char *szPath, const PLT_stAviWriteSpec *p_stSpec) {
  // The size and frame rate must be positive even for sound alone; the track array may be NULL
  // only when there are no tracks.
  if (!szPath || !p_stSpec || p_stSpec->lWidth <= 0 || p_stSpec->lHeight <= 0 || p_stSpec->lFramesPerSecond <= 0 ||
      p_stSpec->lFrames < 0 || p_stSpec->lTracks < 0 || (p_stSpec->lTracks && !p_stSpec->a_stTracks))
    return fn_bFail(szPath ? szPath : "?", "bad arguments");
  const PLT_stAviLibrary *const p_stAv = PLT_fn_p_stAviLibrary();
  if (!p_stAv) return fn_bFail(szPath, PLT_fn_szAviLibraryError());
  p_stAv->av_log_set_level(AV_LOG_ERROR);
  AVFormatContext *p_stFormat = nullptr;
  // The format is named outright, so the path's extension has no say in it.
  if (p_stAv->avformat_alloc_output_context2(&p_stFormat, nullptr, "avi", szPath) < 0 || !p_stFormat)
    return fn_bFail(szPath, "no AVI muxer");
  // Slot 0 is kept even without video, so track t is at index 1 + t in either case.
  std::vector<stOut> v_stOut(size_t(1 + p_stSpec->lTracks)); // [0] video, then the tracks
  bool bOk = true;
  SwsContext *p_stSws = nullptr;
  AVFrame *p_stFrame = p_stAv->av_frame_alloc();
  // Video.
  // Without a codec the file holds sound alone.
  const bool bVideo = p_stSpec->szCodec != nullptr;
  const AVCodec *p_stVideo = bVideo ? p_stAv->avcodec_find_encoder_by_name(p_stSpec->szCodec) : nullptr;
  if (bVideo && !p_stVideo) bOk = fn_bFail(szPath, "no such video encoder");
  AVPixelFormat eFormat = AV_PIX_FMT_RGB24;
  if (bOk && bVideo) {
    stOut &st = v_stOut[0];
    st.p_stStream = p_stAv->avformat_new_stream(p_stFormat, nullptr);
    st.p_stCodec = p_stAv->avcodec_alloc_context3(p_stVideo);
    // The encoder's first listed pixel format is used, or RGB24 when it lists none. The colour
    // conversion and the frames below must use this same format.
    if (p_stVideo->pix_fmts) eFormat = p_stVideo->pix_fmts[0];
    st.p_stCodec->width = p_stSpec->lWidth;
    st.p_stCodec->height = p_stSpec->lHeight;
    // One tick is one frame, so a frame's number can serve as its timestamp: at 25 frames a
    // second, frame 50 is at 2 s.
    st.p_stCodec->time_base = AVRational{1, p_stSpec->lFramesPerSecond};
    st.p_stCodec->framerate = AVRational{p_stSpec->lFramesPerSecond, 1};
    st.p_stCodec->pix_fmt = eFormat;
    // Bounds the distance between key frames, and with it the number of frames a reader decodes to
    // reach a given one.
    st.p_stCodec->gop_size = 8;
    st.p_stCodec->thread_count = 1;
    // Must be set before the encoder is opened: it asks for the codec's header data in the stream
    // parameters instead of in the packets.
    if (p_stFormat->oformat->flags & AVFMT_GLOBALHEADER) st.p_stCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The parameters are copied after opening, since opening may fill in fields such as the
    // codec's extra data that the muxer needs.
    if (p_stAv->avcodec_open2(st.p_stCodec, p_stVideo, nullptr) < 0 ||
        p_stAv->avcodec_parameters_from_context(st.p_stStream->codecpar, st.p_stCodec) < 0)
      bOk = fn_bFail(szPath, "video encoder refused the format");
    st.p_stStream->time_base = st.p_stCodec->time_base;
  }
  // Audio tracks.
  const AVCodec *p_stPcm = p_stAv->avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  for (int32_t t = 0; bOk && t < p_stSpec->lTracks; ++t) {
    const PLT_stAviAudioTrack &stT = p_stSpec->a_stTracks[t];
    stOut &st = v_stOut[size_t(1 + t)];
    if (!p_stPcm || stT.ulRate == 0 || stT.uwChannels == 0 || stT.uwChannels > 2) {
      bOk = fn_bFail(szPath, "bad audio track");
      break;
    }
    st.p_stStream = p_stAv->avformat_new_stream(p_stFormat, nullptr);
    st.p_stCodec = p_stAv->avcodec_alloc_context3(p_stPcm);
    st.p_stCodec->sample_fmt = AV_SAMPLE_FMT_S16;
    st.p_stCodec->sample_rate = int(stT.ulRate);
    p_stAv->av_channel_layout_default(&st.p_stCodec->ch_layout, stT.uwChannels);
    // One tick is one sample frame, so the running sample count serves as the timestamp.
    st.p_stCodec->time_base = AVRational{1, int(stT.ulRate)};
    if (p_stAv->avcodec_open2(st.p_stCodec, p_stPcm, nullptr) < 0 ||
        p_stAv->avcodec_parameters_from_context(st.p_stStream->codecpar, st.p_stCodec) < 0)
      bOk = fn_bFail(szPath, "audio encoder refused the format");
    st.p_stStream->time_base = st.p_stCodec->time_base;
  }
  // The file is opened only after every encoder has accepted its format, so a refused
  // specification does not create or truncate a file.
  if (bOk && p_stAv->avio_open(&p_stFormat->pb, szPath, AVIO_FLAG_WRITE) < 0)
    bOk = fn_bFail(szPath, "cannot write the file");
  if (bOk && p_stAv->avformat_write_header(p_stFormat, nullptr) < 0) bOk = fn_bFail(szPath, "header refused");
  // Frames and sound by time, so the file comes out interleaved.
  if (bOk) {
    const int32_t lW = p_stSpec->lWidth, lH = p_stSpec->lHeight;
    // The cast comes first so that the whole product is computed as size_t.
    std::vector<uint8_t> v_ucRgb(size_t(lW) * lH * 3);
    if (bVideo) {
      // Source and destination sizes are equal, so only the pixel format changes.
      p_stSws = p_stAv->sws_getContext(lW, lH, AV_PIX_FMT_RGB24, lW, lH, eFormat, SWS_POINT, nullptr, nullptr, nullptr);
      if (!p_stSws) bOk = fn_bFail(szPath, "no colour conversion");
    }
    std::vector<uint32_t> v_ulDone(size_t(p_stSpec->lTracks), 0);
    // Frames are the clock for the sound too: lFrames and lFramesPerSecond pace the tracks even
    // when there is no video, because sound is written inside this loop.
    for (int32_t f = 0; bOk && f < p_stSpec->lFrames; ++f) {
      if (bVideo) {
        // Cleared each time, so a callback that draws only part of the picture starts from black,
        // and without a callback the frames are black.
        std::fill(v_ucRgb.begin(), v_ucRgb.end(), 0);
        if (p_stSpec->p_fnFrame) p_stSpec->p_fnFrame(p_stSpec->p_vContext, f, v_ucRgb.data());
        // Drops the last frame's buffers and resets its fields, which is why format and size are
        // set again before new buffers are requested. An encoder still holding the old picture
        // keeps its own reference to it.
        p_stAv->av_frame_unref(p_stFrame);
        p_stFrame->format = eFormat;
        p_stFrame->width = lW;
        p_stFrame->height = lH;
        if (p_stAv->av_frame_get_buffer(p_stFrame, 0) < 0) {
          bOk = fn_bFail(szPath, "out of memory");
          break;
        }
        const uint8_t *a_p_ucSrc[1] = {v_ucRgb.data()};
        const int a_iSrcStride[1] = {lW * 3};
        p_stAv->sws_scale(p_stSws, a_p_ucSrc, a_iSrcStride, 0, lH, p_stFrame->data, p_stFrame->linesize);
        p_stFrame->pts = f;
        if (!fn_bEncode(p_stFormat, v_stOut[0], p_stFrame)) bOk = fn_bFail(szPath, "video encoding failed");
      }
      // The sound up to the end of this frame.
      for (int32_t t = 0; bOk && t < p_stSpec->lTracks; ++t) {
        const PLT_stAviAudioTrack &stT = p_stSpec->a_stTracks[t];
        // The target is computed from the start of the file, not added up per frame, so rounding
        // does not accumulate: 22050 Hz at 12 frames a second gives 1837, then 3675. The product
        // is 64-bit because frame times rate can exceed 32 bits. A short track stops at its own
        // end, and the last frame takes all the sound that is left.
        const uint32_t ulUntil = f + 1 == p_stSpec->lFrames
                                     ? stT.ulFrames
                                     : std::min<uint32_t>(stT.ulFrames, uint32_t(uint64_t(f + 1) * stT.ulRate /
                                                                                 uint32_t(p_stSpec->lFramesPerSecond)));
        while (bOk && v_ulDone[size_t(t)] < ulUntil) {
          // Sound goes out in blocks of at most 1024 sample frames; 1837 become 1024 and 813.
          const uint32_t ulCount = std::min<uint32_t>(ulUntil - v_ulDone[size_t(t)], 1024);
          AVFrame *p_stA = p_stAv->av_frame_alloc();
          p_stA->format = AV_SAMPLE_FMT_S16;
          p_stA->sample_rate = int(stT.ulRate);
          p_stAv->av_channel_layout_default(&p_stA->ch_layout, stT.uwChannels);
          p_stA->nb_samples = int(ulCount);
          if (p_stAv->av_frame_get_buffer(p_stA, 0) < 0) bOk = fn_bFail(szPath, "out of memory");
          else {
            // Positions count sample frames while the array holds single samples, hence the
            // factor: in stereo, frame 1024 starts at element 2048. The S16 format is interleaved,
            // so both channels go into data[0].
            std::copy_n(stT.p_swSamples + size_t(v_ulDone[size_t(t)]) * stT.uwChannels,
                        size_t(ulCount) * stT.uwChannels, reinterpret_cast<int16_t *>(p_stA->data[0]));
            p_stA->pts = v_ulDone[size_t(t)];
            if (!fn_bEncode(p_stFormat, v_stOut[size_t(1 + t)], p_stA)) bOk = fn_bFail(szPath, "audio encoding failed");
          }
          p_stAv->av_frame_free(&p_stA);
          v_ulDone[size_t(t)] += ulCount;
        }
      }
    }
    // Encoders may still hold packets, which must reach the muxer before the trailer. A slot
    // without an encoder is skipped.
    for (auto &st : v_stOut)
      if (bOk && st.p_stCodec) fn_bEncode(p_stFormat, st, nullptr);
    // Completes the file with data known only at the end, such as the index, and is valid only
    // after the header was written.
    if (bOk && p_stAv->av_write_trailer(p_stFormat) < 0) bOk = fn_bFail(szPath, "trailer refused");
  }
  // Reached from every failure after the format context was created, so the converter may still be
  // null here; sws_freeContext accepts that.
  p_stAv->sws_freeContext(p_stSws);
  p_stAv->av_frame_free(&p_stFrame);
  for (auto &st : v_stOut) p_stAv->avcodec_free_context(&st.p_stCodec);
  // The file handle is set only if the file was opened, and it must be closed before the context
  // holding it is freed.
  if (p_stFormat->pb) p_stAv->avio_closep(&p_stFormat->pb);
  p_stAv->avformat_free_context(p_stFormat);
  return bOk;
}
