// Sound bank list and bank files. Every offset, count and handle read from a bank is
// checked against the file before it is used; a bank that fails is the engine's file
// error (warning 25 naming the file) and stays unloaded.
#include "snd/src/snd_bank.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "snd/src/snd_event.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"

// Array of g_lNbBanks entries, null while the count is zero. A bank's index here is also the upper
// half of every handle that names it, so the order of entries must match the handles stored in the
// bank files.
stBankListEntry *g_p_stBankList;
int32_t g_lNbBanks;
// Set only while SND_fn_vLoadBankData passes resources to SND_fn_bLoadResBinary, and null
// otherwise. SND_fn_p_vNewBankList, SND_fn_p_stBankResource and SND_fn_p_ucBankList depend on it
// and return null outside that window.
stSndDataArea *g_p_stSndDataArea;

namespace {
constexpr const char *C_szBankFile = "sndldbin";

// Builds a little-endian word byte by byte, so neither the alignment of the pointer nor the byte
// order of the host matters. Bytes 01 02 00 00 give 0x201, which is 513.
uint32_t fn_ulWord(const uint8_t *p_uc) {
  return uint32_t(p_uc[0]) | uint32_t(p_uc[1]) << 8 | uint32_t(p_uc[2]) << 16 | uint32_t(p_uc[3]) << 24;
}

// Reads ulSize bytes at ulOffset of an open file; false when the file holds fewer.
bool fn_bReadAt(tdhSndFile hFile, uint32_t ulOffset, void *p_vOut, uint32_t ulSize) {
  // An empty read succeeds without touching the file position, so an offset with nothing behind it
  // is no error.
  if (ulSize == 0) return true;
  if (SND_fn_dwSeekFileSnd(hFile, static_cast<int32_t>(ulOffset), 0) != ulOffset) return false;
  return SND_fn_dwReadFileSnd(hFile, ulSize, p_vOut) == ulSize;
}

// What is wrong with a header that does not fit the file (written into szWhat).
void fn_vHeaderFault(const stSndBankHeader &stH, uint32_t ulLength, char *szWhat, size_t ulSize) {
  // The tests follow the likely causes in turn and the last branch takes whatever remains, so this
  // is only meaningful after fn_bHeaderFits has returned false.
  const uint32_t *w = stH.a_ulWords;
  if (w[2] > 0x10000) std::snprintf(szWhat, ulSize, "its event count %u is too large", w[2]);
  else if (w[4] > 0x10000) std::snprintf(szWhat, ulSize, "its resource count %u is too large", w[4]);
  else if (w[8] > ulLength) std::snprintf(szWhat, ulSize, "it is cut: %u bytes of %u", ulLength, w[8]);
  else std::snprintf(szWhat, ulSize, "its tables and sections do not fit its %u bytes", ulLength);
}

// The bank's layout checked against the file length.
bool fn_bHeaderFits(const stSndBankHeader &stH, uint32_t ulLength) {
  // Words 1 and 2 are the offset and count of the event table, 3 and 4 those of the resource
  // table. Words 5 to 8 bound three sections that lie end to end: 5 to 6, 6 to 7 and 7 to 8. Word
  // 0 is not checked.
  const uint32_t *w = stH.a_ulWords;
  // The table ends are computed in 64 bits because an offset near 0xFFFFFFFF plus a table size
  // would wrap in 32 bits and pass the comparison.
  uint64_t ullEvents = uint64_t(w[1]) + uint64_t(w[2]) * C_ulSndEventSize;
  uint64_t ullResources = uint64_t(w[3]) + uint64_t(w[4]) * C_ulSndResourceSize;
  // Each part must end before the next begins, and the last inside the file. Later code subtracts
  // neighbouring words without further checks and relies on this order. The limit of 0x10000
  // records matches the 16-bit index in a handle.
  return w[1] >= C_ulSndBankHeaderSize && w[2] <= 0x10000 && w[4] <= 0x10000 && ullEvents <= w[3] &&
         ullResources <= w[5] && w[5] <= w[6] && w[6] <= w[7] && w[7] <= w[8] && w[8] <= ulLength;
}

template <typename T> bool fn_bIn(const T *p, const T *p_Table, int32_t lCount) {
  return p_Table != nullptr && p >= p_Table && p < p_Table + lCount;
}

// Stops every event and voice that still plays from a bank, so that no driver thread mixes
// its data once the bank is freed.
void fn_vStopBankSounds(const stSndBank *p_stBank) {
  // With the engine down there is nothing to stop, and the lock is not taken either.
  if (!g_bSndEngineUp) return;
  // The lock is held over both walks, so the event list and the voices are examined as one state.
  SND_LOCK();
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr;) {
    // The next link is read first because the current event may be unlinked below.
    stActiveEvent *p_stNext = p_st->p_stNext;
    // An event belongs to the bank if its own record, its resource or its resolved resource lies
    // in the bank's tables. Checking all three also catches an event of another bank that plays a
    // sound from this one.
    if (fn_bIn(p_st->p_stEvent, p_stBank->p_stEvents, p_stBank->lNbEvents) ||
        fn_bIn<stSoundResource>(p_st->p_stResource, p_stBank->p_stResources, p_stBank->lNbResources) ||
        fn_bIn<stSoundResource>(p_st->p_stResolved, p_stBank->p_stResources, p_stBank->lNbResources)) {
      if (p_st->bActive) SND_fn_vStopVoice(p_st->hVoice);
      SND_fn_vUnlinkActiveEvent(p_st);
    }
    p_st = p_stNext;
  }
  // The second pass finds voices that still hold a resource of this bank without any active event
  // leading to them.
  for (stSndVoice &st : g_a_stSndVoices)
    if (!st.bFree && !st.bFilling &&
        fn_bIn<stSoundResource>(st.p_stResource, p_stBank->p_stResources, p_stBank->lNbResources))
      SND_fn_vStopVoice(reinterpret_cast<intptr_t>(&st));
  SND_UNLOCK();
}

