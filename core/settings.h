// Start-up settings, language, data-file locator and the start-up services
// called by the program entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t C_ulSettingPathSize = 256;

extern char g_szInstallDir[C_ulSettingPathSize];
extern char g_szIniFile[C_ulSettingPathSize];
extern char g_szLanguage[32];
extern int32_t g_bIniConfiguration;
// Root of the game CD (ends with a separator), "NULL" when none was found.
extern char g_szCdRoot[C_ulSettingPathSize];
extern int32_t g_bCdFound;
extern int32_t g_lCpuClass;
extern uint8_t g_ucPixelFormat;
extern uint16_t g_a_uwPixel555To565[32768];

// Known languages, in table order (the index is used elsewhere).
constexpr int32_t C_lNbLanguages = 6;
extern const char *const g_a_szLanguageName[C_lNbLanguages];

constexpr const char *C_szIniSubPath = "\\Orvane\\Orvan.ini";
constexpr const char *C_szIniSection = "Z9";
constexpr const char *C_szLanguageFile = "Langue.CFG";
constexpr const char *C_szGameCdLabel = "Zarn2_0";

// Data kind of a file: its folder under the installation directory and the CD.
enum eDataKind : int32_t {
  eDataKindVoitures = 1,
  eDataKindCircuits = 2,
  eDataKindPolices = 3,
  eDataKindDicos = 4,
  eDataKindMimg = 5,
  eDataKindMimgLanguage = 6,
  eDataKindScripts = 7,
  eDataKindRecords = 8,
  eDataKindChShip = 9,
  eDataKindParams = 10,
  eDataKindScope = 11,
  eDataKindCom = 12,
  eDataKindVideo = 13,
  eDataKindResson = 14,
  eDataKindAnims = 15,
};
constexpr int32_t C_lFirstDataKind = 1;
constexpr int32_t C_lLastDataKind = 15;
// Kinds 8 to 12 exist only under the installation directory.
constexpr bool fn_bIsInstallOnlyKind(int32_t lKind) { return lKind >= 8 && lKind <= 12; }
// Folder of a kind relative to the installation directory (language folders get
// the language appended); NULL for a kind outside 1..15.
const char *fn_szDataKindFolder(int32_t lKind);

// File-creation arguments of the locator, with the numbers the game passes.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_SHARE_READ = 0x1u;
constexpr uint32_t FILE_SHARE_WRITE = 0x2u;
constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr uint32_t FILE_FLAG_RANDOM_ACCESS = 0x10000000u;

// An open data file. A file created or truncated for writing is written to a
// temporary file renamed into place at close, so a crash never leaves it truncated.
struct stDataFile;
typedef stDataFile *tdhDataFile;
constexpr tdhDataFile C_hInvalidDataFile = nullptr;

bool fn_bReadDataFile(tdhDataFile hFile, void *p_vDest, size_t ulCount, size_t *p_ulRead);
bool fn_bWriteDataFile(tdhDataFile hFile, const void *p_vSource, size_t ulCount);
// Moves the file position (origin 0 start, 1 current, 2 end); false on failure.
bool fn_bSeekDataFile(tdhDataFile hFile, int64_t llOffset, int iOrigin);
int64_t fn_llTellDataFile(tdhDataFile hFile);
// Size in bytes, -1 when unknown.
int64_t fn_llDataFileSize(tdhDataFile hFile);
// The stream, for text readers (fn_szReadConfigLine).
FILE *fn_p_xDataFileStream(tdhDataFile hFile);
// Closes the file; a file written through a temporary file is renamed into place.
// False when the data could not be completed.
bool fn_bCloseDataFile(tdhDataFile hFile);
// Opens a file by its full path with the locator's arguments (no folder, no CD).
// Closes every handle still open (files a fatal error left behind in a fuzzing run);
// returns how many.
size_t fn_ulCloseAbandonedDataFiles();
tdhDataFile fn_hOpenFilePath(const char *szPath, uint32_t ulAccess, uint32_t ulDisposition);

// User message of the insert-CD box.
constexpr uint32_t C_ulMsgAskForGameCd = 1077;

void fn_vReadStartupSettings(char *szCommandLine);
// Network play's trace channels: the link set-up and the sessions with the lobby. With
// ZARN_NET_TRACE=1 both are switched on (their lines go to the folder Log).
constexpr uint16_t C_uwNetLinkTraceChannel = 15;
constexpr uint16_t C_uwNetPlayTraceChannel = 16;
void fn_vApplyNetTraceSetting();
// After the start-up settings: is there an installation to run? False, with one line for
// the user in szError, when the ini file or its Directory line is missing or the folder it
// names lacks the first file the game reads (its intro picture).
bool fn_bCheckInstallation(char *szError, size_t ulErrorSize);
// The file the installation check looks for, relative to the installation folder.
constexpr const char *C_szInstallCheckFile = "Z9Data\\Images\\intro.bmp";
// The race settings of the ini file against the human players the race will have: the
// player views ("Z9TMP_NBVIEWS": 0 one view, 1 a split screen for two players) must agree
// with them. Returns false with one line (no trailing newline) naming the keys in szError.
bool fn_bCheckPlayerSettings(int32_t lHumans, char *szError, size_t ulErrorSize);
// Step 1 of the start-up settings alone: leaves in the buffer the language named
// by "-l:" (or the remaining text when none matches).
void fn_vParseLanguageSwitch(char *szCommandLine);
bool fn_bIsKnownLanguage();
int32_t fn_lGetLanguageIndex(const char *szName);
// Looks for the game CD; sets g_szCdRoot and g_bCdFound. Returns the root or NULL.
const char *fn_szFindGameCdDrive();
// Writes the full paths (C_ulSettingPathSize bytes each; either may be NULL). A path
// that cannot be built (kind outside 1..15, kinds 8 to 12 for the CD, too long) is "".
// With ZARN_RECORDS_DIR set, the first path of a records file, and of a file of the
// sequence folder (ghosts, saved laps), lies in that folder.
void fn_vBuildDataPaths(const char *szName, char *szInstallPath, char *szCdPath, int32_t lKind);
// The installation's path of a data file (C_ulSettingPathSize bytes; "" when it cannot be
// built), even where the copy keeps files of that kind in a folder of its own.
void fn_vBuildInstallationPath(const char *szName, int32_t lKind, char *szOut);
// Opens a data file: installation copy first, then for reading the CD, asking for
// the CD until it is there or the player cancels (which ends the program).
tdhDataFile fn_hOpenDataFile(const char *szName, uint32_t ulAccess, uint32_t ulShareMode, void *p_vSecurity,
                             uint32_t ulDisposition, uint32_t ulFlags, void *p_vTemplate, int32_t lKind);
// The insert-CD box; runs on the main thread (user message 1077). 1 (OK) to try again.
long fn_lAskForGameCd();

// Processor classes 1 to 8 of the identification table, 255 for anything else.
constexpr int32_t C_lCpuClassUnknown = 255;
// The class given to a processor the table does not know (the newest family of the table).
constexpr int32_t C_lCpuClassBestKnown = 4;
int32_t fn_lClassifyCpu(bool bHasIdentification, const char *szVendor, uint32_t ulFamily, uint32_t ulModel,
                        bool bDivisionLeavesFlagsClear);
void fn_vDetectCpuClass();
void fn_vCheckGlideVertexLayout();
// True when the renderer's vertex positions match the board's vertex record.
bool fn_bGlideVertexLayoutValid();
void fn_vBuildPixelConversionTable();
