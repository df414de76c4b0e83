// The serial link: NetLib packets as a byte stream cut into 36-byte frames, each with a
// start mark, a checksum, a sequence number, the acknowledgement of one frame from the
// other side and up to 30 data bytes. The sender keeps a small window of unacknowledged
// frames and repeats a frame whose acknowledgement does not come in time; the receiver
// puts frames back in order before the bytes are handed on.
//
// The first half of this header is the protocol as pure logic (netlib_serial_link.cpp);
// the second half is the port table and the I/O thread that drive it over devices
// (netlib_serial.cpp) and the modem's line service (netlib_modem.cpp).
// Only net/netlib/ and its tests include this header.
#pragma once
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "net/netlib/netlib.h"
#include "platform/plat_thread.h"

// ---- frames ----

constexpr uint8_t NetLib_C_ucFrameMark = 0xA3;
constexpr uint32_t NetLib_C_ulFrameSize = 36;
constexpr uint32_t NetLib_C_ulFrameData = 30;
constexpr uint8_t NetLib_C_ucNoSeq = 255;
// A frame that carries no data and acknowledges nothing is never sent by the window
// protocol; it serves as the link reset: data byte 0 tells a request from a confirmation,
// data bytes 1-4 carry the request's number (little-endian).
constexpr uint8_t NetLib_C_ucResetRequest = 1;
constexpr uint8_t NetLib_C_ucResetConfirm = 2;

// Sequence numbers run 0..254 and wrap; 255 means none. Every comparison counts in the
// 255-value cycle.
uint8_t NetLib_fn_ucNextSeq(uint8_t ucSeq);
bool NetLib_fn_bSeqFollows(uint8_t ucA, uint8_t ucB);
bool NetLib_fn_bSeqNewer(uint8_t ucA, uint8_t ucB); // b comes after a
uint8_t NetLib_fn_ucSeqGap(uint8_t ucA, uint8_t ucB);

uint16_t NetLib_fn_uwSerialChecksum(const uint8_t *p_ucFrame);
// Fills a frame: mark, checksum, numbers, count and data (the rest zero).
void NetLib_fn_vBuildSerialFrame(uint8_t *p_ucFrame, uint8_t ucSeq, uint8_t ucAck, uint8_t ucCount,
                                 const uint8_t *p_ucData);
// The frame scanner: from the start of a buffer, the first position holding a start mark
// whose checksum matches and whose count is at most 30. A full data frame must also be
// followed by a mark (by a whole frame when one of its last three bytes is a mark), which
// a frame that lost bytes on the line is not. Answers true with *p_ulAt the frame's
// position, or false with *p_ulAt the number of leading bytes that can never begin a frame
// (everything before the last 35 bytes, or before a full frame waiting for the bytes
// behind it: at most 72 bytes from its start).
bool NetLib_fn_bFindSerialFrame(const uint8_t *p_ucBytes, uint32_t ulCount, uint32_t *p_ulAt);

// The resend time-out of a serial link port's send window at a line rate (ms).
uint32_t NetLib_fn_ulSerialResendTimeout(uint32_t ulRate);

// A port's next frame is built only when the device's output queue is about to run dry:
// at most this many bytes still to go out before it.
constexpr uint32_t NetLib_C_ulOutQueueLead = 12;
// Microseconds until a device queue that sends its last byte at ullQueueEmptyUs (line
// rate ulRate, ten bits a byte) may take the next frame; 0 when it may now.
uint64_t NetLib_fn_ullSerialQueueWaitUs(uint64_t ullQueueEmptyUs, uint64_t ullNowUs, uint32_t ulRate);

// ---- output ring ----

constexpr uint32_t NetLib_C_ulRingSize = 300;

