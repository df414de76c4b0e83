// What tests see of the network stand-ins (net/net_pending.cpp).
#pragma once
#include <cstdint>

// The lobby's functions of the menu function dictionary: the name of the last one called
// and the number of calls.
extern const char *g_szPendingLobbyFunction;
extern int32_t g_lPendingLobbyCalls;
