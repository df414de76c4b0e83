// The sound supervisor: a debugging aid that keeps copies of the engine's micros, sound
// objects with their active events, the drivers' voices and a ring of the last 256 sent
// events, and shows them in three dialogs run by a thread of its own (a panel window each
// beside the game's; headless, each refresh writes the dialog's rows to the log). Its
// three views are text tables of the same lists with their filters, written to the log
// when the engine stops. Everything returns at once while the supervisor is off.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "snd/src/snd_event.h"

constexpr int32_t C_lSupHistorySize = 256;
constexpr int32_t C_lSupMaxLinks = 8;

struct stSupMicro {
  tdlSndMicro hMicro;
  stMicroParam stParam;
  stSupMicro *p_stNext;
};
// The event's id and type are copied when an entry is made: the event itself may be gone
// (its bank unloaded) before the entry is shown.
struct stSupEventEntry {
  const stSoundEvent *p_stEvent;
  int32_t lEventId;
  const stActiveEvent *p_stNode;
  stSupEventEntry *p_stNext;
};
struct stSupObject {
  int32_t lObject;
  stSoundParam stParam;                     // the fixed part of the latest parameters
  stSndMicroLink a_stLinks[C_lSupMaxLinks]; // and at most 8 of its links
  int32_t lNbLinks;
  stSupEventEntry *p_stEvents;
  stSupObject *p_stNext;
};
struct stSupVoice {
  tdlSndVoice hVoice;
  const stSoundResource *p_stResource;
  int32_t lResourceId; // -1 without a resource
  stSxdVoiceParam stParam;
  stSupVoice *p_stNext;
};
struct stSupHistory {
  uint16_t uwYear, uwMonth, uwHour, uwMinute, uwSecond, uwMilliseconds;
  int64_t llStamp; // milliseconds of the local time, for the purge
  const stSoundEvent *p_stEvent;
  int32_t lEventId, lEventType; // -1 and 0 without an event
  int32_t lObject;
  const stActiveEvent *p_stNode;
};
struct stSupFilters {
  int32_t bEvent, bObject, bType, bLimit;
  uintptr_t ulEvent;
  uint32_t ulObject, ulType;
  int32_t lLimit; // 10 at start
  int32_t bDebugStop;
};

extern int32_t g_bSupervisorOn;
extern stSupFilters g_stSupFilters;
extern int32_t g_bSupDropObjects;
extern stSupHistory g_a_stSupHistory[C_lSupHistorySize];
extern int32_t g_lSupHistoryPos;

void dbgSND_fn_vSetSupervisorOn(int32_t bOn);
// The lock of the lists, the ring and the dialogs' lists.
std::recursive_mutex &SND_fn_xSupervisorLock();
void SND_fn_vStartSupervisor(const stSndInitRecord *p_stInit);
void SND_fn_vStopSupervisor();
void dbgSND_fn_vRecordEvent(const stSoundEvent *p_stEvent, int32_t lObject, const stActiveEvent *p_stNode);
void dbgSND_fn_vLinkEvent(int32_t lObject, const stActiveEvent *p_stNode, const stSoundEvent *p_stEvent);
void dbgSND_fn_vUnlinkEvent(int32_t lObject, const stActiveEvent *p_stNode);
void dbgSND_fn_vSetObjectParam(int32_t lObject, const stSoundParam *p_stParam);
void dbgSND_fn_vAddMicro(tdlSndMicro hMicro);
void dbgSND_fn_vDelMicro(tdlSndMicro hMicro);
void dbgSND_fn_vSetMicroParam(tdlSndMicro hMicro, const stMicroParam *p_stParam);

// The lists as the dialogs show them: one row a micro, object, voice or history entry,
// its handle (the history's: the entry's place in the ring) and its column texts.
enum eSupList { C_eSupMicros, C_eSupObjects, C_eSupVoices, C_eSupHistory };
struct stSupColumn {
  const char *szTitle;
  int iWidth; // pixels
};
struct stSupRow {
  uintptr_t ulHandle;
  std::vector<std::string> a_szCells;
};
const std::vector<stSupColumn> &SND_fn_a_stSupervisorColumns(eSupList eList);
// Every listed micro, object or voice; the history through the filters, newest first, at
// most the limit when it is on.
std::vector<stSupRow> SND_fn_a_stSupervisorRows(eSupList eList);
// The row of one history entry.
stSupRow SND_fn_stSupervisorHistoryRow(int32_t lEntry);

// The three views as text (the dialogs' lists with their columns): micros and objects,
// the history through the filters (newest first, at most the limit when it is on), the
// voices. Each writes at most ulSize characters, terminated.
void SND_fn_vSupervisorMicroObjectView(char *szBuffer, size_t ulSize);
void SND_fn_vSupervisorHistoryView(char *szBuffer, size_t ulSize);
void SND_fn_vSupervisorVoiceView(char *szBuffer, size_t ulSize);
// Whether a history entry passes the filters (an empty entry never does).
bool SND_fn_bSupervisorShows(const stSupHistory &stEntry);
// Sets the drop flag; switched on, objects without event entries leave the list at once.
void SND_fn_vSupervisorSetDrop(int32_t bDrop);
// Empties the ring; empties the entries older than 20 seconds.
void SND_fn_vSupervisorClearHistory();
void SND_fn_vSupervisorPurgeHistory();
// Writes the three views to the log (also done when the engine shuts down).
void SND_fn_vSupervisorWriteViews();
// The counts of the lists (tests and the views).
int32_t SND_fn_lSupervisorCount(int32_t lList); // 0 micros, 1 objects, 2 voices
