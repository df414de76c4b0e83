// Sample sounds: 16-bit PCM at 22,050 Hz in three banks (race, menus, commentary) with
// the bank list, the sound configuration choosing the mixing driver, and the driver
// libraries in the soft directory. Commentary phrases are spoken by espeak-ng when it is
// installed; otherwise each phrase is a short tone.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/plat_path.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/sound_bank_writer.h"

namespace {
constexpr uint32_t C_ulRate = 22050;
constexpr double C_dPi = 3.14159265358979323846;
constexpr int32_t R(double d) { return static_cast<int32_t>(d * 65536.0); }

// The standard generator, so the noise is the same on every build.
struct stNoise {
  uint32_t ulSeed;
  double fn_dNext() {
    ulSeed = ulSeed * 214013u + 2531011u;
    return static_cast<double>((ulSeed >> 16) & 0x7FFF) / 16383.5 - 1.0;
  }
};

int16_t fn_wClip(double d) {
  d = d > 1.0 ? 1.0 : d < -1.0 ? -1.0 : d;
  return static_cast<int16_t>(std::lround(d * 32000.0));
}

// An engine note: a whole number of periods of a few harmonics, so the loop joins.
std::vector<int16_t> fn_a_wEngine(uint32_t ulPeriod, uint32_t ulPeriods) {
  std::vector<int16_t> a_w;
  for (uint32_t ul = 0; ul < ulPeriod * ulPeriods; ++ul) {
    double dPhase = 2.0 * C_dPi * (ul % ulPeriod) / ulPeriod;
    a_w.push_back(fn_wClip(0.45 * std::sin(dPhase) + 0.25 * std::sin(2 * dPhase) + 0.15 * std::sin(3 * dPhase) +
                           0.08 * std::sin(5 * dPhase)));
  }
  return a_w;
}

// Noise through a one-pole low-pass (dSmooth near 1: darker), with an envelope.
std::vector<int16_t> fn_a_wNoise(uint32_t ulSamples, double dSmooth, double dGain, double dDecay, uint32_t ulSeed) {
  std::vector<int16_t> a_w;
  stNoise stN{ulSeed};
  double dLow = 0.0, dEnv = 1.0;
  for (uint32_t ul = 0; ul < ulSamples; ++ul) {
    dLow = dSmooth * dLow + (1.0 - dSmooth) * stN.fn_dNext();
    a_w.push_back(fn_wClip(dGain * dEnv * dLow));
    dEnv *= dDecay;
  }
  return a_w;
}

std::vector<int16_t> fn_a_wTone(double dHertz, uint32_t ulSamples, double dGain, double dDecay) {
  std::vector<int16_t> a_w;
  double dEnv = 1.0;
  for (uint32_t ul = 0; ul < ulSamples; ++ul) {
    a_w.push_back(fn_wClip(dGain * dEnv * std::sin(2.0 * C_dPi * dHertz * ul / C_ulRate)));
    dEnv *= dDecay;
  }
  return a_w;
}

// A phrase spoken by espeak-ng (22,050 Hz, 16-bit mono), or a tone when it is absent.
std::vector<int16_t> fn_a_wPhrase(const std::string &szText, const std::string &szScratch, int iIndex) {
  const std::string szWav = szScratch + "/phrase" + std::to_string(iIndex) + ".wav";
  const std::string szCommand = "espeak-ng -v en -s 150 -w '" + szWav + "' '" + szText + "' >/dev/null 2>&1";
  std::vector<int16_t> a_w;
  if (std::system(szCommand.c_str()) == 0) {
    std::ifstream xIn(szWav, std::ios::binary);
    std::vector<uint8_t> a_uc((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
    // The samples follow the "data" chunk header; the rate is the synthesiser's 22,050 Hz.
    for (size_t ul = 12; ul + 8 <= a_uc.size(); ul += 1) {
      if (a_uc[ul] != 'd' || a_uc[ul + 1] != 'a' || a_uc[ul + 2] != 't' || a_uc[ul + 3] != 'a') continue;
      for (size_t k = ul + 8; k + 1 < a_uc.size(); k += 2)
        a_w.push_back(static_cast<int16_t>(a_uc[k] | a_uc[k + 1] << 8));
      break;
    }
    std::filesystem::remove(szWav);
  }
  if (a_w.empty()) a_w = fn_a_wTone(440.0 + 60.0 * iIndex, C_ulRate / 2, 0.5, 0.99995);
  return a_w;
}

int32_t fn_lSample(stWrtSoundBank &stBank, int32_t lId, std::vector<int16_t> a_w, bool bLoop, uint8_t ucVolume = 127) {
  stWrtSample st;
  st.a_wPcm = std::move(a_w);
  st.bLoop = bLoop;
  st.ucVolume = ucVolume;
  return WRT_fn_lAddSample(stBank, lId, st);
}

// Bank 0, the race: the engine follows the revs through a split of two notes (the pitch
// ratio of the play is the revs), the tyres switch on the surface, impacts, the crowd.
stWrtSoundBank fn_stRaceBank() {
  constexpr int32_t B = 0;
  stWrtSoundBank st;
  int32_t lLow = fn_lSample(st, 1, fn_a_wEngine(200, 100), true);  // 110.25 Hz
  int32_t lHigh = fn_lSample(st, 2, fn_a_wEngine(100, 200), true); // 220.5 Hz
  int32_t lEngine = WRT_fn_lAddSplit(st, 3, true,
                                     {{WRT_fn_lSoundHandle(B, lLow), R(0.25), R(0.5), R(1.25), R(1.75), R(1.0), 120},
                                      {WRT_fn_lSoundHandle(B, lHigh), R(1.25), R(1.75), R(4.0), R(4.5), R(0.5), 120}});
  int32_t lAsphalt = fn_lSample(st, 10, fn_a_wNoise(C_ulRate, 0.3, 0.5, 1.0, 11), true, 90);
  int32_t lGrass = fn_lSample(st, 11, fn_a_wNoise(C_ulRate, 0.95, 1.6, 1.0, 12), true, 100);
  int32_t lGravel = fn_lSample(st, 12, fn_a_wNoise(C_ulRate, 0.6, 0.9, 1.0, 13), true, 110);
  int32_t lTyres = WRT_fn_lAddSwitch(st, 13, 1, 0,
                                     {{WRT_fn_lSoundHandle(B, lAsphalt), 0},
                                      {WRT_fn_lSoundHandle(B, lGrass), 1},
                                      {WRT_fn_lSoundHandle(B, lGravel), 2}});
  int32_t lKnock = fn_lSample(st, 20, fn_a_wNoise(C_ulRate / 4, 0.7, 1.8, 0.9994, 21), false);
  int32_t lCrash = fn_lSample(st, 21, fn_a_wNoise(C_ulRate, 0.85, 2.5, 0.99985, 22), false);
  int32_t lCrowd = fn_lSample(st, 30, fn_a_wNoise(2 * C_ulRate, 0.9, 1.2, 1.0, 31), true, 70);
  std::vector<int16_t> a_wCheer = fn_a_wNoise(C_ulRate * 3 / 2, 0.8, 2.0, 0.99994, 32);
  for (size_t ul = 0; ul < a_wCheer.size() && ul < 4000; ++ul)
    a_wCheer[ul] = static_cast<int16_t>(a_wCheer[ul] * static_cast<double>(ul) / 4000.0); // swells in
  int32_t lCheer = fn_lSample(st, 31, a_wCheer, false);
  st.a_stEvents = {WRT_fn_stPlayEvent(1, WRT_fn_lSoundHandle(B, lEngine), 0, true),
                   WRT_fn_stPlayEvent(2, WRT_fn_lSoundHandle(B, lTyres), 0, true),
                   WRT_fn_stPlayEvent(3, WRT_fn_lSoundHandle(B, lKnock)),
                   WRT_fn_stPlayEvent(4, WRT_fn_lSoundHandle(B, lCrash)),
                   WRT_fn_stPlayEvent(5, WRT_fn_lSoundHandle(B, lCrowd)),
                   WRT_fn_stPlayEvent(6, WRT_fn_lSoundHandle(B, lCheer)),
                   WRT_fn_stStopEvent(7, WRT_fn_lSoundHandle(B, 0))};
  return st;
}

// Bank 1, the menus: a move click and a validate click.
stWrtSoundBank fn_stMenuBank() {
  constexpr int32_t B = 1;
  stWrtSoundBank st;
  int32_t lMove = fn_lSample(st, 40, fn_a_wTone(1800.0, C_ulRate / 25, 0.6, 0.9985), false);
  std::vector<int16_t> a_wOk = fn_a_wTone(1200.0, C_ulRate / 20, 0.6, 0.999);
  std::vector<int16_t> a_wOk2 = fn_a_wTone(1600.0, C_ulRate / 15, 0.6, 0.999);
  a_wOk.insert(a_wOk.end(), a_wOk2.begin(), a_wOk2.end());
  int32_t lValidate = fn_lSample(st, 41, a_wOk, false);
  st.a_stEvents = {WRT_fn_stPlayEvent(1, WRT_fn_lSoundHandle(B, lMove)),
                   WRT_fn_stPlayEvent(2, WRT_fn_lSoundHandle(B, lValidate))};
  return st;
}

// Bank 2, the commentary: one event per phrase, and the start of the race as a sequence.
stWrtSoundBank fn_stCommentBank(const std::string &szScratch) {
  constexpr int32_t B = 2;
  const char *a_szPhrases[] = {
      "Lights out, and away they go!",     "Into the lead!", "What a crash!", "Into the pits.", "Final lap!",
      "And the winner is across the line!"};
  stWrtSoundBank st;
  int iIndex = 0;
  for (const char *sz : a_szPhrases) {
    int32_t l = fn_lSample(st, 50 + iIndex, fn_a_wPhrase(sz, szScratch, iIndex), false);
    st.a_stEvents.push_back(WRT_fn_stPlayEvent(1 + iIndex, WRT_fn_lSoundHandle(B, l)));
    ++iIndex;
  }
  int32_t lStart = WRT_fn_lAddSequence(st, 60, {WRT_fn_lSoundHandle(B, 0), WRT_fn_lSoundHandle(B, 1)}, false, 0, 0, 0);
  st.a_stEvents.push_back(WRT_fn_stPlayEvent(1 + iIndex, WRT_fn_lSoundHandle(B, lStart)));
  return st;
}

// The driver libraries beside this program, installed under the configuration's names.
void fn_vInstallDrivers(const std::string &szSoft) {
  std::error_code xError;
  std::filesystem::path xBin = std::filesystem::canonical("/proc/self/exe", xError).parent_path();
  if (xError) return;
  for (const char *szBase : {"mmsnd", "cardsnd"})
    for (const std::string &szName : {std::string(szBase) + "bvd.dll", "lib" + std::string(szBase) + ".so"}) {
      if (!std::filesystem::exists(xBin / szName)) continue;
      std::filesystem::copy_file(xBin / szName, szSoft + "/" + szBase + "bvd.dll",
                                 std::filesystem::copy_options::overwrite_existing, xError);
      break;
    }
}
} // namespace

bool fn_bWriteSampleSounds(const std::string &szInstall) {
  const std::string szDir = WRT_fn_szDataPath(szInstall, "", eDataKindResson, "");
  const std::string szSoft = szInstall + "/Qvx/dll";
  std::error_code xError;
  std::filesystem::create_directories(szSoft, xError);
  if (xError) return false;
  const std::string szIni = "[Options]\nSound_ON_OFF=ON\n[DLL_Sxd]\nUnconditionnal=mmsnd\n";
  if (!PLT_fn_bWriteFileAtomic((szSoft + "/SND_Qvx.INI").c_str(), szIni.data(), szIni.size())) return false;
  fn_vInstallDrivers(szSoft);
  return WRT_fn_bWriteBankList(szDir + "z9.sbl", {"race.bnk", "menu.bnk", "comment.bnk"}) &&
         WRT_fn_bWriteSoundBank(szDir + "race.bnk", fn_stRaceBank()) &&
         WRT_fn_bWriteSoundBank(szDir + "menu.bnk", fn_stMenuBank()) &&
         WRT_fn_bWriteSoundBank(szDir + "comment.bnk", fn_stCommentBank(szSoft));
}
