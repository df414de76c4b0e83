// Sample pictures of the race effects in the text-image bank: the skid mark, the three
// explosion frames of the backfire flashes and the smoke puff.
#pragma once
#include "tools/writers/picture_files.h"

// 64x16 intensity: a tyre print, dark across its middle rows (bright = darker mark).
stWrtPicture WRT_fn_stSampleSkidPicture();
// 32x32 RGB565, frames 0..2: a flash that grows and cools from yellow to red.
stWrtPicture WRT_fn_stSampleExplosionPicture(int32_t lFrame);
// 64x64 intensity: a soft round puff, bright at its centre, black at the border.
stWrtPicture WRT_fn_stSampleSmokePicture();
