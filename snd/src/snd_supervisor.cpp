// The sound supervisor: copies of the engine's micros, sound objects with their active
// events, the drivers' voices and a ring of the last 256 sent events, kept under a mutex
// of its own while the configuration switches it on. Its three views are text tables of
// the same lists, with the history's filters, written to the log on request.
#include "snd/src/snd_supervisor.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "snd/src/snd_kernel.h"
#include "snd/src/snd_supervisor_dialogs.h"

// The hooks turn engine activity into plain copies: after testing the switch they take one
// recursive mutex and change a linked list or the next slot of the history ring. Additions,
// removals and recorded events that pass the filters are also told to the open dialog while the
// mutex is still held, so the dialog's items follow the lists. For reading,
// SND_fn_a_stSupervisorRows turns a list into rows of cell texts, which the text views and the
// dialogs both use. A setter for parameters changes an entry that exists already, so an object,
// micro or voice must first be linked or added. Start and stop also test the switch, which
// therefore has to be set before the start.
int32_t g_bSupervisorOn;
// In field order: the four switches off, three zero values to compare with, a limit of 10 and no
// debug stop. The 10 has no effect until bLimit is set.
stSupFilters g_stSupFilters = {0, 0, 0, 0, 0, 0, 0, 10, 0};
int32_t g_bSupDropObjects;
stSupHistory g_a_stSupHistory[C_lSupHistorySize];
// The slot the next event goes into, from 0 to 255. The newest entry is the one before it, so
// readers walk backwards from here.
int32_t g_lSupHistoryPos;

namespace {
// Recursive because calls nest: dbgSND_fn_vRecordEvent holds it while the dialog hook calls
// SND_fn_stSupervisorHistoryRow, which locks it again.
std::recursive_mutex g_xSupLock;
// Heads of three singly linked lists that own their nodes. They are walked and changed with
// g_xSupLock held.
stSupMicro *g_p_stMicros;
stSupObject *g_p_stObjects;
stSupVoice *g_p_stVoices;

// Appends a node at the end of a list.
template <class T> void fn_vAppendNode(T **pp_stHead, T *p_st) {
  // The link is cleared first, since the node becomes the tail and the walks stop at null.
  // Appending keeps the order of arrival, which is also the order of the rows.
  p_st->p_stNext = nullptr;
  while (*pp_stHead != nullptr) pp_stHead = &(*pp_stHead)->p_stNext;
  *pp_stHead = p_st;
}

// Returns the first match in list order, or null. The node stays owned by the list, so the pointer
// is good only while the lock is held.
template <class T, class F> T *fn_p_stFind(T *p_stHead, F fn_bMatch) {
  for (T *p = p_stHead; p != nullptr; p = p->p_stNext)
    if (fn_bMatch(*p)) return p;
  return nullptr;
}

// Takes a node out of a list and frees it.
template <class T> void fn_vRemoveNode(T **pp_stHead, T *p_st) {
  // pp_stHead moves from link to link, so the head and a middle node are unlinked by the same
  // assignment. A node that is not in the list is left alone.
  for (; *pp_stHead != nullptr; pp_stHead = &(*pp_stHead)->p_stNext)
    if (*pp_stHead == p_st) {
      *pp_stHead = p_st->p_stNext;
      delete p_st;
      return;
    }
}

// Frees an object with its event entries; the caller holds the lock. The handle goes through
// uint32_t so that a negative number is not sign-extended: -1 becomes 0xFFFFFFFF, the same handle
// that linking and the object's row use.
void fn_vDropObject(stSupObject *p_st) {
  SND_fn_vSupervisorItemRemoved(C_eSupObjects, static_cast<uintptr_t>(static_cast<uint32_t>(p_st->lObject)));
  while (p_st->p_stEvents != nullptr) {
    stSupEventEntry *p_stE = p_st->p_stEvents;
    p_st->p_stEvents = p_stE->p_stNext;
    delete p_stE;
  }
  fn_vRemoveNode(&g_p_stObjects, p_st);
}

void fn_vSweepObjects() {
  for (stSupObject *p = g_p_stObjects; p != nullptr;) {
    // The successor is read before the drop, because fn_vDropObject frees p.
    stSupObject *p_stNext = p->p_stNext;
    if (p->p_stEvents == nullptr) fn_vDropObject(p);
    p = p_stNext;
  }
}

// Appends to a text that must already be terminated, cutting what does not fit. With a size of 256
// and 254 characters used, one more character and the terminator go in; with 255 used nothing is
// written.
void fn_vAppend(char *szBuffer, size_t ulSize, const char *szText) {
  const size_t ulUsed = std::strlen(szBuffer);
  if (ulUsed + 1 >= ulSize) return;
  std::snprintf(szBuffer + ulUsed, ulSize - ulUsed, "%s", szText);
}

// Reads the value as fixed point with 16 fraction bits: 0x18000 is 98304, and 98304 / 65536 gives
// 1.5.
double fn_dReal(tdrReal r) { return static_cast<double>(r) / 65536.0; }

const char *fn_szEventType(int32_t eType) {
  static const char *const a_szNames[] = {
      "EVT_SON_PLAY",  "EVT_SON_STOP",   "EVT_SON_STOP_ALL", "EVT_SON_STOP_N_GO", "EVT_SON_STOP_N_GO_CROSSFADE",
      "EVT_SON_PITCH", "EVT_SON_VOLUME", "EVT_SON_PAN",      "EVT_SON_EFFET"};
  // Types count from 1 and the table from 0, so type 1 takes the first name. The 0 recorded for a
  // missing event falls outside the range and reads "invalid".
  return eType >= 1 && eType <= 9 ? a_szNames[eType - 1] : "invalid";
}
} // namespace

