// Error-report boxes: fatal errors and warnings shown by the main thread.
// The caller's thread sends a user message to the main window and waits until
// the box is closed; after a fatal box the process ends. Texts come from the
// error dictionary (sections "ERROR" and "WARNING"); a dictionary text is never
// used as a printf format: only its conversions that match the arguments given
// are filled in (see fn_ulFormatErrorText).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// User messages handled by the main window's procedure.
constexpr uint32_t C_ulMsgFatalErrorBox = 1078; // wParam text, lParam caption
constexpr uint32_t C_ulMsgFatalError = 1079;    // wParam text, lParam caption
constexpr uint32_t C_ulMsgWarning = 1080;       // wParam box style, lParam 512-byte block

constexpr const char *C_szFatalErrorBoxCaption = "Corvanta Fatal error";
constexpr size_t C_ulFatalTextSize = 128;
constexpr size_t C_ulFatalCaptionSize = 64;
// The warning block: text in the first half, caption in the second.
constexpr size_t C_ulWarningHalfSize = 256;
constexpr size_t C_ulWarningBlockSize = 2 * C_ulWarningHalfSize;
// Exit status when the process ends after a fatal error: a script or a launcher tells a
// failed start from a normal end (0).
constexpr int C_iFatalBoxExitStatus = 1;

// Lookup of the raw (unformatted) text of an entry of the error dictionary:
// copies it bounded into szOut and returns true, false when there is none.
// The dictionary module plugs its lookup in here once the dictionary is loaded;
// until then the boxes show the key, the detail and the arguments.
typedef bool (*tdpfnErrorTextLookup)(const char *szSection, const char *szKey, char *szOut, size_t ulOutSize);
extern std::atomic<tdpfnErrorTextLookup> g_p_fnErrorTextLookup;

// One argument of a box text, kept with its kind so a dictionary text cannot
// read an argument as something it is not.
enum eErrorArgKind : uint8_t { eErrorArgInt, eErrorArgUnsigned, eErrorArgFloat, eErrorArgString };
struct stErrorArg {
  eErrorArgKind eKind;
  int64_t llValue;
  uint64_t ullValue;
  double dValue;
  const char *szValue;
};

template <class T> constexpr stErrorArg fn_stMakeErrorArg(const T &xValue) {
  if constexpr (std::is_same_v<std::decay_t<T>, char *> || std::is_same_v<std::decay_t<T>, const char *>) {
    return {eErrorArgString, 0, 0, 0.0, xValue};
  } else if constexpr (std::is_floating_point_v<T>) {
    return {eErrorArgFloat, 0, 0, static_cast<double>(xValue), nullptr};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return {eErrorArgInt, static_cast<int64_t>(xValue), 0, 0.0, nullptr};
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return {eErrorArgUnsigned, 0, static_cast<uint64_t>(xValue), 0.0, nullptr};
  } else {
    static_assert(sizeof(T) == 0, "box arguments are numbers or strings");
  }
}

// Formats szTemplate into szOut (bounded, always terminated) taking the arguments
// in order for its conversions (d i u x X o c s f F e E g G, with flags, digit
// width and precision, length modifiers ignored). A conversion whose argument is
// missing gives nothing; a number asked as text or text asked as a number is
// written in its own form; '*' widths, %n and unknown conversions are copied as
// text. Returns the length written.
size_t fn_ulFormatErrorText(char *szOut, size_t ulOutSize, const char *szTemplate, const stErrorArg *a_stArgs,
                            size_t ulArgCount);

// Fatal box with a fixed text (message 1078); does not return.
[[noreturn]] void fn_vFatalErrorBox(const char *szText);

// Fatal box with entry szKey of section "ERROR" (message 1079); szDetail names the
// failing step and is not shown. Does not return.
[[noreturn]] void fn_vFatalErrorArgs(const char *szKey, const char *szDetail, const stErrorArg *a_stArgs,
                                     size_t ulArgCount);
template <class... T> [[noreturn]] void fn_vFatalError(const char *szKey, const char *szDetail, const T &...xArgs) {
  const stErrorArg a_stArgs[sizeof...(T) + 1] = {fn_stMakeErrorArg(xArgs)..., stErrorArg{}};
  fn_vFatalErrorArgs(szKey, szDetail, a_stArgs, sizeof...(T));
}

// Files being read, per thread: a fatal box raised while one is open names the
// innermost one (added to the box's own text when that does not name it already).
// p_vOwner identifies the open (the data-file handle); names are copied.
void fn_vEnterFileRead(const void *p_vOwner, const char *szName);
void fn_vLeaveFileRead(const void *p_vOwner);
// A file read outside the data-file layer (an image in memory, loose files) is named in
// the fatal boxes raised during the scope's life.
struct stFileReadScope {
  explicit stFileReadScope(const char *szName) { fn_vEnterFileRead(this, szName); }
  ~stFileReadScope() { fn_vLeaveFileRead(this); }
  stFileReadScope(const stFileReadScope &) = delete;
  stFileReadScope &operator=(const stFileReadScope &) = delete;
};
// Copies the innermost file being read on this thread into szOut; false when none.
bool fn_bFileBeingRead(char *szOut, size_t ulOutSize);
// Adds ": <file>" to szText (bounded by ulTextSize, the file kept whole when the text
// must be cut) unless the text names the file (or a file of its folder) already; szWhole,
// when given, is the text before it was cut to ulTextSize, and decides that.
void fn_vAddFileName(char *szText, size_t ulTextSize, const char *szFile, const char *szWhole = nullptr);

#ifdef ZARN_FUZZ
// Fuzzing build only: a fatal box returns to the fuzzer by this exception instead of
// ending the process.
struct stFatalReturn {
  int iStatus;
};
#endif

// Warning box with entry szKey of section "WARNING" (message 1080); returns the
// box's result once it is closed.
int32_t fn_vWarningArgs(uint32_t ulBoxFlags, const char *szKey, const stErrorArg *a_stArgs, size_t ulArgCount);
template <class... T> int32_t fn_vWarning(uint32_t ulBoxFlags, const char *szKey, const T &...xArgs) {
  const stErrorArg a_stArgs[sizeof...(T) + 1] = {fn_stMakeErrorArg(xArgs)..., stErrorArg{}};
  return fn_vWarningArgs(ulBoxFlags, szKey, a_stArgs, sizeof...(T));
}
