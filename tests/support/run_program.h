// Runs a program of the build as a user would and keeps what it said.
#pragma once
#include <string>
#include <vector>

struct TST_stRun {
  int iExit = -1; // exit status; -1000 - signal when killed by one; -1 when it had to be killed
  std::string sOut, sErr;
  double dSeconds = 0; // how long it ran (wall clock)
};

// Runs szProgram (a path, or a name of the build's bin folder) with its arguments in the
// folder szDir, stdout and stderr kept in files there (removed afterwards). a_sEnv holds
// "NAME=value" (replaces the inherited entry) or "NAME" (removes it). Once stderr shows
// szTermAfter (when given) the program gets SIGTERM; after lGiveUpSeconds it is killed.
TST_stRun TST_fn_stRunProgram(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv,
                              const std::string &szDir, const char *szTermAfter = nullptr, long lGiveUpSeconds = 120);

// Starts a program as TST_fn_stRunProgram does without waiting for it; its stdout and stderr
// go to szOutFile and szErrFile. Returns its process id (-1 on failure).
int TST_fn_iStartProgram(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv,
                         const std::string &szDir, const std::string &szOutFile, const std::string &szErrFile);
// Waits until the file holds szText (false after lGiveUpSeconds).
bool TST_fn_bWaitForText(const std::string &szFile, const std::string &szText, long lGiveUpSeconds = 120);
// Waits for the program's own end (SIGKILL after lGiveUpSeconds, then -1); the exit status
// as TST_stRun::iExit gives it.
int TST_fn_iWaitProgram(int iPid, long lGiveUpSeconds);
// Sends SIGTERM and waits for the end (SIGKILL after lGiveUpSeconds); the exit status as
// TST_stRun::iExit gives it.
int TST_fn_iStopProgram(int iPid, long lGiveUpSeconds = 60);

// The whole content of a file ("" when it cannot be read).
std::string TST_fn_sReadFile(const std::string &szPath);
// What a shell command writes to its standard output (nothing when it cannot be run).
std::string TST_fn_sCommandOutput(const std::string &sCommand);
