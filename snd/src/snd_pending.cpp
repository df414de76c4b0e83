// Stand-ins for the sound engine's services not built yet: the option panel's binding.
#include "snd/src/snd_kernel.h"

// The option panel is bound by its own part of the engine; until then there is none.
void SND_fn_vBindOptionPanel() {}
