/*
 * Builds two network namespaces with ip commands and moves the calling thread between them and the
 * one it started in. The constructor skips the remaining commands after a failure and records a
 * reason instead of throwing. The destructor deletes just the namespaces whose creation succeeded.
 */
#include "tests/support/two_machines.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace {
bool fn_bRun(const std::string &sCommand) { return std::system((sCommand + " >/dev/null 2>&1").c_str()) == 0; }
} // namespace

TST_cTwoMachines::TST_cTwoMachines() {
  const std::string sId = std::to_string(getpid());
  m_sA = "zl" + sId + "a";
  m_sB = "zl" + sId + "b";
  // Process 1260 gives "10.213.10.", with the machines at 1 and 2 on it.
  m_sNet = "10.213." + std::to_string(getpid() % 250) + ".";
  m_lHome = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (m_lHome < 0 || !(m_bMadeA = fn_bRun("ip netns add " + m_sA))) {
    m_sWhyNot = "network namespaces cannot be made here (ip netns add failed)";
    return;
  }
  m_bMadeB = fn_bRun("ip netns add " + m_sB);
  const std::string a_sSide[2][2] = {{m_sA, "1"}, {m_sB, "2"}};
  bool bMade =
      m_bMadeB && fn_bRun("ip link add " + m_sA + " netns " + m_sA + " type veth peer name " + m_sB + " netns " + m_sB);
  for (const auto &a_s : a_sSide)
    bMade = bMade && fn_bRun("ip -n " + a_s[0] + " addr add " + m_sNet + a_s[1] + "/24 brd + dev " + a_s[0]) &&
            fn_bRun("ip -n " + a_s[0] + " link set " + a_s[0] + " up") &&
            fn_bRun("ip -n " + a_s[0] + " link set lo up") &&
            fn_bRun("ip -n " + a_s[0] + " route add default dev " + a_s[0]);
  if (!bMade) m_sWhyNot = "a virtual Ethernet pair between two namespaces cannot be made here";
}

TST_cTwoMachines::~TST_cTwoMachines() {
  if (m_lHome >= 0) {
    // setns moves the calling thread alone: another thread that entered a machine has to come back
    // by itself.
    setns(m_lHome, CLONE_NEWNET);
    close(m_lHome);
  }
  if (m_bMadeA) fn_bRun("ip netns del " + m_sA);
  if (m_bMadeB) fn_bRun("ip netns del " + m_sB);
}

bool TST_cTwoMachines::fn_bEnter(int i) const {
  if (i < 0) return m_lHome >= 0 && setns(m_lHome, CLONE_NEWNET) == 0;
  const int l = open(("/var/run/netns/" + fn_sName(i)).c_str(), O_RDONLY | O_CLOEXEC);
  if (l < 0) return false;
  // The thread stays in the namespace after the descriptor is closed.
  const bool bIn = setns(l, CLONE_NEWNET) == 0;
  close(l);
  return bIn;
}
