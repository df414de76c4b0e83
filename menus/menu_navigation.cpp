// Page navigation (going to a page, back, out of the menus), the commit of a page's values
// before it is left, and the menu sounds.
#include "core/erm.h"
#include "menus/game/menu_options.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_ops_internal.h"
#include "menus/menu_action.h"
#include "snd/src/snd_bank.h"
#include "snd/src/snd_event.h"

namespace {

bool fn_bIsButtonKind(const stMenuObject *p_stObject) {
  return p_stObject->eKind == eMenuKindGo || p_stObject->eKind == eMenuKindGoBack ||
         p_stObject->eKind == eMenuKindAction;
}

// The end of the menu run: the exit code, the current page made the previous page and
// destroyed with everything the run keeps for its pages.
void fn_vEndRun(uint8_t ucCode) {
  g_ucMenuExitCode = ucCode;
  // Mend: a page still waiting to be destroyed (left for an empty page) goes first rather
  // than being lost when the current page takes its place.
  if (g_p_stMenuPreviousPage != nullptr && g_p_stMenuPreviousPage != g_p_stMenuCurrentPage)
    Menu_fn_vDestroyPageObjects();
  g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
  // Mend: the destroyed page is no longer current, so nothing draws or picks it afterwards.
  g_p_stMenuCurrentPage = nullptr;
  Menu_fn_vDestroyPage();
  // Mend: nor is its scene: a frame drawn after the end of the run (the game loop draws one
  // between the press that ended it and the release) links no freed node.
  g_p_stMenuPageScene = nullptr;
}

// Leaves the current page for lPageId: commit when asked, one frame, the history push
// when asked, the waiting page destroyed, then the new page built (or exit code 2).
void fn_vChangePage(int32_t lPageId, int32_t lCommit, stMenuObject *p_stObject, bool bPush) {
  const bool bCursorInside = g_bMenuCursorInside;
  g_bMenuCursorInside = false;
  if (lCommit != 0) Menu_fn_vCommitPageValues(p_stObject);
  Menu_fn_vDisplayFrame();
  // Mend: without a current page there is no id to remember.
  if (bPush && g_p_stMenuCurrentPage != nullptr) Menu_fn_bPushPageHistory(g_p_stMenuCurrentPage->lPageId);
  Menu_fn_vDestroyPageObjects();
  if (!Menu_fn_bSelectPage(lPageId)) {
    g_ucMenuExitCode = 2;
    return;
  }
  Menu_fn_bBuildPage(lPageId);
  g_bMenuCursorInside = bCursorInside;
  Menu_fn_vDisplayFrame();
}

} // namespace

void Menu_fn_vGoTo(int32_t lPageId, int32_t lCommit, stMenuObject *p_stObject) {
  if (lPageId == -1) {
    fn_vEndRun(2);
    return;
  }
  if (g_p_stMenuCurrentPage != nullptr && g_p_stMenuCurrentPage->lPageId == lPageId) return;
  fn_vChangePage(lPageId, lCommit, p_stObject, true);
}

void Menu_fn_vGoBack(int32_t lCommit, stMenuObject *p_stObject) {
  const int32_t lPageId = Menu_fn_lPopPageHistory();
  if (lPageId == -1) {
    fn_vEndRun(2);
    return;
  }
  fn_vChangePage(lPageId, lCommit, p_stObject, false);
}

void Menu_fn_vExit(uint8_t ucCode) {
  if (ucCode < 1 || ucCode > 3) return;
  fn_vEndRun(ucCode);
}

void Menu_fn_vCommitPageValues(stMenuObject *p_stObject) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage != nullptr && p_stPage->a_p_stAreas != nullptr) {
    for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
      const stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
      if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr) continue;
      for (int32_t k = 0; k < p_stArea->lNbObjects; ++k) {
        stMenuObject *p_stMember = p_stArea->a_p_stObjects[k];
        if (p_stMember != nullptr && p_stMember->p_fnSet != nullptr && !fn_bIsButtonKind(p_stMember))
          p_stMember->p_fnSet(p_stMember);
      }
    }
  }
  if (p_stObject != nullptr && p_stObject->p_fnSet != nullptr && fn_bIsButtonKind(p_stObject))
    p_stObject->p_fnSet(p_stObject);
  // The choices the game keeps go to its ini file.
  fn_vWriteKeptOptions();
}

bool Menu_fn_bPlayObjectSound(int32_t lHandle) {
  if (lHandle == -1) return true;
  // A handle from a script is checked before the event is looked up: its bank must be in
  // the list and loaded, its event within the bank's events. A bad one plays nothing.
  const uint32_t ulBank = static_cast<uint32_t>(lHandle) >> 16, ulEvent = static_cast<uint32_t>(lHandle) & 0xFFFF;
  const bool bKnown = g_p_stBankList != nullptr && ulBank < static_cast<uint32_t>(g_lNbBanks) &&
                      g_p_stBankList[ulBank].p_stBank != nullptr &&
                      ulEvent < static_cast<uint32_t>(g_p_stBankList[ulBank].p_stBank->lNbEvents);
  if (!bKnown) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrSoundHandle);
    return false;
  }
  const stSoundEvent *p_stEvent = SND_fn_p_stGetEvent(lHandle);
  if (p_stEvent == nullptr) return false;
  SND_fn_lSendSoundEvent(-1, 0, p_stEvent, 0, nullptr);
  return true;
}
