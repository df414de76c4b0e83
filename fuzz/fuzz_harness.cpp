// Fuzz harness: the installation, the per-input reset and the guarded run.
#include "fuzz/fuzz_harness.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/tex_memory.h"
#include "sim/circuit.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

// Runs one fuzz input after another in a single process. The set-up makes the folder, the drawing
// board and the race memory block once; each run then resets the shared state, calls the target
// and cleans up after it. The other functions turn input bytes into files and back:
// FZ_fn_aBlockFile undoes what the plain and raw seed builders do, and FZ_fn_a_stSplitFiles undoes
// FZ_fn_aJoinFiles. The two variables here outlive the single inputs, so a target must not count
// on a fresh process.
std::string s_szInstall;
// Created once by the set-up, then emptied and selected again for each input.
stMemoryBlock s_stRaceBlock{};

} // namespace

// The name must match exactly, case included; null when no target has it.
const FZ_stTarget *FZ_fn_p_stFindTarget(const char *szName) {
  for (size_t i = 0; i < FZ_g_ulNbTargets; ++i)
    if (std::strcmp(FZ_g_a_stTargets[i].szName, szName) == 0) return &FZ_g_a_stTargets[i];
  return nullptr;
}

void FZ_fn_vSetUp() {
  // The folder name doubles as the "already done" mark, which makes repeated calls cheap. A failed
  // preparation aborts, so the mark never stands for a folder that could not be prepared.
  if (!s_szInstall.empty()) return;
  MEM_fn_vInitModule();
  fn_vInitMathTables();
  fn_vInitEventTypes();
  const char *szTemp = std::getenv("TMPDIR");
  std::filesystem::path xRoot = szTemp && szTemp[0] ? szTemp : std::filesystem::temp_directory_path();
  // The name hashes a variable's address together with the clock, so that processes running side
  // by side are unlikely to share a folder.
  s_szInstall =
      (xRoot /
       ("zarn_fuzz_" + std::to_string(std::hash<std::string>{}(
                           std::to_string(reinterpret_cast<uintptr_t>(&s_szInstall)) +
                           std::to_string(std::filesystem::file_time_type::clock::now().time_since_epoch().count())))))
          .string();
  if (!WRT_fn_bPrepareInstallation(s_szInstall)) {
    std::fprintf(stderr, "fuzz: cannot prepare the installation in %s\n", s_szInstall.c_str());
    std::abort();
  }
  std::filesystem::create_directories(s_szInstall + "/Z9Data/Textures");
  std::strcpy(g_szLanguage, "English");
  std::strcpy(g_szCdRoot, "NULL");
  g_bCdFound = 0;
  g_p_fnErrorTextLookup.store(nullptr);
  // One drawing thread: texture loads need the board, not its speed.
  BRD_fn_vSetThreadCount(1);
  BRD_fn_vSetBoardAbsent(false);
  BRD_fn_vSetWindowOpenFails(false);
  grGlideInit();
  g_bBilinearFiltering = 0;
  g_bGlideFirstOpen = 1;
  fn_vOpenDefaultGlideWindow();
  fn_vSetTextureDefaults();
  MEM_fn_vCreateBlock(&s_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
}

const std::string &FZ_fn_szInstall() { return s_szInstall; }

bool FZ_fn_bRunInput(const FZ_stTarget *p_stTarget, const uint8_t *p_ucData, size_t ulSize) {
  // Must come first: the block reset below needs the block that the set-up creates.
  FZ_fn_vSetUp();
  WRT_fn_vForgetLoadedTextures();
  MEM_fn_vResetBlock(&s_stRaceBlock);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &s_stRaceBlock);
  bool bFinished = true;
#ifdef ZARN_FUZZ
  // The throw unwinds the target's locals, so their destructors run before the clean-up below.
  // Only stFatalReturn is caught; another exception leaves this function without that clean-up.
  try {
    p_stTarget->p_fnRun(p_ucData, ulSize);
  } catch (const stFatalReturn &) { bFinished = false; }
#else
  p_stTarget->p_fnRun(p_ucData, ulSize);
#endif
  // The race block was selected for the target; the clean-up and whatever follows this run go back
  // to dynamic memory.
  MEM_fn_vSelectDynamic();
  // What a fatal error left open; after a finished read nothing is.
  fn_ulCloseAbandonedDataFiles();
  KSBF_fn_ulReleaseAbandonedBuffers();
  fn_vResetCircuit();
  return bFinished;
}

