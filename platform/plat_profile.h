// Profile (ini) files with the classic semantics: section and key names match
// case-insensitively, missing keys give the default, writing a key keeps every
// other line of the file as it was.
#pragma once
#include <cstddef>

// Copies the value (or szDefault) bounded into szOut; returns the length copied.
size_t PLT_fn_ulGetProfileString(const char *szSection, const char *szKey, const char *szDefault, char *szOut,
                                 size_t ulOutSize, const char *szFile);
// Integer value (leading decimal digits, optional sign), or lDefault.
long PLT_fn_lGetProfileInt(const char *szSection, const char *szKey, long lDefault, const char *szFile);
// Writes or replaces the key (szValue NULL deletes it); creates the file and section when
// needed. The file is rewritten atomically; one that cannot be written (a full disk) stays as
// it was, and the program says so in one line on stderr (PLT_fn_vReportWriteFailure).
bool PLT_fn_bWriteProfileString(const char *szSection, const char *szKey, const char *szValue, const char *szFile);
// Writes several keys of one section (a null value deletes its key) in one rewrite of the
// file, which ends as after PLT_fn_bWriteProfileString of each key in turn. False (and the
// file as it was) when it cannot be written or a key is null.
bool PLT_fn_bWriteProfileStrings(const char *szSection, const char *const *a_szKeys, const char *const *a_szValues,
                                 size_t ulCount, const char *szFile);
// The first line (1-based) that is neither blank, a comment (';' or '#'), a "[section]"
// header nor a "key = value" line, with its text (bounded copy) and how many such lines
// the file has; 0 when every line can be used or the file cannot be read.
long PLT_fn_lFirstUnusableProfileLine(const char *szFile, char *szText, size_t ulTextSize, long *p_lCount);
