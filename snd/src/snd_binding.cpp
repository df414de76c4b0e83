// Shared by velmo and the driver libraries (each links its own copy).
#include "snd/src/snd_binding.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

void SND_fn_vDebugBreak() {
  // A break without a debugger would end the process: only stop when one is attached.
  std::ifstream xStatus("/proc/self/status");
  std::string szLine;
  while (std::getline(xStatus, szLine)) {
    if (szLine.rfind("TracerPid:", 0) != 0) continue;
    if (std::strtol(szLine.c_str() + 10, nullptr, 10) != 0) std::raise(SIGTRAP);
    return;
  }
}

SND_tdpfnAny SND_fn_p_fnEntryOrStub(const stSndDriverFunctions *p_stEntry, SND_tdpfnAny p_fnStub) {
  if (p_stEntry->p_fnFunction != nullptr) return p_stEntry->p_fnFunction;
  SND_fn_vDebugBreak();
  std::fprintf(stderr, "sound: %s called before its family was bound; default used\n", p_stEntry->szName);
  return p_fnStub;
}

void SND_fn_vBindList(stSndDriverFunctions *a_stEntries, const SND_tdpfnAny *a_p_fnStubs, long lCount, void *p_vModule,
                      SND_tdpfnLookup p_fnLookup) {
  for (long l = 0; l < lCount; ++l) {
    void *p_vFound = p_vModule != nullptr ? p_fnLookup(p_vModule, a_stEntries[l].szName) : nullptr;
    a_stEntries[l].p_fnFunction = p_vFound != nullptr ? reinterpret_cast<SND_tdpfnAny>(p_vFound) : a_p_fnStubs[l];
  }
}
