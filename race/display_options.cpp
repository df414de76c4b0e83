/*
 * Defines the one shared options record, zero at start: sounds off, 640x480.
 */
#include "race/display_options.h"

stDisplayOptions g_stDisplayOptions;
