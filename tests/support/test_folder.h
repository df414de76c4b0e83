// Per-test folders in the test temporary directory.
#pragma once
#include <string>

// The folder of the running test: TempDir + szPrefix + "<suite>_<test>", with the '/' of
// parameterised names turned into '_' so it stays one path component.
std::string TST_fn_szTestFolder(const char *szPrefix);
