// The fuzz targets, one per reader of outside data, and their seeds from the writers.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/dict.h"
#include "core/logs.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "fuzz/fuzz_harness.h"
#include "overlay/hud_actions.h"
#include "overlay/hud_elements.h"
#include "overlay/picture_bank.h"
#include "platform/plat_input.h"
#include "platform/plat_joystick.h"
#include "platform/plat_path.h"
#include "platform/plat_profile.h"
#include "race/anim.h"
#include "race/anim_position.h"
#include "race/ideal_build.h"
#include "race/ideal_speedlog.h"
#include "race/pit.h"
#include "race/race_pending.h"
#include "race/race_circuits.h"
#include "race/roster.h"
#include "replay/replay_records.h"
#include "render/lighting.h"
#include "render/palette.h"
#include "render/sector_sprite.h"
#include "render/picture.h"
#include "render/tex_describe.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/loadpics.h"
#include "sim/object3d.h"
#include "sim/setup.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_bank.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"
#include "tools/writers/anim_writer.h"
#include "tools/writers/car_bank_writer.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/circuit_writer.h"
#include "tools/writers/dictionary_writer.h"
#include "tools/writers/hud_samples.h"
#include "tools/writers/hud_writer.h"
#include "tools/writers/ideal_writer.h"
#include "tools/writers/object_writer.h"
#include "tools/writers/picture_files.h"
#include "tools/writers/circuit_table_writer.h"
#include "tools/writers/roster_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"
#include "tools/writers/shadow_writer.h"
#include "tools/writers/sound_bank_writer.h"
#include "tools/writers/sprite_writer.h"
#include "tools/writers/texture_project.h"
#include "tools/writers/texture_samples.h"
#include "tools/writers/video_writer.h"

namespace {

// Each target pairs a run function, which turns one byte string into files and globals and hands
// them to the game's own reader, with a seed function, which appends well-formed inputs to such a
// list. Several run functions take a variant from low bits of byte 0, so the matching seed
// function must store the same bits. Readers work on globals that outlast a run; a run function
// therefore sets what its reader depends on before the call. The table at the end ties the pairs
// to their names.
typedef std::vector<tdaFzBytes> tdaFzSeeds;

// Applies the writers' path rule for the data kind and the current g_szLanguage. The readers below
// are given bare names, so a file has to be written under the kind its reader looks in, or the
// open finds nothing.
std::string fn_szData(const char *szName, int32_t lKind) {
  return WRT_fn_szDataPath(FZ_fn_szInstall(), szName, lKind, g_szLanguage);
}

std::string fn_szTextures() { return FZ_fn_szInstall() + "/Z9Data/Textures"; }

// The whole input goes to FZ_fn_aBlockFile, byte 0 included. Callers that also choose a variant
// from byte 0 use bits 1 and up, and their seeds store even values there, which leaves bit 0 clear
// on plain inputs.
void fn_vWriteBlockFile(const char *szName, int32_t lKind, eKsbfFormat eFormat, const uint8_t *p_uc, size_t ul) {
  const tdaFzBytes a_uc = FZ_fn_aBlockFile(eFormat, p_uc, ul);
  FZ_fn_bWriteBytes(fn_szData(szName, lKind), a_uc.data(), a_uc.size());
}

// Both forms of a block file the writers built in memory.
void fn_vAddBoth(tdaFzSeeds *p_a, const stWrtKsbf &stImage) {
  p_a->push_back(FZ_fn_aPlainInput(stImage));
  p_a->push_back(FZ_fn_aRawInput(WRT_fn_aBuildKsbf(stImage)));
}

// Both forms of a block file the writers wrote into the installation.
void fn_vAddBothOfFile(tdaFzSeeds *p_a, const char *szName, int32_t lKind, eKsbfFormat eFormat) {
  // The plain input is empty when the file could not be turned into one; then just the raw form is
  // added. lKind must be the data kind of eFormat, because the raw bytes are looked up by lKind
  // and the plain ones by eFormat.
  const tdaFzBytes a_ucPlain = FZ_fn_aPlainInputOfFile(szName, eFormat);
  if (!a_ucPlain.empty()) p_a->push_back(a_ucPlain);
  p_a->push_back(FZ_fn_aRawInput(FZ_fn_aReadBytes(fn_szData(szName, lKind))));
}

// ---- block files ----

// Byte 0: the format (low four bits) and whether sections are read as strings and blobs
// (bit 4) or as plain bytes; the rest is the file. Every section is visited, then the
// file is read to its end.
void fn_vRunKsbf(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  // The four bits give 0 to 15 and the modulo brings them below KSBF_eFormatCount, so the value
  // can index KSBF_C_a_stFormats on the next lines.
  const eKsbfFormat eFormat = static_cast<eKsbfFormat>((p_uc[0] & 15) % KSBF_eFormatCount);
  const bool bRecords = (p_uc[0] & 16) != 0;
  const int32_t lKind = KSBF_C_a_stFormats[eFormat].lDataKind;
  // Written without fn_vWriteBlockFile: the bytes after the selector become the file as they
  // stand, header included, so the block-file layer itself is under test here.
  FZ_fn_bWriteBytes(fn_szData("FUZZ.BIN", lKind), p_uc + 1, ul - 1);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("FUZZ.BIN", eFormat, &stFile) != 0) return;
  char szText[C_ulKsbfStringSize];
  // The size is odd, so successive pieces start at 0, 61, 122 and so on from the entry's start
  // rather than on multiples of four.
  uint8_t a_ucPiece[61];
  // The entry count comes from the file. Sixteen entries of at most eight steps bound the work,
  // however large the count claims to be.
  for (uint32_t i = 0; i < stFile.ulEntryCount && i < 16; ++i) {
    KSBF_fn_vSeekEntry(i, &stFile);
    // More than four bytes must remain, so the fallback read of 4 below fits. With 62 left, 61 are
    // read and the loop stops at 1; with 30 left, reads of 4 take it to 26, 22 and on down.
    for (int iStep = 0; iStep < 8 && KSBF_fn_ullBytesRemaining(&stFile) > 4; ++iStep) {
      if (!bRecords) {
        KSBF_fn_vRead(a_ucPiece, sizeof a_ucPiece < KSBF_fn_ullBytesRemaining(&stFile) ? sizeof a_ucPiece : 4, &stFile);
        continue;
      }
      KSBF_fn_vReadString(szText, &stFile);
      // Null beforehand, so the test below can tell whether the read stored a block. A block that
      // was stored belongs to this function, which has to give it back with MEM_fn_vFree.
      void *p_vBlob = nullptr;
      KSBF_fn_vReadBlob(&p_vBlob, &stFile);
      if (p_vBlob) MEM_fn_vFree(p_vBlob);
    }
  }
  // Goes on from wherever the last visited entry left off. The remainder is asked for again after
  // each skip: 10000 bytes go as 4096, 4096 and 1808, and a remainder of zero ends the loop.
  for (uint64_t ull = KSBF_fn_ullBytesRemaining(&stFile); ull > 0; ull = KSBF_fn_ullBytesRemaining(&stFile))
    KSBF_fn_vSkip(ull < 4096 ? static_cast<size_t>(ull) : 4096, &stFile);
  KSBF_fn_vClose(&stFile);
}

void fn_vSeedKsbf(tdaFzSeeds *p_a) {
  const struct {
    eKsbfFormat eFormat;
    stWrtKsbf stImage;
  } a_st[] = {
      {KSBF_eFormatRoster, WRT_fn_stBuildRoster(WRT_fn_stSampleRoster(2))},
      {KSBF_eFormatDictionary, WRT_fn_stBuildDictionary(WRT_fn_stErrorDictionary())},
      {KSBF_eFormatCarSetup, WRT_fn_stBuildSetupFile({WRT_fn_stSampleSetup("CAR0")})},
  };
  for (const auto &st : a_st) {
    tdaFzBytes a_uc = WRT_fn_aBuildKsbf(st.stImage);
    // The format number becomes the selector byte that fn_vRunKsbf takes off again. Below 16 it
    // leaves bit 4 clear, so these seeds start in the plain-bytes mode; a larger number would
    // spill into that bit.
    a_uc.insert(a_uc.begin(), static_cast<uint8_t>(st.eFormat));
    p_a->push_back(a_uc);
  }
}

// ---- dictionaries ----

void fn_vRunDictionary(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile("FUZZ.BMD", eDataKindDicos, KSBF_eFormatDictionary, p_uc, ul);
  // Zeroed so that the section count below still reads 0 when the load stores nothing; the look-up
  // is made just for a dictionary that has sections.
  stDictionary stDic{};
  // The loader takes the name without its extension, which is why the input is written as
  // FUZZ.BMD.
  DIC_fn_vLoad(&stDic, "FUZZ");
  if (stDic.ulSectionCount != 0) DIC_fn_szGetText(&stDic, "ERROR", "FATAL");
}

void fn_vSeedDictionary(tdaFzSeeds *p_a) {
  fn_vAddBoth(p_a, WRT_fn_stBuildDictionary(WRT_fn_stErrorDictionary()));
  fn_vAddBoth(p_a, WRT_fn_stBuildDictionary(WRT_fn_stMenuDictionary()));
}

// ---- profile files and configuration lines ----

