// Lap-record tables and the records file.
#include "replay/replay_records.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/ksbf.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "platform/plat_path.h"
#include "race/race_state.h"
#include "sim/circuit.h"

// Keeps a circuit's race, lap and sector records in one block, g_stRecords, which is loaded from a
// masked, checksummed file and saved back whole. Loading falls back to default tables when the
// file is absent or does not decode; insertions and lookups then work on the tables in memory.
// Tables are held in rising time order, and a returned rank is the entry's index plus one, with 0
// for none. The file name depends on the race options and the difficulty at the moment of the
// call, so these must be the same at load and at save.
stRecordsFile g_stRecords;
// Non-zero makes the insertions, the lookups and the save return without doing anything; each load
// sets it back to 0.
int32_t g_lRecordsDisabled;
// Words 0 and 3 must both be non-zero for default records to be built; the lap and sector
// reference times are read from here too.
int32_t g_a_lCircuitRecordReference[C_lNbRecordReferenceWords];
// Only 1 and 4 have a letter of their own in the file name; other values, such as this starting 2,
// share 'M'.
int32_t g_lDifficulty = 2;
// Read by the save only, where a value above 0 selects the variant file name. The load takes its
// variant as a parameter, so the two must agree for the same file to be used.
int32_t g_lRecordsVariant;

// Position b in this table is bit b of the avoid mask in RECORDS_fn_p_szPickDefaultName, so a
// 32-bit mask limits it to 32 names.
const char g_a_szDefaultRecordNames[C_lNbDefaultRecordNames][C_lRecordNameSize] = {
    "Ambrose Kettle", "Bria Solenne", "Cato Verlaine", "Dagny Holm",     "Emil Sarrant", "Fenna Quist",
    "Gideon Roux",    "Hale Marant",  "Ines Dorval",   "Jory Talbec",    "Kasia Wrenn",  "Lucan Brisk",
    "Mira Falstone",  "Nils Orrec",   "Odile Vance",   "Pavo Lindqvist", "Quill Harrow", "Rosa Theyn",
    "Silas Marrow",   "Tove Ancel",   "Ulric Pennow"};

namespace {

constexpr uint32_t C_ulRecordsTimeAttack = 4u;
uint32_t g_ulRecordsRandom = 1;

// Zero-padded copy of a name, at most 19 characters; a missing name is empty.
void fn_vCopyRecordName(char (&szDest)[C_lRecordNameSize], const char *szName) {
  // The zero fill supplies the terminator, since the loop stops one short of the end, and leaves
  // no bytes of an earlier, longer name in the entry, which is saved as it lies in memory.
  std::memset(szDest, 0, sizeof szDest);
  if (!szName) return;
  for (int32_t i = 0; i < C_lRecordNameSize - 1 && szName[i]; ++i) szDest[i] = szName[i];
}

// A stored name against a name as the callers give it (compared as it would be stored).
bool fn_bSameName(const char *szStored, const char *szName) {
  // The given name is cut the same way before comparing; without this a name longer than 19
  // characters would never match its own stored entry.
  char szCut[C_lRecordNameSize];
  fn_vCopyRecordName(szCut, szName);
  return std::strncmp(szStored, szCut, C_lRecordNameSize) == 0;
}

// Caps a count byte at the table size, so that loops and insert positions stay inside the array
// whatever the byte holds.
int32_t fn_lTableCount(uint8_t ucCount) { return ucCount < C_lNbRecordEntries ? ucCount : C_lNbRecordEntries; }

int32_t fn_lClampSplits(int32_t lNbSplits) {
  if (lNbSplits < 0) return 0;
  return lNbSplits < C_lNbRecordSplits ? lNbSplits : C_lNbRecordSplits;
}

// Step 2 of an insertion: the place after every entry whose time is not greater.
int32_t fn_lInsertPlace(int32_t lTime, const int32_t *p_lFirstTime, size_t ulStride, int32_t lCount) {
  // Walks up from the slowest entry. With times 100, 200, 200, 300 and a new 200, n goes from 4 to
  // 3 and stops, as 200 is not less than 200: the newcomer goes to index 3, behind the equal times
  // already there. The stride lets lap and sector entries, which differ in size, share this
  // search.
  int32_t n = lCount;
  auto fn_lTimeOf = [&](int32_t i) {
    return *reinterpret_cast<const int32_t *>(reinterpret_cast<const uint8_t *>(p_lFirstTime) + ulStride * i);
  };
  while (n > 0 && lTime < fn_lTimeOf(n - 1)) --n;
  return n;
}

void fn_vWriteLapEntry(stLapRecordTable *p_stTable, int32_t lIndex, int32_t lTime, const int32_t *a_lSplits,
                       int32_t lNbSplits, const char *szName) {
  stLapRecord &e = p_stTable->a_stEntries[lIndex];
  fn_vCopyRecordName(e.szName, szName);
  e.lTime = lTime;
  const int32_t n = fn_lClampSplits(lNbSplits);
  // The split count belongs to the table, not the entry, so each write sets it for all entries;
  // callers should pass the same count for a given table.
  p_stTable->ucNbSplits = static_cast<uint8_t>(n);
  // Clearing first keeps the unused splits at zero, and leaves them all at zero when no splits are
  // given.
  std::memset(e.a_lSplits, 0, sizeof e.a_lSplits);
  if (a_lSplits) std::memcpy(e.a_lSplits, a_lSplits, sizeof(int32_t) * static_cast<size_t>(n));
}

// The folder part of a name from the circuit file is dropped: the records file always
// lies in the records folder.
const char *fn_szLastComponent(const char *szName) {
  const char *szTail = szName;
  for (const char *p = szName; *p; ++p)
    if (*p == '/' || *p == '\\') szTail = p + 1;
  return szTail;
}

} // namespace

