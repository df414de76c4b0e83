// Two machines on one computer: two network namespaces joined by a virtual Ethernet pair
// (10.213.n.1 and 10.213.n.2 on a /24 of their own, each with its broadcast address and a
// default route through the pair), made with the system's ip tool and removed with the
// object. Making them needs the right to create namespaces; where it is missing the
// object says why.
#pragma once
#include <string>

class TST_cTwoMachines {
public:
  TST_cTwoMachines();
  ~TST_cTwoMachines();
  TST_cTwoMachines(const TST_cTwoMachines &) = delete;
  TST_cTwoMachines &operator=(const TST_cTwoMachines &) = delete;
  // Empty when both machines stand, else why they could not be made.
  const std::string &fn_sWhyNot() const { return m_sWhyNot; }
  // The namespace names of machine 0 and 1, and the pair's network ("10.213.n.").
  const std::string &fn_sName(int i) const { return i == 0 ? m_sA : m_sB; }
  const std::string &fn_sNetwork() const { return m_sNet; }
  // Sockets the calling thread opens from now on belong to machine i; -1 back home.
  bool fn_bEnter(int i) const;

private:
  std::string m_sA, m_sB, m_sNet, m_sWhyNot;
  int m_lHome = -1;
  bool m_bMadeA = false, m_bMadeB = false;
};