// ---- switch, start and stop --------------------------------------------------------------------------

void dbgSND_fn_vSetSupervisorOn(int32_t bOn) { g_bSupervisorOn = bOn != 0; }

std::recursive_mutex &SND_fn_xSupervisorLock() { return g_xSupLock; }

void SND_fn_vStartSupervisor(const stSndInitRecord *) {
  if (!g_bSupervisorOn) return;
  SND_fn_vLogLine("sound supervisor on: micros, objects, voices and the last 256 events are kept");
  SND_fn_vStartSupervisorThread();
}

// The thread ends first, then the lists as they stand go to the log.
void SND_fn_vStopSupervisor() {
  if (!g_bSupervisorOn) return;
  SND_fn_vStopSupervisorThread();
  SND_fn_vSupervisorWriteViews();
}

// ---- hooks -------------------------------------------------------------------------------------------

void dbgSND_fn_vRecordEvent(const stSoundEvent *p_stEvent, int32_t lObject, const stActiveEvent *p_stNode) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  // The slot is overwritten in place, so once the ring is full each new event replaces the oldest
  // one.
  stSupHistory &st = g_a_stSupHistory[g_lSupHistoryPos];
  const auto xNow = std::chrono::system_clock::now();
  const std::time_t xTime = std::chrono::system_clock::to_time_t(xNow);
  std::tm stLocal{};
  localtime_r(&xTime, &stLocal);
  const int64_t llMs = std::chrono::duration_cast<std::chrono::milliseconds>(xNow.time_since_epoch()).count();
  // tm_year counts from 1900 and tm_mon from 0. The month is stored as 1 to 12, so a filled slot
  // never looks like an empty one, which has year and month 0.
  st.uwYear = static_cast<uint16_t>(stLocal.tm_year + 1900);
  st.uwMonth = static_cast<uint16_t>(stLocal.tm_mon + 1);
  st.uwHour = static_cast<uint16_t>(stLocal.tm_hour);
  st.uwMinute = static_cast<uint16_t>(stLocal.tm_min);
  st.uwSecond = static_cast<uint16_t>(stLocal.tm_sec);
  st.uwMilliseconds = static_cast<uint16_t>(llMs % 1000);
  // The broken-down local time serves the display, while this count since the clock's epoch is
  // what the purge compares.
  st.llStamp = llMs;
  st.p_stEvent = p_stEvent;
  // Mend: the event's id and type are kept, not read again when shown: by then the event's
  // bank may have been unloaded (the views are written at the engine's shutdown).
  st.lEventId = p_stEvent != nullptr ? p_stEvent->lId : -1;
  st.lEventType = p_stEvent != nullptr ? p_stEvent->eType : 0;
  st.lObject = lObject;
  st.p_stNode = p_stNode;
  // The break comes after the slot is filled, so the entry that passed the filters can be looked
  // at in the debugger.
  if (g_stSupFilters.bDebugStop && SND_fn_bSupervisorShows(st)) SND_fn_vDebugBreak();
  if (SND_fn_bSupervisorShows(st)) SND_fn_vSupervisorHistoryRecorded(g_lSupHistoryPos);
  // Advanced last, because the dialog hook above is given the slot just filled. After 255 it
  // returns to 0.
  g_lSupHistoryPos = (g_lSupHistoryPos + 1) % C_lSupHistorySize;
}

