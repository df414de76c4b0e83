// Process services: the program's command line, its scheduling priority, the file names of
// loaded modules and the regions of the address space.
#pragma once
#include <cstddef>
#include <cstdint>

// The command line as the program was started: its path, then its arguments, separated
// by blanks. Kept by the program entry.
void PLT_fn_vSetCommandLine(int iArgc, char **a_szArgv);
const char *PLT_fn_szGetCommandLine();

// Raises the scheduling priority of the calling thread, and so of the threads it starts
// afterwards, to the high class; false when the system does not permit it (nothing
// changes then).
bool PLT_fn_bRaiseProcessPriority();

// File name of a module: the program (NULL or PLT_fn_p_vGetProgramModule()) or a library
// loaded by PLT_fn_p_vLoadLibrary; cut to ulSize - 1 characters. The length written, 0
// when it is not known.
size_t PLT_fn_ulGetModuleFileName(void *p_vModule, char *szOut, size_t ulSize);

// A region of the address space: pages of one mapping with the same access.
constexpr uint32_t PLT_C_ulRegionRead = 1;
constexpr uint32_t PLT_C_ulRegionWrite = 2;
constexpr uint32_t PLT_C_ulRegionExecute = 4;
struct PLT_stRegion {
  uintptr_t ulBase;           // its first address
  uintptr_t ulAllocationBase; // first address of the mapping (of one file) it belongs to
  size_t ulSize;              // bytes from ulBase on
  uint32_t ulProtect;         // PLT_C_ulRegion... bits; 0 no access
  bool bFree;                 // no mapping: the gap the address lies in
};
// The region holding an address; false when the address space cannot be read.
bool PLT_fn_bQueryRegion(uintptr_t ulAddress, PLT_stRegion *p_stOut);