// Frees a bank at any stage of loading, including one whose header load failed halfway. The lists
// handed out by SND_fn_p_vNewBankList go first, since the array that holds their addresses is
// freed right after them.
void fn_vFreeBank(stSndBank *p_stBank) {
  if (p_stBank == nullptr) return;
  for (int32_t l = 0; l < p_stBank->lNbLists; ++l) SND_fn_vFreeSnd(p_stBank->p_p_vLists[l]);
  SND_fn_vFreeSnd(p_stBank->p_p_vLists);
  SND_fn_vFreeSnd(p_stBank->p_stEvents);
  SND_fn_vFreeSnd(p_stBank->p_stResources);
  SND_fn_vFreeSnd(p_stBank->p_ucBlock);
  SND_fn_vFreeSnd(p_stBank);
}

bool fn_bValidBank(int32_t lBank) { return lBank >= 0 && lBank < g_lNbBanks; }

void fn_vResolve(int32_t lBank, char *szPath) { SND_fn_vResolveFileName(g_p_stBankList[lBank].szName, szPath); }

// A handle from the file: -1 gives null; anything that names no record is a file error.
stSoundResource *fn_p_stLinkResource(int32_t lHandle, const char *szFile, bool *p_bFailed) {
  // The no-handle value must be caught before the split, because -1 would otherwise read as bank
  // 0xFFFF, index 0xFFFF and count as a file error.
  if (lHandle == C_lSndNoHandle) return nullptr;
  // The upper 16 bits are the bank and the lower 16 the record, so 0x00030005 is record 5 of bank
  // 3. The unsigned cast keeps the shift from dragging in the sign bit.
  uint32_t ulBank = static_cast<uint32_t>(lHandle) >> 16, ulIndex = static_cast<uint32_t>(lHandle) & 0xFFFF;
  // A bank's record count is set by its data load, so a handle into another bank resolves only
  // once that bank's data has been loaded.
  if (ulBank >= static_cast<uint32_t>(g_lNbBanks) || g_p_stBankList[ulBank].p_stBank == nullptr ||
      ulIndex >= static_cast<uint32_t>(g_p_stBankList[ulBank].p_stBank->lNbResources)) {
    // Only the first bad handle of a load is reported. Later ones still return null, and the
    // caller finds the failure in the flag, since null alone can also mean no handle.
    if (!*p_bFailed) SND_fn_vBankFileError(szFile, "a handle in it names no loaded record");
    *p_bFailed = true;
    return nullptr;
  }
  return &g_p_stBankList[ulBank].p_stBank->p_stResources[ulIndex];
}

// Same split and same failure rule as fn_p_stLinkResource, but against the event table of the
// bank.
stSoundEvent *fn_p_stLinkEvent(int32_t lHandle, const char *szFile, bool *p_bFailed) {
  if (lHandle == C_lSndNoHandle) return nullptr;
  uint32_t ulBank = static_cast<uint32_t>(lHandle) >> 16, ulIndex = static_cast<uint32_t>(lHandle) & 0xFFFF;
  if (ulBank >= static_cast<uint32_t>(g_lNbBanks) || g_p_stBankList[ulBank].p_stBank == nullptr ||
      ulIndex >= static_cast<uint32_t>(g_p_stBankList[ulBank].p_stBank->lNbEvents)) {
    if (!*p_bFailed) SND_fn_vBankFileError(szFile, "a handle in it names no loaded record");
    *p_bFailed = true;
    return nullptr;
  }
  return &g_p_stBankList[ulBank].p_stBank->p_stEvents[ulIndex];
}

// The file name and failure flag used by SND_fn_vLinkEventRefs. SND_fn_vLoadBankData sets both
// just before it links a bank's events and reads the flag afterwards.
const char *g_szLinkFile = "";
bool g_bLinkFailed;

// Files reported since the bank list was read, the list's own path and whether a handle
// past its end has been reported.
std::vector<std::string> g_a_szReported;
std::string g_szListPath;
bool g_bListShortReported;

// The flag is set even when the report is dropped as a repeat. It is what makes the handle lookups
// return null quietly instead of asserting.
void fn_vFail(int32_t lBank, const char *szPath, const char *szWhat) {
  g_p_stBankList[lBank].bFailed = true;
  SND_fn_vBankFileError(szPath, szWhat);
}