void RECORDS_fn_vSeedRandom(uint32_t ulSeed) { g_ulRecordsRandom = ulSeed; }

int32_t RECORDS_fn_lRandom() {
  // The multiplication wraps at 32 bits by design of the generator. The result uses bits 16 to 30,
  // giving 0 to 32767; from seed 1 the first value is 16838.
  g_ulRecordsRandom = g_ulRecordsRandom * 1103515245u + 12345u;
  return static_cast<int32_t>((g_ulRecordsRandom >> 16) & 0x7FFF);
}

int32_t RECORDS_fn_lNbTimingSectors() {
  // Holds the circuit's timing point count within 0 to C_lNbRecordSectors, as the result is used
  // as a loop bound and copy size on the sector tables.
  if (g_lNbTimingPoints < 0) return 0;
  return g_lNbTimingPoints < C_lNbRecordSectors ? g_lNbTimingPoints : C_lNbRecordSectors;
}

void RECORDS_fn_vBuildRecordsFileName(char *szOut, size_t ulOutSize, const char *szCircuit, int32_t bVariant) {
  if (!szOut || ulOutSize == 0) return;
  szOut[0] = '\0';
  // Mend: only the last part of the circuit's name names the file, so a name with folders
  // in it cannot place the records file outside the records folder.
  fn_vSetFileExtension(szOut, ulOutSize, fn_szLastComponent(szCircuit ? szCircuit : ""), "BRx");
  const size_t ulLen = std::strlen(szOut);
  // An empty name has no last character to replace, so it is left empty; the save gives up when no
  // path results from it.
  if (ulLen == 0) return;
  // The x of the extension is a placeholder for the mode letter. Time attack is tested first and
  // wins over difficulty: a time-attack race at difficulty 1 uses 'T', not 'E'.
  char cMode = 'M';
  if (g_ulRaceOptions & C_ulRecordsTimeAttack) cMode = 'T';
  else if (g_lDifficulty == 1) cMode = 'E';
  else if (g_lDifficulty == 4) cMode = 'H';
  szOut[ulLen - 1] = cMode;
  // The variant mark replaces the first character instead of being added, so the length stays the
  // same, but names differing only in their first character share one variant file.
  if (bVariant) szOut[0] = '-';
}

void RECORDS_fn_vClampRecords(stRecordsFile *p_stBlock) {
  auto fn_vClampLapTable = [](stLapRecordTable &t) {
    // Counts and names come from file bytes; capping the counts and ending the names here lets
    // later code treat them as valid indexes and strings.
    t.ucCount = static_cast<uint8_t>(fn_lTableCount(t.ucCount));
    t.ucNbSplits = static_cast<uint8_t>(fn_lClampSplits(t.ucNbSplits));
    for (stLapRecord &e : t.a_stEntries) e.szName[C_lRecordNameSize - 1] = '\0';
  };
  fn_vClampLapTable(p_stBlock->stRaces);
  fn_vClampLapTable(p_stBlock->stBestLaps);
  for (stLapRecord &e : p_stBlock->a_stBestRaceLaps) e.szName[C_lRecordNameSize - 1] = '\0';
  for (stSectorRecordTable &t : p_stBlock->a_stSectors) {
    t.ucCount = static_cast<uint8_t>(fn_lTableCount(t.ucCount));
    for (stSectorRecord &e : t.a_stEntries) e.szName[C_lRecordNameSize - 1] = '\0';
  }
}

