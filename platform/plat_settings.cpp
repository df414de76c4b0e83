// Start-up check of the environment settings read by the platform layer.
#include "platform/plat_settings.h"

#include "platform/plat_path.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Holds the help text for the environment settings and checks their values at start-up. The check
// goes through the variables in a fixed order and stops at the first bad one, leaving one sentence
// for the user in the caller's buffer. Small tests for words, numbers and folders do the judging,
// and a public one decides whether a path can serve as an output file. Nothing is stored: the
// values are read from the environment and only tested.
const char *const PLT_g_szSettingsHelp =
    "  ZARN_BACKEND          sdl (a window) or headless (none); default: sdl when a display exists\n"
    "  ZARN_CONFIG_DIR       the folder standing for the Windows directory (default $XDG_CONFIG_HOME/zarn)\n"
    "  ZARN_RECORDS_DIR      this copy's lap-records folder (default: the installation's Z9DataB/Records)\n"
    "  ZARN_CD_DIR           a folder used as the game CD (default: the volume labelled \"Zarn2_0\")\n"
    "  ZARN_KEYBOARD_LAYOUT  qwerty, azerty or qwertz (headless back end)\n"
    "  ZARN_JOY_SCRIPT       headless joysticks: a file of \"<ms> joy <n> ...\" lines\n"
    "  ZARN_BOARD_THREADS    drawing threads of the 3D board, 1 to 64 (default: cores less one)\n"
    "  ZARN_FRAME_DIR        write presented frames as frame_NNNNNN.png into this existing folder\n"
    "  ZARN_FRAME_EVERY      with ZARN_FRAME_DIR: every Nth frame only (N >= 1)\n"
    "  ZARN_INPUT_SCRIPT     a file of timed input events that drives the program; its line\n"
    "                        \"<ms> drive <socket>\" hands the player's car to a driver program\n"
    "  ZARN_SCRIPT_CLOCK     a scripted headless run's clock: virtual (default, the same every run) or real\n"
    "  ZARN_BOX_ANSWER       headless message boxes: ok, cancel, retry, yes or no\n"
    "  ZARN_AUDIO            the sound output: sdl, null (paced and dropped), capture (a WAV file) or manual\n"
    "  ZARN_AUDIO_CAPTURE    with ZARN_AUDIO=capture: the WAV file written (default zarn_audio.wav)\n"
    "  ZARN_RACE_SEED        the seed of the races, 0 to 4294967295 (default: 1 on a scripted headless run,\n"
    "                        else the clock); two runs of one script with one seed are the same\n";

