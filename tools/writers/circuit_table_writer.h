// Writer of the circuit table "Circuits.BSS": the circuits the menus offer, with their
// display names, countries, key names (the circuit files' base names; "NYI" not offered),
// laps and lap lengths. Counts and texts are written as given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ksbf_writer.h"

struct stWrtCircuitDesc {
  int32_t lId = 0;
  std::string szName, szCountry, szKeyName;
  int32_t lLaps = 1;
  int32_t rLapLength = 65536; // 16.16 metres
};

// The sample installation's circuits: the oval and the Grand Prix circuit, then a circuit
// listed but not offered.
std::vector<stWrtCircuitDesc> WRT_fn_a_stSampleCircuitTable();
stWrtKsbf WRT_fn_stBuildCircuitTable(const std::vector<stWrtCircuitDesc> &a_stCircuits);
bool WRT_fn_bWriteCircuitTable(const std::string &szPath, const std::vector<stWrtCircuitDesc> &a_stCircuits);