// Mend: a handle past the end of the bank list is reported once and names nothing, instead
// of an assertion box for every such handle.
void fn_vReportPastList(uint32_t ulBank) {
  if (g_bListShortReported) return;
  // Set before reporting and cleared only by SND_fn_vFreeBankList, so each list read gets at most
  // one such report.
  g_bListShortReported = true;
  char szLine[400];
  std::snprintf(szLine, sizeof szLine,
                "sound bank list %s holds %d banks, bank %u is asked for; its sounds are left out",
                g_szListPath.empty() ? "z9.sbl" : g_szListPath.c_str(), static_cast<int>(g_lNbBanks), ulBank);
  SND_fn_vLogLine(szLine);
  SND_fn_vDisplayError(C_uwSndErrBadData, szLine);
}
} // namespace

void SND_fn_vBankFileError(const char *szFile, const char *szWhat) {
  // A null name becomes an empty string because the comparison and the std::string built below
  // both need a real string.
  if (szFile == nullptr) szFile = "";
  // Mend: each file is reported once, with what is wrong, and in the log as well.
  for (const std::string &sz : g_a_szReported)
    if (sz == szFile) return;
  g_a_szReported.emplace_back(szFile);
  char szText[400];
  std::snprintf(szText, sizeof szText, "Bad sound bank %s: %s", szFile, szWhat ? szWhat : "");
  // The log line is the box text plus a 37-character tail: at most 399 + 37 characters and the
  // terminator, 437 in all, so 440 bytes hold it uncut.
  char szLine[440];
  std::snprintf(szLine, sizeof szLine, "%s; the game goes on without its sounds", szText);
  SND_fn_vLogLine(szLine);
  SND_fn_vDisplayError(C_uwSndErrBadData, szText);
}

// Gives a loader zeroed memory that belongs to the bank being loaded. The address is recorded in
// the bank's p_p_vLists and freed with the bank, so the caller must not free it. Returns null
// outside a data load, for zero bytes, above 0x1000000 bytes or when memory runs out.
void *SND_fn_p_vNewBankList(size_t ulBytes) {
  if (g_p_stSndDataArea == nullptr || ulBytes == 0 || ulBytes > 0x1000000) return nullptr;
  stSndBank *p_stBank = g_p_stSndDataArea->p_stBank;
  void *p_vNew = SND_fn_pvMallocSnd(static_cast<uint32_t>(ulBytes));
  // The address array grows by one slot per call: with two lists recorded it is resized to hold
  // three pointers.
  void *p_vLists =
      SND_fn_pvReAllocSnd(p_stBank->p_p_vLists, static_cast<uint32_t>((p_stBank->lNbLists + 1) * sizeof(void *)));
  if (p_vNew == nullptr || p_vLists == nullptr) {
    SND_fn_vFreeSnd(p_vNew);
    // The resize may have moved the array even though the other allocation failed, so the new
    // address has to be kept. The count stays as it was, leaving the extra slot unused.
    if (p_vLists != nullptr) p_stBank->p_p_vLists = static_cast<void **>(p_vLists);
    return nullptr;
  }
  std::memset(p_vNew, 0, ulBytes);
  p_stBank->p_p_vLists = static_cast<void **>(p_vLists);
  p_stBank->p_p_vLists[p_stBank->lNbLists++] = p_vNew;
  return p_vNew;
}

// Decodes one file record field by field rather than by casting, so the native structure need not
// share the file's layout. The caller must supply a full record, since no length is checked here.
void SND_fn_vParseResourceDisk(const uint8_t *p_ucRecord, stSoundResourceDisk *p_stDisk) {
  *p_stDisk = stSoundResourceDisk{};
  p_stDisk->lId = static_cast<int32_t>(fn_ulWord(p_ucRecord));
  p_stDisk->eType = static_cast<int32_t>(fn_ulWord(p_ucRecord + 4));
  // The type decides which union member is filled. Records other than samples keep their body as
  // plain words, starting at byte 8 after the id and type.
  if (p_stDisk->eType != TYPE_SAMPLE) {
    for (int32_t l = 0; l < C_lSndNbBodyWords; ++l) p_stDisk->uRes.a_ulWords[l] = fn_ulWord(p_ucRecord + 8 + 4 * l);
    return;
  }
  stSndSampleDisk &st = p_stDisk->uRes.stSample;
  st.lStorage = static_cast<int32_t>(fn_ulWord(p_ucRecord + 8));
  st.ulDataSize = fn_ulWord(p_ucRecord + 12);
  st.ulDataOffset = fn_ulWord(p_ucRecord + 16);
  st.ucVolume = p_ucRecord[20];
  // The volume takes only byte 20 and the next word starts at 24, so bytes 21 to 23 are passed
  // over. These five words fill bytes 24 to 43.
  for (int i = 0; i < 5; ++i) st.a_lCarried[i] = static_cast<int32_t>(fn_ulWord(p_ucRecord + 24 + 4 * i));
  st.bStream = static_cast<int32_t>(fn_ulWord(p_ucRecord + 44));
  st.bLoop = static_cast<int32_t>(fn_ulWord(p_ucRecord + 48));
  st.ulLoopStart = fn_ulWord(p_ucRecord + 52);
  st.ulLoopLength = fn_ulWord(p_ucRecord + 56);
  st.ulRate = fn_ulWord(p_ucRecord + 60);
  st.uwBits = static_cast<uint16_t>(p_ucRecord[64] | p_ucRecord[65] << 8);
  st.uwChannels = static_cast<uint16_t>(p_ucRecord[66] | p_ucRecord[67] << 8);
  st.eZip = static_cast<int32_t>(fn_ulWord(p_ucRecord + 68));
  std::memcpy(st.szFileName, p_ucRecord + 72, C_lSndSampleNameSize);
  st.szFileName[C_lSndSampleNameSize - 1] = '\0'; // Mend: the name is always terminated
}