bool RECORDS_fn_bDecodeRecordsImage(const uint8_t *p_ucFile, size_t ulSize, stRecordsFile *p_stOut) {
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[KSBF_eFormatRecords];
  const uint32_t ulBlock = stFormat.ulBlockSize, ulKey = stFormat.ulKey, ulPayload = ulBlock - 4;
  // A file is a whole number of blocks, and the last 4 bytes of each hold its checksum, so a block
  // carries ulBlock - 4 bytes of the stream.
  if (!p_ucFile || !p_stOut || ulSize < ulBlock || ulSize % ulBlock != 0) return false;
  // The first header word, once unmasked, must equal the file size plus the key, so a file that
  // was cut or lengthened is refused before any block is decoded.
  if (KSBF_fn_ulMaskHeaderWord(KSBF_fn_ulLoadLE(p_ucFile), ulKey) != static_cast<uint32_t>(ulSize) + ulKey)
    return false;
  const uint32_t ulCount = KSBF_fn_ulMaskHeaderWord(KSBF_fn_ulLoadLE(p_ucFile + 4), ulKey);
  // The count sizes the table in the first block. It must be bounded before use, because the word
  // count left in that block is found by subtracting the header and table from it.
  if (ulCount < 1 || ulCount > KSBF_fn_ulMaxEntryCount(ulBlock)) return false;
  // The stream up to the end of the block: header, table, then the records content.
  const size_t ulDataStart = 4 * (2 + static_cast<size_t>(ulCount));
  const size_t ulStreamEnd = ulDataStart + C_lRecordsFileSize;
  // Rounds up, so a partly used last block is decoded as well; blocks beyond the records content
  // are neither decoded nor checked.
  const size_t ulNbBlocks = (ulStreamEnd + ulPayload - 1) / ulPayload;
  if (ulNbBlocks * ulBlock > ulSize) return false;
  std::vector<uint8_t> a_ucStream(ulNbBlocks * ulPayload);
  std::vector<uint8_t> a_ucBlock(ulBlock);
  for (size_t b = 0; b < ulNbBlocks; ++b) {
    std::memcpy(a_ucBlock.data(), p_ucFile + b * ulBlock, ulBlock);
    uint8_t *p_ucWords = a_ucBlock.data();
    size_t ulWords = ulPayload / 4;
    // In the first block the header and table are masked word by word and lie outside the
    // scrambled part, so unscrambling and its checksum start after them. Each later block is
    // scrambled from its first word.
    if (b == 0) {
      const size_t ulMasked = 2 + ulCount;
      for (size_t i = 0; i < ulMasked; ++i)
        KSBF_fn_vStoreLE(p_ucWords + 4 * i, KSBF_fn_ulMaskHeaderWord(KSBF_fn_ulLoadLE(p_ucWords + 4 * i), ulKey));
      p_ucWords += 4 * ulMasked;
      ulWords -= ulMasked;
    }
    const uint32_t ulSum = KSBF_fn_ulUnscrambleBlock(p_ucWords, ulWords, ulKey, stFormat.eVariant);
    // Refusing at the first bad block means p_stOut is untouched on failure, as it is written only
    // after the needed blocks have passed.
    if (ulSum != KSBF_fn_ulLoadLE(a_ucBlock.data() + ulPayload)) return false;
    std::memcpy(a_ucStream.data() + b * ulPayload, a_ucBlock.data(), ulPayload);
  }
  std::memcpy(p_stOut, a_ucStream.data() + ulDataStart, C_lRecordsFileSize);
  RECORDS_fn_vClampRecords(p_stOut);
  return true;
}

