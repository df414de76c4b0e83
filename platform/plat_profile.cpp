// Profile (ini) files. Lines are kept exactly as read; only the line of the
// key being written changes, so comments and layout survive every write.
#include "platform/plat_profile.h"

#include "platform/plat_path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <strings.h>

namespace {

struct stLine {
  std::string szText; // without its line end
  std::string szEnd;  // "\r\n", "\n" or "" for a last line without one
};

// One read-modify-write at a time within the process.
std::mutex g_xProfileLock;

bool fn_bIsBlank(char c) { return c == ' ' || c == '\t'; }

std::string fn_szTrim(const std::string &szText) {
  size_t ulBegin = 0, ulEnd = szText.size();
  while (ulBegin < ulEnd && fn_bIsBlank(szText[ulBegin])) ++ulBegin;
  while (ulEnd > ulBegin && (fn_bIsBlank(szText[ulEnd - 1]) || szText[ulEnd - 1] == '\r')) --ulEnd;
  return szText.substr(ulBegin, ulEnd - ulBegin);
}

// The whole file ("" when it cannot be read).
std::string fn_szReadAll(const char *szFile) {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  if (!PLT_fn_bReadWholeFile(szFile, &p_ucData, &ulSize)) return std::string();
  std::string szAll(reinterpret_cast<const char *>(p_ucData), ulSize);
  delete[] p_ucData;
  return szAll;
}

std::vector<stLine> fn_a_stSplitLines(const std::string &szAll) {
  std::vector<stLine> a_stLines;
  size_t ulPos = 0;
  while (ulPos < szAll.size()) {
    size_t ulNl = szAll.find('\n', ulPos);
    stLine stL;
    if (ulNl == std::string::npos) {
      stL.szText = szAll.substr(ulPos);
      ulPos = szAll.size();
    } else {
      size_t ulTextEnd = (ulNl > ulPos && szAll[ulNl - 1] == '\r') ? ulNl - 1 : ulNl;
      stL.szText = szAll.substr(ulPos, ulTextEnd - ulPos);
      stL.szEnd = szAll.substr(ulTextEnd, ulNl + 1 - ulTextEnd);
      ulPos = ulNl + 1;
    }
    a_stLines.push_back(std::move(stL));
  }
  return a_stLines;
}

std::vector<stLine> fn_a_stReadLines(const char *szFile) { return fn_a_stSplitLines(fn_szReadAll(szFile)); }

// A section header gives its name.
bool fn_bParseSection(const std::string &szText, std::string &szName) {
  std::string szT = fn_szTrim(szText);
  if (szT.empty() || szT[0] != '[') return false;
  size_t ulClose = szT.find(']');
  szName = fn_szTrim(szT.substr(1, ulClose == std::string::npos ? std::string::npos : ulClose - 1));
  return true;
}

// A "key = value" line gives its trimmed key and value.
bool fn_bParseKey(const std::string &szText, std::string &szKey, std::string &szValue) {
  size_t ulEq = szText.find('=');
  if (ulEq == std::string::npos) return false;
  szKey = fn_szTrim(szText.substr(0, ulEq));
  szValue = fn_szTrim(szText.substr(ulEq + 1));
  return true;
}

// Where a key stands in the file.
struct stPlace {
  long lSectionLine = -1; // header of the first matching section
  long lLastKeyLine = -1; // last key line of that section
  long lKeyLine = -1;     // the key itself
  std::string szValue;
};

stPlace fn_stFind(const std::vector<stLine> &a_stLines, const char *szSection, const char *szKey) {
  stPlace stP;
  bool bIn = false;
  bool bFirstSection = false;
  for (size_t i = 0; i < a_stLines.size(); ++i) {
    std::string szName, szK, szV;
    if (fn_bParseSection(a_stLines[i].szText, szName)) {
      bIn = strcasecmp(szName.c_str(), szSection) == 0;
      bFirstSection = bIn && stP.lSectionLine < 0;
      if (bFirstSection) {
        stP.lSectionLine = static_cast<long>(i);
        stP.lLastKeyLine = static_cast<long>(i);
      }
      continue;
    }
    if (!bIn || !fn_bParseKey(a_stLines[i].szText, szK, szV)) continue;
    if (bFirstSection) stP.lLastKeyLine = static_cast<long>(i);
    if (stP.lKeyLine < 0 && strcasecmp(szK.c_str(), szKey) == 0) {
      stP.lKeyLine = static_cast<long>(i);
      stP.szValue = szV;
    }
  }
  return stP;
}

size_t fn_ulCopyBounded(const std::string &szValue, char *szOut, size_t ulOutSize) {
  if (szOut == nullptr || ulOutSize == 0) return 0;
  size_t ulLen = std::min(szValue.size(), ulOutSize - 1);
  std::memcpy(szOut, szValue.data(), ulLen);
  szOut[ulLen] = '\0';
  return ulLen;
}

} // namespace

size_t PLT_fn_ulGetProfileString(const char *szSection, const char *szKey, const char *szDefault, char *szOut,
                                 size_t ulOutSize, const char *szFile) {
  std::string szValue = szDefault != nullptr ? szDefault : "";
  if (szSection != nullptr && szKey != nullptr && szFile != nullptr) {
    std::lock_guard<std::mutex> xG(g_xProfileLock);
    stPlace stP = fn_stFind(fn_a_stReadLines(szFile), szSection, szKey);
    if (stP.lKeyLine >= 0) szValue = stP.szValue;
  }
  return fn_ulCopyBounded(szValue, szOut, ulOutSize);
}