void fn_vRunProfile(const uint8_t *p_uc, size_t ul) {
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.ini";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  char szOut[256];
  // Three sections times three keys make nine pairs, each read as text and as a number. The seed
  // file holds three of them, such as Volume under Sound; pairs like Volume under Z9 are missing
  // and exercise the defaults "none" and -1.
  for (const char *szSection : {"Z9", "Sound", ""})
    for (const char *szKey : {"Directory", "Configuration", "Volume"}) {
      PLT_fn_ulGetProfileString(szSection, szKey, "none", szOut, sizeof szOut, szPath.c_str());
      PLT_fn_lGetProfileInt(szSection, szKey, -1, szPath.c_str());
    }
}

void fn_vSeedProfile(tdaFzSeeds *p_a) {
  const std::string sz =
      WRT_fn_szBuildIni({{"Z9", {{"Directory", "C:\\Zarn\\"}, {"Configuration", "7"}}}, {"Sound", {{"Volume", "90"}}}});
  p_a->push_back(tdaFzBytes(sz.begin(), sz.end()));
}

void fn_vRunConfigLines(const uint8_t *p_uc, size_t ul) {
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.cfg";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath.c_str(), "r");
  if (!p_xFile) return;
  char szLine[C_ulConfigLineSize];
  // The reading is the whole test, so the body is empty. szLine is reused for each line and has
  // the size the line reader works with; the 4096 limit keeps a file of countless short lines
  // quick.
  for (int i = 0; i < 4096 && fn_szReadConfigLine(szLine, p_xFile); ++i) {}
  std::fclose(p_xFile);
}

// Two kinds of text that share the line reader serve as seeds: a shadow file of numbers and a
// language file with comment lines starting with a semicolon. Nothing here parses them further
// than into lines.
void fn_vSeedConfigLines(tdaFzSeeds *p_a) {
  const std::string szShadow = FZ_fn_szInstall() + "/seed.shd";
  WRT_fn_bWriteShadowFile(szShadow, {{{{0, 0, 0}, 0}, {{65536, 0, 0}, 40}, {{0, 65536, 0}, 255}}});
  p_a->push_back(FZ_fn_aReadBytes(szShadow));
  const std::string szLanguage = FZ_fn_szInstall() + "/seed.cfg";
  WRT_fn_bWriteLanguageFile(szLanguage, {"; language", "English", ";end"});
  p_a->push_back(FZ_fn_aReadBytes(szLanguage));
}

// ---- pictures ----

void fn_vRunBmp(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  // The modulo in the decode call must stay equal to the number of entries here. The seeds use
  // index 0, the palette form, and index 1, the 565 form; the other three are reached by changing
  // byte 0.
  static const uint8_t a_ucFormats[] = {C_ucBmpPalette, C_ucBmp565, C_ucBmp555, C_ucBmp32, C_ucBmpIntensity};
  // Starts zeroed because the free below runs whatever the decoder did, also when it gave up
  // before storing any pixels.
  stBitmap stPicture{};
  fn_vDecodeBMP(p_uc + 1, ul - 1, "FUZZ.BMP", &stPicture, a_ucFormats[p_uc[0] % 5]);
  fn_vFreeBitmap(&stPicture);
}

void fn_vSeedBmp(tdaFzSeeds *p_a) {
  // Each depth with a conversion the game makes from it.
  for (int32_t lBits : {8, 16, 24}) {
    stWrtBmpFile stBmp;
    stBmp.lBits = lBits;
    // Five pixels make rows of 5, 10 and 15 bytes at 8, 16 and 24 bits. BMP rows are padded to a
    // multiple of four, so the file needs 8, 12 and 16, and padding is exercised at each depth.
    stBmp.lWidth = 5;
    stBmp.lHeight = 3;
    // Counts the pixels without row padding: 15, 30 and 45 bytes for the three depths.
    stBmp.a_ucPixels.assign(static_cast<size_t>(5 * 3 * (lBits / 8)), 0x5A);
    if (lBits == 8) stBmp.a_ucPalette.assign(3 * 256, 0x33);
    tdaFzBytes a_uc = WRT_fn_aBuildBmpFile(stBmp);
    a_uc.insert(a_uc.begin(), static_cast<uint8_t>(lBits == 8 ? 0 : 1)); // palette, 565
    p_a->push_back(a_uc);
  }
}

// ---- texture projects ----

// Byte 0 bits 1-2: full form, full form of a car bank, packed form.
void fn_vRunTextureProject(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  // The two bits give 0 to 3, and 3 wraps round to form 0. Bit 0 is passed over because the same
  // byte goes on to fn_vWriteBlockFile.
  const int iForm = (p_uc[0] >> 1) % 3;
  // The packed form is stored in texture-bank files and the two full forms in circuit files. The
  // format also settles the data kind, so the write and the open below must use the same one.
  const eKsbfFormat eFormat = iForm == 2 ? KSBF_eFormatTextureBank : KSBF_eFormatCircuit;
  const int32_t lKind = KSBF_C_a_stFormats[eFormat].lDataKind;
  fn_vWriteBlockFile("FUZZ.TXP", lKind, eFormat, p_uc, ul);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("FUZZ.TXP", eFormat, &stFile) != 0) return;
  // One entry for each car of the sample bank. The car bank form passes the same constant as its
  // count, so the array and that argument have to change together.
  int32_t a_lPalettes[C_iSampleNbCars] = {};
  if (iForm == 0) Lis_Projet_Texture(0, a_lPalettes, 0, &stFile);
  else if (iForm == 1) Lis_Projet_Texture(0, a_lPalettes, C_lProjCarBank, &stFile, C_iSampleNbCars);
  else Lis_Projet_Texture_Binaire(&stFile, "FUZZ", 7);
  KSBF_fn_vClose(&stFile);
}

void fn_vSeedTextureProject(tdaFzSeeds *p_a) {
  const struct {
    int iForm;
    stWrtTextureProject stProject;
  } a_st[] = {{0, WRT_fn_stSampleCircuitTextures()}, {1, WRT_fn_stSampleCarTextures()}};
  for (const auto &st : a_st) {
    stKSBFFile stFile;
    if (!KSBF_fn_bCreateFormat("SEED.TXP", KSBF_eFormatCircuit, 1, &stFile)) continue;
    WRT_fn_vWriteTextureProject(&stFile, st.stProject);
    KSBF_fn_vClose(&stFile);
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SEED.TXP", KSBF_eFormatCircuit);
    if (a_uc.empty()) continue;
    // Puts the form where fn_vRunTextureProject reads it: form 0 is stored as 0 and form 1 as 2.
    // The packed seed below stores 4, which shifts back to form 2.
    a_uc[0] = static_cast<uint8_t>(st.iForm << 1);
    p_a->push_back(a_uc);
  }
  stKSBFFile stFile;
  if (KSBF_fn_bCreateFormat("SEED.TXP", KSBF_eFormatTextureBank, 1, &stFile)) {
    WRT_fn_vWritePackedTextureProject(&stFile, WRT_fn_stSampleOverlayProject());
    KSBF_fn_vClose(&stFile);
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SEED.TXP", KSBF_eFormatTextureBank);
    if (!a_uc.empty()) {
      a_uc[0] = 4;
      p_a->push_back(a_uc);
    }
  }
}

// ---- loose texture files: attribute, pages, palette list and palettes, description ----

// Writes the input's files into an empty textures folder.
void fn_vWriteLooseFiles(const uint8_t *p_uc, size_t ul) {
  std::error_code xError;
  // The folder is emptied first, or a page or palette from the previous input would complete a
  // project that lacks it and the result would depend on the order of inputs. The error_code
  // overloads report failures without throwing.
  std::filesystem::remove_all(fn_szTextures(), xError);
  std::filesystem::create_directories(fn_szTextures(), xError);
  for (const auto &st : FZ_fn_a_stSplitFiles(p_uc, ul))
    FZ_fn_bWriteBytes(fn_szTextures() + "/" + st.first, st.second.data(), st.second.size());
}

// The project is the input's first file name without its extension; a name ending in
// "2" (a PG2 page file) reads it as a car bank.
std::string fn_szLooseProject(const uint8_t *p_uc, size_t ul, bool *p_bCarBank) {
  const auto a_stFiles = FZ_fn_a_stSplitFiles(p_uc, ul);
  *p_bCarBank = false;
  std::string szProject = "FUZZ";
  // szProject is overwritten at each name that has a dot, so the last such name decides: PAL1.CHP
  // after A.PG2 gives PAL1. Names without a dot are passed over, and if none has one the project
  // stays FUZZ.
  for (const auto &st : a_stFiles) {
    // The extension starts at the first dot, so A.B.PG2 gives project A with extension .B.PG2,
    // which does not mark a car bank. Once a .PG2 or .IPT file has set the mark, later files leave
    // it set.
    const size_t ulDot = st.first.find('.');
    if (ulDot == std::string::npos) continue;
    if (st.first.substr(ulDot) == ".PG2" || st.first.substr(ulDot) == ".IPT") *p_bCarBank = true;
    szProject = st.first.substr(0, ulDot);
  }
  return szProject;
}

void fn_vRunLooseTextures(const uint8_t *p_uc, size_t ul) {
  fn_vWriteLooseFiles(p_uc, ul);
  bool bCarBank = false;
  const std::string szProject = fn_szLooseProject(p_uc, ul, &bCarBank);
  int32_t a_lPalettes[C_iSampleNbCars] = {};
  // Only the car bank call passes a palette count; it equals the length of a_lPalettes. The flag
  // comes from the extensions seen by fn_szLooseProject, not from the contents of the files.
  const int32_t lProject =
      bCarBank ? fn_lLoadTextureProjectFiles(szProject.c_str(), 0, a_lPalettes, C_lProjCarBank, C_iSampleNbCars)
               : fn_lLoadTextureProjectFiles(szProject.c_str(), 0, a_lPalettes, 0);
  // A negative number means that the project did not load. The description file is optional in an
  // input, so its absence simply ends the run.
  if (lProject < 0 || !fn_bTextureDescriptionExists(szProject.c_str())) return;
  std::vector<stTextureDescription> a_stDesc(4096);
  int32_t a_lListed[256] = {};
  fn_bReadTextureDescriptionFile(lProject, szProject.c_str(), a_stDesc.data(), a_lListed);
}

