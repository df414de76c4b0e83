// The host's services and the MPEG driver's functions as the driver libraries reach them:
// forwarders with the services' own names, bound at run time from velmo and from the MPEG
// library velmo chose (the drivers' copy of the host binding).
#pragma once
#include "snd/src/drvhost/snd_drvhost.h"