void RECORDS_fn_vLoadRecordsFile(const char *szCircuit, int32_t bVariant) {
  char szName[256];
  RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, szCircuit, bVariant);
  // Cleared before the file is opened, so the new race can record whether its tables come from the
  // file or from the defaults.
  g_lRecordsDisabled = 0;
  const tdhDataFile hFile = fn_hOpenDataFile(szName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr, eDataKindRecords);
  if (hFile == C_hInvalidDataFile) {
    RECORDS_fn_vBuildDefaultRecords();
    return;
  }
  // Mend: the file is checked whole before it is used: a cut, damaged or foreign records
  // file counts as absent (the race starts from the default tables and the file is
  // rewritten after it), and counts, split counts and names are brought into range.
  const int64_t llSize = fn_llDataFileSize(hFile);
  // A size of more than four blocks is refused before memory is reserved for it.
  const size_t ulLimit = static_cast<size_t>(KSBF_C_a_stFormats[KSBF_eFormatRecords].ulBlockSize) * 4;
  std::vector<uint8_t> a_ucFile;
  bool bRead = llSize > 0 && static_cast<uint64_t>(llSize) <= ulLimit;
  if (bRead) {
    a_ucFile.resize(static_cast<size_t>(llSize));
    size_t ulRead = 0;
    bRead = fn_bReadDataFile(hFile, a_ucFile.data(), a_ucFile.size(), &ulRead) && ulRead == a_ucFile.size();
  }
  fn_bCloseDataFile(hFile);
  if (!bRead || !RECORDS_fn_bDecodeRecordsImage(a_ucFile.data(), a_ucFile.size(), &g_stRecords))
    RECORDS_fn_vBuildDefaultRecords();
}

void RECORDS_fn_vSaveRecordsFile(const char *szCircuit) {
  if (g_lRecordsDisabled) return;
  char szName[256];
  RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, szCircuit, g_lRecordsVariant > 0 ? 1 : 0);
  const stKsbfFormat &stFormat = KSBF_C_a_stFormats[KSBF_eFormatRecords];
  char szPath[C_ulSettingPathSize];
  fn_vBuildDataPaths(szName, szPath, nullptr, stFormat.lDataKind);
  // No path could be built for the name, so there is nowhere to write.
  if (szPath[0] == '\0') return;
  std::vector<uint8_t> a_ucImage;
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateImage(1, stFormat.ulKey, stFormat.ulBlockSize, stFormat.eVariant, &a_ucImage, &stFile)) return;
  KSBF_fn_vWrite(&g_stRecords, C_lRecordsFileSize, &stFile);
  // The image is handed to the disk write only after the close, so it must stay ahead of that
  // call.
  KSBF_fn_vClose(&stFile);
  // Mend: written whole through a temporary file renamed into place; a disk that does not
  // take it (full) leaves the stored file as it was and is said in one line, and the game
  // goes on with its records in memory instead of ending on a fatal box.
  if (!PLT_fn_bWriteFileAtomic(szPath, a_ucImage.data(), a_ucImage.size())) PLT_fn_vReportWriteFailure(szPath, errno);
  g_lRecordsDisabled = 0;
}

int32_t RECORDS_fn_lInsertLapRecord(int32_t lTime, const int32_t *a_lSplits, int32_t lNbSplits, const char *szName,
                                    stLapRecordTable *p_stTable, int32_t bAcceptDuplicates) {
  if (g_lRecordsDisabled || !p_stTable) return 0;
  const int32_t c = fn_lTableCount(p_stTable->ucCount);
  // n is the index the new time would take and c the entries in use; n == c means no stored time
  // is slower.
  const int32_t n = fn_lInsertPlace(lTime, &p_stTable->a_stEntries[0].lTime, sizeof(stLapRecord), c);
  if (n == c) {
    // A full table with no slower entry leaves no place for the time.
    if (c >= C_lNbRecordEntries) return 0;
    fn_vWriteLapEntry(p_stTable, c, lTime, a_lSplits, lNbSplits, szName);
    p_stTable->ucCount = static_cast<uint8_t>(c + 1);
    return c + 1;
  }
  // Equal times sit together and n lies just past them, so the entry before n is the one to
  // compare. The same time under another name is still entered.
  if (!bAcceptDuplicates && n > 0 && p_stTable->a_stEntries[n - 1].lTime == lTime &&
      fn_bSameName(p_stTable->a_stEntries[n - 1].szName, szName))
    return 0;
  // Moves the slower entries down one place; in a full table the last one drops out. At the last
  // index there is nothing to move and the entry is simply overwritten.
  if (n < C_lNbRecordEntries - 1) {
    std::memmove(&p_stTable->a_stEntries[n + 1], &p_stTable->a_stEntries[n],
                 sizeof(stLapRecord) * static_cast<size_t>(C_lNbRecordEntries - 1 - n));
    if (c < C_lNbRecordEntries) p_stTable->ucCount = static_cast<uint8_t>(c + 1);
  }
  fn_vWriteLapEntry(p_stTable, n, lTime, a_lSplits, lNbSplits, szName);
  return n + 1;
}

