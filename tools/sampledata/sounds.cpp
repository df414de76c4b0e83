// Sample sounds: 16-bit PCM at 22,050 Hz in three banks (cars, effects, commentary) with
// the bank list, the car sound record and the effects and commentary id lists, the sound configuration choosing the mixing driver, and the driver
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

// A squeal: a wavering high tone over bright noise (a whole number of wobbles, so it loops).
std::vector<int16_t> fn_a_wSqueal(uint32_t ulSamples, double dHertz, uint32_t ulSeed) {
  std::vector<int16_t> a_w;
  stNoise stN{ulSeed};
  double dPhase = 0.0;
  for (uint32_t ul = 0; ul < ulSamples; ++ul) {
    const double dWobble = 1.0 + 0.04 * std::sin(2.0 * C_dPi * 6.0 * ul / C_ulRate);
    dPhase += 2.0 * C_dPi * dHertz * dWobble / C_ulRate;
    a_w.push_back(fn_wClip(0.5 * std::sin(dPhase) + 0.15 * stN.fn_dNext()));
  }
  return a_w;
}

constexpr int32_t H(int32_t lBank, int32_t lIndex) { return WRT_fn_lSoundHandle(lBank, lIndex); }

// The race's sounds (the cars' and the crowd's cheers) play a quarter below their volumes
// (2.5 dB), so a race's loudest moment (engine, skid and tyre squeal over the rolling noise,
// with a cheer from the stands) mixes without clipping.
constexpr uint8_t fn_ucRaceVolume(int32_t lVolume) { return static_cast<uint8_t>(lVolume * 3 / 4); }

