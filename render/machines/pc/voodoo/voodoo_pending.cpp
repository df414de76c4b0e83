// Stand-in for the renderer's viewport state until the viewports are built.
#include "render/machines/pc/voodoo/device_links.h"

int32_t g_lCurrentViewport = -1;
