// Process entry: hands the command line to the shell's start-up.
#include "core/shell.h"

int main(int argc, char **argv) { return fn_iVelmoMain(argc, argv); }