// The first event linked to an object creates its entry, value-initialised, so its position and
// links read as zero until dbgSND_fn_vSetObjectParam is called for it.
void dbgSND_fn_vLinkEvent(int32_t lObject, const stActiveEvent *p_stNode, const stSoundEvent *p_stEvent) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  stSupObject *p_st = fn_p_stFind(g_p_stObjects, [&](const stSupObject &s) { return s.lObject == lObject; });
  if (p_st == nullptr) {
    p_st = new stSupObject{};
    p_st->lObject = lObject;
    fn_vAppendNode(&g_p_stObjects, p_st);
    SND_fn_vSupervisorItemAdded(C_eSupObjects, static_cast<uintptr_t>(static_cast<uint32_t>(lObject)));
  }
  fn_vAppendNode(&p_st->p_stEvents,
                 new stSupEventEntry{p_stEvent, p_stEvent != nullptr ? p_stEvent->lId : -1, p_stNode, nullptr});
}

void dbgSND_fn_vUnlinkEvent(int32_t lObject, const stActiveEvent *p_stNode) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  stSupObject *p_st = fn_p_stFind(g_p_stObjects, [&](const stSupObject &s) { return s.lObject == lObject; });
  if (p_st == nullptr) return;
  // pp points at the link that leads to the current entry. After a removal it stays put, since
  // that link now leads to the next entry; the walk goes on to the end, so every entry with this
  // node is removed.
  for (stSupEventEntry **pp = &p_st->p_stEvents; *pp != nullptr;) {
    if ((*pp)->p_stNode == p_stNode) {
      stSupEventEntry *p_stGone = *pp;
      *pp = p_stGone->p_stNext;
      delete p_stGone;
    } else {
      pp = &(*pp)->p_stNext;
    }
  }
  // Without the drop flag an object stays listed after its last event, with its latest parameters.
  if (g_bSupDropObjects && p_st->p_stEvents == nullptr) fn_vDropObject(p_st);
}

void dbgSND_fn_vSetObjectParam(int32_t lObject, const stSoundParam *p_stParam) {
  if (!g_bSupervisorOn || p_stParam == nullptr) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  stSupObject *p_st = fn_p_stFind(g_p_stObjects, [&](const stSupObject &s) { return s.lObject == lObject; });
  if (p_st == nullptr) return;
  // Copies only the part before the links. The links are taken separately below, because the copy
  // has room for C_lSupMaxLinks of them while the source carries its own count.
  std::memcpy(static_cast<void *>(&p_st->stParam), p_stParam, offsetof(stSoundParam, a_stLinks));
  // Cut to the room available: 12 links are kept as 8, 3 stay 3. The loop below relies on this
  // bound.
  p_st->lNbLinks = p_stParam->lNbLinks < C_lSupMaxLinks ? p_stParam->lNbLinks : C_lSupMaxLinks;
  for (int32_t i = 0; i < p_st->lNbLinks; ++i) p_st->a_stLinks[i] = p_stParam->a_stLinks[i];
}

