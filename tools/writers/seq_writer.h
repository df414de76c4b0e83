// Writer of sequence files (".seq", versions 2 and 3) for fixtures and fuzzing seeds.
// Every field left unset is computed from the rest (counts, offsets, sizes), so a test
// sets only the field it wants to lie about.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

typedef std::vector<uint8_t> tdaWrtBytes;

struct stWrtSeqChannel {
  int32_t lType = 0;
  int32_t lVariant = -1; // written in version 3 only
  tdaWrtBytes a_ucParameter;
  std::optional<int32_t> oParameterSize; // default: the parameter's length
};

struct stWrtSeqFile {
  uint32_t ulMagic1 = 0x12345678u;
  uint32_t ulMagic2 = 0x78451236u;
  int32_t lVersion = 3;
  int32_t lKind = 3;
  int32_t lFlags = 0;
  int32_t lTag = 1;
  std::optional<int32_t> oDataOffset;
  std::optional<int32_t> oExtraOffset;
  std::optional<int32_t> oNbChannels;
  int32_t lFrameLimit = -1;
  std::optional<int32_t> oNbFrames; // version 3
  std::vector<stWrtSeqChannel> a_stChannels;
  tdaWrtBytes a_ucExtra;
  std::optional<int32_t> oExtraSize;
  std::vector<tdaWrtBytes> a_aFrames; // each frame: its keyframes back to back
};

tdaWrtBytes WRT_fn_aSeqFile(const stWrtSeqFile &st);
// Little-endian 32-bit word at an offset (for tests that read a file back).
int32_t WRT_fn_lSeqWordAt(const tdaWrtBytes &a_uc, size_t ulOffset);

// Keyframes of the test channel types (tools/writers/seq_test_types.h).
tdaWrtBytes WRT_fn_aSeqFixedKeyframe(uint32_t ulSeed);
tdaWrtBytes WRT_fn_aSeqVariableKeyframe(uint32_t ulSeed, uint8_t ucLength);