void SND_fn_vLoadBankList(const char *szName) {
  // The old list goes first. This also clears the stored path and the reported files, so it must
  // come before the path is set and before any error of the new list is reported.
  SND_fn_vFreeBankList();
  char szPath[C_ulSndPathSize];
  SND_fn_vResolveFileName(szName, szPath);
  g_szListPath = szPath;
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szPath);
  if (hFile == C_hSndInvalidFile) {
    // Mend: a list that cannot be read is said once; every bank is then past its end.
    SND_fn_vBankFileError(szPath, "the bank list cannot be opened");
    // With no list the count is zero and every handle is past the end. Setting this flag keeps the
    // first lookup from raising a second report for the same cause.
    g_bListShortReported = true;
    return;
  }
  uint32_t ulLength = SND_fn_dwFileSndLength(hFile);
  // The file has no count of its own: the number of banks is its length divided by the entry size,
  // and a partial entry at the end is ignored.
  int32_t lCount = static_cast<int32_t>(ulLength / C_ulSndListEntrySize);
  uint8_t *p_ucFile = lCount > 0 ? static_cast<uint8_t *>(SND_fn_pvMallocSnd(lCount * C_ulSndListEntrySize)) : nullptr;
  g_p_stBankList =
      lCount > 0 ? static_cast<stBankListEntry *>(SND_fn_pvMallocSnd(lCount * sizeof(stBankListEntry))) : nullptr;
  if (lCount > 0 && (p_ucFile == nullptr || g_p_stBankList == nullptr ||
                     !fn_bReadAt(hFile, 0, p_ucFile, lCount * C_ulSndListEntrySize))) {
    SND_fn_vBankFileError(szPath, "the bank list cannot be read");
    // A count of zero skips the fill loop and leads to the branch below that frees the list, so a
    // failed read ends in the same state as an empty file.
    lCount = 0;
  }
  SND_fn_vCloseFileSnd(hFile);
  for (int32_t l = 0; l < lCount; ++l) {
    const uint8_t *p_uc = p_ucFile + l * C_ulSndListEntrySize;
    std::memcpy(g_p_stBankList[l].szName, p_uc, sizeof g_p_stBankList[l].szName);
    g_p_stBankList[l].szName[sizeof g_p_stBankList[l].szName - 1] = '\0'; // Mend: names are always terminated
    g_p_stBankList[l].ulSize = fn_ulWord(p_uc + 16);
    g_p_stBankList[l].ulState = C_ulBankUnloaded;
    g_p_stBankList[l].p_stBank = nullptr;
    g_p_stBankList[l].bFailed = false;
  }
  SND_fn_vFreeSnd(p_ucFile);
  // The count is published only once the entries are filled in.
  g_lNbBanks = lCount;
  if (lCount == 0) {
    SND_fn_vFreeSnd(g_p_stBankList);
    g_p_stBankList = nullptr;
  }
}

// Each loaded bank is unloaded while the list and count are still in place, because
// SND_fn_vUnloadBank finds the bank through them.
void SND_fn_vFreeBankList() {
  for (int32_t l = 0; l < g_lNbBanks; ++l)
    if (g_p_stBankList[l].p_stBank != nullptr) SND_fn_vUnloadBank(l);
  SND_fn_vFreeSnd(g_p_stBankList);
  g_p_stBankList = nullptr;
  g_lNbBanks = 0;
  g_a_szReported.clear();
  g_szListPath.clear();
  g_bListShortReported = false;
}

int32_t SND_fn_lGetNumberOfBanks() { return g_lNbBanks; }

// First step of changing the set of banks; SND_fn_vRequestBank and then SND_fn_vCommitBanks
// follow. With banks 1 and 2 loaded and 2 and 3 wanted, marking sets 1 and 2 to unload, the
// requests restore 2 and read the header of 3, and the commit unloads 1 and loads 3.
int32_t SND_fn_vMarkAllBanksToUnload() {
  for (int32_t l = 0; l < g_lNbBanks; ++l)
    if (g_p_stBankList[l].ulState == C_ulBankLoaded) g_p_stBankList[l].ulState = C_ulBankToUnload;
  return 1;
}