struct stSerialRing {
  uint8_t a_ucData[NetLib_C_ulRingSize];
  uint32_t ulRead;
  uint32_t ulWrite;
  uint8_t *p_ucOverflow;
  uint32_t ulOverflowLength;
  uint32_t ulOverflowMoved;
  // An overflow buffer fully moved into the ring, released by the next put or the reset:
  // the ring drains on the I/O thread, but NetLib's memory belongs to the game thread.
  uint8_t *p_ucSpent;
};

uint32_t NetLib_fn_ulRingUsed(const stSerialRing *p_stRing);
uint32_t NetLib_fn_ulRingFree(const stSerialRing *p_stRing);
void NetLib_fn_vResetRing(stSerialRing *p_stRing);
// Releases the overflow buffers (game thread) and empties the ring.
void NetLib_fn_vClearRing(stSerialRing *p_stRing);
uint8_t NetLib_fn_ucRingPut(stSerialRing *p_stRing, uint8_t *p_ucData, uint32_t ulCount);
int32_t NetLib_fn_lRingGet(stSerialRing *p_stRing, uint8_t *p_ucOut, uint32_t ulCount);

// ---- send window and acknowledge list ----

constexpr uint8_t NetLib_C_ucSlotFree = 0, NetLib_C_ucSlotFilled = 1, NetLib_C_ucSlotSent = 2,
                  NetLib_C_ucSlotResend = 3, NetLib_C_ucSlotAcked = 4, NetLib_C_ucSlotAckOwed = 5;

struct stSerialSlot {
  uint32_t ulTime;
  uint8_t ucSeq;
  uint8_t ucState;
  uint8_t ucCount;
  uint8_t a_ucData[NetLib_C_ulFrameData];
};

struct stSerialWindow {
  stSerialSlot *a_stSlots;
  uint32_t ulCount;
  uint32_t ulTimeout;
};

void NetLib_fn_vInitSerialWindow(stSerialWindow *p_stWindow, uint32_t ulCount, uint32_t ulTimeout);
void NetLib_fn_vFreeSerialWindow(stSerialWindow *p_stWindow);
uint8_t NetLib_fn_ucPickFillSlot(const stSerialWindow *p_stWindow);
uint8_t NetLib_fn_ucPickSendSlot(stSerialWindow *p_stWindow, uint32_t ulNow);
uint8_t NetLib_fn_ucTakeAck(stSerialWindow *p_stList);
uint8_t NetLib_fn_ucFindAckSlot(const stSerialWindow *p_stList, uint8_t ucSeq);
uint8_t NetLib_fn_ucFindSentSlot(const stSerialWindow *p_stWindow, uint8_t ucSeq);
uint32_t NetLib_fn_ulCountUnacked(const stSerialWindow *p_stWindow);

// ---- receive reorder list ----

struct stSerialReorderSlot {
  uint8_t ucSeq; // 255: free
  uint8_t ucCount;
  int32_t lNext;
  uint8_t a_ucData[NetLib_C_ulFrameData];
};

struct stSerialReceiveList {
  uint32_t ulCount;
  uint8_t ucExpected;
  int32_t lHead;
  int32_t lRunLength;
  int32_t lFreeSlots;
  int32_t lRunBytes;
  stSerialReorderSlot *a_stSlots;
};

void NetLib_fn_vInitReceiveList(stSerialReceiveList *p_stList, uint32_t ulCount);
void NetLib_fn_vFreeReceiveList(stSerialReceiveList *p_stList);
uint8_t NetLib_fn_ucInsertReceivedFrame(stSerialReceiveList *p_stList, uint8_t ucSeq, uint8_t ucCount,
                                        const uint8_t *p_ucData);
uint8_t NetLib_fn_ucReadReceiveList(stSerialReceiveList *p_stList, uint8_t *p_ucOut, uint32_t ulCount);

// ---- ports ----