// Bank 0, the cars: the engine follows the revs through a split of two notes (the pitch
// coefficient of the engine loops is the revs), skid and tyre squeals, rolling noises by
// surface, shifts, impacts and scrapes. The car sound record "Z9.FFX" names its events.
stWrtSoundBank fn_stRaceBank() {
  constexpr int32_t B = 0;
  stWrtSoundBank st;
  auto fn_lCar = [&](int32_t lId, std::vector<int16_t> a_w, bool bLoop, int32_t lVolume = 127) {
    return fn_lSample(st, lId, std::move(a_w), bLoop, fn_ucRaceVolume(lVolume));
  };
  int32_t lLow = fn_lCar(1, fn_a_wEngine(200, 100), true);  // 110.25 Hz
  int32_t lHigh = fn_lCar(2, fn_a_wEngine(100, 200), true); // 220.5 Hz
  int32_t lEngine = WRT_fn_lAddSplit(st, 3, true,
                                     {{H(B, lLow), R(0.25), R(0.5), R(1.25), R(1.75), R(1.0), 120},
                                      {H(B, lHigh), R(1.25), R(1.75), R(4.0), R(4.5), R(0.5), 120}});
  int32_t lAsphalt = fn_lCar(10, fn_a_wNoise(C_ulRate, 0.9, 0.8, 1.0, 11), true, 40);
  int32_t lGrass = fn_lCar(11, fn_a_wNoise(C_ulRate, 0.95, 1.6, 1.0, 12), true, 80);
  int32_t lGravel = fn_lCar(12, fn_a_wNoise(C_ulRate, 0.8, 0.9, 1.0, 13), true, 90);
  int32_t lTyres = WRT_fn_lAddSwitch(st, 13, 1, 0, {{H(B, lAsphalt), 0}, {H(B, lGrass), 1}, {H(B, lGravel), 2}});
  int32_t lRoar = fn_lCar(14, fn_a_wNoise(C_ulRate, 0.85, 1.0, 1.0, 14), true, 50);
  int32_t lKnock = fn_lCar(20, fn_a_wNoise(C_ulRate / 4, 0.7, 1.8, 0.9994, 21), false);
  int32_t lCrash = fn_lCar(21, fn_a_wNoise(C_ulRate, 0.85, 2.5, 0.99985, 22), false);
  int32_t lScrape = fn_lCar(22, fn_a_wNoise(C_ulRate / 2, 0.5, 0.8, 1.0, 23), true, 90);
  int32_t lShift = fn_lCar(23, fn_a_wNoise(C_ulRate / 20, 0.8, 1.5, 0.998, 24), false, 64);
  int32_t lOverRev = fn_lCar(24, fn_a_wTone(900.0, C_ulRate / 5, 0.5, 0.9998), false, 64);
  // 6 wobbles a second over 22,050 samples: the squeals loop without a click.
  int32_t lSkid = fn_lCar(25, fn_a_wSqueal(C_ulRate, 3000.0, 25), true, 64);
  int32_t lSqueal = fn_lCar(26, fn_a_wSqueal(C_ulRate, 2600.0, 26), true, 72);
  st.a_stEvents = {WRT_fn_stCoefEvent(1, 6, H(B, lEngine), R(1.0), 0),  // 0 engine on load (slot 9)
                   WRT_fn_stPlayEvent(2, H(B, lTyres), 0, true),        // 1 tyres on the surface (switch)
                   WRT_fn_stStopEvent(3, H(B, 0)),                      // 2 slot 10
                   WRT_fn_stCoefEvent(4, 6, H(B, lEngine), R(0.97), 0), // 3 engine off load (slot 11)
                   WRT_fn_stStopEvent(5, H(B, 3)),                      // 4 slot 12
                   WRT_fn_stCoefEvent(6, 7, H(B, lSkid), R(1.0), 0),    // 5 skid loop, as loud as the skid (4, 43, 45)
                   WRT_fn_stStopEvent(7, H(B, 5)),                      // 6 slots 5, 44, 46
                   WRT_fn_stPlayEvent(8, H(B, lShift)),                 // 7 gear shift (2, 3, 40)
                   WRT_fn_stPlayEvent(9, H(B, lKnock)),                 // 8 hit, wheel hit, landing (8, 26, 13)
                   WRT_fn_stPlayEvent(10, H(B, lCrash)),                // 9 crash, breakage (27, 48, 49, 51)
                   WRT_fn_stPlayEvent(11, H(B, lScrape)),               // 10 scrape loop (36)
                   WRT_fn_stStopEvent(12, H(B, 10)),                    // 11 slot 37
                   WRT_fn_stPlayEvent(13, H(B, lOverRev)),              // 12 over-rev (39)
                   WRT_fn_stPlayEvent(14, H(B, lKnock)),                // 13 chassis scrape (47)
                   WRT_fn_stStopAllEvent(15),                           // 14 every sound of the car (50)
                   WRT_fn_stPlayEvent(16, H(B, lAsphalt)),              // 15 rolling slowly (variant 5, slot 16)
                   WRT_fn_stStopEvent(17, H(B, 15)),                    // 16 slot 17
                   WRT_fn_stPlayEvent(18, H(B, lRoar)),                 // 17 fast on the road (variant 1, slot 18)
                   WRT_fn_stStopEvent(19, H(B, 17)),                    // 18 slot 19
                   WRT_fn_stPlayEvent(20, H(B, lSqueal)),               // 19 tyres squealing (variant 2, slot 24)
                   WRT_fn_stStopEvent(21, H(B, 19)),                    // 20 slot 25
                   WRT_fn_stPlayEvent(22, H(B, lGravel)),               // 21 mostly gravel (variant 3, slot 20)
                   WRT_fn_stStopEvent(23, H(B, 21)),                    // 22 slot 21
                   WRT_fn_stPlayEvent(24, H(B, lGrass)),                // 23 mostly grass (variant 4, slot 22)
                   WRT_fn_stStopEvent(25, H(B, 23))};                   // 24 slot 23
  return st;
}