int32_t SND_fn_vRequestBank(int32_t lBank) {
  if (!fn_bValidBank(lBank)) return 1; // Mend: a bank index outside the list is ignored
  stBankListEntry &st = g_p_stBankList[lBank];
  // A bank whose header load fails stays unloaded, so a later request tries the file again. Banks
  // already loaded or waiting to load are left as they are.
  if (st.ulState == C_ulBankUnloaded) {
    SND_fn_vLoadBankHeader(lBank);
    if (st.p_stBank != nullptr) st.ulState = C_ulBankToLoad;
  } else if (st.ulState == C_ulBankToUnload) {
    // The data never left memory, so cancelling the unload is only a change of state.
    st.ulState = C_ulBankLoaded;
  }
  return 1;
}

// Works through the banks in index order, so a bank whose events refer to another newly requested
// bank needs that one to have the lower index.
int32_t SND_fn_vCommitBanks() {
  for (int32_t l = 0; l < g_lNbBanks; ++l) {
    stBankListEntry &st = g_p_stBankList[l];
    if (st.ulState == C_ulBankToLoad) {
      SND_fn_vLoadBankData(l);
      // SND_fn_vLoadBankData returns nothing; on failure it unloads the bank, so a null pointer
      // here is the sign that it failed.
      st.ulState = st.p_stBank != nullptr ? C_ulBankLoaded : C_ulBankUnloaded;
    } else if (st.ulState == C_ulBankToUnload) {
      SND_fn_vUnloadBank(l);
      st.ulState = C_ulBankUnloaded;
    }
  }
  return 1;
}

// Can return null for a bank that is present: between header load and data load its event table is
// not built yet, and an index past the table also names nothing.
stSoundEvent *SND_fn_p_stGetEvent(int32_t lHandle) {
  if (lHandle == C_lSndNoHandle) return nullptr;
  uint32_t ulBank = static_cast<uint32_t>(lHandle) >> 16, ulIndex = static_cast<uint32_t>(lHandle) & 0xFFFF;
  if (ulBank >= static_cast<uint32_t>(g_lNbBanks)) {
    fn_vReportPastList(ulBank);
    return nullptr;
  }
  stSndBank *p_stBank = g_p_stBankList[ulBank].p_stBank;
  // Mend: a bank whose file was reported names nothing, without a box per handle.
  if (p_stBank == nullptr && g_p_stBankList[ulBank].bFailed) return nullptr;
  if (p_stBank == nullptr) {
    _snd_assert("pBank!=NULL", C_szBankFile, __LINE__);
    return nullptr;
  }
  // Mend: an index past the table names no event.
  return ulIndex < static_cast<uint32_t>(p_stBank->lNbEvents) ? &p_stBank->p_stEvents[ulIndex] : nullptr;
}

stSoundResource *SND_fn_p_stGetResource(int32_t lHandle) {
  uint32_t ulBank = static_cast<uint32_t>(lHandle) >> 16, ulIndex = static_cast<uint32_t>(lHandle) & 0xFFFF;
  if (ulBank >= static_cast<uint32_t>(g_lNbBanks)) {
    fn_vReportPastList(ulBank);
    return nullptr;
  }
  stSndBank *p_stBank = g_p_stBankList[ulBank].p_stBank;
  // Mend: a bank whose file was reported names nothing, without a box per handle.
  if (p_stBank == nullptr && g_p_stBankList[ulBank].bFailed) return nullptr;
  if (p_stBank == nullptr) {
    _snd_assert("pBank!=NULL", C_szBankFile, __LINE__);
    return nullptr;
  }
  return ulIndex < static_cast<uint32_t>(p_stBank->lNbResources) ? &p_stBank->p_stResources[ulIndex] : nullptr;
}

