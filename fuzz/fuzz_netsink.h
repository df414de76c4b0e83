// What the session-library fuzz targets share: a serial driver of two ports (0 and 1) that
// receives nothing and sends into nothing, and the check that the library's block is whole.
#pragma once

// Adds the driver to the selected, started library.
void FZ_fn_vAddNetSinkDriver();
// Ends the process when the library's memory block is no longer whole.
void FZ_fn_vCheckNetBlock();
