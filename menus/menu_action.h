// Action lists: what a menu object runs when one of its events fires. The script reader
// fills them from records 448 (count) and 449 (one action line) of an event section; the
// executor carries out one action at a time.
#pragma once
#include <cstdint>

struct stMenuObject;

// A function of the menu function dictionary: takes the menu object it acts for.
typedef void (*tdpfnMenuFunction)(stMenuObject *p_stObject);

enum eMenuActionVerb : uint8_t {
  eMenuVerbNone = 0,
  eMenuVerbIncrementValue = 1,
  eMenuVerbChangeObjectInstance = 2,
  eMenuVerbIncrementObjectInstance = 3,
  eMenuVerbSyncObjectInstance = 4,
  eMenuVerbScrollList = 5,
  eMenuVerbScrollText = 6,
  eMenuVerbSyncScrollList = 7,
  eMenuVerbSyncScrollText = 8,
  eMenuVerbSyncValue = 9,
  eMenuVerbSyncSlider = 10,
  eMenuVerbActivateObject = 11,
  eMenuVerbValidateObject = 12,
  eMenuVerbActivateArea = 13,
  eMenuVerbCall = 14,
  eMenuVerbRemoteCall = 15,
  eMenuVerbSetGoTo = 16,
  eMenuVerbGoTo = 17,
  eMenuVerbGoBack = 18,
  eMenuVerbExit = 19,
};
constexpr int32_t C_lMenuNbVerbs = 19;

// One action. The function of Call and RemoteCall has a field of its own, so operand 1
// of those verbs stays 0. Records are cleared when allocated: an operand that the
// action line does not give is 0 (so the commit flag of GoTo and GoBack is 0).
struct stMenuAction {
  uint8_t ucVerb;             // eMenuActionVerb; other values are ignored by the executor
  int32_t a_lOperand[3];      // by verb, as written on the action line
  tdpfnMenuFunction p_fnCall; // Call, RemoteCall: the dictionary function, null when unknown
};

// The actions of one event of one object.
struct stMenuActionList {
  int32_t lNbActions;        // the count of record 448 (may be 0 or negative: nothing to run)
  stMenuAction *p_stActions; // lNbActions records, null when none were allocated
};

// The verb of a name, compared without regard to case; eMenuVerbNone when none matches.
uint8_t Menu_fn_ucFindVerb(const char *szName);
// The verb's name as the scripts write it; null outside 1..19.
const char *Menu_fn_szVerbName(uint8_t ucVerb);
// How many operands an action line gives the verb (Call and RemoteCall count the function
// name): 3 for 1-3, 5, 6, 11, 12, 15, 16; 2 for 4, 7-10, 13; 1 for 14, 17, 19; 0 otherwise.
int32_t Menu_fn_lVerbOperandCount(uint8_t ucVerb);
// Decimal text to integer without the locale: leading blanks, optional sign, digits up to
// the first other character; no digits gives 0; saturates at the 32-bit limits.
int32_t Menu_fn_lDecimalText(const char *szText);
// Decimal text to float without the locale ("2.5" whatever the locale says); 0 when none.
float Menu_fn_fDecimalText(const char *szText);

// Fills action p_stAction from one action line: the verb name and up to three operand
// texts (null when absent). An unknown verb leaves the record as it was. Call and
// RemoteCall look their first operand up in the menu function dictionary.
void Menu_fn_vReadActionLine(stMenuAction *p_stAction, const char *szVerb, const char *const a_szOperand[3]);

// Runs the list's actions 0 to count - 1 through Menu_fn_vExecuteAction with the acting
// object. Stops after any action during which the page was destroyed (g_ulMenuPageSerial
// changed): the acting object is gone then. A GoTo to the current page, an Exit with an
// ignored code or a GoTo to a page that does not exist leave the page, and the list goes on.
void Menu_fn_vRunActionList(const stMenuActionList *p_stList, stMenuObject *p_stActing);