// First half of a load: checks the header, allocates the block and reads the file up to the first
// section. The entry gets its bank only when all of this has worked; the sections and native
// tables wait for SND_fn_vLoadBankData.
void SND_fn_vLoadBankHeader(int32_t lBank) {
  if (!fn_bValidBank(lBank)) return;
  char szPath[C_ulSndPathSize];
  fn_vResolve(lBank, szPath);
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szPath);
  if (hFile == C_hSndInvalidFile) {
    fn_vFail(lBank, szPath, "it cannot be opened");
    return;
  }
  uint32_t ulLength = SND_fn_dwFileSndLength(hFile);
  uint8_t a_ucHeader[C_ulSndBankHeaderSize];
  stSndBankHeader stH{};
  // This default text stands for a failed allocation or table read; the two header checks below
  // replace it with something more exact.
  char szWhat[160] = "it cannot be read";
  bool bOk = fn_bReadAt(hFile, 0, a_ucHeader, sizeof a_ucHeader);
  if (!bOk) std::snprintf(szWhat, sizeof szWhat, "it is shorter than its %u-byte header", C_ulSndBankHeaderSize);
  for (int i = 0; bOk && i < 9; ++i) stH.a_ulWords[i] = fn_ulWord(a_ucHeader + 4 * i);
  if (bOk && !fn_bHeaderFits(stH, ulLength)) {
    fn_vHeaderFault(stH, ulLength, szWhat, sizeof szWhat);
    bOk = false;
  }
  stSndBank *p_stBank = nullptr;
  if (bOk) {
    // The block keeps the file up to the first section, then the sections whose family
    // keeps its data (read at the data load).
    uint32_t ulBlock = stH.a_ulWords[5];
    // A section adds to the block only if its family cannot free its data after loading. With
    // words 5 to 8 at 1000, 5000, 6000 and 26000 and only sample data freeable, the block is 1000
    // + 4000 + 1000 = 6000 bytes.
    if (!SND_fn_bCanFreeDataMPEG()) ulBlock += stH.a_ulWords[6] - stH.a_ulWords[5];
    if (!SND_fn_bCanFreeDataMidi()) ulBlock += stH.a_ulWords[7] - stH.a_ulWords[6];
    if (!SND_fn_bCanFreeDataSample()) ulBlock += stH.a_ulWords[8] - stH.a_ulWords[7];
    p_stBank = static_cast<stSndBank *>(SND_fn_pvMallocSnd(sizeof(stSndBank)));
    if (p_stBank != nullptr) {
      *p_stBank = stSndBank{};
      p_stBank->stHeader = stH;
      p_stBank->ulBlockSize = ulBlock;
      p_stBank->p_ucBlock = static_cast<uint8_t *>(SND_fn_pvMallocSnd(ulBlock > 0 ? ulBlock : 1));
    }
    bOk = p_stBank != nullptr && p_stBank->p_ucBlock != nullptr &&
          fn_bReadAt(hFile, 0, p_stBank->p_ucBlock, stH.a_ulWords[5]);
  }
  SND_fn_vCloseFileSnd(hFile);
  if (!bOk) {
    fn_vFreeBank(p_stBank);
    fn_vFail(lBank, szPath, szWhat);
    return;
  }
  g_p_stBankList[lBank].p_stBank = p_stBank;
  g_p_stBankList[lBank].ulState = C_ulBankToLoad;
}

// Turns the handles in an event's words into pointers. The type decides which words are handles,
// so other types are left alone; a bad handle shows up in g_bLinkFailed rather than in a return
// value.
void SND_fn_vLinkEventRefs(stSoundEvent *p_stEvent) {
  switch (p_stEvent->eType) {
  case EVT_SON_PLAY:
  case EVT_SON_PITCH:
  case EVT_SON_VOLUME:
  case EVT_SON_PAN:
    p_stEvent->p_stResource = fn_p_stLinkResource(p_stEvent->a_lWords[0], g_szLinkFile, &g_bLinkFailed);
    break;
  case EVT_SON_STOP:
    p_stEvent->p_stEvent = fn_p_stLinkEvent(p_stEvent->a_lWords[0], g_szLinkFile, &g_bLinkFailed);
    break;
  case EVT_SON_STOP_N_GO:
  case EVT_SON_STOP_N_GO_CROSSFADE:
    p_stEvent->p_stEvent = fn_p_stLinkEvent(p_stEvent->a_lWords[0], g_szLinkFile, &g_bLinkFailed);
    p_stEvent->p_stNextEvent = fn_p_stLinkEvent(p_stEvent->a_lWords[1], g_szLinkFile, &g_bLinkFailed);
    break;
  default: break;
  }
}

