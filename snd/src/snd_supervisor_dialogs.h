// The sound supervisor's dialogs: a thread of their own running one dialog at a time
// (101 micros and objects, 102 the event history, 103 the voices), each in a panel
// window beside the game's. Headless, each refresh writes the dialog's rows to the log.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "snd/src/snd_supervisor.h"

// Controls of the dialogs.
constexpr int C_iSupCancel = 2;
constexpr int C_iSupMicroList = 1001, C_iSupObjectList = 1002, C_iSupAutoOn = 1003, C_iSupAutoOff = 1004;
constexpr int C_iSupDrop = 1005, C_iSupToHistory = 1007, C_iSupToVoices = 1008, C_iSupClose = 1009;
constexpr int C_iSupList = 1010, C_iSupClearAll = 1011, C_iSupToMicros = 1012, C_iSupClock = 1013;
constexpr int C_iSupEventFilter = 1014, C_iSupEventEdit = 1015, C_iSupObjectFilter = 1016, C_iSupObjectEdit = 1017;
constexpr int C_iSupTypeFilter = 1018, C_iSupTypeEdit = 1019, C_iSupPurge = 1020, C_iSupLimitFilter = 1022;
constexpr int C_iSupLimitEdit = 1023, C_iSupDebugStop = 1024;

// The supervisor thread: started at the end of the engine's start-up, ended at its
// shutdown (or when the user closes the supervisor).
void SND_fn_vStartSupervisorThread();
void SND_fn_vStopSupervisorThread();
bool SND_fn_bSupervisorThreadRunning();

// What the user does: a control pressed (a check box is toggled first), text typed into an
// edit. Both are handled by the supervisor thread in turn.
void SND_fn_vSupervisorCommand(int iControl);
void SND_fn_vSupervisorTypeText(int iEdit, const char *szText);
// Waits (at most ulTimeoutMs) until the supervisor thread has handled everything sent
// before; false when it did not answer in time or does not run.
bool SND_fn_bSupervisorSync(uint32_t ulTimeoutMs);

// The open dialog (0 none), its panel (0 none), a list's rows as its cells joined by '|',
// the text of an edit or of the clock, and whether a check box is ticked.
int SND_fn_iSupervisorDialog();
int SND_fn_iSupervisorPanel();
std::vector<std::string> SND_fn_a_szSupervisorListRows(int iList);
std::string SND_fn_szSupervisorControlText(int iControl);
bool SND_fn_bSupervisorChecked(int iControl);

// Called by the hooks with the supervisor's lock held: a micro, object or voice joined or
// left its list, a history entry was recorded. An open dialog showing that list follows.
void SND_fn_vSupervisorItemAdded(eSupList eList, uintptr_t ulHandle);
void SND_fn_vSupervisorItemRemoved(eSupList eList, uintptr_t ulHandle);
void SND_fn_vSupervisorHistoryRecorded(int32_t lEntry);