// Takes the same inputs as fn_vRunLooseTextures, and the table gives both the same seeds, but
// calls the palette loader alone, without loading the project first.
void fn_vRunPalette(const uint8_t *p_uc, size_t ul) {
  fn_vWriteLooseFiles(p_uc, ul);
  bool bCarBank = false;
  const std::string szProject = fn_szLooseProject(p_uc, ul, &bCarBank);
  int32_t a_lPalettes[C_iSampleNbCars] = {};
  fn_vLoadPalette(szProject.c_str(), a_lPalettes, C_iSampleNbCars, bCarBank ? 4 : 0);
}

void fn_vSeedLooseTextures(tdaFzSeeds *p_a) {
  for (const stWrtTextureProject &stProject : {WRT_fn_stSampleCircuitTextures(), WRT_fn_stSampleCarTextures()}) {
    const std::string szFolder = FZ_fn_szInstall() + "/seedloose";
    std::error_code xError;
    // Cleared for each of the two projects; otherwise the car project's input would also carry the
    // circuit project's files.
    std::filesystem::remove_all(szFolder, xError);
    std::filesystem::create_directories(szFolder, xError);
    if (!WRT_fn_bWriteLooseTextureProject(szFolder, stProject)) continue;
    std::vector<std::pair<std::string, tdaFzBytes>> a_stFiles;
    std::vector<std::string> a_szNames;
    // The order in which a folder is listed is unspecified. The sort below makes the seed bytes
    // repeatable as well as putting the naming file last.
    for (const auto &xEntry : std::filesystem::directory_iterator(szFolder))
      a_szNames.push_back(xEntry.path().filename().string());
    // Palettes first, the project's attribute file last: its name names the project.
    std::sort(a_szNames.begin(), a_szNames.end(), [](const std::string &a, const std::string &b) {
      // When one name has .CHP and the other has not, the result is bB: Z.PAL sorts before A.CHP
      // although Z comes after A. Two names of the same sort fall back to plain order.
      // fn_szLooseProject relies on this, since it keeps the last name it meets.
      const bool bA = a.find(".CHP") != std::string::npos, bB = b.find(".CHP") != std::string::npos;
      return bA != bB ? bB : a < b;
    });
    for (const std::string &szName : a_szNames)
      a_stFiles.emplace_back(szName, FZ_fn_aReadBytes(szFolder + "/" + szName));
    p_a->push_back(FZ_fn_aJoinFiles(a_stFiles));
  }
}

// ---- circuits and objects ----

void fn_vRunCircuit(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile("FUZZ.TR6", eDataKindCircuits, KSBF_eFormatCircuit, p_uc, ul);
  fn_vReadBinaryCircuit("FUZZ.TR6", 0);
}

void fn_vSeedCircuit(tdaFzSeeds *p_a) {
  // A single flat sector, with 20 << 16 being 20 in 16.16 fixed point. It is small enough to be
  // worth adding in both forms; the larger sample circuit below is added in the plain form alone.
  stWrtCircuit stMinimal = WRT_fn_stMinimalCircuit("SEED", {WRT_fn_stMakeFlatSector(0, 0, 20 << 16, 0)});
  if (WRT_fn_bWriteCircuit("SEED.TR6", stMinimal))
    fn_vAddBothOfFile(p_a, "SEED.TR6", eDataKindCircuits, KSBF_eFormatCircuit);
  // Drops the texture state left by the circuit just written before another is made. The section
  // seeds and fn_vReadSpriteCircuit take the same step first.
  WRT_fn_vForgetLoadedTextures();
  if (WRT_fn_bWriteCircuit("SAMPLE.TR6", WRT_fn_stMakeSampleCircuit())) {
    const tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SAMPLE.TR6", KSBF_eFormatCircuit);
    if (!a_uc.empty()) p_a->push_back(a_uc);
  }
}

// Byte 0 bits 1-2: newer layout, older layout with face names, older without.
void fn_vRunObject(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  // Values 0 to 2 are the three layouts and 3 wraps round to the newer one. fn_vSeedObject stores
  // the layout shifted left by one to match.
  const int iLayout = (p_uc[0] >> 1) % 3;
  fn_vWriteBlockFile("FUZZ.OBJ", eDataKindCircuits, KSBF_eFormatCircuit, p_uc, ul);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("FUZZ.OBJ", KSBF_eFormatCircuit, &stFile) != 0) return;
  if (iLayout == 0) {
    stObjet *p_stObj = static_cast<stObjet *>(MEM_fn_p_vAlloc(sizeof(stObjet)));
    if (p_stObj) {
      // The reader gets an object whose fields are all zero, so a file that ends early leaves
      // zeros rather than old heap contents. The cast to void * tells the compiler that clearing
      // the structure byte by byte is meant.
      std::memset(static_cast<void *>(p_stObj), 0, sizeof(stObjet));
      fn_vReadBinaryObject(p_stObj, &stFile);
    }
  } else {
    // The last argument says whether the file holds face names: 1 for layout 1, 0 for layout 2. It
    // must agree with the last argument given to WRT_fn_vWriteOldObject when the seed was written.
    Lecture_Objet(&stFile, "FUZZ", 0, iLayout == 1 ? 1 : 0);
  }
  KSBF_fn_vClose(&stFile);
}

void fn_vSeedObject(tdaFzSeeds *p_a) {
  stWrtObject stObj;
  // The corners of a square of side 1.0, as 65536 is one in 16.16 fixed point. The quad takes the
  // four of them and the triangle starts from the same array.
  const stVector a_stV[4] = {{0, 0, 0}, {65536, 0, 0}, {65536, 65536, 0}, {0, 65536, 0}};
  WRT_fn_vAddQuad(stObj, a_stV, 1, 0, 0x00FF00);
  WRT_fn_vAddTriangle(stObj, a_stV, 1, 0, 0xFF0000);
  // Normals and radius are derived from the vertices, so both faces have to be in place first; a
  // face added later would need the two steps again.
  WRT_fn_vComputeVertexNormals(stObj);
  stObj.lRadius = WRT_fn_lObjectRadius(stObj.a_stVertices);
  stObj.rMass = 10 << 16;
  stObj.a_stContacts.push_back(stContact{});
  const stWrtOldObject stOld = WRT_fn_stMakeOldBox(65536, 65536, 65536, 0x808080);
  for (int iLayout = 0; iLayout < 3; ++iLayout) {
    stKSBFFile stFile;
    if (!KSBF_fn_bCreateFormat("SEED.OBJ", KSBF_eFormatCircuit, 1, &stFile)) continue;
    if (iLayout == 0) WRT_fn_vWriteObject(&stFile, stObj);
    else WRT_fn_vWriteOldObject(&stFile, stOld, iLayout == 1);
    KSBF_fn_vClose(&stFile);
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SEED.OBJ", KSBF_eFormatCircuit);
    if (a_uc.empty()) continue;
    a_uc[0] = static_cast<uint8_t>(iLayout << 1);
    p_a->push_back(a_uc);
  }
}

// ---- cars: car bank, set-ups, roster ----

void fn_vRunCarBank(const uint8_t *p_uc, size_t ul) {
  // The roster read before the bank: its drivers and the project name of the cars.
  g_lNbRosterTeams = C_iSampleNbCars;
  // Two drivers a team, with the same two counts and the same project name CARS as the bank in
  // fn_vSeedCarBank. Changing one side alone would leave the seed at odds with the roster it is
  // read against.
  g_lNbRosterDrivers = 2 * C_iSampleNbCars;
  std::strcpy(g_szRosterCarProject, "CARS");
  // fn_vReadCarBank takes no name, so the input has to be written under the fixed name it opens;
  // each run replaces the file there.
  fn_vWriteBlockFile(C_szCarBankFile, eDataKindVoitures, KSBF_eFormatCarBank, p_uc, ul);
  fn_vReadCarBank();
}

void fn_vSeedCarBank(tdaFzSeeds *p_a) {
  const stWrtCarBank stBank = WRT_fn_stSampleCarBank(2 * C_iSampleNbCars, C_iSampleNbCars, "CARS");
  if (WRT_fn_bWriteCarBank(C_szCarBankFile, stBank))
    fn_vAddBothOfFile(p_a, C_szCarBankFile, eDataKindVoitures, KSBF_eFormatCarBank);
}

void fn_vRunSetup(const uint8_t *p_uc, size_t ul) {
  // Static because the global competitor table and g_p_stRaceCarSound keep pointers to these two
  // objects after the function returns. Locals would leave those pointers dangling for whatever
  // runs next.
  static stRosterDriver s_a_stDrivers[2]{};
  static stCarBruit s_stSound{};
  // Set-ups are found by the driver's set-up name.
  std::strcpy(s_a_stDrivers[0].szText3, "CAR0");
  std::strcpy(s_a_stDrivers[1].szText3, "CAR1");
  g_lNbCompetitors = 2;
  for (int i = 0; i < 2; ++i) {
    // Cars and competitors are global, so both entries are rebuilt for each input and nothing from
    // an earlier set-up lingers. The pointers are filled in after the reset, which would otherwise
    // wipe them.
    g_ax_stCars[i] = stCar{};
    g_ax_stCars[i].lCarIndex = i;
    g_a_stCompetitor[i] = stCompetitor{};
    g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
    g_a_stCompetitor[i].p_stRosterDriver = &s_a_stDrivers[i];
  }
  // One human and one computer driver, so a single file is applied to both kinds of competitor.
  g_a_stCompetitor[0].ulFlags = C_ulCompHuman;
  g_a_stCompetitor[1].ulFlags = C_ulCompComputer;
  g_p_stRaceCarSound = &s_stSound;
  g_bSetupPagesMode = 0;
  fn_vWriteBlockFile("FUZZ.CRS", eDataKindVoitures, KSBF_eFormatCarSetup, p_uc, ul);
  // The reader is given a level name and takes the set-ups from the .CRS file of the same base
  // name, hence FUZZ.CRS above.
  fn_vReadCarSetups("FUZZ.lev");
}

