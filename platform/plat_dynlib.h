// Dynamic libraries: the sound drivers and the option panel are loaded at run time.
#pragma once

// Loads a library by path (through the resolver); NULL on failure, see PLT_fn_szLibraryError.
// A name without a folder is taken from the current folder when it is there, else from
// the system's library path.
// A library that carries the mark of another kind of build than the program's (see
// plat_version.h) is not loaded: the library of the same file name in the program's own
// folder is taken instead when it is of the program's build (a line on stderr says so), else
// the load fails and the error names both kinds.
void *PLT_fn_p_vLoadLibrary(const char *szPath);
// The same with szOwnFolder standing for the program's folder (tests).
void *PLT_fn_p_vLoadLibraryWithOwnFolder(const char *szPath, const char *szOwnFolder);
// Looks up an entry point. A decorated name "_Name@N" (N decimal digits) is looked up as
// Name; any other name as it stands. NULL when absent.
void *PLT_fn_p_vGetProcAddress(void *p_vLibrary, const char *szName);
void PLT_fn_vFreeLibrary(void *p_vLibrary);
// The program's own module: its exported services are looked up by name like a library's.
void *PLT_fn_p_vGetProgramModule();
// The last failure of the calling thread, "" when none.
const char *PLT_fn_szLibraryError();