long PLT_fn_lGetProfileInt(const char *szSection, const char *szKey, long lDefault, const char *szFile) {
  char szValue[256];
  if (PLT_fn_ulGetProfileString(szSection, szKey, "", szValue, sizeof szValue, szFile) == 0) return lDefault;
  const char *p = szValue;
  bool bNegative = false;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  if (*p < '0' || *p > '9') return lDefault;
  // Saturates rather than overflowing on absurd values.
  long lValue = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int lDigit = *p - '0';
    if (!bNegative) lValue = (lValue > (LONG_MAX - lDigit) / 10) ? LONG_MAX : lValue * 10 + lDigit;
    else lValue = (lValue < (LONG_MIN + lDigit) / 10) ? LONG_MIN : lValue * 10 - lDigit;
  }
  return lValue;
}

namespace {

// One write of a key (szValue null deletes it) made to the file's text; false when the text
// stays as it was without being rewritten (a key deleted that was not there).
bool fn_bApplyWrite(std::string &szAll, const char *szSection, const char *szKey, const char *szValue) {
  std::vector<stLine> a_stLines = fn_a_stSplitLines(szAll);
  stPlace stP = fn_stFind(a_stLines, szSection, szKey);

  // New lines follow the file's own line ends.
  std::string szEol = "\n";
  for (const stLine &stL : a_stLines)
    if (!stL.szEnd.empty()) {
      szEol = stL.szEnd;
      break;
    }
  std::string szNewLine = std::string(szKey) + "=" + (szValue != nullptr ? szValue : "");

  if (szValue == nullptr) {
    if (stP.lKeyLine < 0) return false; // nothing to delete
    a_stLines.erase(a_stLines.begin() + stP.lKeyLine);
  } else if (stP.lKeyLine >= 0) {
    a_stLines[static_cast<size_t>(stP.lKeyLine)].szText = szNewLine;
  } else {
    if (!a_stLines.empty() && a_stLines.back().szEnd.empty()) a_stLines.back().szEnd = szEol;
    if (stP.lSectionLine >= 0) {
      size_t ulAt = static_cast<size_t>(stP.lLastKeyLine) + 1;
      a_stLines.insert(a_stLines.begin() + static_cast<long>(ulAt), stLine{szNewLine, szEol});
    } else {
      if (!a_stLines.empty() && !fn_szTrim(a_stLines.back().szText).empty()) a_stLines.push_back(stLine{"", szEol});
      a_stLines.push_back(stLine{"[" + std::string(szSection) + "]", szEol});
      a_stLines.push_back(stLine{szNewLine, szEol});
    }
  }

  szAll.clear();
  for (const stLine &stL : a_stLines) szAll += stL.szText + stL.szEnd;
  return true;
}

} // namespace

bool PLT_fn_bWriteProfileString(const char *szSection, const char *szKey, const char *szValue, const char *szFile) {
  return PLT_fn_bWriteProfileStrings(szSection, &szKey, &szValue, 1, szFile);
}

bool PLT_fn_bWriteProfileStrings(const char *szSection, const char *const *a_szKeys, const char *const *a_szValues,
                                 size_t ulCount, const char *szFile) {
  if (szSection == nullptr || szFile == nullptr || (ulCount > 0 && (a_szKeys == nullptr || a_szValues == nullptr)))
    return false;
  for (size_t i = 0; i < ulCount; ++i)
    if (a_szKeys[i] == nullptr) return false;
  std::lock_guard<std::mutex> xG(g_xProfileLock);
  std::string szAll = fn_szReadAll(szFile);
  // Each write works on the text the one before left, as if it had been read back from the file.
  bool bChanged = false;
  for (size_t i = 0; i < ulCount; ++i)
    bChanged = fn_bApplyWrite(szAll, szSection, a_szKeys[i], a_szValues[i]) || bChanged;
  if (!bChanged) return true;
  if (PLT_fn_bWriteFileAtomic(szFile, szAll.data(), szAll.size())) return true;
  // The file stays as it was; the program says once why.
  char szReal[PLT_C_ulMaxPath];
  PLT_fn_vReportWriteFailure(PLT_fn_bResolvePath(szFile, szReal, sizeof szReal) ? szReal : szFile, errno);
  return false;
}

long PLT_fn_lFirstUnusableProfileLine(const char *szFile, char *szText, size_t ulTextSize, long *p_lCount) {
  if (p_lCount != nullptr) *p_lCount = 0;
  if (szText != nullptr && ulTextSize > 0) szText[0] = '\0';
  if (szFile == nullptr) return 0;
  std::vector<stLine> a_stLines;
  {
    std::lock_guard<std::mutex> xG(g_xProfileLock);
    a_stLines = fn_a_stReadLines(szFile);
  }
  long lFirst = 0, lCount = 0;
  for (size_t i = 0; i < a_stLines.size(); ++i) {
    const std::string szT = fn_szTrim(a_stLines[i].szText);
    std::string szA, szB;
    bool bUsable = szT.empty() || szT[0] == ';' || szT[0] == '#' ||
                   (szT[0] == '[' && szT.back() == ']' && szT.size() > 2) ||
                   (szT[0] != '[' && fn_bParseKey(szT, szA, szB) && !szA.empty());
    for (char c : szT) bUsable = bUsable && (static_cast<unsigned char>(c) >= 0x20 || c == '\t');
    if (bUsable) continue;
    ++lCount;
    if (lFirst == 0) {
      lFirst = static_cast<long>(i) + 1;
      std::string szShown;
      for (char c : szT) szShown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
      fn_ulCopyBounded(szShown, szText, ulTextSize);
    }
  }
  if (p_lCount != nullptr) *p_lCount = lCount;
  return lFirst;
}