void fn_vSeedSetup(tdaFzSeeds *p_a) {
  // The set-up names must equal the szText3 strings that fn_vRunSetup gives its two drivers, or
  // the reader would find no match for them.
  fn_vAddBoth(p_a, WRT_fn_stBuildSetupFile({WRT_fn_stSampleSetup("CAR0"), WRT_fn_stSampleSetup("CAR1")}));
}

void fn_vRunRoster(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile(C_szRosterFile, eDataKindScripts, KSBF_eFormatRoster, p_uc, ul);
  fn_vReadMenuInitBSS();
}

void fn_vSeedRoster(tdaFzSeeds *p_a) { fn_vAddBoth(p_a, WRT_fn_stBuildRoster(WRT_fn_stSampleRoster(3))); }

void fn_vRunCircuitTable(const uint8_t *p_uc, size_t ul) {
  // The circuit table is stored in the roster's block format, with its own file name, so the
  // format constant here is meant.
  fn_vWriteBlockFile(C_szCircuitTableFile, eDataKindScripts, KSBF_eFormatRoster, p_uc, ul);
  fn_vReadCircuitTable();
}

void fn_vSeedCircuitTable(tdaFzSeeds *p_a) {
  fn_vAddBoth(p_a, WRT_fn_stBuildCircuitTable(WRT_fn_a_stSampleCircuitTable()));
}

// ---- the records file ----

// The records of circuit "FUZZ" (outside time attack, middle difficulty: "FUZZ.BRM"). What
// the reader keeps must be in range: the tables take insertions and look-ups, and the
// block saved and read again is the same.
void fn_vRunRecords(const uint8_t *p_uc, size_t ul) {
  // These two globals decide which records file the loader opens. Other values would make it look
  // for a different name than the FUZZ.BRM written below.
  g_ulRaceOptions = 1;
  g_lDifficulty = 2;
  // Gives 0 to 6 timing points: a second byte of 10 gives 3. The byte stays part of the file as
  // well. An input too short to have one uses 3, the number of splits in the seed.
  g_lNbTimingPoints = ul > 1 ? p_uc[1] % 7 : 3;
  fn_vWriteBlockFile("FUZZ.BRM", eDataKindRecords, KSBF_eFormatRecords, p_uc, ul);
  RECORDS_fn_vLoadRecordsFile("FUZZ", 0);
  // A reference to the global tables, not a copy: the inserts, the fill and the second load below
  // all show through st.
  stRecordsFile &st = g_stRecords;
  // True when a zero byte lies within the name field. It looks no further than the field, so it
  // can be asked about a name that has no end.
  auto fn_bNamed = [](const char *szName) { return std::memchr(szName, 0, C_lRecordNameSize) != nullptr; };
  if (st.stRaces.ucCount > 15 || st.stBestLaps.ucCount > 15 || st.stBestLaps.ucNbSplits > 8) std::abort();
  // All 15 slots are checked, not just the first ucCount, because entry 0 is used below even when
  // the table says that it is empty.
  for (int32_t i = 0; i < 15; ++i) {
    if (!fn_bNamed(st.stRaces.a_stEntries[i].szName) || !fn_bNamed(st.stBestLaps.a_stEntries[i].szName)) std::abort();
    for (const stSectorRecordTable &t : st.a_stSectors)
      if (t.ucCount > 15 || !fn_bNamed(t.a_stEntries[i].szName)) std::abort();
  }
  // Copied by value: the inserts shift entries inside the tables, and a name or split pointer into
  // them could change while it is being inserted.
  const stLapRecord stFirst = st.stBestLaps.a_stEntries[0];
  RECORDS_fn_lFindBestLapEntry(stFirst.lTime, stFirst.szName);
  // Runs one step past each end of the valid splits 0 to 7, so the look-ups are also asked about
  // -1 and 8. The index used here is guarded apart: for those two values split 0 is read instead.
  for (int32_t s = -1; s <= 8; ++s) {
    RECORDS_fn_lFindBestLapSplitEntry(s, stFirst.a_lSplits[s >= 0 && s < 8 ? s : 0], stFirst.szName);
    RECORDS_fn_lFindSectorEntry(s, stFirst.lTime, stFirst.szName);
  }
  RECORDS_fn_lFindLapTimeRank(stFirst.lTime, &st.stRaces);
  RECORDS_fn_lFindSectorTimeRank(stFirst.lTime, &st.a_stSectors[0]);
  RECORDS_fn_lInsertLapRecord(stFirst.lTime, stFirst.a_lSplits, 8, stFirst.szName, &st.stRaces, 0);
  // One unit less than the time of the first entry, so the new lap beats it and the insert works
  // at the front of the table.
  RECORDS_fn_lInsertLapRecord(stFirst.lTime - 1, stFirst.a_lSplits, 8, stFirst.szName, &st.stBestLaps, 1);
  RECORDS_fn_lInsertSectorRecord(stFirst.lTime, stFirst.szName, &st.a_stSectors[4], 0);
  RECORDS_fn_bStoreBestSplits(stFirst.lTime, stFirst.a_lSplits, stFirst.a_lSplits, stFirst.a_lSplits);
  // A full table has to drop an entry instead of growing: the seed starts with 15 races, and an
  // insert that raised the count to 16 would end the process here.
  if (st.stRaces.ucCount > 15 || st.stBestLaps.ucCount > 15 || st.a_stSectors[4].ucCount > 15) std::abort();
  stRecordsFile stKept;
  std::memcpy(&stKept, &st, sizeof stKept);
  RECORDS_fn_vSaveRecordsFile("FUZZ");
  // The fill makes an incomplete load visible. Bytes that the second load leaves alone stay 0xEE
  // and differ from the copy in stKept, whereas without the fill they would still hold the right
  // values.
  std::memset(&st, 0xEE, sizeof st);
  RECORDS_fn_vLoadRecordsFile("FUZZ", 0);
  // Compares the whole structure, padding included. That works because the file holds the block
  // byte for byte, as fn_vSeedRecords also writes it.
  if (std::memcmp(&stKept, &st, sizeof st) != 0) std::abort();
}

// A saved block of sample tables.
void fn_vSeedRecords(tdaFzSeeds *p_a) {
  stRecordsFile st{};
  for (int32_t i = 0; i < 15; ++i) {
    std::snprintf(st.stRaces.a_stEntries[i].szName, C_lRecordNameSize, "Racer %d", i);
    // Times rise with the slot, so the tables are in order from best to worst: races run from 100
    // to 114 and best laps from 30 to 44, in 16.16 fixed point.
    st.stRaces.a_stEntries[i].lTime = (100 + i) << 16;
    st.stBestLaps.a_stEntries[i] = st.stRaces.a_stEntries[i];
    st.stBestLaps.a_stEntries[i].lTime = (30 + i) << 16;
    for (int32_t s = 0; s < 3; ++s) st.stBestLaps.a_stEntries[i].a_lSplits[s] = (10 + i) << 16;
  }
  st.stRaces.ucCount = 15;
  st.stRaces.ucNbSplits = 3;
  // All 15 best laps are filled but the count says 9, so the seed has entries beyond the count.
  // Together with the full race table and a sector table of one blank entry, it covers three
  // degrees of filling.
  st.stBestLaps.ucCount = 9;
  st.stBestLaps.ucNbSplits = 3;
  st.a_stSectors[1].ucCount = 1;
  stWrtKsbf stImage = WRT_fn_stNewKsbf(KSBF_eFormatRecords, 1);
  const uint8_t *p_ucBlock = reinterpret_cast<const uint8_t *>(&st);
  // The block is the structure's own bytes, so this seed follows any change made to stRecordsFile;
  // inputs saved earlier do not.
  stImage.a_ucData.assign(p_ucBlock, p_ucBlock + sizeof st);
  fn_vAddBoth(p_a, stImage);
}

// ---- loading pictures, display pictures, texture and font banks ----

// Byte 0 bits 1-2: "TownImg.BIS", "TextGame.BTX", a bank of mode 2 (BP3), of mode 1 (BP5).
void fn_vRunLoadingPictures(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  // Four files for the four values of the two bits, so no modulo is needed here.
  const int iFile = (p_uc[0] >> 1) & 3;
  if (iFile == 0) {
    fn_vWriteBlockFile("TownImg.BIS", eDataKindVideo, KSBF_eFormatLoadingPictures, p_uc, ul);
    fn_vReadLoadingImage();
  } else if (iFile == 1) {
    fn_vWriteBlockFile("TextGame.BTX", eDataKindVideo, KSBF_eFormatLoadingTexts, p_uc, ul);
    fn_vReadTextGameImages();
  } else {
    fn_vWriteBlockFile(iFile == 2 ? "FUZZ.BP3" : "FUZZ.BP5", eDataKindPolices, KSBF_eFormatTextureBank, p_uc, ul);
    // The reader gets the bare name and a mode, and the mode settles the extension: 2 goes with
    // BP3 and 1 with BP5. The pairing must match the name written just above.
    fn_vReadTexturePagesAndFonts("FUZZ", iFile == 2 ? 2 : 1);
  }
}

