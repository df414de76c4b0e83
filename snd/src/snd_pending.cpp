// Stand-in for the sound engine until it is built: nothing was started, so the
// shutdown has nothing to stop.
#include "core/shell.h"

void fn_vDesInitGameSound() {}
