// Three session-library instances in one process, each on a fake clock and a random
// source of its own, joined by the loopback transport.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_state.h"
#include "tests/net/netlib/loopback.h"
#include "tools/writers/netlib_packet_writer.h"

// The world clock that every instance reads, plus the instance's own offset; each read
// advances it by the step (0: time moves only when a test says so).
extern uint32_t g_ulNetWorldClock;
extern uint32_t g_ulNetClockStep;
extern int32_t g_a_lNetClockOffset[3];
constexpr uint8_t C_a_ucNetIds[3] = {10, 20, 30};

class NetLibTest : public ::testing::Test {
protected:
  stNetLib *a_p_st[3] = {};
  stNetLib *&A = a_p_st[0];
  stNetLib *&B = a_p_st[1];
  stNetLib *&C = a_p_st[2];

  void SetUp() override;
  void TearDown() override;
  // Starts instance i with a memory block of ulMemory bytes.
  void fn_vStart(int i, uint32_t ulMemory = 204800);
  static void On(stNetLib *p_st) { NetLib_fn_vSelect(p_st); }
  // p_stNew joins p_stHost's session by hand (the join's result): both take each other
  // into their tables on linked loopback ports, and p_stNew takes the session's id.
  void fn_vConnect(stNetLib *p_stHost, uint16_t uwHostPort, stNetLib *p_stNew, uint16_t uwNewPort);
  // Adds a player that never answers: a route to a port that leads nowhere.
  void fn_vAddSilent(stNetLib *p_st, uint8_t ucId, uint16_t uwPort);
  // Polls every started instance n times in turn.
  void fn_vPumpAll(int n = 3);
  // Gives a packet to an instance's receive entry as if it arrived on a loopback port.
  void fn_vReceive(stNetLib *p_st, const tdaWrtBytes &a_ucPacket, uint16_t uwPort = 0);
  // Packets of a code sent by an instance, in order.
  std::vector<stWrtNetPacket> fn_a_stSentBy(stNetLib *p_st, int32_t lCode = -1, int32_t lPort = -1) const;
  static uint32_t fn_ulQueueCount(const stNetLibList &stQueue) { return stQueue.ulCount; }
};
