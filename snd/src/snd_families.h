// The driver function families in velmo: declarations of every family function (the
// forwarders in velmo, the exports in the sample drivers), their binding tables and
// binders. A family without a library runs on its default stubs: plays give -1, queries
// 0, commands do nothing.
#pragma once
#include <cstdint>

#include "snd/src/snd_binding.h"
#include "snd/src/snd_list_families.h"

extern "C" {
SND_LIST_SXD(SND_X_DECLARE_EXPORT)
SND_LIST_MPEG(SND_X_DECLARE)
SND_LIST_MIDI(SND_X_DECLARE)
SND_LIST_CD(SND_X_DECLARE)
}

enum eSndSxdIndex { SND_LIST_SXD(SND_X_ENUM) E_lSndNbSxd };
enum eSndMpegIndex { SND_LIST_MPEG(SND_X_ENUM) E_lSndNbMpeg };
enum eSndMidiIndex { SND_LIST_MIDI(SND_X_ENUM) E_lSndNbMidi };
enum eSndCdIndex { SND_LIST_CD(SND_X_ENUM) E_lSndNbCd };
