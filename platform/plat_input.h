// Keyboard, mouse and the headless input script.
// Keyboard data arrive as buffered records with the scan codes the game uses
// (the classic set-1 codes, extended keys with 0x80 set).
#pragma once
#include <cstdint>
#include <cstddef>

struct PLT_stKeyRecord {
  uint32_t ulOffset;    // scan code in the low byte
  uint32_t ulData;      // non-zero when pressed
  uint32_t ulTimeStamp; // milliseconds
  uint32_t ulSequence;
};

// Buffered keyboard: at most ulMax records are moved out per call (the shell asks 20);
// the rest stay buffered for the next wake.
size_t PLT_fn_ulReadKeyRecords(PLT_stKeyRecord *a_stOut, size_t ulMax);
// Buffer capacity in records. The game asks for 20; the buffer never holds fewer than
// 256, so a burst longer than one read waits for the next read instead of being lost
// (a lost release would leave a key down). When full, the newest record is dropped.
void PLT_fn_vSetKeyBufferSize(size_t ulRecords);
// Records are made only while the keyboard is acquired; unacquiring empties the buffer.
void PLT_fn_vAcquireKeyboard(bool bAcquire);
bool PLT_fn_bKeyboardAcquired();
// A key change as the window system reports it (back ends, tests): a record when the
// keyboard is acquired, and WM_SYSKEYDOWN/WM_SYSKEYUP for the main window while an Alt
// key is held and for F10. Auto-repeat is not reported.
void PLT_fn_vQueueKeyEvent(uint8_t ucScanCode, bool bDown);
bool PLT_fn_bKeyRecordsWaiting();
// The keyboard device's whole state, one byte a scan code (0x80 while held), as the
// window system reported the keys; false (a_ucState untouched) while not acquired.
constexpr size_t PLT_C_ulKeyboardStateSize = 256;
bool PLT_fn_bGetKeyboardState(uint8_t *a_ucState);

// Headless input script: one event per line, "<ms> key <down|up> <scancode>",
// "<ms> mouse <x> <y> <ldown|lup|rdown|rup|move>", "<ms> focus <in|out>", "<ms> close",
// "<ms> box <ok|cancel|retry|yes|no>", "<ms> wait <file>", "<ms> drive <socket>",
// "<ms> joy <n> ..." ; '#' starts a comment. A drive line opens the driver channel to the
// socket (platform/plat_driver.h). A wait holds the later events until the file (a path without blanks or '#')
// exists; their times then count on from the moment it was seen, so they keep their
// distances from it.
// Times are milliseconds of the clock since the script was loaded. Scan codes are decimal
// or 0x hexadecimal. Boxes take the "box" answers in order; a box shown before its answer's
// time waits for it. "joy" lines are accepted and ignored. False (with the line on stderr)
// when the file cannot be read or a line is malformed; nothing is loaded then.
bool PLT_fn_bLoadInputScript(const char *szPath);
// Reads the script as PLT_fn_bLoadInputScript does, without loading it: a start checks it
// before anything else (a missing file or a wrong line is a wrong setting). False with the
// reason in szWhy.
bool PLT_fn_bCheckInputScript(const char *szPath, char *szWhy, size_t ulWhySize);
void PLT_fn_vUnloadInputScript();
// True while a loaded input script still has events to deliver or keyboard records
// wait to be read: something may still press or release a key.
bool PLT_fn_bScriptedInputPending();

// Scan codes the game code names.
constexpr uint8_t DIK_ESCAPE = 0x01;
constexpr uint8_t DIK_1 = 0x02;
constexpr uint8_t DIK_0 = 0x0B;
constexpr uint8_t DIK_TAB = 0x0F;
constexpr uint8_t DIK_RETURN = 0x1C;
constexpr uint8_t DIK_LCONTROL = 0x1D;
constexpr uint8_t DIK_LSHIFT = 0x2A;
constexpr uint8_t DIK_RSHIFT = 0x36;
constexpr uint8_t DIK_LMENU = 0x38;
constexpr uint8_t DIK_SPACE = 0x39;
constexpr uint8_t DIK_F1 = 0x3B;
constexpr uint8_t DIK_F10 = 0x44;
constexpr uint8_t DIK_F11 = 0x57;
constexpr uint8_t DIK_F12 = 0x58;
constexpr uint8_t DIK_NUMPADENTER = 0x9C;
constexpr uint8_t DIK_RCONTROL = 0x9D;
constexpr uint8_t DIK_RMENU = 0xB8;
constexpr uint8_t DIK_HOME = 0xC7;
constexpr uint8_t DIK_UP = 0xC8;
constexpr uint8_t DIK_PRIOR = 0xC9;
constexpr uint8_t DIK_LEFT = 0xCB;
constexpr uint8_t DIK_RIGHT = 0xCD;
constexpr uint8_t DIK_END = 0xCF;
constexpr uint8_t DIK_DOWN = 0xD0;
constexpr uint8_t DIK_NEXT = 0xD1;
constexpr uint8_t DIK_INSERT = 0xD2;
constexpr uint8_t DIK_DELETE = 0xD3;