int32_t RECORDS_fn_lInsertSectorRecord(int32_t lTime, const char *szName, stSectorRecordTable *p_stTable,
                                       int32_t bAcceptDuplicates) {
  if (g_lRecordsDisabled || !p_stTable) return 0;
  const int32_t c = fn_lTableCount(p_stTable->ucCount);
  const int32_t n = fn_lInsertPlace(lTime, &p_stTable->a_stEntries[0].lTime, sizeof(stSectorRecord), c);
  // Shared by the append and the insert below; a sector entry holds just a name and a time, with
  // no splits.
  auto fn_vWrite = [&](int32_t i) {
    fn_vCopyRecordName(p_stTable->a_stEntries[i].szName, szName);
    p_stTable->a_stEntries[i].lTime = lTime;
  };
  if (n == c) {
    if (c >= C_lNbRecordEntries) return 0;
    fn_vWrite(c);
    p_stTable->ucCount = static_cast<uint8_t>(c + 1);
    return c + 1;
  }
  if (!bAcceptDuplicates && n > 0 && p_stTable->a_stEntries[n - 1].lTime == lTime &&
      fn_bSameName(p_stTable->a_stEntries[n - 1].szName, szName))
    return 0;
  if (n < C_lNbRecordEntries - 1) {
    std::memmove(&p_stTable->a_stEntries[n + 1], &p_stTable->a_stEntries[n],
                 sizeof(stSectorRecord) * static_cast<size_t>(C_lNbRecordEntries - 1 - n));
    if (c < C_lNbRecordEntries) p_stTable->ucCount = static_cast<uint8_t>(c + 1);
  }
  fn_vWrite(n);
  return n + 1;
}

int32_t RECORDS_fn_lFindLapTimeRank(int32_t lTime, const stLapRecordTable *p_stTable) {
  if (g_lRecordsDisabled || !p_stTable) return 0;
  // Searches from the slowest end, so among equal times the last is found, which is where an
  // insertion puts the newest one.
  for (int32_t i = fn_lTableCount(p_stTable->ucCount); i-- > 0;)
    if (p_stTable->a_stEntries[i].lTime == lTime) return i + 1;
  return 0;
}

int32_t RECORDS_fn_lFindSectorTimeRank(int32_t lTime, const stSectorRecordTable *p_stTable) {
  if (g_lRecordsDisabled || !p_stTable) return 0;
  for (int32_t i = fn_lTableCount(p_stTable->ucCount); i-- > 0;)
    if (p_stTable->a_stEntries[i].lTime == lTime) return i + 1;
  return 0;
}

int32_t RECORDS_fn_lFindBestLapEntry(int32_t lTime, const char *szName) {
  if (g_lRecordsDisabled) return 0;
  const stLapRecordTable &t = g_stRecords.stBestLaps;
  for (int32_t i = 0; i < fn_lTableCount(t.ucCount); ++i) {
    // Times rise through the table, so the first greater one ends the search.
    if (t.a_stEntries[i].lTime > lTime) return 0;
    if (t.a_stEntries[i].lTime == lTime && fn_bSameName(t.a_stEntries[i].szName, szName)) return i + 1;
  }
  return 0;
}

int32_t RECORDS_fn_lFindBestLapSplitEntry(int32_t lSplit, int32_t lTime, const char *szName) {
  if (g_lRecordsDisabled || lSplit < 0 || lSplit >= C_lNbRecordSplits) return 0;
  const stLapRecordTable &t = g_stRecords.stBestLaps;
  // Entries are ordered by lap time, not by split, so the whole table has to be searched with no
  // early stop.
  for (int32_t i = 0; i < fn_lTableCount(t.ucCount); ++i)
    if (t.a_stEntries[i].a_lSplits[lSplit] == lTime && fn_bSameName(t.a_stEntries[i].szName, szName)) return i + 1;
  return 0;
}

