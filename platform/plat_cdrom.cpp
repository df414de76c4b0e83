// Finds the game CD among the mounted volumes.
#include "platform/plat_cdrom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

namespace {

int fn_iHexDigit(char cDigit) {
  if (cDigit >= '0' && cDigit <= '9') return cDigit - '0';
  // Letters count on from ten, so 'a' and 'A' both give 10 and 'f' gives 15; -1 tells the caller
  // that the character is no digit.
  if (cDigit >= 'a' && cDigit <= 'f') return cDigit - 'a' + 10;
  if (cDigit >= 'A' && cDigit <= 'F') return cDigit - 'A' + 10;
  return -1;
}

// The mount table escapes space, tab, newline and backslash as octal "\040".
std::string fn_szDecodeMountField(const std::string &szField) {
  std::string szOut;
  for (size_t i = 0; i < szField.size(); ++i) {
    // An escape needs three octal digits still inside the field, the first at most 3 so that the
    // value fits a byte. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without them
    // is copied as it stands.
    if (szField[i] == '\\' && i + 3 < szField.size() && szField[i + 1] >= '0' && szField[i + 1] <= '3' &&
        szField[i + 2] >= '0' && szField[i + 2] <= '7' && szField[i + 3] >= '0' && szField[i + 3] <= '7') {
      szOut += static_cast<char>((szField[i + 1] - '0') * 64 + (szField[i + 2] - '0') * 8 + (szField[i + 3] - '0'));
      i += 3;
    } else {
      szOut += szField[i];
    }
  }
  return szOut;
}

// Follows links to the final path, so a label entry and a mount table source that name one device
// compare equal. On failure szOut keeps its old value.
bool fn_bRealPath(const std::string &szPath, std::string &szOut) {
  char *p_cReal = realpath(szPath.c_str(), nullptr);
  if (p_cReal == nullptr) return false;
  szOut = p_cReal;
  // realpath allocated this buffer because it was given none, so it is freed here once copied.
  free(p_cReal);
  return true;
}

bool fn_bIsCdFileSystem(const std::string &szType) { return szType == "iso9660" || szType == "udf"; }

// Mount point of the CD file system on szDevice (a real path), "" when not mounted.
std::string fn_szFindMountPoint(const std::string &szDevice, const char *szMountTable) {
  FILE *p_xFile = std::fopen(szMountTable, "r");
  if (p_xFile == nullptr) return "";
  std::string szFound;
  char a_cLine[4096];
  while (std::fgets(a_cLine, sizeof a_cLine, p_xFile) != nullptr) {
    char a_cSource[1024], a_cTarget[2048], a_cType[64];
    // Blanks inside a field are escaped in the table, so splitting at white space is sound as long
    // as decoding comes afterwards. Each width is one less than its buffer, for the terminator.
    if (std::sscanf(a_cLine, "%1023s %2047s %63s", a_cSource, a_cTarget, a_cType) != 3) continue;
    if (!fn_bIsCdFileSystem(a_cType)) continue;
    std::string szSource;
    if (!fn_bRealPath(fn_szDecodeMountField(a_cSource), szSource) || szSource != szDevice) continue;
    szFound = fn_szDecodeMountField(a_cTarget);
    break;
  }
  std::fclose(p_xFile);
  return szFound;
}

bool fn_bCopyRoot(const std::string &szRoot, char *szOut, size_t ulOutSize) {
  std::string szWithSlash = szRoot;
  if (szWithSlash.empty() || szWithSlash.back() != '/') szWithSlash += '/';
  // The extra one is the terminator: "/mnt/cd" becomes "/mnt/cd/", 8 characters, and needs 9
  // bytes. When it does not fit, szOut is left untouched.
  if (szWithSlash.size() + 1 > ulOutSize) return false;
  std::memcpy(szOut, szWithSlash.c_str(), szWithSlash.size() + 1);
  return true;
}

} // namespace

bool PLT_fn_bDecodeLabelName(const char *szEntry, char *szOut, size_t ulOutSize) {
  if (szEntry == nullptr || szOut == nullptr || ulOutSize == 0) return false;
  size_t ulLen = 0;
  for (size_t i = 0; szEntry[i] != '\0'; ++i) {
    char cOut = szEntry[i];
    if (szEntry[i] == '\\' && szEntry[i + 1] == 'x') {
      // The second digit is looked at only after a valid first one, so a name cut short, such as
      // "\x2", is refused without reading past its terminator.
      int iHigh = szEntry[i + 2] != '\0' ? fn_iHexDigit(szEntry[i + 2]) : -1;
      int iLow = iHigh >= 0 && szEntry[i + 3] != '\0' ? fn_iHexDigit(szEntry[i + 3]) : -1;
      if (iHigh < 0 || iLow < 0) return false;
      cOut = static_cast<char>(iHigh * 16 + iLow);
      i += 3;
    }
    // Keeps one byte for the terminator. On a false return szOut may hold an unterminated part of
    // the name, so callers must not read it.
    if (ulLen + 1 >= ulOutSize) return false;
    szOut[ulLen++] = cOut;
  }
  szOut[ulLen] = '\0';
  return true;
}

bool PLT_fn_bFindMountedVolume(const char *szLabel, const char *szMountTable, const char *szLabelDir, char *szOut,
                               size_t ulOutSize) {
  if (szLabel == nullptr || szMountTable == nullptr || szLabelDir == nullptr || szOut == nullptr) return false;
  DIR *p_xDir = opendir(szLabelDir);
  if (p_xDir == nullptr) return false;
  bool bFound = false;
  while (dirent *p_stEnt = readdir(p_xDir)) {
    char a_cLabel[256];
    // Case-sensitive: a label differing only in case is another volume.
    if (!PLT_fn_bDecodeLabelName(p_stEnt->d_name, a_cLabel, sizeof a_cLabel) || std::strcmp(a_cLabel, szLabel) != 0)
      continue;
    std::string szDevice;
    if (!fn_bRealPath(std::string(szLabelDir) + "/" + p_stEnt->d_name, szDevice)) continue;
    std::string szMount = fn_szFindMountPoint(szDevice, szMountTable);
    // A matching label that is not mounted, or whose path does not fit, does not end the search;
    // the next entry is tried.
    if (!szMount.empty() && fn_bCopyRoot(szMount, szOut, ulOutSize)) {
      bFound = true;
      break;
    }
  }
  closedir(p_xDir);
  return bFound;
}

bool PLT_fn_bFindGameCd(const char *szLabel, char *szOut, size_t ulOutSize) {
  const char *szSetting = std::getenv("ZARN_CD_DIR");
  if (szSetting != nullptr && szSetting[0] != '\0') {
    struct stat stInfo;
    // A setting that names no existing folder fails outright, without falling back to the mounted
    // volumes. An empty setting counts as unset.
    if (stat(szSetting, &stInfo) != 0 || !S_ISDIR(stInfo.st_mode)) return false;
    return fn_bCopyRoot(szSetting, szOut, ulOutSize);
  }
  return PLT_fn_bFindMountedVolume(szLabel, PLT_C_szMountTable, PLT_C_szDiskLabelDir, szOut, ulOutSize);
}
