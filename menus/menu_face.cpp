// The game's 5 x 7 dot face, as the platform layer keeps it.
#include "menus/menu_face.h"

#include "platform/plat_dotfont.h"

static_assert(C_iMenuFaceFirst == PLT_C_iDotFirstCode && C_iMenuFaceLast == PLT_C_iDotLastCode);

bool Menu_fn_bFaceDot(int iCode, int iColumn, int iRow) { return PLT_fn_bDotFontDot(iCode, iColumn, iRow); }
