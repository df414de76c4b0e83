// velmo's own command-line check: --help, unknown switches and bad settings are
// answered before the game starts. The game's switches ("-l:LANGUAGE") and words pass.
#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "platform/plat_settings.h"
#include "platform/plat_version.h"

namespace {

// Settles what the command line alone can settle and returns either an exit status or -1 to go on.
// Help and version requests are looked for first, over all arguments; then the switches are
// checked, and last the environment settings. The help is printed in three pieces, with the
// platform's settings text between the two texts held here. Nothing is stored, so accepted
// switches are only let through.
constexpr const char *C_szUsage =
    "usage: velmo [-l:LANGUAGE] [-input:FILE] [WORD...]\n"
    "Starts the game: in a window (sdl back end) or headless. One copy runs at a time per configuration\n"
    "folder (ZARN_CONFIG_DIR).\n"
    "It reads its installation folder from Orvane/Orvan.ini in the configuration folder and its\n"
    "language from Langue.CFG in the current folder.\n"
    "\n"
    "Switches:\n"
    "  -l:LANGUAGE   the language when Langue.CFG names none (English, French, German, Spanish,\n"
    "                Italian, Japanese; a prefix such as -l:Germanic counts)\n"
    "  -input:FILE   a file of timed input events that drives the game (as ZARN_INPUT_SCRIPT)\n"
    "  -h, --help    this text\n"
    "  --version     the version and the kind of build\n"
    "\n"
    "Settings (environment):\n";

// Continues the settings list opened by the last line of C_szUsage, so it has no heading of its
// own.
constexpr const char *C_szMoreHelp =
    "  ZARN_GAME_LOG         a file (in an existing folder) where the game notes each key change, the player's\n"
    "                        car (speed, steering) at each change of its pedals or steering and once a second,\n"
    "                        and its end\n"
    "  ZARN_NET_TRACE        1: network play writes its trace lines (\"User 1.log\" link set-up, \"User 2.log\"\n"
    "                        sessions and lobby) into the folder Log of the current folder, and in a network\n"
    "                        race the remote car the first view follows shows its prediction's texts;\n"
    "                        0 (default): neither\n"
    "\n"
    "It ends on Escape, the window's close box, Ctrl-C or SIGTERM. Exit status: 0 after a normal end,\n"
    "1 when it cannot run (no installation, a damaged file, Cancel when asked for the game CD, a display\n"
    "that does not answer, another copy running: a message says which), 2 for a wrong switch or setting.\n";

bool fn_bIsHelp(const char *sz) {
  return !std::strcmp(sz, "--help") || !std::strcmp(sz, "-h") || !std::strcmp(sz, "-?");
}

// Only the prefix counts: the lengths 3 and 7 include the colon, so "-l:" alone passes while
// "-input" without a colon is unknown.
bool fn_bIsGameSwitch(const char *sz) { return !std::strncmp(sz, "-l:", 3) || !std::strncmp(sz, "-input:", 7); }

} // namespace

int fn_iCheckVelmoArguments(int argc, char **argv) {
  // A pass of its own, so that a request wins over mistakes: "velmo -bogus --help" prints the help
  // and returns 0.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version")) {
      PLT_fn_vPrintVersion("velmo");
      return 0;
    }
    if (fn_bIsHelp(argv[i])) {
      std::fputs(C_szUsage, stdout);
      std::fputs(PLT_g_szSettingsHelp, stdout);
      std::fputs(C_szMoreHelp, stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && !fn_bIsGameSwitch(argv[i])) {
      std::fprintf(stderr, "velmo: unknown switch \"%s\"; see velmo --help\n", argv[i]);
      return 2;
    }
    // The prefix test lets an empty file name through; the exact comparison catches it.
    if (!std::strcmp(argv[i], "-input:")) {
      std::fprintf(stderr, "velmo: -input: needs a file name (-input:FILE)\n");
      return 2;
    }
  }
  // Checked last, so --help still answers when a setting is bad.
  char szError[512];
  if (!PLT_fn_bCheckSettings(szError, sizeof szError)) {
    std::fprintf(stderr, "velmo: %s\n", szError);
    return 2;
  }
  // Differs from the exit statuses 0 and 2: nothing was answered and the start can go on.
  return -1;
}