void fn_vSeedLoadingPictures(tdaFzSeeds *p_a) {
  // On the 8 by 4 picture the 32 pixels all differ: the y part reaches at most 21, below the step
  // of 33 in x. The largest value is 7 * 33 + 3 * 7 = 252.
  auto fn_uwPixel = [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 33 + y * 7); };
  const stWrtPicture stSmall = WRT_fn_stMakePicture565(8, 4, fn_uwPixel);
  if (WRT_fn_bWriteLoadingPictures(stSmall, stSmall)) {
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("TownImg.BIS", KSBF_eFormatLoadingPictures);
    if (!a_uc.empty()) p_a->push_back(a_uc);
  }
  // The seven display pictures at the sizes of their textures.
  auto fn_stPicture = [](uint8_t ucFormat, int32_t w, int32_t h) {
    stWrtPicture st;
    st.ucFormat = ucFormat;
    st.lWidth = w;
    st.lHeight = h;
    // The buffer follows the format's pixel size: a 32 by 32 picture in 565 takes 32 * 32 * 2 =
    // 2048 bytes, an intensity or palette picture one byte a pixel.
    st.a_ucPixels.assign(static_cast<size_t>(w * h * fn_lBytesPerPixel(ucFormat)), 0x41);
    return st;
  };
  const std::vector<stWrtPicture> a_stDisplay = {
      fn_stPicture(C_ucBmpIntensity, 64, 16), fn_stPicture(C_ucBmpIntensity, 16, 16),
      fn_stPicture(C_ucBmp565, 32, 32),       fn_stPicture(C_ucBmp565, 32, 32),
      fn_stPicture(C_ucBmp565, 32, 32),       fn_stPicture(C_ucBmpIntensity, 128, 32),
      fn_stPicture(C_ucBmpPalette, 256, 256)};
  if (WRT_fn_bWriteTextGameImages(a_stDisplay)) {
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("TextGame.BTX", KSBF_eFormatLoadingTexts);
    if (!a_uc.empty()) {
      // Shifted right by one this gives 1, the TextGame.BTX branch of fn_vRunLoadingPictures. The
      // bank below stores 4 for branch 2.
      a_uc[0] = 2;
      p_a->push_back(a_uc);
    }
  }
  if (WRT_fn_bWriteTextureBank("SEED.BP3", {WRT_fn_stSampleOverlayProject()}, {WRT_fn_stSampleOverlayFont()})) {
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SEED.BP3", KSBF_eFormatTextureBank);
    if (!a_uc.empty()) {
      a_uc[0] = 4;
      p_a->push_back(a_uc);
    }
  }
}

// ---- input and joystick scripts ----

void fn_vRunInputScript(const uint8_t *p_uc, size_t ul) {
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.keys";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  PLT_fn_bLoadInputScript(szPath.c_str());
  // Called whether or not the load succeeded, so a script that was partly taken does not stay
  // active for the next input.
  PLT_fn_vUnloadInputScript();
}

void fn_vRunJoystickScript(const uint8_t *p_uc, size_t ul) {
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.joy";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  // Chosen before the script is loaded, so the joysticks come from the script and not from devices
  // plugged into the machine.
  PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
  PLT_fn_bLoadJoystickScript(szPath.c_str());
  PLT_fn_vCloseJoysticks();
}

void fn_vAddText(tdaFzSeeds *p_a, const char *szText) {
  p_a->push_back(tdaFzBytes(szText, szText + std::strlen(szText)));
}

void fn_vSeedInputScript(tdaFzSeeds *p_a) {
  // The key goes down as 0x1C and up as 28, the same number in both notations, so the number
  // parser sees hexadecimal and decimal. The other lines give one event of each further kind, and
  // the first is a comment.
  fn_vAddText(p_a, "# start\n0 key down 0x1C\n40 key up 28\n50 mouse 10 20 ldown\n60 focus out\n70 box ok\n"
                   "80 joy 0 axis 1 2\n90 close\n");
}

void fn_vSeedJoystickScript(tdaFzSeeds *p_a) {
  // Two joysticks, of which the first is also disconnected, and a comment after an event on the
  // same line.
  fn_vAddText(p_a, "0 joy 0 connect 4 1133 49685 Pad\n10 joy 0 axis 0 65535\n20 joy 0 button 3 down\n"
                   "30 joy 1 connect 32 1 2 Wheel # second\n40 joy 0 disconnect\n");
}

// ---- animations: the animation file, the circuit's anim positions and track cameras ----

void fn_vRunAnims(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile("FUZZ.BAR", eDataKindAnims, KSBF_eFormatAnims, p_uc, ul);
  fn_lReadAnimsFile("FUZZ.BAR");
}

void fn_vSeedAnims(tdaFzSeeds *p_a) {
  if (WRT_fn_bWriteAnims("SEED.BAR", WRT_fn_stSampleAnims({"Red Team", "Blue Team"})))
    fn_vAddBothOfFile(p_a, "SEED.BAR", eDataKindAnims, KSBF_eFormatAnims);
}

// A circuit section read by itself from a block file the writers wrote.
void fn_vAddSection(tdaFzSeeds *p_a, void (*p_fnWrite)(stKSBFFile *, const stWrtCircuit &), uint8_t ucFirst) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat("SEED.SEC", KSBF_eFormatCircuit, 1, &stFile)) return;
  p_fnWrite(&stFile, WRT_fn_stMakeSampleCircuit());
  KSBF_fn_vClose(&stFile);
  tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("SEED.SEC", KSBF_eFormatCircuit);
  if (a_uc.empty()) return;
  // Replaces byte 0 with what the run function expects: 2 for anim positions, which turns on the
  // 40 points, and 0 for cameras, whose reader takes no variant.
  a_uc[0] = ucFirst;
  p_a->push_back(a_uc);
}

// Byte 0 bit 1: an ideal track of 40 points is there (anim positions name its points).
void fn_vRunAnimPositions(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  fn_vWriteBlockFile("FUZZ.ANC", eDataKindCircuits, KSBF_eFormatCircuit, p_uc, ul);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("FUZZ.ANC", KSBF_eFormatCircuit, &stFile) != 0) return;
  g_lNbArcPoints = (p_uc[0] & 2) ? 40 : 0;
  fn_lReadBinaryANC(&stFile);
  // Back to none, so that the 40 points assumed for this input are not taken for a real track by a
  // later target in the same process.
  g_lNbArcPoints = 0;
  KSBF_fn_vClose(&stFile);
}

void fn_vSeedAnimPositions(tdaFzSeeds *p_a) {
  WRT_fn_vForgetLoadedTextures();
  fn_vAddSection(p_a, WRT_fn_vWriteAnimPositions, 2);
}

void fn_vRunCameras(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile("FUZZ.CAM", eDataKindCircuits, KSBF_eFormatCircuit, p_uc, ul);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("FUZZ.CAM", KSBF_eFormatCircuit, &stFile) != 0) return;
  fn_lReadBinaryCameras(&stFile);
  KSBF_fn_vClose(&stFile);
}

void fn_vSeedCameras(tdaFzSeeds *p_a) {
  WRT_fn_vForgetLoadedTextures();
  fn_vAddSection(p_a, WRT_fn_vWriteCameras, 0);
}

// ---- files read with the current folder at the installation ----

// The current folder for the life of a read (the fatal error's return included).
struct stFzInFolder {
  std::filesystem::path xBefore;
  explicit stFzInFolder(const std::string &szFolder) {
    std::error_code xError;
    // Saved before the change, as an absolute path, so the way back works even when szFolder was
    // relative.
    xBefore = std::filesystem::current_path(xError);
    std::filesystem::create_directories(szFolder, xError);
    std::filesystem::current_path(szFolder, xError);
  }
  ~stFzInFolder() {
    // The error_code overload does not throw. This destructor may run while an exception unwinds
    // the stack, and a second exception there would end the process.
    std::error_code xError;
    std::filesystem::current_path(xBefore, xError);
  }
};

std::string fn_szIdealFolder() { return FZ_fn_szInstall() + "/Z9DataB/Circuits"; }

// Guide points (FUZZ.GUI), ideal-track points (FUZZ.RSO) and a car-parameter log
// (FUZZ.SPE): the ideal track built from them, smoothed when the input has a file whose
// name starts with "B".
void fn_vRunIdeal(const uint8_t *p_uc, size_t ul) {
  std::error_code xError;
  std::filesystem::remove_all(fn_szIdealFolder(), xError);
  std::filesystem::create_directories(fn_szIdealFolder(), xError);
  int32_t lSmooth = 0;
  for (const auto &st : FZ_fn_a_stSplitFiles(p_uc, ul)) {
    FZ_fn_bWriteBytes(fn_szIdealFolder() + "/" + st.first, st.second.data(), st.second.size());
    // An empty file name is no problem here: index 0 of an empty std::string is its terminating
    // zero, which does not match.
    if (st.first[0] == 'B') lSmooth = 1;
  }
  // The two readers below get just the circuit name and find its files from the current folder.
  // stIn must therefore live to the end of the function.
  const stFzInFolder stIn(FZ_fn_szInstall());
  fn_vDefineIdealTrack("FUZZ", lSmooth);
  // Both arrays hold 64 entries, and the same 64 is passed as the limit. The three numbers have to
  // change together.
  static stVector s_a_stPositions[64];
  static int32_t s_a_lSpeeds[64];
  int32_t lCount = 0;
  fn_lReadSpeedLog("FUZZ", s_a_stPositions, s_a_lSpeeds, &lCount, 64);
}