int32_t RECORDS_fn_lFindSectorEntry(int32_t lSector, int32_t lTime, const char *szName) {
  if (g_lRecordsDisabled || lSector < 0 || lSector >= C_lNbRecordSectors) return 0;
  const stSectorRecordTable &t = g_stRecords.a_stSectors[lSector];
  for (int32_t i = 0; i < fn_lTableCount(t.ucCount); ++i)
    if (t.a_stEntries[i].lTime == lTime && fn_bSameName(t.a_stEntries[i].szName, szName)) return i + 1;
  return 0;
}

int32_t RECORDS_fn_bStoreBestSplits(int32_t lRaceTime, const int32_t *a_lLap1, const int32_t *a_lLap2,
                                    const int32_t *a_lLap3) {
  if (g_lRecordsDisabled) return 0;
  const stLapRecordTable &t = g_stRecords.stRaces;
  // Call this before the race time is inserted: afterwards the first entry would already hold that
  // time, and the >= test would refuse it. A tie keeps the older splits.
  if (t.ucCount != 0 && lRaceTime >= t.a_stEntries[0].lTime) return 0;
  const int32_t *a_p_lLaps[C_lNbRecordLaps] = {a_lLap1, a_lLap2, a_lLap3};
  const size_t ulBytes = sizeof(int32_t) * static_cast<size_t>(RECORDS_fn_lNbTimingSectors());
  // A missing lap keeps the splits stored earlier. Each given array must hold at least as many
  // values as there are timing sectors; names and times of these entries are not changed here.
  for (int32_t l = 0; l < C_lNbRecordLaps; ++l)
    if (a_p_lLaps[l]) std::memcpy(g_stRecords.a_stBestRaceLaps[l].a_lSplits, a_p_lLaps[l], ulBytes);
  return 1;
}

void RECORDS_fn_vGetDefaultTimeRange(int32_t lBase, int32_t lCount, int32_t *p_lFirst, int32_t *p_lStep) {
  if (p_lFirst) *p_lFirst = lBase;
  // Mend: without entries there is no step (no division by zero).
  if (p_lStep) *p_lStep = lCount > 0 ? lBase / (4 * lCount) : 0;
}

void RECORDS_fn_vDistributeTime(int32_t lCount, int32_t lTotal, const int32_t *a_lReference, int32_t *a_lValues) {
  if (lCount <= 0 || !a_lReference || !a_lValues) return;
  int64_t llRefSum = 0, llValueSum = 0;
  for (int32_t i = 0; i < lCount; ++i) {
    llRefSum += a_lReference[i];
    llValueSum += a_lValues[i];
  }
  // A total of 0 means the sum already in a_lValues is shared out anew, so that array is input as
  // well as output.
  const int32_t lT = lTotal != 0 ? lTotal : static_cast<int32_t>(llValueSum);
  int64_t llGiven = 0;
  for (int32_t i = 0; i < lCount - 1; ++i) {
    // Mend: reference values adding up to zero share nothing out: the last part takes the whole.
    const double dPart = llRefSum != 0 ? static_cast<double>(a_lReference[i]) / static_cast<double>(llRefSum) * lT : 0;
    const double dClamped = dPart > 2147483647.0 ? 2147483647.0 : (dPart < -2147483648.0 ? -2147483648.0 : dPart);
    a_lValues[i] = static_cast<int32_t>(dClamped);
    llGiven += a_lValues[i];
  }
  // The last part takes what truncation left over, so the parts add up to the total. Sharing 100
  // over references 1, 1, 1 gives 33, 33 and 34.
  a_lValues[lCount - 1] = static_cast<int32_t>(lT - llGiven);
}

const char *RECORDS_fn_p_szPickDefaultName(uint32_t ulAvoidMask, const char (*a_szNames)[C_lRecordNameSize]) {
  if (!a_szNames) return nullptr;
  int32_t k = 0;
  // First counts the names allowed, then draws a number from 1 to k and walks the allowed names
  // down to it, so avoided names need no second draw.
  for (int32_t b = 0; b < C_lNbDefaultRecordNames; ++b)
    if (!(ulAvoidMask & (1u << b))) ++k;
  // Mend: with every name avoided there is none to pick (no division by zero).
  if (k == 0) return nullptr;
  int32_t r = RECORDS_fn_lRandom() % k + 1;
  for (int32_t b = 0; b < C_lNbDefaultRecordNames; ++b)
    if (!(ulAvoidMask & (1u << b)) && --r == 0) return a_szNames[b];
  return nullptr;
}