constexpr uint16_t NetLib_C_uwNbSerialPorts = 5;
constexpr uint16_t NetLib_C_uwModemPort = 4;
constexpr uint32_t NetLib_C_ulStageSize = 1024;
constexpr uint32_t NetLib_C_ulInFramesSize = 72;
// Port flags.
constexpr uint8_t NetLib_C_ucPortReadPending = 1, NetLib_C_ucPortWritePending = 2, NetLib_C_ucPortBroadcast = 4,
                  NetLib_C_ucPortOpen = 8, NetLib_C_ucPortModem = 16, NetLib_C_ucPortAttached = 32;
// Results of a frame read.
constexpr uint8_t NetLib_C_ucFrameDelivered = 2, NetLib_C_ucMoreWaiting = 4;

// A manual-reset event that poll() can wait for (an eventfd).
struct stSerialFdEvent {
  int lFd = -1;
};

struct stSerialPort {
  uint8_t ucSendState;
  uint32_t ulStagedBytes;
  uint8_t *p_ucStageBuffer;
  uint8_t *p_stRebuilding;
  uint8_t *p_ucRebuildPos;
  uint32_t ulMissingBytes;
  std::atomic<uint8_t> ucFlags; // read by both threads, changed under csIo once attached
  uint8_t ucLineState;
  int hComm; // the device's descriptor, -1 when none
  termios stDcb;
  stSerialWindow stSendWindow;
  stSerialWindow stAckList;
  uint8_t aucOutFrame[NetLib_C_ulFrameSize];
  uint8_t ucNextSeq;
  stSerialFdEvent stReadEvent;
  stSerialFdEvent stWriteEvent;
  uint8_t aucInFrames[NetLib_C_ulInFramesSize];
  uint32_t ulInFrameBytes;
  stSerialRing stOutRing;
  stSerialReceiveList stReceiveList;
  PLT_stEvent *hRingDrained;
  PLT_stEvent *hAllAcked;
  PLT_stMutex *csOutRing;
  PLT_stMutex *csReceiveList;
  PLT_stMutex *csIo;

  // The device stand-in: bytes of aucOutFrame already written (a write is pending while
  // some remain).
  uint32_t ulOutFrameDone;
  // The next frame waits to be built until the device's output queue, which drains at
  // the line rate (ulRate bits a second, ten a byte) and is empty from ullQueueEmptyUs
  // (steady clock, microseconds) on, is about to run dry (NetLib_C_ulOutQueueLead). Kept
  // by the port itself: a pseudo-terminal or a socket takes bytes at any speed.
  uint8_t ucQueueWait;
  uint32_t ulRate;
  uint64_t ullQueueEmptyUs;
  // Bytes of a packet that could not be allocated, still to be skipped.
  uint32_t ulDiscardBytes;
  // The link reset: the number of the request this side waits to have confirmed (0:
  // none), when it was last sent, the last request served, and a confirmation owed.
  uint32_t ulResetNonce;
  uint32_t ulResetSent;
  uint32_t ulServedNonce;
  uint32_t ulConfirmNonce;
  uint8_t ucConfirmOwed;
  uint8_t ucResetSendNow;
  // Resets taken by the I/O thread (under csReceiveList) and seen by the receive.
  uint32_t ulResetsTaken;
  uint32_t ulResetsSeen;
  // The link is lost: a read, write or wait error on the device (its peer closed).
  std::atomic<uint8_t> ucLost;
};

