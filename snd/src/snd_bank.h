// Sound banks: the bank list "z9.sbl" and the bank files with their events, resources
// and data sections. Bank form (little-endian):
//   list: entries of 28 bytes {name[16], size u32, state u32, address u32}
//   bank: 36-byte header (nine u32: word 0, event table offset, event count, resource
//         table offset, resource count, MPEG section offset (end of the part kept in
//         memory), MIDI section offset, sample section offset, end of the sample section),
//         events of 32 bytes, resources of 92 bytes, then the data area of the composite
//         types (offsets in it are relative to the end of the resource table):
//         switch cases {handle u32, value i32}; split ranges of 36 bytes; sequence
//         elements of 16 bytes {three words, resource handle}; theme parts of 12 bytes
//         {resource handle, transition table offset, count} and transitions of 8 bytes
//         {theme handle (-1 any), resource handle}. Handles are bank index x 65536 + index.
// In memory every record is native (addresses instead of handles); the lists of the
// composite types are native arrays of their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "snd/src/snd_types.h"

constexpr uint32_t C_ulSndListEntrySize = 28;
constexpr uint32_t C_ulSndBankHeaderSize = 36;
constexpr uint32_t C_ulSndEventSize = 32;
constexpr uint32_t C_ulSndResourceSize = 92;
constexpr int32_t C_lSndNoHandle = -1;
// Bounds of the composite types (a malformed bank cannot ask for more).
constexpr int32_t C_lSndMaxCases = 256;
constexpr int32_t C_lSndMaxRanges = 64;
constexpr int32_t C_lSndMaxElements = 1024;
constexpr int32_t C_lSndMaxParts = 256;
constexpr int32_t C_lSndMaxTransitions = 64;
constexpr int32_t C_lSndMaxSwitchDepth = 16;

enum eSndEventType : int32_t {
  EVT_SON_PLAY = 1,
  EVT_SON_STOP = 2,
  EVT_SON_STOP_ALL = 3,
  EVT_SON_STOP_N_GO = 4,
  EVT_SON_STOP_N_GO_CROSSFADE = 5,
  EVT_SON_PITCH = 6,
  EVT_SON_VOLUME = 7,
  EVT_SON_PAN = 8,
  EVT_SON_EFFET = 9
};

struct stSoundEvent {
  int32_t lId;
  int32_t eType;
  int32_t a_lWords[6];           // words 2..7 as stored (handles before the link)
  stSoundResource *p_stResource; // play, pitch, volume, pan: the resource
  stSoundEvent *p_stEvent;       // stop: the event stopped; stop-and-go: the event to stop
  stSoundEvent *p_stNextEvent;   // stop-and-go: the event sent next
};

enum eSndBankState : uint32_t { C_ulBankUnloaded = 0, C_ulBankLoaded = 1, C_ulBankToLoad = 2, C_ulBankToUnload = 3 };

struct stSndBankHeader {
  uint32_t a_ulWords[9];
};

struct stSndBank {
  stSndBankHeader stHeader;
  uint8_t *p_ucBlock; // the file from offset 0 to word 5, then the sections kept
  uint32_t ulBlockSize;
  stSoundEvent *p_stEvents; // native tables
  int32_t lNbEvents;
  stSoundResource *p_stResources;
  int32_t lNbResources;
  void **p_p_vLists; // the native lists of the composite resources, freed with the bank
  int32_t lNbLists;
};

struct stBankListEntry {
  char szName[16];
  uint32_t ulSize;
  uint32_t ulState;
  stSndBank *p_stBank; // null when not loaded
  bool bFailed;        // its file could not be used (reported once)
};

extern stBankListEntry *g_p_stBankList;
extern int32_t g_lNbBanks;

void SND_fn_vLoadBankList(const char *szName);
void SND_fn_vFreeBankList();
int32_t SND_fn_lGetNumberOfBanks();
int32_t SND_fn_vMarkAllBanksToUnload();
int32_t SND_fn_vRequestBank(int32_t lBank);
int32_t SND_fn_vCommitBanks();
void SND_fn_vUnloadBank(int32_t lBank);
stSoundEvent *SND_fn_p_stGetEvent(int32_t lHandle);
stSoundResource *SND_fn_p_stGetResource(int32_t lHandle);
void SND_fn_vLoadBankHeader(int32_t lBank);
void SND_fn_vLoadBankData(int32_t lBank);
void SND_fn_vLinkEventRefs(stSoundEvent *p_stEvent);
void SND_fn_vLoadBankWhole(int32_t lBank);

// Parses the 92 bytes of a resource record into its disk form.
void SND_fn_vParseResourceDisk(const uint8_t *p_ucRecord, stSoundResourceDisk *p_stDisk);
// The data area of the bank being converted, for the conversions of the composite types:
// each list they read is checked against it.
struct stSndDataArea {
  const uint8_t *p_ucBegin;
  uint32_t ulSize;
  stSndBank *p_stBank; // receives the native lists
  const char *szFile;  // named by a file error
  bool bFailed;
};
extern stSndDataArea *g_p_stSndDataArea;
// A native list of a composite resource, owned by the bank being converted.
void *SND_fn_p_vNewBankList(size_t ulBytes);
// The engine's file error on a bank: warning 25 naming the file and what is wrong, and one
// log line; each file is reported once per bank list.
void SND_fn_vBankFileError(const char *szFile, const char *szWhat = "its layout does not fit the file");
