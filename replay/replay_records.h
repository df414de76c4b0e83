// Lap-record tables and the records file. Per circuit and race kind the game keeps the
// best races, the best laps, the best time of each timing sector and the sector times of
// the three laps of the best race, fifteen entries per table, in one 3676-byte block that
// is also the exact content of the circuit's records file (a scrambled-block file with one
// entry). Times are 16.16 seconds; rank 1 is the smallest time.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t C_lRecordNameSize = 20;
constexpr int32_t C_lNbRecordEntries = 15;
constexpr int32_t C_lNbRecordSplits = 8;
constexpr int32_t C_lNbRecordSectors = 5;
constexpr int32_t C_lNbRecordLaps = 3;
constexpr int32_t C_lNbDefaultRecordNames = 21;
constexpr int32_t C_lRecordsFileSize = 3676;
// The circuit's reference times (words of the circuit file).
constexpr int32_t C_lNbRecordReferenceWords = 14;
constexpr int32_t C_lReferenceLapWord = 2;
constexpr int32_t C_lReferenceSectorWord = 9;

struct stLapRecord {
  char szName[C_lRecordNameSize];
  int32_t lTime;
  int32_t a_lSplits[C_lNbRecordSplits];
};
struct stSectorRecord {
  char szName[C_lRecordNameSize];
  int32_t lTime;
};
struct stLapRecordTable {
  stLapRecord a_stEntries[C_lNbRecordEntries];
  uint8_t ucCount;
  uint8_t ucNbSplits;
  uint8_t a_ucPad[2];
};
struct stSectorRecordTable {
  stSectorRecord a_stEntries[C_lNbRecordEntries];
  uint8_t ucCount;
  uint8_t a_ucPad[3];
};
struct stRecordsFile {
  stLapRecordTable stRaces;                      // splits: the lap times
  stLapRecord a_stBestRaceLaps[C_lNbRecordLaps]; // only the splits: sector times of each lap
  stLapRecordTable stBestLaps;                   // splits: the sector times of the lap
  stSectorRecordTable a_stSectors[C_lNbRecordSectors];
};
static_assert(sizeof(stLapRecord) == 56, "lap record layout");
static_assert(sizeof(stSectorRecord) == 24, "sector record layout");
static_assert(sizeof(stLapRecordTable) == 844, "lap table layout");
static_assert(sizeof(stSectorRecordTable) == 364, "sector table layout");
static_assert(offsetof(stRecordsFile, a_stBestRaceLaps) == 844, "records block layout");
static_assert(offsetof(stRecordsFile, stBestLaps) == 1012, "records block layout");
static_assert(offsetof(stRecordsFile, a_stSectors) == 1856, "records block layout");
static_assert(sizeof(stRecordsFile) == C_lRecordsFileSize, "records block layout");

extern stRecordsFile g_stRecords;
// Non-zero: every insertion and look-up gives 0 and the save does nothing (until the next load).
extern int32_t g_lRecordsDisabled;
extern int32_t g_a_lCircuitRecordReference[C_lNbRecordReferenceWords];
// Race kind of the records file: the difficulty outside time attack (1 easy, 4 hard), and
// the variant (when positive the file name begins with "-").
extern int32_t g_lDifficulty;
extern int32_t g_lRecordsVariant;
extern const char g_a_szDefaultRecordNames[C_lNbDefaultRecordNames][C_lRecordNameSize];

void RECORDS_fn_vLoadRecordsFile(const char *szCircuit, int32_t bVariant);
void RECORDS_fn_vSaveRecordsFile(const char *szCircuit);
void RECORDS_fn_vBuildRecordsFileName(char *szOut, size_t ulOutSize, const char *szCircuit, int32_t bVariant);
void RECORDS_fn_vBuildDefaultRecords();
// The rank of the new entry (1..15), 0 when not entered.
int32_t RECORDS_fn_lInsertLapRecord(int32_t lTime, const int32_t *a_lSplits, int32_t lNbSplits, const char *szName,
                                    stLapRecordTable *p_stTable, int32_t bAcceptDuplicates);
int32_t RECORDS_fn_lInsertSectorRecord(int32_t lTime, const char *szName, stSectorRecordTable *p_stTable,
                                       int32_t bAcceptDuplicates);
int32_t RECORDS_fn_lFindLapTimeRank(int32_t lTime, const stLapRecordTable *p_stTable);
int32_t RECORDS_fn_lFindSectorTimeRank(int32_t lTime, const stSectorRecordTable *p_stTable);
int32_t RECORDS_fn_lFindBestLapEntry(int32_t lTime, const char *szName);
int32_t RECORDS_fn_lFindBestLapSplitEntry(int32_t lSplit, int32_t lTime, const char *szName);
int32_t RECORDS_fn_lFindSectorEntry(int32_t lSector, int32_t lTime, const char *szName);
int32_t RECORDS_fn_bStoreBestSplits(int32_t lRaceTime, const int32_t *a_lLap1, const int32_t *a_lLap2,
                                    const int32_t *a_lLap3);
void RECORDS_fn_vGetDefaultTimeRange(int32_t lBase, int32_t lCount, int32_t *p_lFirst, int32_t *p_lStep);
void RECORDS_fn_vDistributeTime(int32_t lCount, int32_t lTotal, const int32_t *a_lReference, int32_t *a_lValues);
const char *RECORDS_fn_p_szPickDefaultName(uint32_t ulAvoidMask, const char (*a_szNames)[C_lRecordNameSize]);

// The number of timing sectors the tables keep (the circuit's, at most 5).
int32_t RECORDS_fn_lNbTimingSectors();
// The records content of a file image: false when the bytes are not a usable records file
// (then nothing is changed). Counts, split counts and names are brought into range.
bool RECORDS_fn_bDecodeRecordsImage(const uint8_t *p_ucFile, size_t ulSize, stRecordsFile *p_stOut);
// Brings the counts, split counts and names of a block into range.
void RECORDS_fn_vClampRecords(stRecordsFile *p_stBlock);
// The generator of the default tables (0..32767), seeded by the default build.
void RECORDS_fn_vSeedRandom(uint32_t ulSeed);
int32_t RECORDS_fn_lRandom();