// Frame handling of one port (under csIo; the locks and events of the port are used when
// they exist, so that the tests can run ports without devices). Filling a window slot
// from the output ring: true when a slot was filled.
bool NetLib_fn_bFillSerialSlot(stSerialPort *p_stPort, uint32_t ulNow);
// Builds the next frame to write in aucOutFrame: the slot index sent, 254 for a frame
// without data (acknowledgement or reset), 255 when nothing is to be sent.
uint8_t NetLib_fn_ucNextSerialFrame(stSerialPort *p_stPort, uint32_t ulNow);
// After the write of the frame of slot ucSlot has started.
void NetLib_fn_vMarkSerialSent(stSerialPort *p_stPort, uint8_t ucSlot, uint32_t ulNow);
// One valid frame received.
void NetLib_fn_vTakeSerialFrame(stSerialPort *p_stPort, const uint8_t *p_ucFrame, uint32_t ulNow);
// Starts the link reset (a port that opens).
void NetLib_fn_vStartSerialReset(stSerialPort *p_stPort, uint32_t ulNonce);
// Sets up the protocol structures of a port with the given limits; false when memory
// runs out (nothing is left allocated).
bool NetLib_fn_bInitSerialLink(stSerialPort *p_stPort, uint32_t ulWindow, uint32_t ulTimeout, uint32_t ulAcks,
                               uint32_t ulReorder);
void NetLib_fn_vFreeSerialLink(stSerialPort *p_stPort);
// The receive's reassembly from the reorder list: 0 with a whole packet (NetLib memory),
// 45 when none is complete yet.
uint8_t NetLib_fn_ucReassembleSerial(stSerialPort *p_stPort, uint8_t **p_p_ucPacket);
uint8_t NetLib_fn_ucReadSerialBytes(stSerialPort *p_stPort, uint8_t *p_ucOut, uint32_t *p_ulCount);

// The serial link transport's driver operations (its set-up is in netlib.h).
constexpr uint8_t NetLib_C_ucSerialIncomplete = 45;
uint8_t NetLib_fn_ucConfigureSerialPort(uint16_t uwIndex);
uint8_t NetLib_fn_ucFlushSerialPort(uint16_t uwIndex);
uint16_t NetLib_fn_uwSerialFirstPort();
uint16_t NetLib_fn_uwSerialNextPort(uint16_t uwPort);
uint16_t NetLib_fn_uwSerialFirstBroadcastPort();
uint16_t NetLib_fn_uwSerialNextBroadcastPort(uint16_t uwPort);
uint8_t NetLib_fn_ucReceiveSerial(uint16_t *p_uwPort, uint8_t **p_p_ucPacket);
uint8_t NetLib_fn_ucSendSerial(uint16_t uwPort, uint8_t *p_ucPacket);
uint8_t NetLib_fn_ucSerialPortStatus(uint16_t uwPort);
void NetLib_fn_vCloseSerialPorts(stNetLibDriver *p_stDriver);
// The port record of the selected instance (tests), null for a bad index.
stSerialPort *NetLib_fn_p_stSerialPort(uint16_t uwIndex);
// True while the selected instance's I/O thread runs.
bool NetLib_fn_bSerialThreadRunning();

// Steps 4-6 of an open, shared with the modem's connected call: the protocol structures
// with the given limits, the locks and events, the stage buffer, the link reset, and the
// port attached to the I/O thread. 0, 17 or 54; on failure the port is closed.
uint8_t NetLib_fn_ucStartSerialLink(uint16_t uwIndex, uint32_t ulWindow, uint32_t ulTimeout, uint32_t ulAcks,
                                    uint32_t ulReorder, uint32_t ulRate);
void NetLib_fn_vResetSerialEvents(uint16_t uwIndex);
// Deletes a record's csIo and closes its read and write events (the modem's close-all).
void NetLib_fn_vReleaseSerialRecord(uint16_t uwIndex);

// I/O thread (netlib_serial.cpp).
void NetLib_fn_vAttachSerialPort(uint16_t uwIndex);
void NetLib_fn_vDetachSerialPort(uint16_t uwIndex);
void NetLib_fn_vSerialReceiveStep(stSerialPort *p_stPort);
void NetLib_fn_vSerialSendStep(stSerialPort *p_stPort);
uint8_t NetLib_fn_ucReadSerialFrame(stSerialPort *p_stPort, uint8_t *p_ucFrame);
void NetLib_fn_vWriteSerialFrame(stSerialPort *p_stPort);

// Per-instance state, released at shutdown.
void NetLib_fn_vFreeSerialState();
