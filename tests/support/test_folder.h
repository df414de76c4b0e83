// Per-test folders in the test temporary directory.
#pragma once
#include <string>

// The folder of the running test: TempDir + szPrefix + "<suite>_<test>_<process id>", with
// the '/' of parameterised names turned into '_' so it stays one path component. The
// process id keeps runs of several trees on one machine apart. Every folder named here is
// removed when the test program ends.
std::string TST_fn_szTestFolder(const char *szPrefix);

// The test folder of TST_fn_szTestFolder, created empty.
std::string TST_fn_szFreshFolder(const char *szPrefix);

// A fresh folder with a short name in the test temporary directory, for paths that must
// stay short (a Unix socket's path holds at most 107 characters, which the folder named
// after the test may use up). Removed when the test program ends.
std::string TST_fn_szShortFolder();

// Removes szPath (a file or folder tree) when the test program ends.
void TST_fn_vRemoveAtExit(const std::string &szPath);
