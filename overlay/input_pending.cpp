// Stand-ins for the race overlay's bitmap fonts until the overlay is built: no font is
// loaded, so the lookup finds none and drawing draws nothing. Weak, so that the owner's
// definition, or another stand-in, takes precedence.
#include <cstdint>

__attribute__((weak)) int32_t FNT_fn_lFindFont(const char *)
{
    return -1;
}

__attribute__((weak)) void FNT_fn_vDrawText(int32_t, int32_t, int32_t, const char *, int32_t)
{
}