void dbgSND_fn_vAddMicro(tdlSndMicro hMicro) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  // No search for an equal handle is made here, so adding a handle twice gives two entries, and
  // one deletion takes out the first of them.
  fn_vAppendNode(&g_p_stMicros, new stSupMicro{hMicro, {}, nullptr});
  SND_fn_vSupervisorItemAdded(C_eSupMicros, static_cast<uintptr_t>(hMicro));
}

void dbgSND_fn_vDelMicro(tdlSndMicro hMicro) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  if (stSupMicro *p = fn_p_stFind(g_p_stMicros, [&](const stSupMicro &s) { return s.hMicro == hMicro; })) {
    fn_vRemoveNode(&g_p_stMicros, p);
    SND_fn_vSupervisorItemRemoved(C_eSupMicros, static_cast<uintptr_t>(hMicro));
  }
}

void dbgSND_fn_vSetMicroParam(tdlSndMicro hMicro, const stMicroParam *p_stParam) {
  if (!g_bSupervisorOn || p_stParam == nullptr) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  if (stSupMicro *p = fn_p_stFind(g_p_stMicros, [&](const stSupMicro &s) { return s.hMicro == hMicro; }))
    p->stParam = *p_stParam;
}

// Called again for a voice already listed, this reuses the entry and replaces its resource, so a
// voice has one row. Without parameters the former ones remain.
extern "C" void dbgSND_fn_vAddVoiceSample(tdlSndVoice hVoice, const stSoundResource *p_stResource,
                                          const stSxdVoiceParam *p_stParam) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  stSupVoice *p = fn_p_stFind(g_p_stVoices, [&](const stSupVoice &s) { return s.hVoice == hVoice; });
  if (p == nullptr) {
    p = new stSupVoice{hVoice, nullptr, -1, {}, nullptr};
    fn_vAppendNode(&g_p_stVoices, p);
    SND_fn_vSupervisorItemAdded(C_eSupVoices, static_cast<uintptr_t>(hVoice));
  }
  p->p_stResource = p_stResource;
  // The id is copied now, so that showing the voice later does not read through the resource
  // pointer.
  p->lResourceId = p_stResource != nullptr ? p_stResource->lId : -1;
  if (p_stParam != nullptr) p->stParam = *p_stParam;
}

extern "C" void dbgSND_fn_vSetParVoiceSample(tdlSndVoice hVoice, const stSxdVoiceParam *p_stParam) {
  if (!g_bSupervisorOn || p_stParam == nullptr) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  if (stSupVoice *p = fn_p_stFind(g_p_stVoices, [&](const stSupVoice &s) { return s.hVoice == hVoice; }))
    p->stParam = *p_stParam;
}

extern "C" void dbgSND_fn_vDelVoiceSample(tdlSndVoice hVoice) {
  if (!g_bSupervisorOn) return;
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  if (stSupVoice *p = fn_p_stFind(g_p_stVoices, [&](const stSupVoice &s) { return s.hVoice == hVoice; })) {
    fn_vRemoveNode(&g_p_stVoices, p);
    SND_fn_vSupervisorItemRemoved(C_eSupVoices, static_cast<uintptr_t>(hVoice));
  }
}

// ---- history filters ---------------------------------------------------------------------------------

bool SND_fn_bSupervisorShows(const stSupHistory &st) {
  if (st.uwYear == 0 && st.uwMonth == 0) return false;
  const stSupFilters &f = g_stSupFilters;
  // The filters that are on must all agree. This one compares the event's address, not its id.
  if (f.bEvent && reinterpret_cast<uintptr_t>(st.p_stEvent) != f.ulEvent) return false;
  if (f.bObject && static_cast<uint32_t>(st.lObject) != f.ulObject) return false;
  // With the type filter on, an entry without an event is hidden even when the wanted type is 0,
  // the value stored for such entries.
  if (f.bType && (st.p_stEvent == nullptr || static_cast<uint32_t>(st.lEventType) != f.ulType)) return false;
  return true;
}