namespace {

// A variable set to nothing counts as not set, so an empty value passes the check.
bool fn_bIsSet(const char *sz) { return sz != nullptr && sz[0] != '\0'; }

// The word list must end with a null pointer, which is what stops the loop; sz must not be null.
bool fn_bOneOf(const char *sz, const char *const *a_szWords, bool bIgnoreCase) {
  for (; *a_szWords; ++a_szWords)
    if (bIgnoreCase ? strcasecmp(sz, *a_szWords) == 0 : std::strcmp(sz, *a_szWords) == 0) return true;
  return false;
}

// A whole decimal number in [lMin, lMax].
bool fn_bNumberIn(const char *sz, long lMin, long lMax) {
  // The end pointer settles what counts as whole: "abc" leaves it at the start and "8x" leaves it
  // on the x, so both fail. Leading blanks and a plus sign pass, as strtol skips them. A number
  // too large for long comes back as LONG_MAX, which fails as long as lMax is smaller.
  char *p_cEnd = nullptr;
  const long l = std::strtol(sz, &p_cEnd, 10);
  return p_cEnd != sz && *p_cEnd == '\0' && l >= lMin && l <= lMax;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool fn_bIsFolder(const char *sz) {
  struct stat stInfo;
  return stat(sz, &stInfo) == 0 && S_ISDIR(stInfo.st_mode);
}

} // namespace

// Judges the path without opening or creating the file. On false *p_szWhy points to a fixed text
// that needs no freeing; on true it is left as it was.
bool PLT_fn_bIsOutputFile(const char *sz, const char **p_szWhy) {
  struct stat stInfo;
  // When stat fails, the file is taken as one still to be created, and its folder decides below.
  if (stat(sz, &stInfo) == 0) {
    struct statfs stFs;
    if (S_ISDIR(stInfo.st_mode)) *p_szWhy = "it is a folder; name a file";
    else if (access(sz, W_OK) != 0) *p_szWhy = "the file cannot be written";
    // The system's own files take no writes of a program, whatever their modes say.
    else if (statfs(sz, &stFs) == 0 && (stFs.f_type == PROC_SUPER_MAGIC || stFs.f_type == SYSFS_MAGIC))
      *p_szWhy = "it is a file of the system (/proc, /sys); name a file of your own";
    else return true;
    return false;
  }
  const char *p_cSlash = std::strrchr(sz, '/');
  // Three cases: "a.wav" gives ".", "/a.wav" gives "/", and "/tmp/x/a.wav" gives "/tmp/x". Without
  // the middle one a file in the root would give an empty folder name.
  std::string sFolder = p_cSlash == nullptr ? "." : p_cSlash == sz ? "/" : std::string(sz, p_cSlash);
  // Creating a file in a folder needs the right to search it as well as to write it, hence both
  // bits in the access test.
  if (!fn_bIsFolder(sFolder.c_str())) *p_szWhy = "its folder does not exist (create it first)";
  else if (access(sFolder.c_str(), W_OK | X_OK) != 0) *p_szWhy = "its folder cannot be written";
  else return true;
  return false;
}

namespace {

// The result is false in every case, so a caller can write the message and leave in one statement.
// A message longer than the buffer is cut to ulSize - 1 characters.
bool fn_bFail(char *szError, size_t ulSize, const char *szName, const char *szValue, const char *szWant) {
  std::snprintf(szError, ulSize, "%s=%s is not valid: %s", szName, szValue, szWant);
  return false;
}

} // namespace

// True when each checked setting is unset or usable; szError is written only on false. Since the
// first failure returns, a user with two bad settings sees the second only after mending the
// first.
bool PLT_fn_bCheckSettings(char *szError, size_t ulErrorSize) {
  static const char *const a_szBackends[] = {"sdl", "headless", nullptr};
  static const char *const a_szLayouts[] = {"qwerty", "azerty", "qwertz", nullptr};
  static const char *const a_szAnswers[] = {"ok", "cancel", "retry", "yes", "no", nullptr};
  const char *sz = std::getenv("ZARN_BACKEND");
  // Case matters here, so "SDL" is refused, while the keyboard layout below also takes "AZERTY".
  if (fn_bIsSet(sz) && !fn_bOneOf(sz, a_szBackends, false))
    return fn_bFail(szError, ulErrorSize, "ZARN_BACKEND", sz, "use sdl or headless");
  // Only an explicit sdl is refused for want of a display; with ZARN_BACKEND unset this test is
  // passed over. Either of the two display variables is enough.
  if (fn_bIsSet(sz) && !std::strcmp(sz, "sdl") && !fn_bIsSet(std::getenv("DISPLAY")) &&
      !fn_bIsSet(std::getenv("WAYLAND_DISPLAY"))) {
    std::snprintf(szError, ulErrorSize,
                  "ZARN_BACKEND=sdl needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set: start it "
                  "in a desktop session or use ZARN_BACKEND=headless");
    return false;
  }
  sz = std::getenv("ZARN_KEYBOARD_LAYOUT");
  if (fn_bIsSet(sz) && !fn_bOneOf(sz, a_szLayouts, true))
    return fn_bFail(szError, ulErrorSize, "ZARN_KEYBOARD_LAYOUT", sz, "use qwerty, azerty or qwertz");
  sz = std::getenv("ZARN_BOARD_THREADS");
  if (fn_bIsSet(sz) && !fn_bNumberIn(sz, 1, 64))
    return fn_bFail(szError, ulErrorSize, "ZARN_BOARD_THREADS", sz, "use a whole number from 1 to 64");
  sz = std::getenv("ZARN_FRAME_EVERY");
  if (fn_bIsSet(sz) && !fn_bNumberIn(sz, 1, 1000000000))
    return fn_bFail(szError, ulErrorSize, "ZARN_FRAME_EVERY", sz, "use a whole number of 1 or more");
  sz = std::getenv("ZARN_FRAME_DIR");
  if (fn_bIsSet(sz) && !fn_bIsFolder(sz))
    return fn_bFail(szError, ulErrorSize, "ZARN_FRAME_DIR", sz, "name an existing folder (create it first)");
  sz = std::getenv("ZARN_CD_DIR");
  if (fn_bIsSet(sz) && !fn_bIsFolder(sz))
    return fn_bFail(szError, ulErrorSize, "ZARN_CD_DIR", sz, "name an existing folder holding the game CD's files");
  sz = std::getenv("ZARN_BOX_ANSWER");
  if (fn_bIsSet(sz) && !fn_bOneOf(sz, a_szAnswers, false))
    return fn_bFail(szError, ulErrorSize, "ZARN_BOX_ANSWER", sz, "use ok, cancel, retry, yes or no");
  static const char *const a_szAudio[] = {"sdl", "null", "capture", "manual", nullptr};
  sz = std::getenv("ZARN_AUDIO");
  // The word alone is checked; no sound device is opened here.
  if (fn_bIsSet(sz) && !fn_bOneOf(sz, a_szAudio, false))
    return fn_bFail(szError, ulErrorSize, "ZARN_AUDIO", sz, "use sdl, null, capture or manual");
  // Files written while the program runs are checked before it starts, not found missing later.
  for (const char *szName : {"ZARN_AUDIO_CAPTURE", "ZARN_GAME_LOG"}) {
    sz = std::getenv(szName);
    const char *szWhy = nullptr;
    // szWhy is filled whenever the test fails, so the message has its reason. The capture file is
    // checked whatever ZARN_AUDIO says.
    if (fn_bIsSet(sz) && !PLT_fn_bIsOutputFile(sz, &szWhy)) return fn_bFail(szError, ulErrorSize, szName, sz, szWhy);
  }
  sz = std::getenv("ZARN_RECORDS_DIR");
  if (fn_bIsSet(sz)) {
    // The folder tested is the one the path layer answers with, not the raw value, while the
    // message shows what the user typed. Unlike the other folder settings, this one need not exist
    // beforehand, so the call has to come before the tests.
    const char *szDir = PLT_fn_szGetRecordsDirectory(); // created when missing
    if (szDir == nullptr || !fn_bIsFolder(szDir) || access(szDir, W_OK | X_OK) != 0)
      return fn_bFail(szError, ulErrorSize, "ZARN_RECORDS_DIR", sz,
                      "name a folder the game can write (it is created when missing)");
  }
  sz = std::getenv("ZARN_NET_TRACE");
  // Compared as text, so "01" or "yes" is refused.
  if (fn_bIsSet(sz) && std::strcmp(sz, "0") != 0 && std::strcmp(sz, "1") != 0)
    return fn_bFail(szError, ulErrorSize, "ZARN_NET_TRACE", sz, "use 1 (network trace on) or 0 (off)");
  sz = std::getenv("ZARN_SCRIPT_CLOCK");
  if (fn_bIsSet(sz) && std::strcmp(sz, "virtual") != 0 && std::strcmp(sz, "real") != 0)
    return fn_bFail(szError, ulErrorSize, "ZARN_SCRIPT_CLOCK", sz, "use virtual or real");
  sz = std::getenv("ZARN_RACE_SEED");
  // The range is that of an unsigned 32-bit number: 4294967295 passes, 4294967296 and -1 do not.
  if (fn_bIsSet(sz) && !fn_bNumberIn(sz, 0, 4294967295L))
    return fn_bFail(szError, ulErrorSize, "ZARN_RACE_SEED", sz, "use a whole number from 0 to 4294967295");
  return true;
}
