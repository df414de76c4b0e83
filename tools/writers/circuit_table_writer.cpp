// Writer of the circuit table.
#include "tools/writers/circuit_table_writer.h"

#include "race/race_circuits.h"
#include "tools/writers/circuit_sample.h"

std::vector<stWrtCircuitDesc> WRT_fn_a_stSampleCircuitTable() {
  // The last number of a row is the lap length scaled by 65536, so 2000 is stored as 131072000.
  // The product is worked out in int, where a length of 32768 or more would overflow.
  return {
      {1, "Ovalia Speedway", "Norland", C_szSampleCircuitName, 5, 2000 * 65536},
      // A race of the default length (a tenth of the circuit's laps) on it has two laps.
      {2, "Grand Prix Park", "Estmark", C_szGrandPrixCircuitName, 20, 3500 * 65536},
      {3, "Harbour Loop", "Suderia", C_szCircuitNotOffered, 6, 2800 * 65536},
  };
}

stWrtKsbf WRT_fn_stBuildCircuitTable(const std::vector<stWrtCircuitDesc> &a_stCircuits) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatRoster, 1);
  WRT_fn_vKsbfU32(stFile, C_ulCircuitTableFormatWord);
  // The count goes ahead of the rows; an empty list still gives the format word and a zero.
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(a_stCircuits.size()));
  for (const stWrtCircuitDesc &st : a_stCircuits) {
    // The order of these six calls is the row's layout, so a field added or moved here changes the
    // format.
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(st.lId));
    WRT_fn_vKsbfString(stFile, st.szName);
    WRT_fn_vKsbfString(stFile, st.szCountry);
    WRT_fn_vKsbfString(stFile, st.szKeyName);
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(st.lLaps));
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(st.rLapLength));
  }
  return stFile;
}

bool WRT_fn_bWriteCircuitTable(const std::string &szPath, const std::vector<stWrtCircuitDesc> &a_stCircuits) {
  // The whole table is built in memory before the write starts, and the write's result is passed
  // on unchanged.
  return WRT_fn_bWriteKsbf(szPath, WRT_fn_stBuildCircuitTable(a_stCircuits));
}