void SND_fn_vSupervisorSetDrop(int32_t bDrop) {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  g_bSupDropObjects = bDrop != 0;
  // Switching on sweeps at once, since dbgSND_fn_vUnlinkEvent drops an object only at the moment
  // its last event goes. Switching off brings nothing back.
  if (g_bSupDropObjects) fn_vSweepObjects();
}

void SND_fn_vSupervisorClearHistory() {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  // The write position stays where it is. Readers skip empty slots, so the order from newest to
  // oldest still holds for what is recorded next.
  for (stSupHistory &st : g_a_stSupHistory) st = stSupHistory{};
}

void SND_fn_vSupervisorPurgeHistory() {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  const int64_t llNow =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Stamps are in milliseconds and the comparison is strict: at 50000 an entry stamped 29999 is
  // emptied, while one stamped 30000, exactly 20 seconds old, stays.
  for (stSupHistory &st : g_a_stSupHistory)
    if (!(st.uwYear == 0 && st.uwMonth == 0) && st.llStamp + 20000 < llNow) st = stSupHistory{};
}

// Walks the list on each call. A number other than 0, 1 or 2 gives 0.
int32_t SND_fn_lSupervisorCount(int32_t lList) {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  int32_t n = 0;
  if (lList == 0)
    for (const stSupMicro *p = g_p_stMicros; p != nullptr; p = p->p_stNext) ++n;
  if (lList == 1)
    for (const stSupObject *p = g_p_stObjects; p != nullptr; p = p->p_stNext) ++n;
  if (lList == 2)
    for (const stSupVoice *p = g_p_stVoices; p != nullptr; p = p->p_stNext) ++n;
  return n;
}

// ---- rows and views ------------------------------------------------------------------------------------