// Second half of a load: reads the three sections, builds the native tables, links the events and
// then loads each resource. Any failure falls through to one exit that frees the temporary memory
// and unloads the bank.
void SND_fn_vLoadBankData(int32_t lBank) {
  if (!fn_bValidBank(lBank) || g_p_stBankList[lBank].p_stBank == nullptr) return;
  stSndBank *p_stBank = g_p_stBankList[lBank].p_stBank;
  const uint32_t *w = p_stBank->stHeader.a_ulWords;
  char szPath[C_ulSndPathSize];
  fn_vResolve(lBank, szPath);
  // The order matches the sections in the file, so index i is bounded by words 5 + i and 6 + i.
  // The answers must be the same as at the header load, which sized the block from them.
  const int32_t a_bCanFree[3] = {SND_fn_bCanFreeDataMPEG(), SND_fn_bCanFreeDataMidi(), SND_fn_bCanFreeDataSample()};
  uint8_t *a_p_ucSection[3] = {};
  bool a_bTemporary[3] = {};
  uint32_t ulCursor = w[5];
  bool bOk = true, bReported = false;
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szPath);
  if (hFile == C_hSndInvalidFile) bOk = false;
  for (int i = 0; bOk && i < 3; ++i) {
    uint32_t ulSize = w[6 + i] - w[5 + i];
    if (ulSize == 0) continue;
    if (a_bCanFree[i]) {
      a_p_ucSection[i] = static_cast<uint8_t *>(SND_fn_pvMallocSnd(ulSize));
      a_bTemporary[i] = true;
    } else {
      // Kept sections are packed one after another, so their place in the block can differ from
      // their file offset. If the first section is temporary, the second starts at word 5 in the
      // block although the file has it at word 6.
      a_p_ucSection[i] = p_stBank->p_ucBlock + ulCursor;
      ulCursor += ulSize;
    }
    bOk = a_p_ucSection[i] != nullptr && fn_bReadAt(hFile, w[5 + i], a_p_ucSection[i], ulSize);
  }
  if (hFile != C_hSndInvalidFile) SND_fn_vCloseFileSnd(hFile);

  // Native tables.
  p_stBank->lNbEvents = static_cast<int32_t>(w[2]);
  p_stBank->lNbResources = static_cast<int32_t>(w[4]);
  if (bOk && w[2] > 0) {
    p_stBank->p_stEvents = static_cast<stSoundEvent *>(SND_fn_pvMallocSnd(w[2] * sizeof(stSoundEvent)));
    bOk = p_stBank->p_stEvents != nullptr;
  }
  if (bOk && w[4] > 0) {
    p_stBank->p_stResources = static_cast<stSoundResource *>(SND_fn_pvMallocSnd(w[4] * sizeof(stSoundResource)));
    bOk = p_stBank->p_stResources != nullptr;
  }
  stSoundResourceDisk *a_stDisk =
      bOk && w[4] > 0 ? static_cast<stSoundResourceDisk *>(SND_fn_pvMallocSnd(w[4] * sizeof(stSoundResourceDisk)))
                      : nullptr;
  if (w[4] > 0 && a_stDisk == nullptr) bOk = false;
  if (bOk) {
    for (uint32_t l = 0; l < w[2]; ++l) {
      const uint8_t *p_uc = p_stBank->p_ucBlock + w[1] + l * C_ulSndEventSize;
      stSoundEvent &st = p_stBank->p_stEvents[l];
      st = stSoundEvent{};
      st.lId = static_cast<int32_t>(fn_ulWord(p_uc));
      st.eType = static_cast<int32_t>(fn_ulWord(p_uc + 4));
      for (int i = 0; i < 6; ++i) st.a_lWords[i] = static_cast<int32_t>(fn_ulWord(p_uc + 8 + 4 * i));
    }
    for (uint32_t l = 0; l < w[4]; ++l) {
      SND_fn_vParseResourceDisk(p_stBank->p_ucBlock + w[3] + l * C_ulSndResourceSize, &a_stDisk[l]);
      p_stBank->p_stResources[l] = stSoundResource{};
      // Only the id is filled in here. The record's address is already final, so events can be
      // linked to it before its contents are loaded further down.
      p_stBank->p_stResources[l].lId = a_stDisk[l].lId;
    }
    g_szLinkFile = szPath;
    g_bLinkFailed = false;
    // Linking is a separate pass over finished records, so an event may name one that comes later
    // in the table.
    for (uint32_t l = 0; l < w[2]; ++l) SND_fn_vLinkEventRefs(&p_stBank->p_stEvents[l]);
    bOk = !g_bLinkFailed;
    bReported = g_bLinkFailed;
  }
  if (bOk) {
    // The data area is what lies between the end of the resource table and the first section. The
    // header check ensured that the table ends by word 5, so the size cannot go below zero.
    uint32_t ulAreaStart = w[3] + w[4] * C_ulSndResourceSize;
    stSndDataArea stArea{p_stBank->p_ucBlock + ulAreaStart, w[5] - ulAreaStart, p_stBank, szPath, false};
    g_p_stSndDataArea = &stArea;
    const uint32_t a_ulSectionSize[3] = {w[6] - w[5], w[7] - w[6], w[8] - w[7]};
    for (uint32_t l = 0; l < w[4] && !stArea.bFailed; ++l) {
      stSoundResourceDisk &stDisk = a_stDisk[l];
      void *p_vData = nullptr;
      if (stDisk.eType == TYPE_SAMPLE) {
        // PCM samples take their data from the third section and MPEG ones from the first. For any
        // other value an error is shown and the data pointer stays null.
        int iSection = stDisk.uRes.stSample.eZip == SAMPLE_PCM ? 2 : stDisk.uRes.stSample.eZip == SAMPLE_MPEG ? 0 : -1;
        if (iSection < 0) {
          SND_fn_vDisplayError(C_uwSndErrBadData, "");
        } else {
          // Only samples with storage 1 that are not streamed are checked against the section.
          // Offset 900 and size 200 end at 1100 and fail in a section of 1000 bytes; the 64-bit
          // sum keeps a huge offset from wrapping to a small one.
          const stSndSampleDisk &stS = stDisk.uRes.stSample;
          // Mend: sample data in a section must lie inside it.
          if (stS.lStorage == 1 && !stS.bStream &&
              uint64_t(stS.ulDataOffset) + stS.ulDataSize > a_ulSectionSize[iSection]) {
            SND_fn_vBankFileError(szPath, "a sample's data lies outside its section");
            stArea.bFailed = true;
            break;
          }
          p_vData = a_p_ucSection[iSection];
        }
      } else if (stDisk.eType == TYPE_MIDI) {
        p_vData = a_p_ucSection[1];
      } else {
        p_vData = const_cast<uint8_t *>(stArea.p_ucBegin);
      }
      SND_fn_bLoadResBinary(&stDisk, &p_stBank->p_stResources[l], p_vData);
    }
    g_p_stSndDataArea = nullptr;
    // The list and handle helpers set this flag while resources load, which also ends the loop
    // above early.
    bOk = !stArea.bFailed;
    bReported = stArea.bFailed;
  }
  SND_fn_vFreeSnd(a_stDisk);
  // Temporary sections last only until here, so a family that says its data can be freed must not
  // keep pointers into its section.
  for (int i = 0; i < 3; ++i)
    if (a_bTemporary[i]) SND_fn_vFreeSnd(a_p_ucSection[i]);
  if (!bOk) {
    if (!bReported) SND_fn_vBankFileError(szPath, "its data sections cannot be read");
    // The flag is set on the entry, not the bank, so it outlives the unload and keeps later
    // lookups from asserting.
    g_p_stBankList[lBank].bFailed = true;
    SND_fn_vUnloadBank(lBank);
  }
}

