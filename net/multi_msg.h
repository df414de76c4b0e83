// The game's network messages: every message is one session-library user message made
// of the session time when it was sent, a type byte and a payload whose length depends
// on the type. The session time, the send and read operations (the read notes when each
// player was last heard) and the dispatcher that routes a received message by the
// network state and its type.
#pragma once
#include <cstdint>

enum eNetMsgType : uint8_t {
  MSG_PRESENCE = 2,
  MSG_DISCONNECT_WARNING = 7,
  MSG_TEXT = 10,
  MSG_START_POSITIONS = 11,
  MSG_GOTO_MAIN_PAGE = 20,
  MSG_NO_ACTION = 21,
  MSG_TWO_MINUTES_LEFT = 31,
  MSG_READY = 32,
  MSG_GO = 33,
  MSG_CAR_DATA = 100,
  MSG_TIME_SYNCHRO = 200,
  MSG_TIME_SYNCHRO_ACK = 201,
  MSG_START = 202,
  MSG_PILOT_CHOICE = 210,
  MSG_BAD_PILOT_SELECTION = 211,
};

constexpr int32_t C_lNetMsgHeaderSize = 5; // time (4 bytes, little-endian), type
constexpr int32_t C_lNetMsgReadSize = 255; // the longest message a read takes
constexpr int32_t C_lNetMsgBufferBytes = 260;
constexpr int32_t C_lNetMsgMaxPayloadBytes = C_lNetMsgReadSize - C_lNetMsgHeaderSize;

// One message as it travels (a little-endian host: the layout is the wire's).
struct stNetMsg {
  uint32_t ulTime; // session ms, written by the send operations
  uint8_t ucType;  // eNetMsgType
  uint8_t a_ucData[C_lNetMsgBufferBytes - C_lNetMsgHeaderSize];
};
static_assert(sizeof(stNetMsg) == C_lNetMsgBufferBytes);

// The receive buffer shared by the lobby and race polls and the start synchronisation.
extern stNetMsg g_stNetMsgReceived;

// Milliseconds since the session time base, modulo 2^32. The base is 0 until a start
// synchronisation sets it to the start date.
uint32_t MULTI_fn_ulGetSessionTime();
void MULTI_fn_vSetSessionTimeBase(uint32_t ulBase);

// Stamps the message with the session time and sends it, not guaranteed, to every
// player or to one. Success notes the time as the last send time.
bool MULTI_fn_bBroadcastMessage(stNetMsg *p_stMsg, uint16_t uwPayload, uint8_t ucClass);
bool MULTI_fn_bSendMessageTo(uint8_t ucPlayerId, stNetMsg *p_stMsg, uint16_t uwPayload, uint8_t ucClass);
// The same, of class 0, sent again every 250 ms to each player until his library
// acknowledged it (given up after 20 s): for the messages a lost datagram must not take
// away (ready, GO, the start date). A lost acknowledgement brings the message twice.
bool MULTI_fn_bBroadcastUntilAcknowledged(stNetMsg *p_stMsg, uint16_t uwPayload);
bool MULTI_fn_bSendUntilAcknowledged(uint8_t ucPlayerId, stNetMsg *p_stMsg, uint16_t uwPayload);
// A broadcast of class 0 stamped with the given session time instead of the time of the
// send (the car data: the time of the race frame whose state it carries).
bool MULTI_fn_bBroadcastStampedMessage(stNetMsg *p_stMsg, uint16_t uwPayload, uint32_t ulStamp);
// One pump of the session library, then its send queue flushed for up to 50 ms: for
// messages that must leave at once.
void MULTI_fn_vPushOut();

// Takes one message from any sender (waiting up to ulWait ms) into the buffer: true when
// a message with a non-zero type and length was read; the sender's last-message time is
// noted.
bool MULTI_fn_bReadMessage(uint8_t *p_ucSender, stNetMsg *p_stMsg, uint16_t *p_uwLength, uint32_t ulWait);

// Acts on a received message of uwLength bytes (header included) by the network state
// and its type. 1 when it was acted on, 0 when dropped.
int8_t MULTI_fn_cDispatchMessage(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength);

// The pilot check of a received pilot choice: a choice that names a local player's pilot
// is answered with a bad-pilot message. True when it conflicted.
bool MULTI_fn_bCheckPilotChoice(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength);
// True when the pilot id is that of one of the local players.
bool MULTI_fn_bIsLocalPilot(uint32_t ulPilot);
