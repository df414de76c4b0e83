// The platform shell: start-up, main window, message pump, game thread.
#pragma once

// Runs the whole program (start-up, message loop, shutdown); returns the exit code.
int fn_iVelmoMain(int argc, char **argv);
