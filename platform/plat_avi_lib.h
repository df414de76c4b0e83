// The video decoding libraries (FFmpeg's), loaded on the first use of a video rather than
// with the program: mapping them costs about a third of the program's start. Their entry
// points are reached through one table; the reader and the writer of AVI files use it.
// Only the platform's AVI code includes this header.
#pragma once
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The libraries in load order (each after those it needs).
#define PLT_AVI_LIBRARIES(X)                                                                                           \
  X(avutil, LIBAVUTIL_VERSION_MAJOR)                                                                                   \
  X(swresample, LIBSWRESAMPLE_VERSION_MAJOR)                                                                           \
  X(swscale, LIBSWSCALE_VERSION_MAJOR)                                                                                 \
  X(avcodec, LIBAVCODEC_VERSION_MAJOR)                                                                                 \
  X(avformat, LIBAVFORMAT_VERSION_MAJOR)

// Every entry point used, with its library.
#define PLT_AVI_ENTRIES(X)                                                                                             \
  X(avutil, av_log_set_level)                                                                                          \
  X(avutil, av_channel_layout_default)                                                                                 \
  X(avutil, av_channel_layout_uninit)                                                                                  \
  X(avutil, av_frame_alloc)                                                                                            \
  X(avutil, av_frame_free)                                                                                             \
  X(avutil, av_frame_unref)                                                                                            \
  X(avutil, av_frame_get_buffer)                                                                                       \
  X(avutil, av_rescale_q)                                                                                              \
  X(avutil, av_rescale_q_rnd)                                                                                          \
  X(swresample, swr_alloc_set_opts2)                                                                                   \
  X(swresample, swr_init)                                                                                              \
  X(swresample, swr_free)                                                                                              \
  X(swresample, swr_get_out_samples)                                                                                   \
  X(swresample, swr_convert)                                                                                           \
  X(swscale, sws_getContext)                                                                                           \
  X(swscale, sws_scale)                                                                                                \
  X(swscale, sws_freeContext)                                                                                          \
  X(avcodec, avcodec_find_decoder)                                                                                     \
  X(avcodec, avcodec_find_encoder)                                                                                     \
  X(avcodec, avcodec_find_encoder_by_name)                                                                             \
  X(avcodec, avcodec_alloc_context3)                                                                                   \
  X(avcodec, avcodec_free_context)                                                                                     \
  X(avcodec, avcodec_parameters_to_context)                                                                            \
  X(avcodec, avcodec_parameters_from_context)                                                                          \
  X(avcodec, avcodec_open2)                                                                                            \
  X(avcodec, avcodec_send_packet)                                                                                      \
  X(avcodec, avcodec_receive_frame)                                                                                    \
  X(avcodec, avcodec_send_frame)                                                                                       \
  X(avcodec, avcodec_receive_packet)                                                                                   \
  X(avcodec, avcodec_flush_buffers)                                                                                    \
  X(avcodec, av_packet_alloc)                                                                                          \
  X(avcodec, av_packet_free)                                                                                           \
  X(avcodec, av_packet_unref)                                                                                          \
  X(avcodec, av_packet_rescale_ts)                                                                                     \
  X(avformat, av_find_input_format)                                                                                    \
  X(avformat, avformat_open_input)                                                                                     \
  X(avformat, avformat_find_stream_info)                                                                               \
  X(avformat, avformat_close_input)                                                                                    \
  X(avformat, av_read_frame)                                                                                           \
  X(avformat, av_seek_frame)                                                                                           \
  X(avformat, avformat_get_riff_video_tags)                                                                            \
  X(avformat, av_codec_get_id)                                                                                         \
  X(avformat, avformat_alloc_output_context2)                                                                          \
  X(avformat, avformat_new_stream)                                                                                     \
  X(avformat, avformat_write_header)                                                                                   \
  X(avformat, av_interleaved_write_frame)                                                                              \
  X(avformat, av_write_trailer)                                                                                        \
  X(avformat, avformat_free_context)                                                                                   \
  X(avformat, avio_open)                                                                                               \
  X(avformat, avio_closep)

// The entry points, each under its own name and of its own type.
struct PLT_stAviLibrary {
// Each list entry becomes a function pointer field named after the function: X(avcodec,
// avcodec_open2) gives decltype(&::avcodec_open2) avcodec_open2, so a call through the table is
// checked against the header's signature like a direct call. The leading :: makes the type refer
// to the global function and not to the field of the same name. The library argument is unused
// here; the loader needs it to choose the handle for dlsym. To use another FFmpeg function, add it
// to PLT_AVI_ENTRIES, and both the field and its look-up follow.
#define PLT_AVI_ENTRY_FIELD(lib, name) decltype(&::name) name;
  PLT_AVI_ENTRIES(PLT_AVI_ENTRY_FIELD)
#undef PLT_AVI_ENTRY_FIELD
};

// The table, the libraries loaded at the first call (one thread loads, the others wait);
// NULL when a library or an entry point is missing, after one message on stderr naming it.
const PLT_stAviLibrary *PLT_fn_p_stAviLibrary();