namespace {

// The attribute lets the compiler check the arguments against the format.
std::string fn_szFormat(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string fn_szFormat(const char *szFormat, ...) {
  // vsnprintf cuts a longer result at 255 characters and still terminates it.
  char sz[256];
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(sz, sizeof sz, szFormat, xArgs);
  va_end(xArgs);
  return sz;
}

std::string fn_szReal(tdrReal r) { return fn_szFormat("%6.3f", fn_dReal(r)); }

unsigned fn_uPointer(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Cells are matched to the column titles by position alone, so their order must follow
// SND_fn_a_stSupervisorColumns. The same holds for the other row builders.
stSupRow fn_stMicroRow(const stSupMicro &st) {
  const stMicroParam &m = st.stParam;
  return {static_cast<uintptr_t>(st.hMicro),
          {fn_szFormat("0x%x", static_cast<unsigned>(st.hMicro)), fn_szReal(m.stPos.x), fn_szReal(m.stPos.y),
           fn_szReal(m.stPos.z), fn_szReal(m.stDirNor.x), fn_szReal(m.stDirNor.y), fn_szReal(m.stDirNor.z),
           fn_szReal(m.stDirTan.x), fn_szReal(m.stDirTan.y), fn_szReal(m.stDirTan.z)}};
}

// Also walks the micro list, so the caller must hold the lock. The sixth cell gets one distance
// for each micro in list order, such as " 1.500-" for 1.5, and the last one an item for each
// linked event.
stSupRow fn_stObjectRow(const stSupObject &st) {
  // Joined texts stop at 255 characters.
  char szDistances[256] = "", szEvents[256] = "", szItem[64];
  for (const stSupMicro *m = g_p_stMicros; m != nullptr; m = m->p_stNext) {
    stVector stD = {st.stParam.stPos.x - m->stParam.stPos.x, st.stParam.stPos.y - m->stParam.stPos.y,
                    st.stParam.stPos.z - m->stParam.stPos.z};
    std::snprintf(szItem, sizeof szItem, "%6.3f-", fn_dReal(SND_fn_rPseudoNormeVectorSnd(&stD)));
    fn_vAppend(szDistances, sizeof szDistances, szItem);
  }
  for (const stSupEventEntry *e = st.p_stEvents; e != nullptr; e = e->p_stNext) {
    std::snprintf(szItem, sizeof szItem, "[%x(%d)-%x]-", fn_uPointer(e->p_stEvent), static_cast<int>(e->lEventId),
                  fn_uPointer(e->p_stNode));
    fn_vAppend(szEvents, sizeof szEvents, szItem);
  }
  return {static_cast<uintptr_t>(static_cast<uint32_t>(st.lObject)),
          {fn_szFormat("0x%x", static_cast<unsigned>(st.lObject)), fn_szReal(st.stParam.stPos.x),
           fn_szReal(st.stParam.stPos.y), fn_szReal(st.stParam.stPos.z), fn_szReal(st.stParam.rPitch), szDistances,
           szEvents}};
}

stSupRow fn_stVoiceRow(const stSupVoice &st) {
  return {static_cast<uintptr_t>(st.hVoice),
          {fn_szFormat("0x%x", static_cast<unsigned>(st.hVoice)), fn_szFormat("%x", fn_uPointer(st.p_stResource)),
           fn_szFormat("%d", static_cast<int>(st.lResourceId)), fn_szFormat("%d", st.stParam.ucVolume),
           fn_szFormat("%d", st.stParam.ucPan), fn_szFormat("%d", st.stParam.ucFrontBack),
           fn_szFormat("%3.2f", fn_dReal(st.stParam.rPitch))}};
}

// The rows of a list as text lines: the column titles, then one line a row.
void fn_vWriteTable(eSupList eList, char *szBuffer, size_t ulSize) {
  if (ulSize == 0) return;
  std::string szText;
  for (const stSupColumn &c : SND_fn_a_stSupervisorColumns(eList))
    szText += (szText.empty() ? "" : "|") + std::string(c.szTitle);
  szText += "\n";
  fn_vAppend(szBuffer, ulSize, szText.c_str());
  for (const stSupRow &r : SND_fn_a_stSupervisorRows(eList)) {
    szText.clear();
    for (const std::string &szCell : r.a_szCells) szText += (szText.empty() ? "" : "|") + szCell;
    szText += "\n";
    fn_vAppend(szBuffer, ulSize, szText.c_str());
  }
}

} // namespace

const std::vector<stSupColumn> &SND_fn_a_stSupervisorColumns(eSupList eList) {
  // Built on first use and returned by reference. The widths matter beyond the drawing: fn_stList
  // adds them up to size the list, here 10 times 60, so 600 pixels.
  static const std::vector<stSupColumn> s_a_stMicros = {{"Micro ID", 60}, {"X:", 60},  {"Y:", 60},  {"Z:", 60},
                                                        {"NX:", 60},      {"NY:", 60}, {"NZ:", 60}, {"TX:", 60},
                                                        {"TY:", 60},      {"TZ:", 60}};
  static const std::vector<stSupColumn> s_a_stObjects = {
      {"Object ID", 60}, {"X:", 60}, {"Y:", 60}, {"Z:", 60}, {"Extra:", 60}, {"D:", 80}, {"Evts:ptr(Id)-asso", 200}};
  static const std::vector<stSupColumn> s_a_stHistory = {
      {"Time", 100}, {"Obj:", 60}, {"Evt:", 60}, {"ID Evt:", 60}, {"Type:", 60}};
  static const std::vector<stSupColumn> s_a_stVoices = {{"Id", 60},   {"Rsv:", 60},   {"ID Rsv:", 60}, {"Vol:", 40},
                                                        {"Pan:", 40}, {"Space:", 40}, {"Freq:", 40}};
  switch (eList) {
  case C_eSupMicros: return s_a_stMicros;
  case C_eSupObjects: return s_a_stObjects;
  case C_eSupVoices: return s_a_stVoices;
  default: return s_a_stHistory;
  }
}

stSupRow SND_fn_stSupervisorHistoryRow(int32_t lEntry) {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
  // then 255, while 256 gives 0. The handle keeps the number as passed.
  const stSupHistory &st = g_a_stSupHistory[((lEntry % C_lSupHistorySize) + C_lSupHistorySize) % C_lSupHistorySize];
  return {static_cast<uintptr_t>(lEntry),
          {fn_szFormat("%02d:%02d:%02d:%03d", st.uwHour, st.uwMinute, st.uwSecond, st.uwMilliseconds),
           fn_szFormat("0x%x", static_cast<unsigned>(st.lObject)), fn_szFormat("0x%x", fn_uPointer(st.p_stEvent)),
           fn_szFormat("%d", static_cast<int>(st.lEventId)), fn_szEventType(st.lEventType)}};
}

// The lock is held for the whole walk, so the rows show one state of the list. They are copies and
// can be used after it is released.
std::vector<stSupRow> SND_fn_a_stSupervisorRows(eSupList eList) {
  std::lock_guard<std::recursive_mutex> xGuard(g_xSupLock);
  std::vector<stSupRow> a_st;
  switch (eList) {
  case C_eSupMicros:
    for (const stSupMicro *p = g_p_stMicros; p != nullptr; p = p->p_stNext) a_st.push_back(fn_stMicroRow(*p));
    break;
  case C_eSupObjects:
    for (const stSupObject *p = g_p_stObjects; p != nullptr; p = p->p_stNext) a_st.push_back(fn_stObjectRow(*p));
    break;
  case C_eSupVoices:
    for (const stSupVoice *p = g_p_stVoices; p != nullptr; p = p->p_stNext) a_st.push_back(fn_stVoiceRow(*p));
    break;
  case C_eSupHistory:
    // From the newest entry to the oldest, at most the limit when it is on.
    for (int32_t k = 1; k <= C_lSupHistorySize; ++k) {
      // Adding the size before the remainder keeps the index from going negative: with the
      // position at 0 and k at 1 it is 255, with the position at 3 it is 2.
      const int32_t lEntry = (g_lSupHistoryPos - k + C_lSupHistorySize) % C_lSupHistorySize;
      if (!SND_fn_bSupervisorShows(g_a_stSupHistory[lEntry])) continue;
      // Tested after the filters, so hidden entries do not use up the limit. A limit of 0 or less
      // gives no rows.
      if (g_stSupFilters.bLimit && static_cast<int32_t>(a_st.size()) >= g_stSupFilters.lLimit) break;
      a_st.push_back(SND_fn_stSupervisorHistoryRow(lEntry));
    }
    break;
  }
  return a_st;
}

void SND_fn_vSupervisorMicroObjectView(char *szBuffer, size_t ulSize) {
  // With no room at all not even the terminator could be written. Otherwise the text is emptied
  // first, as fn_vWriteTable appends.
  if (ulSize == 0) return;
  szBuffer[0] = '\0';
  fn_vWriteTable(C_eSupMicros, szBuffer, ulSize);
  fn_vWriteTable(C_eSupObjects, szBuffer, ulSize);
}

void SND_fn_vSupervisorHistoryView(char *szBuffer, size_t ulSize) {
  if (ulSize == 0) return;
  szBuffer[0] = '\0';
  fn_vWriteTable(C_eSupHistory, szBuffer, ulSize);
}

void SND_fn_vSupervisorVoiceView(char *szBuffer, size_t ulSize) {
  if (ulSize == 0) return;
  szBuffer[0] = '\0';
  fn_vWriteTable(C_eSupVoices, szBuffer, ulSize);
}

void SND_fn_vSupervisorWriteViews() {
  if (!g_bSupervisorOn) return;
  // One buffer serves the three views in turn, so each must be logged before the next is built.
  // Longer text is cut to fit.
  static char s_szView[16384];
  SND_fn_vSupervisorMicroObjectView(s_szView, sizeof s_szView);
  SND_fn_vLogLine(s_szView);
  SND_fn_vSupervisorHistoryView(s_szView, sizeof s_szView);
  SND_fn_vLogLine(s_szView);
  SND_fn_vSupervisorVoiceView(s_szView, sizeof s_szView);
  SND_fn_vLogLine(s_szView);
}