void fn_vSeedIdeal(tdaFzSeeds *p_a) {
  const std::string szFolder = FZ_fn_szInstall() + "/seedideal";
  std::error_code xError;
  std::filesystem::create_directories(szFolder, xError);
  std::vector<stWrtSpeedSample> a_stSamples;
  // Takes at most the first eight ideal points, with the same speed values for each, so the logged
  // positions lie on the track that the other seed files describe.
  for (const stWrtIdealPoint &st : WRT_fn_a_stSampleIdealPoints())
    if (a_stSamples.size() < 8) a_stSamples.push_back({st.stPoint, 120, 3, 6000});
  if (!WRT_fn_bWriteGuideFile(szFolder + "/g", WRT_fn_a_stSampleGuidePairs()) ||
      !WRT_fn_bWriteIdealTrackFile(szFolder + "/r", WRT_fn_a_stSampleIdealPoints()) ||
      !WRT_fn_bWriteSpeedLogFile(szFolder + "/s", "FUZZ", a_stSamples))
    return;
  const tdaFzBytes a_ucGuides = FZ_fn_aReadBytes(szFolder + "/g"), a_ucIdeal = FZ_fn_aReadBytes(szFolder + "/r"),
                   a_ucLog = FZ_fn_aReadBytes(szFolder + "/s");
  p_a->push_back(FZ_fn_aJoinFiles({{"FUZZ.GUI", a_ucGuides}, {"FUZZ.RSO", a_ucIdeal}, {"FUZZ.SPE", a_ucLog}}));
  // The second seed leaves out the car log and adds an empty file B instead. Its name alone turns
  // smoothing on, and the log reader meets a missing file.
  p_a->push_back(FZ_fn_aJoinFiles({{"FUZZ.GUI", a_ucGuides}, {"FUZZ.RSO", a_ucIdeal}, {"B", {}}}));
}

// ---- sound: the bank list and the banks, the sound-name files ----

std::string fn_szSoundFolder() { return FZ_fn_szInstall() + "/sound/"; }

// Stands in for a driver's sample loader: the sample keeps its data where the bank put it.
int32_t fn_bFzLoadSample(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  stSndSampleMem &st = p_stRes->uRes.stSample;
  const stSndSampleDisk &stD = p_stDisk->uRes.stSample;
  st.lStorage = stD.lStorage;
  st.bValid = 1;
  st.ulEnd = stD.ulDataSize;
  // The sample points into the bank's data and owns nothing, so it is usable only as long as that
  // data stays in memory. A null base gives a null sample rather than an offset added to null.
  st.p_vData = p_vData ? static_cast<uint8_t *>(p_vData) + stD.ulDataOffset : nullptr;
  return 1;
}

// The input's files: "z9.sbl" the bank list, the banks it names. The first banks are
// loaded, their events looked up, then unloaded.
void fn_vRunSoundBank(const uint8_t *p_uc, size_t ul) {
  // The drivers are bound once for the life of the process; later inputs find the same function
  // table.
  static bool s_bBound = false;
  if (!s_bBound) {
    SND_fn_vBindSxdDriver(nullptr);
    SND_fn_vBindCdDriver(nullptr);
    SND_fn_vBindMpegDriver(nullptr);
    // The cast only stores the pointer. The caller converts it back to the loader's real type, so
    // the parameters and result of fn_bFzLoadSample must match that type exactly or the call is
    // undefined.
    g_a_stSxdFunctions[E_SND_fn_bLoadResBinarySxd].p_fnFunction = reinterpret_cast<SND_tdpfnAny>(&fn_bFzLoadSample);
    s_bBound = true;
  }
  std::error_code xError;
  std::filesystem::remove_all(fn_szSoundFolder(), xError);
  std::filesystem::create_directories(fn_szSoundFolder(), xError);
  for (const auto &st : FZ_fn_a_stSplitFiles(p_uc, ul))
    FZ_fn_bWriteBytes(fn_szSoundFolder() + st.first, st.second.data(), st.second.size());
  // Error reports are written into the current folder.
  const stFzInFolder stIn(fn_szSoundFolder() + "reports");
  SND_fn_vInitErrorSnd();
  stSndInitRecord stInit{};
  SND_fn_iInitPlay(&stInit);
  // Emptied here as well as at the end, so that the folder added next is the single place searched
  // for the list and its banks, whatever ran before.
  SND_fn_vResetDataDirectories();
  SND_fn_vAddDataDirectory(fn_szSoundFolder().c_str());
  SND_fn_vLoadBankList("z9.sbl");
  SND_fn_vMarkAllBanksToUnload();
  // Requests collect between the mark and the commit, which acts on them: the first four banks at
  // most are asked for and the rest stay marked for unloading. The limit keeps a list of many
  // banks quick.
  for (int32_t l = 0; l < SND_fn_lGetNumberOfBanks() && l < 4; ++l) SND_fn_vRequestBank(l);
  SND_fn_vCommitBanks();
  // Taken down in the reverse order of the set-up: first the list with its banks, then the player,
  // then the folders.
  SND_fn_vFreeBankList();
  SND_fn_vDesInitPlay();
  SND_fn_vResetDataDirectories();
}

void fn_vSeedSoundBank(tdaFzSeeds *p_a) {
  stWrtSoundBank stBank;
  stWrtSample stSample;
  stSample.a_wPcm = {1000, -5, 7, -1000};
  stSample.bLoop = true;
  for (int32_t l = 0; l < 2; ++l) WRT_fn_lAddSample(stBank, 100 + l, stSample);
  // The second number is the resource's place in the bank, counted in the order of the calls. The
  // two samples are 0 and 1 and the switch added next is 2, which the play event below names;
  // moving a call changes what the handles mean.
  const int32_t H0 = WRT_fn_lSoundHandle(0, 0), H1 = WRT_fn_lSoundHandle(0, 1);
  WRT_fn_lAddSwitch(stBank, 200, 5, 0, {{H0, 0}, {H1, 1}});
  WRT_fn_lAddSplit(stBank, 300, false, {{H0, 65536, 80000, 100000, 131072, 65536, 100}});
  WRT_fn_lAddSequence(stBank, 400, {H0, H1}, true, 0, 1, 2);
  WRT_fn_lAddTheme(stBank, 500, 0, -1, {{H0, {{-1, H1}}}, {H1, {}}});
  stBank.a_stEvents = {WRT_fn_stPlayEvent(1, WRT_fn_lSoundHandle(0, 2)), WRT_fn_stStopEvent(2, H0),
                       WRT_fn_stStopAndGoEvent(3, 1, 2)};
  const std::string szList = FZ_fn_szInstall() + "/seed.sbl", szBank = FZ_fn_szInstall() + "/seed.bnk";
  if (!WRT_fn_bWriteBankList(szList, {"b.bnk", "c.bnk"}) || !WRT_fn_bWriteSoundBank(szBank, stBank)) return;
  // The list names b.bnk and c.bnk but just the first is put into the input, so the seed also
  // covers a bank that is listed and not there.
  p_a->push_back(FZ_fn_aJoinFiles({{"z9.sbl", FZ_fn_aReadBytes(szList)}, {"b.bnk", FZ_fn_aReadBytes(szBank)}}));
}

// The same text read as an id list ("Z9.SFX") and as the car sound record ("Z9.FFX").
void fn_vRunSoundNames(const uint8_t *p_uc, size_t ul) {
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.fx";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  int32_t a_lIds[C_lNbEffects];
  fn_vReadSoundIdList(szPath.c_str(), a_lIds, C_lNbEffects);
  // Entered for the car sound record, since error reports are written into the current folder. The
  // id list above is read before the change.
  const stFzInFolder stIn(fn_szSoundFolder() + "reports");
  fn_p_stLoadCarSoundFile(szPath.c_str());
}

void fn_vSeedSoundNames(tdaFzSeeds *p_a) {
  fn_vAddText(p_a, "0x3\n0x10000\n0x10001\n0x20005\n");
  // 0xFFFFFFFF sets all 32 bits and is the largest id the text can give to a 32-bit value, next to
  // an id of zero.
  fn_vAddText(p_a, "0x0\n0xFFFFFFFF\n0x10002\n");
}

// ---- the overlay: its binary file, its text script, its actions and their definitions ----

void fn_vRunHudOverlay(const uint8_t *p_uc, size_t ul) {
  fn_vWriteBlockFile("forgrnd.rsb", KSBF_C_a_stFormats[KSBF_eFormatHud].lDataKind, KSBF_eFormatHud, p_uc, ul);
  HAB_fn_vReadOverlayBinary();
}

void fn_vSeedHudOverlay(tdaFzSeeds *p_a) {
  // Built from the overlay tables as they are at this moment. The second seed is built by the same
  // call after a sample script has been read into those tables, so the order of the two matters.
  fn_vAddBoth(p_a, WRT_fn_stBuildHudOverlay(WRT_fn_stHudOverlayFromTables()));
  if (WRT_fn_bWriteSampleHud(FZ_fn_szInstall()) && HAB_fn_lReadScriptText("forgrnd", 0, 0) == 0)
    fn_vAddBoth(p_a, WRT_fn_stBuildHudOverlay(WRT_fn_stHudOverlayFromTables()));
}

