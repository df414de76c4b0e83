// The project's version and the kind of build a program or library comes from. Both are
// set in one place, the top CMakeLists.txt, for platform/plat_version.cpp alone.
#pragma once
#include <cstddef>

// "0.1.0": the project's version.
const char *PLT_fn_szVersion();
// The kind of build: its configuration and whether the sanitizers are in ("release",
// "debug+sanitizers", ...). A library of one kind cannot be loaded into a program of another
// when the sanitizers differ, so the sound drivers carry it (PLT_fn_bLibraryBuildKind).
const char *PLT_fn_szBuildKind();
// Prints "<program> <version> (<build kind>)" on stdout: every program's --version.
void PLT_fn_vPrintVersion(const char *szProgram);
// The build kind a library file carries, read from its bytes without loading it: false when
// the file cannot be read or carries none.
bool PLT_fn_bLibraryBuildKind(const char *szPath, char *szKind, size_t ulKindSize);
