#include "core/shell.h"

int fn_iVelmoMain(int, char **) { return 0; }
