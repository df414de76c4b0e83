// Car dispatch of a network race: the session's human players and computer drivers
// spread over the starting grid. Every machine walks the same player ids in ascending
// order with the same counts, so every machine arrives at the same grid; what differs
// is which cars it simulates (kinds 1 and 2) and which it only receives (5 and 6).
#pragma once
#include <cstdint>

// Driver kinds of a grid slot.
constexpr uint8_t C_ucGridLocalHuman = 1;
constexpr uint8_t C_ucGridLocalComputer = 2;
constexpr uint8_t C_ucGridRemoteHuman = 5;
constexpr uint8_t C_ucGridRemoteComputer = 6;
constexpr int32_t C_lNbGridSlots = 32;
constexpr int32_t C_lNbMaxNetMachines = 8;
constexpr uint8_t C_ucNoPlayer = 255;

// One machine of the session as the dispatch sees it.
struct stNetMachine {
  uint8_t ucPlayerId;
  uint8_t bTwoPlayers;
};

// The grid a dispatch produced: per slot the driver kind (0 empty) and the player id of
// the machine that drives it (255 none).
struct stNetGrid {
  uint8_t a_ucKind[C_lNbGridSlots];
  uint8_t a_ucOwner[C_lNbGridSlots];
  int32_t lNbCars; // humans + computers
  int32_t lNbHumans;
  int32_t lNbComputers;
  int32_t lNbMachines;
  int32_t a_lComputersOfMachine[C_lNbMaxNetMachines]; // in ascending id order
};

// Dispatches lCompetitors cars over the machines (any order, ids 255 ignored, at most
// C_lNbMaxNetMachines) seen from the machine ucLocalId. Humans take the first slots,
// machine by machine in ascending id order (two slots for a machine with two players);
// the computer drivers follow, computers / machines each, the first (computers mod
// machines) machines one more. Returns false (an empty grid) when no machine is given.
bool NETDISP_fn_bDispatchGrid(const stNetMachine *a_stMachines, int32_t lNbMachines, uint8_t ucLocalId,
                              int32_t lCompetitors, stNetGrid *p_stGrid);

// The grid of the race being run: the car-state exchange reads who drives each car.
extern stNetGrid g_stNetGrid;
// The player id that drives car lCar in the race's grid (255 when none).
uint8_t NETDISP_fn_ucCarOwner(int32_t lCar);
