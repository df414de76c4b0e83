// Stand-ins of the renderer's services not built yet (render/render_pending.cpp).
#pragma once
#include <cstdint>