// Byte 0 low bits: 0 the text script "fuzz.rst" (section [europe_full], then its fonts),
// 1 the actions "habi.bin" as its plain lines (scrambled here), 2 the same as raw file, 3
// the actions' definition text "fuzz.DET".
void fn_vRunHudScripts(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  const int iForm = p_uc[0] & 3;
  if (iForm == 0) {
    WRT_fn_bWriteHudScript(FZ_fn_szInstall(), "fuzz", std::string(p_uc + 1, p_uc + ul));
    HAB_fn_lReadScriptText("fuzz", 0, 0);
    HAB_fn_lCollectFontNames("fuzz");
  } else if (iForm == 3) {
    FZ_fn_bWriteBytes(FZ_fn_szInstall() + "/Z9Data/Scripts/fuzz.DET", p_uc + 1, ul - 1);
    HAB_fn_lCollectDetFontNames("fuzz");
  } else {
    const std::vector<uint8_t> a_ucLines(p_uc + 1, p_uc + ul);
    // Form 1 scrambles the lines here, so a changed input byte changes one character of an action.
    // In form 2 the same bytes are the file itself, and the reader unscrambles whatever they are.
    const std::vector<uint8_t> a_ucFile = iForm == 1 ? WRT_fn_aHabiFile(a_ucLines) : a_ucLines;
    FZ_fn_bWriteBytes(fn_szData(C_szHabiFile, eDataKindScripts), a_ucFile.data(), a_ucFile.size());
    HAB_fn_lReadOverlayActions();
  }
}

void fn_vSeedHudScripts(tdaFzSeeds *p_a) {
  const std::string szScript = WRT_fn_szSampleHudScript();
  // Braces make a vector of one byte with the value 0, the selector of the text script;
  // parentheses would make an empty vector.
  tdaFzBytes a_uc{0};
  a_uc.insert(a_uc.end(), szScript.begin(), szScript.end());
  p_a->push_back(a_uc);
  const std::vector<uint8_t> a_ucLines = WRT_fn_aHabiLines(WRT_fn_a_stSampleHabiActions());
  a_uc = {1};
  a_uc.insert(a_uc.end(), a_ucLines.begin(), a_ucLines.end());
  p_a->push_back(a_uc);
  // The definition text: the same lines, one a line.
  a_uc = {3};
  // Each line in a_ucLines ends with a zero byte, and the definition text wants a line break in
  // its place. The other bytes are the same in both.
  for (uint8_t uc : a_ucLines) a_uc.push_back(uc == 0 ? '\n' : uc);
  p_a->push_back(a_uc);
}

// ---- the pictures that go with the videos ----

// Byte 0 bit 0: the picture bank "fuzz.BVB" (0) or the overlay bank "fuzz.BVF" (1); the
// rest is the block file's plain form. Whatever was read is then drawn as the player
// draws it, over a few frames of a small video.
void fn_vRunVideoBanks(const uint8_t *p_uc, size_t ul) {
  if (ul == 0) return;
  const bool bOverlays = p_uc[0] & 1;
  // The selector is a byte of its own in front of the plain form, which keeps its own byte 0. That
  // is why the seeds below insert a byte where other seeds overwrite one.
  fn_vWriteBlockFile(bOverlays ? "fuzz.BVF" : "fuzz.BVB", eDataKindVideo, KSBF_eFormatPictureBank, p_uc + 1, ul - 1);
  // 64 * 48 = 3072 pixels of 32 bits. stDc just points at them, so the vector has to outlive the
  // drawing calls.
  std::vector<uint32_t> a_ulPixels(64 * 48);
  const stVideoDc stDc{64, 48, a_ulPixels.data()};
  if (bOverlays) {
    VID_fn_bReadVideoOverlays("fuzz");
    // Half the drawing surface in each direction. A row is 32 * 3 = 96 bytes, already a multiple
    // of four, so it needs no padding.
    const std::vector<uint8_t> a_ucFrame = WRT_fn_aDibFlat(32, 24, 0x102030, 24);
    for (int32_t lFrame = 0; lFrame < 8; ++lFrame)
      VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), lFrame);
    VID_fn_vFreeVideoOverlays();
    return;
  }
  VID_fn_bReadPictureBank("fuzz");
  for (int32_t i = 0; i < g_lPictureBankCount; ++i) {
    const stPictureBankEntry &stE = g_a_stPictureBank[i];
    // Filled in by fn_bDibView below, which checks the entry's bytes against ulDibSize. The
    // stretch uses the view's width and height, so it may run only after that call has succeeded;
    // entries without a picture are passed over.
    stDibView stView;
    if (stE.p_ucDib && fn_bDibView(stE.p_ucDib, stE.ulDibSize, &stView))
      fn_vStretchDib(stDc, 0, 0, 64, 48, stView, 0, 0, stView.lWidth, stView.lHeight, C_ulRopSrcCopy);
  }
  VID_fn_vFreePictureBank();
}

void fn_vSeedVideoBanks(tdaFzSeeds *p_a) {
  // Twelve indices for 4 by 3 pixels, all within the three palette colours. The 24-bit picture
  // after it is 5 wide, so its rows of 15 bytes need one byte of padding.
  const std::vector<uint8_t> a_uc8 =
      WRT_fn_aDib8(4, 3, {0x000000, 0xFF0000, 0x00FF00}, {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 2});
  const std::vector<uint8_t> a_uc24 = WRT_fn_aDibFlat(5, 2, 0x8090A0, 24);
  const std::string szBank = fn_szData("seed.BVB", eDataKindVideo), szOverlays = fn_szData("seed.BVF", eDataKindVideo);
  if (WRT_fn_bWritePictureBank(szBank, {{"one", a_uc8, 3}, {"NEANT", {}, 5}, {"two", a_uc24, 100}})) {
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("seed.BVB", KSBF_eFormatPictureBank);
    if (!a_uc.empty()) {
      a_uc.insert(a_uc.begin(), 0);
      p_a->push_back(a_uc);
    }
  }
  // The two overlays differ in more than numbers: the first has a mask picture, the second names
  // NEANT and gives no mask bytes. The bank seed above has such an empty entry too.
  stWrtVideoOverlay stO{a_uc24, "mask", a_uc8, 10, 200, 20, 100, "HD", 1, 6, 4, 2};
  stWrtVideoOverlay stBare{a_uc8, "NEANT", {}, -5, 400, -5, 300, "V", 0, 3, 1, 1};
  if (WRT_fn_bWriteVideoOverlays(szOverlays, {stO, stBare})) {
    tdaFzBytes a_uc = FZ_fn_aPlainInputOfFile("seed.BVF", KSBF_eFormatPictureBank);
    if (!a_uc.empty()) {
      a_uc.insert(a_uc.begin(), 1);
      p_a->push_back(a_uc);
    }
  }
}

// ---- files about a loaded circuit: the pit order, the sector sprites, the shadows ----

void fn_vRunPitOrder(const uint8_t *p_uc, size_t ul) {
  // Six boxes stand in for a loaded circuit, so box numbers 0 to 5 are valid. The count goes back
  // to 0 after the read, as no circuit is really there.
  g_lNbPitBoxes = 6;
  FZ_fn_bWriteBytes(fn_szData("PitOrder.txt", eDataKindScripts), p_uc, ul);
  fn_vReadPitOrder();
  g_lNbPitBoxes = 0;
}

// The lines vary the blanks around the colon and before the name, with a comment between them. Box
// 5 is the last of the six set in fn_vRunPitOrder.
void fn_vSeedPitOrder(tdaFzSeeds *p_a) { fn_vAddText(p_a, "Red Team : 0\n; comment\nBlue Team:5\n  Green : 2\n"); }

// Two flat sectors of road with their vertices' intensities.
stWrtCircuit fn_stSpriteCircuit() {
  stWrtCircuit stC = WRT_fn_stMinimalCircuit(
      "SPRITE", {WRT_fn_stMakeFlatSector(0, 0, 20 << 16, 0), WRT_fn_stMakeFlatSector(20 << 16, 0, 20 << 16, 0)});
  // One intensity for each vertex, sized from the vertex list so that the two stay equal in length
  // if the sectors change.
  for (stWrtSector &stS : stC.a_stSectors) stS.stRoute.a_ucDesI.assign(stS.stRoute.a_stVertices.size(), 90);
  return stC;
}

// The circuit the sprite and shadow files describe, written once, read for every input.
void fn_vReadSpriteCircuit() {
  static bool s_bWritten = false;
  // A write that fails leaves the flag false, so the next input tries again. The circuit is read
  // afresh each time, since the sprite and shadow readers work on the loaded circuit and one input
  // must not see what another left.
  if (!s_bWritten) s_bWritten = WRT_fn_bWriteCircuit("SPRITE.TR6", fn_stSpriteCircuit());
  WRT_fn_vForgetLoadedTextures();
  fn_vReadBinaryCircuit("SPRITE.TR6", 0);
}

void fn_vRunSectorSprites(const uint8_t *p_uc, size_t ul) {
  // Must come before the sprite file is loaded, because the sprites belong to the sectors of a
  // circuit already in memory.
  fn_vReadSpriteCircuit();
  FZ_fn_bWriteBytes(fn_szData("SPRITE.SD", eDataKindCircuits), p_uc, ul);
  fn_vLoadSectorSprites("SPRITE");
}

