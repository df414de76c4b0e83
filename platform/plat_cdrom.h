// The game CD: a mounted volume found by its label through the system's disk
// labels and mount table, or a folder named by the setting ZARN_CD_DIR.
#pragma once
#include <cstddef>

constexpr const char *PLT_C_szMountTable = "/proc/self/mounts";
constexpr const char *PLT_C_szDiskLabelDir = "/dev/disk/by-label";

// Scans szLabelDir (entries named by label, "\x20" style escapes, links to the
// devices) and the mount table szMountTable for a CD file system (iso9660, udf)
// whose label equals szLabel exactly; writes its mount point, with a trailing
// '/', into szOut. False when none (or szOut too small).
bool PLT_fn_bFindMountedVolume(const char *szLabel, const char *szMountTable, const char *szLabelDir, char *szOut,
                               size_t ulOutSize);
// The game CD's root: the folder of ZARN_CD_DIR when that is set (found when it
// exists), else the mounted volume labelled szLabel. Trailing '/' included.
bool PLT_fn_bFindGameCd(const char *szLabel, char *szOut, size_t ulOutSize);
// Decodes the label escapes of a disk-label entry ("\x20" -> ' '); false when malformed.
bool PLT_fn_bDecodeLabelName(const char *szEntry, char *szOut, size_t ulOutSize);