tdaFzBytes FZ_fn_aBlockFile(eKsbfFormat eFormat, const uint8_t *p_ucData, size_t ulSize) {
  if (ulSize == 0) return {};
  if (p_ucData[0] & 1) return tdaFzBytes(p_ucData + 1, p_ucData + ulSize);
  size_t ulAt = 1;
  // The mask makes any byte a valid count of 0 to 15: 0x12 gives 2 marks.
  const uint32_t ulMarks = ulSize > 1 ? (p_ucData[1] & 15u) : 0u;
  ulAt = ulSize > 1 ? 2 : 1;
  // One entry more than the marks, because section 0 has no mark. Two marks make three entries.
  stWrtKsbf stFile = WRT_fn_stNewKsbf(eFormat, static_cast<long>(ulMarks) + 1);
  // A short input may announce more marks than it holds: the loop stops at the last whole one, the
  // entry count stays as announced, and 1 to 3 left-over bytes become data.
  for (uint32_t i = 0; i < ulMarks && ulAt + 4 <= ulSize; ++i, ulAt += 4)
    stFile.a_ullMarks.push_back(KSBF_fn_ulLoadLE(p_ucData + ulAt));
  if (ulAt < ulSize) stFile.a_ucData.assign(p_ucData + ulAt, p_ucData + ulSize);
  return WRT_fn_aBuildKsbf(stFile);
}

tdaFzBytes FZ_fn_aPlainInput(const stWrtKsbf &stImage) {
  // Sized first: GCC 12 warns wrongly about inserting after a short initial list.
  const size_t ulMarks = stImage.a_ullMarks.size() < 15 ? stImage.a_ullMarks.size() : 15;
  // Two lead bytes, 4 bytes per mark, then the data: 2 marks and 10 data bytes make 20.
  tdaFzBytes a_uc(2 + 4 * ulMarks + stImage.a_ucData.size());
  a_uc[0] = 0;
  a_uc[1] = static_cast<uint8_t>(ulMarks);
  for (size_t i = 0; i < ulMarks; ++i)
    KSBF_fn_vStoreLE(a_uc.data() + 2 + 4 * i, static_cast<uint32_t>(stImage.a_ullMarks[i]));
  std::copy(stImage.a_ucData.begin(), stImage.a_ucData.end(),
            a_uc.begin() + static_cast<std::ptrdiff_t>(2 + 4 * ulMarks));
  return a_uc;
}

tdaFzBytes FZ_fn_aPlainInputOfFile(const char *szName, eKsbfFormat eFormat) {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szName, eFormat, &stFile) != 0) return {};
  stWrtKsbf stImage = WRT_fn_stNewKsbf(eFormat, static_cast<long>(stFile.ulEntryCount));
  // The last 4 bytes of each block do not belong to the data stream, so they are taken out when a
  // file offset is turned into a stream offset.
  const uint64_t ullPayload = stFile.ulBlockSize - 4;
  // Two 32-bit words and the offset table come before the data: with 3 entries it starts at 4 * (2
  // + 3) = 20.
  const uint64_t ullDataStart = 4 * (2 + static_cast<uint64_t>(stFile.ulEntryCount));
  for (uint32_t i = 1; i < stFile.ulEntryCount; ++i) {
    const uint64_t ullOffset = stFile.p_ulOffsetTable[i];
    // A zero offset ends the list, so the seed may hold fewer marks than the file has entries.
    if (ullOffset == 0) break;
    // With 1024-byte blocks and 3 entries, file offset 1034 becomes 1 * 1020 + 10 = 1030 in the
    // stream, and the mark is 1030 - 20 = 1010.
    const uint64_t ullStream = ullOffset / stFile.ulBlockSize * ullPayload + ullOffset % stFile.ulBlockSize;
    stImage.a_ullMarks.push_back(ullStream - ullDataStart);
  }
  const uint64_t ullLeft = KSBF_fn_ullBytesRemaining(&stFile);
  stImage.a_ucData.resize(static_cast<size_t>(ullLeft));
  KSBF_fn_vRead(stImage.a_ucData.data(), stImage.a_ucData.size(), &stFile);
  KSBF_fn_vClose(&stFile);
  return FZ_fn_aPlainInput(stImage);
}