void RECORDS_fn_vBuildDefaultRecords() {
  // Clearing comes before the test, so outside time attack, or without reference times, the tables
  // are left empty rather than holding the last circuit's records.
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  if (!(g_ulRaceOptions & C_ulRecordsTimeAttack) || g_a_lCircuitRecordReference[0] == 0 ||
      g_a_lCircuitRecordReference[3] == 0)
    return;
  const int32_t lSectors = RECORDS_fn_lNbTimingSectors();
  stLapRecordTable &stRaces = g_stRecords.stRaces, &stLaps = g_stRecords.stBestLaps;
  stRaces.ucCount = C_lNbRecordEntries;
  stRaces.ucNbSplits = C_lNbRecordLaps;
  stLaps.ucCount = C_lNbRecordEntries;
  stLaps.ucNbSplits = static_cast<uint8_t>(lSectors);
  // The project's seeded generator in place of the clock: the same race seed gives the same tables.
  RECORDS_fn_vSeedRandom(g_ulRaceSeed);
  int32_t lFirst = 0, lStep = 0;
  RECORDS_fn_vGetDefaultTimeRange(g_a_lCircuitRecordReference[C_lReferenceLapWord], C_lNbRecordEntries, &lFirst,
                                  &lStep);
  const int32_t *a_lSectorRefs = &g_a_lCircuitRecordReference[C_lReferenceSectorWord];
  for (int32_t l = 0; l < C_lNbRecordEntries; ++l) {
    // Wrapped 32-bit sums: the reference times come from the circuit file.
    const int32_t lLap = static_cast<int32_t>(static_cast<int64_t>(lFirst) + static_cast<int64_t>(l) * lStep);
    // A default race is three laps, each a sixteenth slower than the matching best lap: a lap of
    // 60000 gives 3 * 60000 + 3 * 3750 = 191250.
    const int32_t lRace = static_cast<int32_t>(3 * static_cast<int64_t>(lLap) + 3 * static_cast<int64_t>(lLap >> 4));
    stLapRecord &stLapEntry = stLaps.a_stEntries[l];
    stLapRecord &stRaceEntry = stRaces.a_stEntries[l];
    stLapEntry.lTime = lLap;
    stRaceEntry.lTime = lRace;
    stRaceEntry.a_lSplits[0] = lRace / 3;
    stRaceEntry.a_lSplits[1] = lRace / 3;
    // The third lap takes the remainder, so the three always add up to the race time.
    stRaceEntry.a_lSplits[2] = lRace - 2 * (lRace / 3);
    // A mask of 0 avoids no name, so the same name may appear more than once in a table.
    fn_vCopyRecordName(stLapEntry.szName, RECORDS_fn_p_szPickDefaultName(0, g_a_szDefaultRecordNames));
    fn_vCopyRecordName(stRaceEntry.szName, RECORDS_fn_p_szPickDefaultName(0, g_a_szDefaultRecordNames));
    RECORDS_fn_vDistributeTime(lSectors, lLap, a_lSectorRefs, stLapEntry.a_lSplits);
  }
  for (int32_t s = 0; s < lSectors; ++s) {
    stSectorRecordTable &t = g_stRecords.a_stSectors[s];
    t.ucCount = C_lNbRecordEntries;
    // Each sector table starts from its own reference time, so its entries are not the splits of
    // the default laps above.
    RECORDS_fn_vGetDefaultTimeRange(a_lSectorRefs[s], C_lNbRecordEntries, &lFirst, &lStep);
    for (int32_t j = 0; j < C_lNbRecordEntries; ++j) {
      t.a_stEntries[j].lTime = static_cast<int32_t>(static_cast<int64_t>(lFirst) + static_cast<int64_t>(j) * lStep);
      fn_vCopyRecordName(t.a_stEntries[j].szName, RECORDS_fn_p_szPickDefaultName(0, g_a_szDefaultRecordNames));
    }
  }
  // The best race's three laps all start with the splits of the fastest default lap; their names
  // and times stay zero from the clearing above.
  for (stLapRecord &e : g_stRecords.a_stBestRaceLaps)
    std::memcpy(e.a_lSplits, stLaps.a_stEntries[0].a_lSplits, sizeof(int32_t) * static_cast<size_t>(lSectors));
}
