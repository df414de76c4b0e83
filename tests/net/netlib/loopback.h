// A loopback transport for the session library's tests: it links ports of library
// instances in one process. It registers through the library's own add-driver call as
// kind 0; a packet sent on a linked port waits in the peer port's inbox until the peer
// instance polls. A port without a peer swallows what it is sent (a silent player).
// A link can also be a serial cable on the tests' clock (LOOP_fn_vSetSerialLine).
#pragma once
#include <cstdint>
#include <vector>

#include "net/netlib/netlib.h"

struct stLoopSent {
  stNetLib *p_stFrom;
  uint16_t uwPort;
  uint32_t ulTime; // the sender's tick when handed over
  std::vector<uint8_t> a_ucPacket;
};

// Forgets every link, inbox and log.
void LOOP_fn_vReset();
// Registers the loopback driver in the selected instance.
stNetLibDriver *LOOP_fn_p_stRegister();
// Links port uwA of p_stA with port uwB of p_stB (both ways); a port linked to nothing
// with p_stB null.
void LOOP_fn_vLink(stNetLib *p_stA, uint16_t uwA, stNetLib *p_stB, uint16_t uwB);
// Puts a packet into the inbox of a port of an instance, as if its peer had sent it.
void LOOP_fn_vInject(stNetLib *p_st, uint16_t uwPort, const std::vector<uint8_t> &a_ucPacket);
// Every packet handed to the driver since the last reset.
const std::vector<stLoopSent> &LOOP_fn_a_stSent();
// While set, every pump of one instance also pumps the others (their peers answer
// inside a blocking call such as the clock measurement).
void LOOP_fn_vPumpPeers(bool bOn);
// Called once per outermost pump of any instance (the tests' clock may move there).
void LOOP_fn_vSetPumpHook(void (*p_fn)());
// Packets for which the function answers true are lost on plain links (still logged as
// sent); null loses nothing. Reset clears it.
void LOOP_fn_vSetLoss(bool (*p_fnLost)(const std::vector<uint8_t> &a_ucPacket));
// A refusing port answers sends with 46 and keeps its packets out.
void LOOP_fn_vRefuse(stNetLib *p_st, uint16_t uwPort, bool bRefuse);
// The port refuses its next ulCount sends only (a driver whose buffer is full for a moment).
void LOOP_fn_vRefuseNext(stNetLib *p_st, uint16_t uwPort, uint32_t ulCount);
// The tick of an instance, read without advancing it (the tests' fixture defines it).
uint32_t LOOP_fn_ulTickOf(stNetLib *p_st);
// Makes the link of port uwPort of p_st (linked already) a serial cable of ulRate baud:
// what is sent on it goes through the serial link of the session library (the port's
// 300-byte output ring, 36-byte frames in a window of 4 with acknowledgements and
// repeats, the reorder list of 11 frames and the reassembly), and each end builds its
// next frame when its device queue, which drains at ten bits a byte, is about to run dry
// (as the port's I/O thread does). The line's
// time is the tick of p_st; it moves on whenever an instance polls. A rate of 0 makes it
// a plain link again (what the line held is lost).
void LOOP_fn_vSetSerialLine(stNetLib *p_st, uint16_t uwPort, uint32_t ulRate);
// The address that LOOP's open-route takes: the port to use.
struct stLoopAddress {
  uint16_t uwPort;
};