void fn_vSeedSectorSprites(tdaFzSeeds *p_a) {
  const stWrtCircuit stC = fn_stSpriteCircuit();
  std::vector<stWrtSectorSprites> a_st;
  // One record for each sector of the same circuit that the run function loads, in the same order,
  // so the seed matches it.
  for (const stWrtSector &stS : stC.a_stSectors) a_st.push_back(WRT_fn_stSpritesOfSector(stS));
  const std::string szPath = FZ_fn_szInstall() + "/seed.sd";
  if (WRT_fn_bWriteSectorSprites(szPath, a_st)) p_a->push_back(FZ_fn_aReadBytes(szPath));
}

void fn_vRunShadows(const uint8_t *p_uc, size_t ul) {
  fn_vReadSpriteCircuit();
  const std::string szPath = FZ_fn_szInstall() + "/fuzz.shd";
  FZ_fn_bWriteBytes(szPath, p_uc, ul);
  FILE *p_xFile = std::fopen(szPath.c_str(), "r");
  if (!p_xFile) return;
  const stFileReadScope stScope("fuzz.shd");
  fn_vReadShadows(p_xFile);
  std::fclose(p_xFile);
}

void fn_vSeedShadows(tdaFzSeeds *p_a) {
  std::vector<std::vector<stWrtShadowVertex>> a_a_st;
  // The loop reads a member of a temporary circuit. Its life is extended to the end of the loop
  // because the member is reached directly; through a function returning a reference that would
  // not hold before C++23.
  for (const stWrtSector &stS : fn_stSpriteCircuit().a_stSectors) {
    a_a_st.emplace_back();
    for (const stVector &stV : stS.stRoute.a_stVertices) a_a_st.back().push_back({stV, 200});
  }
  const std::string szPath = FZ_fn_szInstall() + "/seed.shd";
  if (WRT_fn_bWriteShadowFile(szPath, a_a_st)) p_a->push_back(FZ_fn_aReadBytes(szPath));
}

} // namespace

// Session-library packets (fuzz/fuzz_netlib.cpp).
void FZ_fn_vRunNetPackets(const uint8_t *p_uc, size_t ul);
// These declarations stand outside the unnamed namespace. Inside it they would name functions
// private to this file and would not link to the definitions elsewhere.
void FZ_fn_vSeedNetPackets(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunNetJoin(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedNetJoin(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunTcpStream(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedTcpStream(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunSerialStream(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedSerialStream(std::vector<tdaFzBytes> *p_a);
// Car-data messages of a network race (fuzz/fuzz_netcars.cpp).
void FZ_fn_vRunNetCars(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedNetCars(std::vector<tdaFzBytes> *p_a);
// Menu script files (fuzz/fuzz_menuscript.cpp).
void FZ_fn_vRunMenuScript(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedMenuScript(std::vector<tdaFzBytes> *p_a);
// The menus' picture files and text layout (fuzz/fuzz_menus.cpp).
void FZ_fn_vRunMenuImage(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedMenuImage(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunMenuFont(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedMenuFont(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunGdiFont(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedGdiFont(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunMenuCursor(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedMenuCursor(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunPcx(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedPcx(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunTextLayout(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedTextLayout(std::vector<tdaFzBytes> *p_a);
// The menu text table (fuzz/fuzz_menutext.cpp).
void FZ_fn_vRunMenuText(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedMenuText(std::vector<tdaFzBytes> *p_a);
// Sequence files of the recorder (fuzz/fuzz_seqfile.cpp).
void FZ_fn_vRunSeqFile(const uint8_t *p_uc, size_t ul);
void FZ_fn_vRunGhostFile(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedGhostFile(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vSeedSeqFile(std::vector<tdaFzBytes> *p_a);
// Saved laps and saved replays (fuzz/fuzz_replay.cpp).
void FZ_fn_vRunSavedLap(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedSavedLap(std::vector<tdaFzBytes> *p_a);
void FZ_fn_vRunSavedReplay(const uint8_t *p_uc, size_t ul);
void FZ_fn_vSeedSavedReplay(std::vector<tdaFzBytes> *p_a);

// The second field names the file a target feeds, written as a pattern where there are several, as
// in FUZZ.(GUI|RSO|SPE); it has to follow any change to the names used in the run functions. Two
// rows may share seeds, as loosetextures and palette do.
const FZ_stTarget FZ_g_a_stTargets[] = {
    {"ksbf", "FUZZ.BIN", fn_vRunKsbf, fn_vSeedKsbf},
    {"dictionary", "FUZZ.BMD", fn_vRunDictionary, fn_vSeedDictionary},
    {"profile", "fuzz.ini", fn_vRunProfile, fn_vSeedProfile},
    {"configlines", "fuzz.cfg", fn_vRunConfigLines, fn_vSeedConfigLines},
    {"bmp", "FUZZ.BMP", fn_vRunBmp, fn_vSeedBmp},
    {"texproject", "FUZZ.TXP", fn_vRunTextureProject, fn_vSeedTextureProject},
    {"loosetextures", "Textures", fn_vRunLooseTextures, fn_vSeedLooseTextures},
    {"palette", "Textures", fn_vRunPalette, fn_vSeedLooseTextures},
    {"circuit", "FUZZ.TR6", fn_vRunCircuit, fn_vSeedCircuit},
    {"object", "FUZZ.OBJ", fn_vRunObject, fn_vSeedObject},
    {"carbank", "Z9TDC.GRS", fn_vRunCarBank, fn_vSeedCarBank},
    {"setup", "FUZZ.CRS", fn_vRunSetup, fn_vSeedSetup},
    {"roster", "MenuInit.BSS", fn_vRunRoster, fn_vSeedRoster},
    {"circuittable", "Circuits.BSS", fn_vRunCircuitTable, fn_vSeedCircuitTable},
    {"records", "FUZZ.BRM", fn_vRunRecords, fn_vSeedRecords},
    {"loadpics", "(TownImg.BIS|TextGame.BTX|FUZZ.BP)", fn_vRunLoadingPictures, fn_vSeedLoadingPictures},
    {"inputscript", "fuzz.keys", fn_vRunInputScript, fn_vSeedInputScript},
    {"joyscript", "fuzz.joy", fn_vRunJoystickScript, fn_vSeedJoystickScript},
    {"anims", "FUZZ.BAR", fn_vRunAnims, fn_vSeedAnims},
    {"animpositions", "FUZZ.ANC", fn_vRunAnimPositions, fn_vSeedAnimPositions},
    {"cameras", "FUZZ.CAM", fn_vRunCameras, fn_vSeedCameras},
    {"ideal", "FUZZ.(GUI|RSO|SPE)", fn_vRunIdeal, fn_vSeedIdeal},
    {"soundbank", "(z9.sbl|bnk)", fn_vRunSoundBank, fn_vSeedSoundBank},
    {"soundnames", "fuzz.fx", fn_vRunSoundNames, fn_vSeedSoundNames},
    {"hudoverlay", "forgrnd.rsb", fn_vRunHudOverlay, fn_vSeedHudOverlay},
    {"hudscripts", "(fuzz.rst|habi.bin|fuzz.DET)", fn_vRunHudScripts, fn_vSeedHudScripts},
    {"pitorder", "PitOrder.txt", fn_vRunPitOrder, fn_vSeedPitOrder},
    {"sectorsprites", "SPRITE.SD", fn_vRunSectorSprites, fn_vSeedSectorSprites},
    {"shadows", "fuzz.shd", fn_vRunShadows, fn_vSeedShadows},
    {"videobanks", "fuzz.(BVB|BVF)", fn_vRunVideoBanks, fn_vSeedVideoBanks},
    {"netpackets", "no file", FZ_fn_vRunNetPackets, FZ_fn_vSeedNetPackets},
    {"netcars", "no file", FZ_fn_vRunNetCars, FZ_fn_vSeedNetCars},
    {"netjoin", "no file", FZ_fn_vRunNetJoin, FZ_fn_vSeedNetJoin},
    {"tcpstream", "no file", FZ_fn_vRunTcpStream, FZ_fn_vSeedTcpStream},
    {"serialstream", "no file", FZ_fn_vRunSerialStream, FZ_fn_vSeedSerialStream},
    {"menuscript", " at byte [0-9]+", FZ_fn_vRunMenuScript, FZ_fn_vSeedMenuScript},
    {"menuimage", "fuzz.img", FZ_fn_vRunMenuImage, FZ_fn_vSeedMenuImage},
    {"menufont", "fuzz.mbf", FZ_fn_vRunMenuFont, FZ_fn_vSeedMenuFont},
    {"gdifont", "fuzz.mtf", FZ_fn_vRunGdiFont, FZ_fn_vSeedGdiFont},
    {"menucursor", "(cursor.txt|img)", FZ_fn_vRunMenuCursor, FZ_fn_vSeedMenuCursor},
    {"pcx", "fuzz.pcx", FZ_fn_vRunPcx, FZ_fn_vSeedPcx},
    {"menutext", "GLOBAL.TXT", FZ_fn_vRunMenuText, FZ_fn_vSeedMenuText},
    {"textlayout", "no file", FZ_fn_vRunTextLayout, FZ_fn_vSeedTextLayout},
    {"seqfile", "no file", FZ_fn_vRunSeqFile, FZ_fn_vSeedSeqFile},
    {"ghostfile", "no file", FZ_fn_vRunGhostFile, FZ_fn_vSeedGhostFile},
    {"savedlap", "no file", FZ_fn_vRunSavedLap, FZ_fn_vSeedSavedLap},
    {"savedreplay", "no file", FZ_fn_vRunSavedReplay, FZ_fn_vSeedSavedReplay},
};
// Taken from the array itself, so a new row is counted without a change here.
const size_t FZ_g_ulNbTargets = sizeof FZ_g_a_stTargets / sizeof FZ_g_a_stTargets[0];
