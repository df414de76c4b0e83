// X protocol errors of the sdl back end's window. Xlib's own handler prints the error and
// ends the process from whatever thread made the call; a window destroyed from outside (a
// window manager's kill, xdotool windowclose) makes every later call on it fail that way.
#pragma once

// Puts the back end's handler in place before the video subsystem starts (the library keeps
// the handler it finds there as its fallback and puts it back when it stops). Nothing
// without X11.
void PLT_fn_vCatchXErrors();
// True once since the last call when a call on a window failed because the window (or its
// drawable) is gone: the back end then asks the game to close, as the close box does.
bool PLT_fn_bXWindowLost();
