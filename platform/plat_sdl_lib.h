// SDL2, loaded on the first use of a window, a stick or the system's sound output rather
// than with the program: mapping it and the libraries it needs costs a headless start
// about a third of its time to the first frame. Its entry points are reached through one
// table. Only the platform's SDL code includes this header.
#pragma once
#include <SDL.h>

// Every entry point used (the blit macros name the functions behind them).
#define PLT_SDL_ENTRIES(X)                                                                                             \
  X(SDL_GetError)                                                                                                      \
  X(SDL_SetHint)                                                                                                       \
  X(SDL_InitSubSystem)                                                                                                 \
  X(SDL_GetCurrentVideoDriver)                                                                                         \
  X(SDL_QuitSubSystem)                                                                                                 \
  X(SDL_WasInit)                                                                                                       \
  X(SDL_RegisterEvents)                                                                                                \
  X(SDL_WaitEventTimeout)                                                                                              \
  X(SDL_PollEvent)                                                                                                     \
  X(SDL_PushEvent)                                                                                                     \
  X(SDL_CreateWindow)                                                                                                  \
  X(SDL_DestroyWindow)                                                                                                 \
  X(SDL_GetWindowSize)                                                                                                 \
  X(SDL_GetWindowID)                                                                                                   \
  X(SDL_GetWindowSurface)                                                                                              \
  X(SDL_UpdateWindowSurface)                                                                                           \
  X(SDL_RaiseWindow)                                                                                                   \
  X(SDL_MinimizeWindow)                                                                                                \
  X(SDL_RestoreWindow)                                                                                                 \
  X(SDL_SetWindowGrab)                                                                                                 \
  X(SDL_ShowCursor)                                                                                                    \
  X(SDL_WarpMouseInWindow)                                                                                             \
  X(SDL_StopTextInput)                                                                                                 \
  X(SDL_ShowMessageBox)                                                                                                \
  X(SDL_CreateRGBSurfaceWithFormat)                                                                                    \
  X(SDL_CreateRGBSurfaceWithFormatFrom)                                                                                \
  X(SDL_FreeSurface)                                                                                                   \
  X(SDL_UpperBlit)                                                                                                     \
  X(SDL_UpperBlitScaled)                                                                                               \
  X(SDL_FillRect)                                                                                                      \
  X(SDL_MapRGB)                                                                                                        \
  X(SDL_GetKeyFromScancode)                                                                                            \
  X(SDL_GetKeyName)                                                                                                    \
  X(SDL_OpenAudioDevice)                                                                                               \
  X(SDL_PauseAudioDevice)                                                                                              \
  X(SDL_CloseAudioDevice)                                                                                              \
  X(SDL_JoystickEventState)                                                                                            \
  X(SDL_JoystickUpdate)                                                                                                \
  X(SDL_NumJoysticks)                                                                                                  \
  X(SDL_JoystickOpen)                                                                                                  \
  X(SDL_JoystickClose)                                                                                                 \
  X(SDL_JoystickGetDeviceInstanceID)                                                                                   \
  X(SDL_JoystickGetAttached)                                                                                           \
  X(SDL_JoystickInstanceID)                                                                                            \
  X(SDL_JoystickNumAxes)                                                                                               \
  X(SDL_JoystickGetAxis)                                                                                               \
  X(SDL_JoystickNumButtons)                                                                                            \
  X(SDL_JoystickGetButton)                                                                                             \
  X(SDL_JoystickGetVendor)                                                                                             \
  X(SDL_JoystickGetProduct)                                                                                            \
  X(SDL_JoystickName)

// The entry points, each under its own name and of its own type.
struct PLT_stSdlLibrary {
#define PLT_SDL_ENTRY_FIELD(name) decltype(&::name) name;
  PLT_SDL_ENTRIES(PLT_SDL_ENTRY_FIELD)
#undef PLT_SDL_ENTRY_FIELD
};

// The table, the library loaded at the first call (one thread loads, the others wait);
// NULL when the library or an entry point is missing, after one message on stderr naming it.
const PLT_stSdlLibrary *PLT_fn_p_stSdlLibrary();
// The table when an earlier call loaded the library, else NULL; never loads it.
const PLT_stSdlLibrary *PLT_fn_p_stSdlLibraryIfLoaded();
