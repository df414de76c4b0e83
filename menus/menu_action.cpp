// Action lines and the runner of an action list.
#include "menus/menu_action.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "menus/menu_services.h"

namespace {

// The index is the verb's code, so the order must agree with the eMenuVerb values and with the
// cases of Menu_fn_lVerbOperandCount. Slot 0 stands for no verb and is null, which the name
// comparison can't take.
const char *const a_szVerbNames[C_lMenuNbVerbs + 1] = {
    nullptr,
    "IncrementValue",
    "ChangeObjectInstance",
    "IncrementObjectInstance",
    "SyncObjectInstance",
    "ScrollList",
    "ScrollText",
    "SyncScrollList",
    "SyncScrollText",
    "SyncValue",
    "SyncSlider",
    "ActivateObject",
    "ValidateObject",
    "ActivateArea",
    "Call",
    "RemoteCall",
    "SetGoTo",
    "GoTo",
    "GoBack",
    "Exit",
};

// Folds only the letters a to z, independent of the locale, so "goto" matches "GoTo".
bool fn_bSameNoCase(const char *szA, const char *szB) {
  for (; *szA && *szB; ++szA, ++szB) {
    char cA = *szA, cB = *szB;
    if (cA >= 'a' && cA <= 'z') cA = static_cast<char>(cA - 'a' + 'A');
    if (cB >= 'a' && cB <= 'z') cB = static_cast<char>(cB - 'a' + 'A');
    if (cA != cB) return false;
  }
  // Equal only if both strings ended together; this keeps "GoTo" from matching a longer name that
  // begins with it.
  return *szA == *szB;
}

bool fn_bBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

// Returns the table index of the name. A null or unknown name gives eMenuVerbNone, which callers
// must check for.
uint8_t Menu_fn_ucFindVerb(const char *szName) {
  if (szName == nullptr) return eMenuVerbNone;
  for (int32_t i = 1; i <= C_lMenuNbVerbs; ++i)
    if (fn_bSameNoCase(a_szVerbNames[i], szName)) return static_cast<uint8_t>(i);
  return eMenuVerbNone;
}

const char *Menu_fn_szVerbName(uint8_t ucVerb) {
  return ucVerb >= 1 && ucVerb <= C_lMenuNbVerbs ? a_szVerbNames[ucVerb] : nullptr;
}

// How many operand texts are read for a verb, by its code in a_szVerbNames: 14, Call, takes one
// and 15, RemoteCall, three. 18, GoBack, falls to the default with none, as does an unknown code.
int32_t Menu_fn_lVerbOperandCount(uint8_t ucVerb) {
  switch (ucVerb) {
  case 1:
  case 2:
  case 3:
  case 5:
  case 6:
  case 11:
  case 12:
  case 15:
  case 16: return 3;
  case 4:
  case 7:
  case 8:
  case 9:
  case 10:
  case 13: return 2;
  case 14:
  case 17:
  case 19: return 1;
  default: return 0;
  }
}

// Reads blanks, a sign and digits, and stops at the first other character: "12abc" gives 12, and
// text without digits 0. Values out of range end at the int32_t limits.
int32_t Menu_fn_lDecimalText(const char *szText) {
  if (szText == nullptr) return 0;
  while (fn_bBlank(*szText)) ++szText;
  bool bNegative = false;
  if (*szText == '+' || *szText == '-') bNegative = *szText++ == '-';
  int64_t llValue = 0;
  for (; *szText >= '0' && *szText <= '9'; ++szText) {
    llValue = llValue * 10 + (*szText - '0');
    // Holding the value at 2^32 keeps the next multiplication by 10 far from overflowing 64 bits,
    // while it stays beyond the int32_t range, so the clamps below still catch it with either
    // sign.
    if (llValue > int64_t{1} << 32) llValue = int64_t{1} << 32;
  }
  if (bNegative) llValue = -llValue;
  if (llValue > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (llValue < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(llValue);
}

float Menu_fn_fDecimalText(const char *szText) {
  // Read by hand: the conversion must not depend on the locale's decimal mark.
  if (szText == nullptr) return 0.0f;
  while (fn_bBlank(*szText)) ++szText;
  bool bNegative = false;
  if (*szText == '+' || *szText == '-') bNegative = *szText++ == '-';
  double dValue = 0.0;
  // Counts the digits on both sides of the point, so that an exponent is accepted only after a
  // number: "e5" gives 0.
  int32_t lDigits = 0;
  for (; *szText >= '0' && *szText <= '9'; ++szText, ++lDigits) dValue = dValue * 10.0 + (*szText - '0');
  if (*szText == '.') {
    double dScale = 0.1;
    for (++szText; *szText >= '0' && *szText <= '9'; ++szText, ++lDigits, dScale *= 0.1)
      dValue += (*szText - '0') * dScale;
  }
  if (lDigits > 0 && (*szText == 'e' || *szText == 'E')) {
    // The exponent is read with a pointer of its own and counts only if a digit follows: "3e" and
    // "3e+" stay 3.
    const char *p_c = szText + 1;
    bool bExpNegative = false;
    if (*p_c == '+' || *p_c == '-') bExpNegative = *p_c++ == '-';
    if (*p_c >= '0' && *p_c <= '9') {
      int32_t lExp = 0;
      for (; *p_c >= '0' && *p_c <= '9'; ++p_c)
        if (lExp < 1000) lExp = lExp * 10 + (*p_c - '0');
      dValue *= std::pow(10.0, bExpNegative ? -lExp : lExp);
    }
  }
  if (bNegative) dValue = -dValue;
  if (dValue > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  // The lowest float is written as minus max() because min() is the smallest positive normal value
  // for a floating type.
  if (dValue < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(dValue);
}

// An unknown verb leaves the action untouched. Operands beyond the verb's count are neither read
// nor cleared in the record.
void Menu_fn_vReadActionLine(stMenuAction *p_stAction, const char *szVerb, const char *const a_szOperand[3]) {
  const uint8_t ucVerb = Menu_fn_ucFindVerb(szVerb);
  if (p_stAction == nullptr || ucVerb == eMenuVerbNone) return;
  p_stAction->ucVerb = ucVerb;
  const int32_t lOperands = Menu_fn_lVerbOperandCount(ucVerb);
  for (int32_t i = 0; i < lOperands; ++i) {
    // The first operand of these two verbs is a function name, looked up now, so running the
    // action needs no search. a_lOperand[0] is not written, and the later operands of RemoteCall
    // keep their places 1 and 2.
    if (i == 0 && (ucVerb == eMenuVerbCall || ucVerb == eMenuVerbRemoteCall)) {
      p_stAction->p_fnCall = a_szOperand[0] != nullptr ? Menu_fn_p_fnFindFunction(a_szOperand[0]) : nullptr;
      continue;
    }
    // A missing operand, passed as null, is stored as 0.
    p_stAction->a_lOperand[i] = Menu_fn_lDecimalText(a_szOperand[i]);
  }
}

void Menu_fn_vRunActionList(const stMenuActionList *p_stList, stMenuObject *p_stActing) {
  if (p_stList == nullptr || p_stList->lNbActions <= 0 || p_stList->p_stActions == nullptr) return;
  // Read before running: a page change frees the list with the acting object.
  const int32_t lCount = p_stList->lNbActions;
  const stMenuAction *a_stActions = p_stList->p_stActions;
  for (int32_t i = 0; i < lCount; ++i) {
    // Taken anew before each action, so the comparison after it sees a change made by that action
    // alone. If the second of four actions changes the page, the last two are not run and the
    // freed list isn't read again.
    const uint32_t ulSerial = g_ulMenuPageSerial;
    Menu_fn_vExecuteAction(&a_stActions[i], p_stActing);
    // Mend: the acting object died with its page; the actions after a page change are not run.
    if (g_ulMenuPageSerial != ulSerial) return;
  }
}
