// Writer of the cockpit bank "cock.b": one record per cockpit (name, viewport cut, size and
// the picture as colour and length runs), then the end tag. Pictures given as pixels are
// turned into runs; raw runs and tags are written as given, for damaged banks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ksbf_writer.h"

struct stWrtCockpit {
  std::string szName;
  uint32_t ulCut = 0;
  uint32_t ulWidth = 0;
  uint32_t ulHeight = 0;
  std::vector<uint16_t> a_uwRuns; // colour, length pairs
};

constexpr uint16_t C_uwWrtCockpitClear = 0xF81F;

// Runs of a picture of width x height RGB565 pixels, row by row, runs crossing row ends.
std::vector<uint16_t> WRT_fn_aCockpitRuns(const std::vector<uint16_t> &a_uwPixels);
stWrtCockpit WRT_fn_stCockpitFromPixels(const std::string &szName, uint32_t ulCut, uint32_t ulWidth, uint32_t ulHeight,
                                        const std::vector<uint16_t> &a_uwPixels);
// The picture of a mask and colours as the authoring tool makes it: mask 0 keeps the colour,
// any other value is transparent. Empty when the widths differ or a kept pixel is magenta.
std::vector<uint16_t> WRT_fn_aApplyCockpitMask(const std::vector<uint16_t> &a_uwColours,
                                               const std::vector<uint8_t> &a_ucMask, std::string *p_szError);
// A sample cockpit for a team: a dashboard band across the bottom of the screen.
stWrtCockpit WRT_fn_stSampleCockpit(const std::string &szName, uint16_t uwColour);
stWrtKsbf WRT_fn_stBuildCockpitBank(const std::vector<stWrtCockpit> &a_stCockpits,
                                    const std::string &szEndTag = "ENDC");
bool WRT_fn_bWriteCockpitBank(const std::string &szPath, const std::vector<stWrtCockpit> &a_stCockpits,
                              const std::string &szEndTag = "ENDC");