// Sounds are stopped, then resources released, then the memory freed, as each step still uses what
// the next one destroys. The entry's state is not touched; SND_fn_vCommitBanks sets it afterwards.
void SND_fn_vUnloadBank(int32_t lBank) {
  if (!fn_bValidBank(lBank) || g_p_stBankList[lBank].p_stBank == nullptr) return;
  stSndBank *p_stBank = g_p_stBankList[lBank].p_stBank;
  // Mend: sounds still playing from the bank stop before its data is freed.
  fn_vStopBankSounds(p_stBank);
  // The table can be null while the count is not, since a data load sets the counts before it
  // allocates.
  for (int32_t l = 0; p_stBank->p_stResources != nullptr && l < p_stBank->lNbResources; ++l) {
    stSoundResource &st = p_stBank->p_stResources[l];
    if (st.eType == TYPE_SAMPLE && st.uRes.stSample.lStorage == 1 && !st.uRes.stSample.bStream)
      st.uRes.stSample.p_vData = nullptr; // the data lies in the bank block
    SND_fn_vUnLoadRes(&st);
  }
  fn_vFreeBank(p_stBank);
  g_p_stBankList[lBank].p_stBank = nullptr;
}

// Alternative to SND_fn_vLoadBankHeader that reads the complete file into the block. It leaves the
// bank in the same waiting state, so the data load must still follow. A file that cannot be opened
// is passed over without a report.
void SND_fn_vLoadBankWhole(int32_t lBank) {
  if (!fn_bValidBank(lBank)) return;
  char szPath[C_ulSndPathSize];
  fn_vResolve(lBank, szPath);
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szPath);
  if (hFile == C_hSndInvalidFile) return;
  uint32_t ulLength = SND_fn_dwFileSndLength(hFile);
  stSndBank *p_stBank = static_cast<stSndBank *>(SND_fn_pvMallocSnd(sizeof(stSndBank)));
  if (p_stBank != nullptr) *p_stBank = stSndBank{};
  bool bOk = p_stBank != nullptr && ulLength >= C_ulSndBankHeaderSize;
  if (bOk) {
    // The full file length is always enough for the data load, because the kept sections packed
    // after word 5 never take more room than they do in the file.
    p_stBank->p_ucBlock = static_cast<uint8_t *>(SND_fn_pvMallocSnd(ulLength));
    p_stBank->ulBlockSize = ulLength;
    bOk = p_stBank->p_ucBlock != nullptr && fn_bReadAt(hFile, 0, p_stBank->p_ucBlock, ulLength);
  }
  SND_fn_vCloseFileSnd(hFile);
  for (int i = 0; bOk && i < 9; ++i) p_stBank->stHeader.a_ulWords[i] = fn_ulWord(p_stBank->p_ucBlock + 4 * i);
  if (!bOk || !fn_bHeaderFits(p_stBank->stHeader, ulLength)) {
    fn_vFreeBank(p_stBank);
    fn_vFail(lBank, szPath, "it does not hold a whole bank");
    return;
  }
  g_p_stBankList[lBank].ulSize = ulLength;
  g_p_stBankList[lBank].p_stBank = p_stBank;
  g_p_stBankList[lBank].ulState = C_ulBankToLoad;
}

// For resource loaders that refer to other resources. A record of the bank being loaded may still
// hold nothing but its id, so the pointer can be stored but its contents not yet relied on.
stSoundResource *SND_fn_p_stBankResource(int32_t lHandle) {
  if (g_p_stSndDataArea == nullptr) return nullptr;
  return fn_p_stLinkResource(lHandle, g_p_stSndDataArea->szFile, &g_p_stSndDataArea->bFailed);
}

// Returns a list inside the data area, with ulOffset counted from the start of that area and not
// of the file. The pointer leads into the bank's block and is valid only as long as the bank.
const uint8_t *SND_fn_p_ucBankList(uint32_t ulOffset, uint32_t ulCount, uint32_t ulRecord, uint32_t ulMaxCount) {
  stSndDataArea *p_st = g_p_stSndDataArea;
  if (p_st == nullptr) return nullptr;
  // Offset 40 with 10 records of 12 bytes ends at 160, which may equal the area size but not
  // exceed it. The 64-bit product keeps a large count from wrapping past the test.
  if (ulCount > ulMaxCount || uint64_t(ulOffset) + uint64_t(ulCount) * ulRecord > p_st->ulSize) {
    if (!p_st->bFailed) SND_fn_vBankFileError(p_st->szFile, "a list runs past its data area");
    p_st->bFailed = true;
    return nullptr;
  }
  return p_st->p_ucBegin + ulOffset;
}
