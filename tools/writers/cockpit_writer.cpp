// Writer of the cockpit bank.
#include "tools/writers/cockpit_writer.h"

// Turns 16-bit cockpit pictures into runs of equal pixels and packs them into a bank file. Pixels,
// optionally masked first, are compressed into pairs of colour and length, stored with the
// picture's size and cut, and appended to the bank one record after another. Runs ignore row ends,
// so one may span several rows.
std::vector<uint16_t> WRT_fn_aCockpitRuns(const std::vector<uint16_t> &a_uwPixels) {
  std::vector<uint16_t> a_uw;
  for (size_t i = 0; i < a_uwPixels.size();) {
    // Starting at 1 guarantees progress. The length must fit 16 bits, so 70000 equal pixels become
    // runs of 65535 and 4465.
    size_t n = 1;
    while (i + n < a_uwPixels.size() && a_uwPixels[i + n] == a_uwPixels[i] && n < 0xFFFF) ++n;
    a_uw.push_back(a_uwPixels[i]);
    a_uw.push_back(static_cast<uint16_t>(n));
    i += n;
  }
  return a_uw;
}

stWrtCockpit WRT_fn_stCockpitFromPixels(const std::string &szName, uint32_t ulCut, uint32_t ulWidth, uint32_t ulHeight,
                                        const std::vector<uint16_t> &a_uwPixels) {
  stWrtCockpit st;
  st.szName = szName;
  st.ulCut = ulCut;
  st.ulWidth = ulWidth;
  st.ulHeight = ulHeight;
  st.a_uwRuns = WRT_fn_aCockpitRuns(a_uwPixels);
  return st;
}

std::vector<uint16_t> WRT_fn_aApplyCockpitMask(const std::vector<uint16_t> &a_uwColours,
                                               const std::vector<uint8_t> &a_ucMask, std::string *p_szError) {
  if (a_uwColours.size() != a_ucMask.size()) {
    if (p_szError) *p_szError = "Cockpit width != mask width";
    return {};
  }
  std::vector<uint16_t> a_uw(a_uwColours.size());
  for (size_t i = 0; i < a_uw.size(); ++i) {
    // A visible pixel in the clear colour would vanish once masked, so it is refused; under the
    // mask that colour is harmless.
    if (a_ucMask[i] == 0 && a_uwColours[i] == C_uwWrtCockpitClear) {
      if (p_szError) *p_szError = "Purple used in this cockpit.";
      return {};
    }
    a_uw[i] = a_ucMask[i] == 0 ? a_uwColours[i] : C_uwWrtCockpitClear;
  }
  return a_uw;
}

stWrtCockpit WRT_fn_stSampleCockpit(const std::string &szName, uint16_t uwColour) {
  constexpr uint32_t W = 640, H = 96, C_ulCut = 40;
  std::vector<uint16_t> a_uw(size_t{W} * H, C_uwWrtCockpitClear);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      // A dashboard whose top curves down to the sides, a dark rim and two dial faces.
      const int32_t dx = static_cast<int32_t>(x) - static_cast<int32_t>(W / 2);
      // The top edge is row 24 at the centre and row 60 at the left border, where dx is -320.
      const int32_t lTop = 24 + dx * dx / 2800;
      const int32_t yy = static_cast<int32_t>(y);
      if (yy < lTop) continue;
      uint16_t uw = yy < lTop + 3 ? 0x2104 : uwColour;
      for (int32_t lDial : {-120, 120}) {
        const int32_t ex = dx - lDial, ey = yy - 62;
        // Squared distances avoid a root: inside 19 is the face, from there to 22 the ring.
        if (ex * ex + ey * ey < 22 * 22) uw = ex * ex + ey * ey < 19 * 19 ? 0x0841 : 0xC618;
      }
      a_uw[size_t{y} * W + x] = uw;
    }
  return WRT_fn_stCockpitFromPixels(szName, C_ulCut, W, H, a_uw);
}

stWrtKsbf WRT_fn_stBuildCockpitBank(const std::vector<stWrtCockpit> &a_stCockpits, const std::string &szEndTag) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatCockpit, 1);
  for (const stWrtCockpit &st : a_stCockpits) {
    WRT_fn_vKsbfString(stFile, "COCK");
    WRT_fn_vKsbfString(stFile, st.szName);
    WRT_fn_vKsbfU32(stFile, st.ulCut);
    WRT_fn_vKsbfU32(stFile, st.ulWidth);
    WRT_fn_vKsbfU32(stFile, st.ulHeight);
    // Counts 16-bit words, not runs: two runs give 4.
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(st.a_uwRuns.size()));
    for (uint16_t uw : st.a_uwRuns) WRT_fn_vKsbfU16(stFile, uw);
  }
  // No cockpit count is stored; this tag follows the last record in place of another COCK.
  WRT_fn_vKsbfString(stFile, szEndTag);
  return stFile;
}

bool WRT_fn_bWriteCockpitBank(const std::string &szPath, const std::vector<stWrtCockpit> &a_stCockpits,
                              const std::string &szEndTag) {
  return WRT_fn_bWriteKsbf(szPath, WRT_fn_stBuildCockpitBank(a_stCockpits, szEndTag));
}
