// The switches every tool answers alike: --help or -h (the usage on stdout, status 0),
// --version (status 0), and a wrong switch or value: one line on stderr, status 2.
#pragma once
#include <cstdio>
#include <cstring>

#include "platform/plat_version.h"

// The status to leave with when --help, -h or --version stands among the arguments from
// iFirst on, after answering it; -1 when none does.
inline int WRT_fn_iHelpOrVersion(int argc, char **argv, int iFirst, const char *szProgram, const char *szUsage) {
  for (int i = iFirst; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(szUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      PLT_fn_vPrintVersion(szProgram);
      return 0;
    }
  }
  return -1;
}

// One line saying what is wrong and where the usage is; the status 2.
inline int WRT_fn_iWrongSwitch(const char *szProgram, const char *szWhat) {
  std::fprintf(stderr, "%s: %s; see %s --help\n", szProgram, szWhat, szProgram);
  return 2;
}
