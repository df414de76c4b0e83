// A test host standing in for velmo: the services a driver library binds, recorded where
// a test needs to see them (errors, allocations, voice reports).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct stTstHostError {
  int32_t lCode;
  std::string szText;
};

struct stTstHost {
  std::vector<stTstHostError> a_stErrors;
  std::vector<std::string> a_szAsserts;
  std::string szDataFolder; // names resolve here
  int32_t lErreurInitAnswer = 3;
  int32_t lErreurInitCalls = 0;
  std::atomic<int32_t> lLiveAllocs{0};
  // What the spatialisation services answer for every position.
  uint8_t ucPan = 64, ucFrontBack = 0;
  int32_t rDoppler = 65536;
};
extern stTstHost g_stTstHost;

// The test host's implementation of a service by its plain name, NULL when it has none.
typedef void (*TST_tdpfnAny)();
TST_tdpfnAny TST_fn_p_fnHostService(const char *szName);
void TST_fn_vResetTestHost(const std::string &szDataFolder);
// Binds the driver's host list to the test host (and the MPEG list to its stubs); resets
// the records.
void TST_fn_vBindTestHost(const std::string &szDataFolder);
// True when error lCode was raised.
bool TST_fn_bRaised(int32_t lCode);
