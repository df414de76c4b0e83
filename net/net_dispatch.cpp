// Car dispatch of a network race over the starting grid.
#include "net/net_dispatch.h"

#include <algorithm>
#include <cstring>

stNetGrid g_stNetGrid;

bool NETDISP_fn_bDispatchGrid(const stNetMachine *a_stMachines, int32_t lNbMachines, uint8_t ucLocalId,
                              int32_t lCompetitors, stNetGrid *p_stGrid) {
  stNetGrid &g = *p_stGrid;
  std::memset(&g, 0, sizeof g);
  std::memset(g.a_ucOwner, C_ucNoPlayer, sizeof g.a_ucOwner);
  // The table in ascending id order, without empty entries or repeated ids.
  stNetMachine a_stSorted[C_lNbMaxNetMachines];
  int32_t n = 0;
  for (int32_t i = 0; a_stMachines && i < lNbMachines; ++i) {
    const stNetMachine &m = a_stMachines[i];
    if (m.ucPlayerId == C_ucNoPlayer) continue;
    bool bSeen = false;
    for (int32_t k = 0; k < n; ++k) bSeen = bSeen || a_stSorted[k].ucPlayerId == m.ucPlayerId;
    if (bSeen || n >= C_lNbMaxNetMachines) continue;
    // Inserted in its place: the table is never longer than the machines of a session.
    int32_t k = n++;
    for (; k > 0 && a_stSorted[k - 1].ucPlayerId > m.ucPlayerId; --k) a_stSorted[k] = a_stSorted[k - 1];
    a_stSorted[k] = m;
  }
  if (n == 0) return false;
  g.lNbMachines = n;
  const int32_t lCars = std::clamp(lCompetitors, 0, C_lNbGridSlots);
  int32_t lSlot = 0;
  // Humans first, machine by machine.
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t ucKind = a_stSorted[i].ucPlayerId == ucLocalId ? C_ucGridLocalHuman : C_ucGridRemoteHuman;
    const int32_t lSeats = a_stSorted[i].bTwoPlayers ? 2 : 1;
    for (int32_t s = 0; s < lSeats && lSlot < lCars; ++s, ++lSlot) {
      g.a_ucKind[lSlot] = ucKind;
      g.a_ucOwner[lSlot] = a_stSorted[i].ucPlayerId;
    }
  }
  g.lNbHumans = lSlot;
  g.lNbComputers = lCars - lSlot;
  // Then the computer drivers, an equal share each, the first machines one more.
  const int32_t lShare = g.lNbComputers / n, lExtra = g.lNbComputers % n;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t ucKind = a_stSorted[i].ucPlayerId == ucLocalId ? C_ucGridLocalComputer : C_ucGridRemoteComputer;
    const int32_t lMine = lShare + (i < lExtra ? 1 : 0);
    g.a_lComputersOfMachine[i] = lMine;
    for (int32_t k = 0; k < lMine && lSlot < lCars; ++k, ++lSlot) {
      g.a_ucKind[lSlot] = ucKind;
      g.a_ucOwner[lSlot] = a_stSorted[i].ucPlayerId;
    }
  }
  g.lNbCars = lSlot;
  return true;
}

uint8_t NETDISP_fn_ucCarOwner(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbGridSlots || lCar >= g_stNetGrid.lNbCars) return C_ucNoPlayer;
  return g_stNetGrid.a_ucOwner[lCar];
}
