// Key names of the active keyboard map, for the layout detection.
// sdl: the name of the key that sits at the physical position of a scan code in the
// current keyboard map. headless (or before the video system is up): the layout named
// by ZARN_KEYBOARD_LAYOUT=qwerty|azerty|qwertz, qwerty when unset.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the name of the key of scan code ucScanCode (set-1 code, extended keys with 0x80)
// into szOut, cut to ulSize - 1 characters. False (and an empty text) when the key has no
// name or ulSize is 0.
bool PLT_fn_bGetKeyNameText(uint8_t ucScanCode, char *szOut, size_t ulSize);