// The car sound record: the bank, then the event of each slot 1..53 (-1 none).
std::string fn_szCarSoundFile() {
  int32_t a_lSlot[54];
  for (int32_t &l : a_lSlot) l = -1;
  a_lSlot[0] = 0;
  const int32_t a_a_lMap[][2] = {
      {9, 0},   {10, 2},  {11, 3},  {12, 4},  {4, 5},   {43, 5},  {45, 5},  {5, 6},   {44, 6},  {46, 6},
      {2, 7},   {3, 7},   {40, 7},  {8, 8},   {26, 8},  {13, 8},  {27, 9},  {48, 9},  {49, 9},  {51, 9},
      {36, 10}, {37, 11}, {39, 12}, {47, 13}, {50, 14}, {16, 15}, {17, 16}, {18, 17}, {19, 18}, {24, 19},
      {25, 20}, {20, 21}, {21, 22}, {22, 23}, {23, 24}, {52, 8}}; // the crew's work on the car in the pit: a knock
  for (const auto &a_l : a_a_lMap) a_lSlot[a_l[0]] = H(0, a_l[1]);
  std::string sz = "; car sounds: the bank, then slots 1 to 53\n";
  char szLine[32];
  for (int32_t l : a_lSlot) {
    std::snprintf(szLine, sizeof szLine, "0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(l)));
    sz += szLine;
  }
  return sz;
}

// An id list: the count, then the ids.
std::string fn_szIdList(const std::vector<int32_t> &a_lIds) {
  char szLine[32];
  std::snprintf(szLine, sizeof szLine, "0x%lx\n", static_cast<unsigned long>(a_lIds.size()));
  std::string sz = szLine;
  for (int32_t l : a_lIds) {
    std::snprintf(szLine, sizeof szLine, "0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(l)));
    sz += szLine;
  }
  return sz;
}

// Bank 1, the effects: a move click and a validate click of the menus, the crowd's murmur
// with its stop, and six cheers.
stWrtSoundBank fn_stMenuBank() {
  constexpr int32_t B = 1;
  stWrtSoundBank st;
  int32_t lMove = fn_lSample(st, 40, fn_a_wTone(1800.0, C_ulRate / 25, 0.6, 0.9985), false);
  std::vector<int16_t> a_wOk = fn_a_wTone(1200.0, C_ulRate / 20, 0.6, 0.999);
  std::vector<int16_t> a_wOk2 = fn_a_wTone(1600.0, C_ulRate / 15, 0.6, 0.999);
  a_wOk.insert(a_wOk.end(), a_wOk2.begin(), a_wOk2.end());
  int32_t lValidate = fn_lSample(st, 41, a_wOk, false);
  int32_t lCrowd = fn_lSample(st, 42, fn_a_wNoise(2 * C_ulRate, 0.9, 1.2, 1.0, 31), true, 70);
  st.a_stEvents = {WRT_fn_stPlayEvent(1, H(B, lMove)), WRT_fn_stPlayEvent(2, H(B, lValidate)),
                   WRT_fn_stPlayEvent(3, H(B, lCrowd)), WRT_fn_stStopEvent(4, H(B, 2))};
  for (int32_t i = 0; i < 6; ++i) {
    std::vector<int16_t> a_wCheer = fn_a_wNoise(C_ulRate * 3 / 2, 0.8, 2.0, 0.99994, 32 + i);
    for (size_t ul = 0; ul < a_wCheer.size() && ul < 4000; ++ul)
      a_wCheer[ul] = static_cast<int16_t>(a_wCheer[ul] * static_cast<double>(ul) / 4000.0); // swells in
    int32_t lCheer = fn_lSample(st, 43 + i, a_wCheer, false, fn_ucRaceVolume(127));
    st.a_stEvents.push_back(WRT_fn_stPlayEvent(5 + i, H(B, lCheer)));
  }
  return st;
}

// The effects list: the menus' clicks first, the crowd at 31 (start), 32 (stop), 33-38.
std::vector<int32_t> fn_a_lEffects() {
  std::vector<int32_t> a_l(39, -1);
  a_l[0] = H(1, 0);
  a_l[1] = H(1, 1);
  a_l[31] = H(1, 2);
  a_l[32] = H(1, 3);
  for (int32_t i = 0; i < 6; ++i) a_l[33 + i] = H(1, 4 + i);
  return a_l;
}

// Bank 2, the commentary: one event per phrase, the follow-up start and end sounds, and
// the start of the race as a sequence.
const char *const C_a_szPhrases[] = {"Lights out, and away they go!",
                                     "Into the lead!",
                                     "What a crash!",
                                     "Into the pits.",
                                     "Final lap!",
                                     "And the winner is across the line!",
                                     "The fuel is running low.",
                                     "Trouble for the car!"};
constexpr int32_t C_lNbPhrases = 8;

stWrtSoundBank fn_stCommentBank(const std::string &szScratch) {
  constexpr int32_t B = 2;
  stWrtSoundBank st;
  int iIndex = 0;
  for (const char *sz : C_a_szPhrases) {
    int32_t l = fn_lSample(st, 50 + iIndex, fn_a_wPhrase(sz, szScratch, iIndex), false);
    st.a_stEvents.push_back(WRT_fn_stPlayEvent(1 + iIndex, H(B, l)));
    ++iIndex;
  }
  int32_t lStart = WRT_fn_lAddSequence(st, 60, {H(B, 0), H(B, 1)}, false, 0, 0, 0);
  st.a_stEvents.push_back(WRT_fn_stPlayEvent(1 + iIndex, H(B, lStart)));
  int32_t lUp = fn_lSample(st, 61, fn_a_wTone(660.0, C_ulRate / 8, 0.4, 0.9997), false);
  int32_t lDown = fn_lSample(st, 62, fn_a_wTone(440.0, C_ulRate / 8, 0.4, 0.9997), false);
  st.a_stEvents.push_back(WRT_fn_stPlayEvent(2 + iIndex, H(B, lUp)));
  st.a_stEvents.push_back(WRT_fn_stPlayEvent(3 + iIndex, H(B, lDown)));
  return st;
}

// The commentary list: comments 1..50 (entries 0..49) spoken by the phrases, then the
// follow-up start and end sounds.
std::vector<int32_t> fn_a_lComments() {
  std::vector<int32_t> a_l(52, -1);
  for (int32_t k = 1; k <= 50; ++k) {
    int32_t lPhrase = 7; // trouble
    if (k >= 20 && k <= 21) lPhrase = 6;
    else if (k >= 1 && k <= 4) lPhrase = 2;
    else if (k == 49) lPhrase = 0;
    else if (k == 50) lPhrase = 5;
    else if (k == 29 || k == 33) lPhrase = 4;
    else if (k >= 24 && k <= 28) lPhrase = 1;
    else if (k >= 34 && k <= 36) lPhrase = 3;
    a_l[k - 1] = H(2, lPhrase);
  }
  a_l[50] = H(2, C_lNbPhrases + 1);
  a_l[51] = H(2, C_lNbPhrases + 2);
  return a_l;
}

// The driver libraries beside this program, installed under the configuration's names. Each
// is written beside its place and renamed into it, so a game running the old copy keeps it
// whole. Libraries not built beside this program are left out; a failed copy is noted.
bool fn_bInstallDrivers(const std::string &szSoft) {
  std::error_code xError;
  std::filesystem::path xBin = std::filesystem::canonical("/proc/self/exe", xError).parent_path();
  if (xError) return true;
  for (const char *szBase : {"mmsnd", "cardsnd"})
    for (const std::string &szName : {std::string(szBase) + "bvd.dll", "lib" + std::string(szBase) + ".so"}) {
      if (!std::filesystem::exists(xBin / szName)) continue;
      unsigned char *p_ucData = nullptr;
      size_t ulSize = 0;
      if (!PLT_fn_bReadWholeFile((xBin / szName).c_str(), &p_ucData, &ulSize)) {
        PLT_fn_vNoteWriteFailure((xBin / szName).c_str());
        return false;
      }
      const bool bOk = PLT_fn_bWriteFileAtomic((szSoft + "/" + szBase + "bvd.dll").c_str(), p_ucData, ulSize);
      delete[] p_ucData;
      if (!bOk) return false;
      break;
    }
  return true;
}
} // namespace

bool fn_bWriteSampleSounds(const std::string &szInstall) {
  const std::string szDir = WRT_fn_szDataPath(szInstall, "", eDataKindResson, "");
  const std::string szSoft = szInstall + "/Qvx/dll";
  if (!PLT_fn_bCreateDirectories(szSoft.c_str())) return false;
  // Cars are heard at full level to 10 m, fading out over the next 90 m.
  const std::string szIni = "[Options]\nSound_ON_OFF=ON\nSXD_DIST_SATUR=10.0\nSXD_DIST_FADE=90.0\n"
                            "[DLL_Sxd]\nUnconditionnal=mmsnd\n";
  if (!PLT_fn_bWriteFileAtomic((szSoft + "/SND_Qvx.INI").c_str(), szIni.data(), szIni.size())) return false;
  if (!fn_bInstallDrivers(szSoft)) return false;
  const std::string szCars = fn_szCarSoundFile(), szEffects = fn_szIdList(fn_a_lEffects()),
                    szComments = fn_szIdList(fn_a_lComments());
  return PLT_fn_bWriteFileAtomic((szDir + "Z9.FFX").c_str(), szCars.data(), szCars.size()) &&
         PLT_fn_bWriteFileAtomic((szDir + "Z9.SFX").c_str(), szEffects.data(), szEffects.size()) &&
         PLT_fn_bWriteFileAtomic((szDir + "Z9.AFX").c_str(), szComments.data(), szComments.size()) &&
         WRT_fn_bWriteBankList(szDir + "z9.sbl", {"race.bnk", "menu.bnk", "comment.bnk"}) &&
         WRT_fn_bWriteSoundBank(szDir + "race.bnk", fn_stRaceBank()) &&
         WRT_fn_bWriteSoundBank(szDir + "menu.bnk", fn_stMenuBank()) &&
         WRT_fn_bWriteSoundBank(szDir + "comment.bnk", fn_stCommentBank(szSoft));
}
