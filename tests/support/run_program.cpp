/*
 * Starts child programs with posix_spawn, watches them by polling and turns their end into one
 * integer. A caller either runs a program to its end in one call, or starts it, waits for text in
 * one of its output files and then stops it or waits for it. Output passes through files and not
 * pipes, so a child that writes a lot never blocks on a reader and its text can be searched while
 * it runs.
 */
#include "tests/support/run_program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string TST_fn_sReadFile(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

namespace {

// The environment with a_sEnv's entries replacing ("NAME=value") or removing ("NAME") its own.
std::vector<std::string> fn_a_sEnvironment(const std::vector<std::string> &a_sEnv) {
  std::vector<std::string> a_sFull;
  for (char **p = environ; *p; ++p) {
    const std::string sEntry = *p;
    bool bDrop = false;
    for (const auto &sOver : a_sEnv) {
      const std::string sName = sOver.substr(0, sOver.find('='));
      // The "=" is part of the comparison, so an override of "PATH" does not drop an entry such as
      // "PATHS=x".
      if (sEntry.compare(0, sName.size() + 1, sName + "=") == 0) bDrop = true;
    }
    if (!bDrop) a_sFull.push_back(sEntry);
  }
  // "NAME=" passes and sets an empty value, while a bare "NAME" has done its work by dropping the
  // entry above.
  for (const auto &sOver : a_sEnv)
    if (sOver.find('=') != std::string::npos) a_sFull.push_back(sOver);
  return a_sFull;
}

} // namespace

// a_sArgs needs at least one element, the program. The pointer arrays borrow from a_sArgs,
// sProgram and a_sFull, which must stay unchanged until posix_spawn returns.
int TST_fn_iStartProgram(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv,
                         const std::string &szDir, const std::string &szOutFile, const std::string &szErrFile) {
  std::vector<std::string> a_sFull = fn_a_sEnvironment(a_sEnv);
  const std::string sProgram =
      a_sArgs[0].find('/') == std::string::npos ? std::string(ZARN_BIN_DIR) + "/" + a_sArgs[0] : a_sArgs[0];
  std::vector<char *> a_pArgs{const_cast<char *>(sProgram.c_str())}, a_pEnv;
  for (size_t i = 1; i < a_sArgs.size(); ++i) a_pArgs.push_back(const_cast<char *>(a_sArgs[i].c_str()));
  a_pArgs.push_back(nullptr);
  for (auto &s : a_sFull) a_pEnv.push_back(s.data());
  a_pEnv.push_back(nullptr);
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addopen(&stActions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&stActions, 1, szOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&stActions, 2, szErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order they were added: relative output paths are opened from the caller's
  // folder, before the child moves to szDir. A relative program path is looked up after the move,
  // from szDir.
  posix_spawn_file_actions_addchdir_np(&stActions, szDir.c_str());
  pid_t iPid = -1;
  const int iRc = posix_spawn(&iPid, sProgram.c_str(), &stActions, nullptr, a_pArgs.data(), a_pEnv.data());
  posix_spawn_file_actions_destroy(&stActions);
  // posix_spawn returns its error number directly, so errno is not consulted.
  return iRc == 0 ? iPid : -1;
}

bool TST_fn_bWaitForText(const std::string &szFile, const std::string &szText, long lGiveUpSeconds) {
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lGiveUpSeconds);
  while (std::chrono::steady_clock::now() < xEnd) {
    // A file not yet created reads as "", so waiting may begin before the program has written
    // anything.
    if (TST_fn_sReadFile(szFile).find(szText) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int TST_fn_iStopProgram(int iPid, long lGiveUpSeconds) {
  // Covers the -1 of a failed start. It must not reach kill, where 0 means the caller's process
  // group and -1 every process it may signal.
  if (iPid <= 0) return -1;
  kill(iPid, SIGTERM);
  return TST_fn_iWaitProgram(iPid, lGiveUpSeconds);
}

int TST_fn_iWaitProgram(int iPid, long lGiveUpSeconds) {
  if (iPid <= 0) return -1;
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lGiveUpSeconds);
  int iStatus = 0;
  // With WNOHANG, 0 means the child is still running. The call that reports its end also reaps it,
  // so a process id can be waited for only once.
  while (waitpid(iPid, &iStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > xEnd) {
      kill(iPid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon, and it leaves no zombie behind.
      waitpid(iPid, &iStatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // An exit with status 3 gives 3, and a death by SIGTERM (15) gives -1015, apart from any exit
  // status.
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000 - WTERMSIG(iStatus);
}

TST_stRun TST_fn_stRunProgram(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv,
                              const std::string &szDir, const char *szTermAfter, long lGiveUpSeconds) {
  const std::string sOut = szDir + "/run.out", sErr = szDir + "/run.err";
  const auto xStart = std::chrono::steady_clock::now();
  const pid_t iPid = TST_fn_iStartProgram(a_sArgs, a_sEnv, szDir, sOut, sErr);
  TST_stRun stR;
  // A failed start returns the defaults: iExit -1, as after a kill, but with dSeconds 0 and no
  // text.
  if (iPid <= 0) return stR;
  bool bTermSent = false, bKilled = false;
  int iStatus = 0;
  while (waitpid(iPid, &iStatus, WNOHANG) == 0) {
    // The whole stderr file is read again on each round until the text shows. bTermSent keeps the
    // signal to one, and the loop then goes on waiting for the end.
    if (szTermAfter && !bTermSent && TST_fn_sReadFile(sErr).find(szTermAfter) != std::string::npos) {
      kill(iPid, SIGTERM);
      bTermSent = true;
    }
    // Only a guard against a hung child; nothing here measures speed.
    if (std::chrono::steady_clock::now() - xStart > std::chrono::seconds(lGiveUpSeconds)) {
      kill(iPid, SIGKILL);
      waitpid(iPid, &iStatus, 0);
      bKilled = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stR.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
  if (!bKilled) stR.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000 - WTERMSIG(iStatus);
  // Read only once the child has ended, so its last output is included, and before the files are
  // removed.
  stR.sOut = TST_fn_sReadFile(sOut);
  stR.sErr = TST_fn_sReadFile(sErr);
  std::remove(sOut.c_str());
  std::remove(sErr.c_str());
  return stR;
}

std::string TST_fn_sCommandOutput(const std::string &sCommand) {
  std::string sOut;
  if (FILE *p_x = popen(sCommand.c_str(), "r")) {
    char a_c[512];
    size_t ulN;
    while ((ulN = fread(a_c, 1, sizeof a_c, p_x)) > 0) sOut.append(a_c, ulN);
    // Waits for the shell to finish. Its exit status is dropped, so a failing command still
    // returns what it wrote.
    pclose(p_x);
  }
  return sOut;
}