tdaFzBytes FZ_fn_aRawInput(const tdaFzBytes &a_ucFile) {
  tdaFzBytes a_uc(a_ucFile.size() + 1);
  // Bit 0 set makes FZ_fn_aBlockFile hand the rest back unchanged.
  a_uc[0] = 1;
  std::copy(a_ucFile.begin(), a_ucFile.end(), a_uc.begin() + 1);
  return a_uc;
}

std::vector<std::pair<std::string, tdaFzBytes>> FZ_fn_a_stSplitFiles(const uint8_t *p_ucData, size_t ulSize) {
  std::vector<std::pair<std::string, tdaFzBytes>> a_stFiles;
  const std::string szAll(reinterpret_cast<const char *>(p_ucData), ulSize);
  // Without the terminating NUL, which is not part of the separator in the input.
  const size_t ulSplit = sizeof C_szFzSplit - 1;
  size_t ulAt = 0;
  // Only accepted files count towards the 16; a rejected record is skipped and the search goes on.
  while (ulAt <= szAll.size() && a_stFiles.size() < 16) {
    size_t ulEnd = szAll.find(C_szFzSplit, ulAt);
    if (ulEnd == std::string::npos) ulEnd = szAll.size();
    const std::string szRecord = szAll.substr(ulAt, ulEnd - ulAt);
    const size_t ulNul = szRecord.find('\0');
    // The first NUL ends the name, which must have 1 to 12 characters; later NULs belong to the
    // content.
    if (ulNul != std::string::npos && ulNul > 0 && ulNul <= 12) {
      std::string szName = szRecord.substr(0, ulNul);
      // Only plain names: the files stay in the folder the target writes to.
      bool bPlain = true;
      for (char c : szName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_')) bPlain = false;
      // Both consist of allowed characters but name folders, so they need a test of their own. A
      // name that occurs twice is kept twice, in input order.
      if (bPlain && szName != "." && szName != "..")
        a_stFiles.emplace_back(szName,
                               tdaFzBytes(szRecord.begin() + static_cast<std::ptrdiff_t>(ulNul) + 1, szRecord.end()));
    }
    ulAt = ulEnd + ulSplit;
  }
  return a_stFiles;
}

// Nothing is escaped: a content that holds C_szFzSplit would be cut there when split again.
tdaFzBytes FZ_fn_aJoinFiles(const std::vector<std::pair<std::string, tdaFzBytes>> &a_stFiles) {
  tdaFzBytes a_uc;
  for (size_t i = 0; i < a_stFiles.size(); ++i) {
    if (i > 0) a_uc.insert(a_uc.end(), C_szFzSplit, C_szFzSplit + sizeof C_szFzSplit - 1);
    a_uc.insert(a_uc.end(), a_stFiles[i].first.begin(), a_stFiles[i].first.end());
    a_uc.push_back(0);
    a_uc.insert(a_uc.end(), a_stFiles[i].second.begin(), a_stFiles[i].second.end());
  }
  return a_uc;
}

bool FZ_fn_bWriteBytes(const std::string &szPath, const uint8_t *p_ucData, size_t ulSize) {
  std::error_code xError;
  // The error is not looked at here: without the folder the stream fails to open, and the result
  // is false.
  std::filesystem::create_directories(std::filesystem::path(szPath).parent_path(), xError);
  // Truncated, so that a shorter input leaves no tail of the one before it.
  std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
  if (ulSize > 0) xOut.write(reinterpret_cast<const char *>(p_ucData), static_cast<std::streamsize>(ulSize));
  return static_cast<bool>(xOut);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
tdaFzBytes FZ_fn_aReadBytes(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  return tdaFzBytes((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
}
