// Writer of sequence files (see seq_writer.h).
#include "tools/writers/seq_writer.h"

namespace {

// Appends the low 32 bits, least significant byte first whatever the host's byte order. The 64-bit
// parameter takes signed and unsigned fields alike; -1 comes out as four 0xFF bytes.
void fn_vWord(tdaWrtBytes &a_uc, int64_t llValue) {
  const uint32_t ul = static_cast<uint32_t>(llValue);
  for (int i = 0; i < 4; ++i) a_uc.push_back(static_cast<uint8_t>(ul >> (8 * i)));
}

// Overwrites four bytes already in the buffer; the caller must make sure that ulOffset + 4 does
// not pass its end.
void fn_vPutWord(tdaWrtBytes &a_uc, size_t ulOffset, int64_t llValue) {
  const uint32_t ul = static_cast<uint32_t>(llValue);
  for (size_t i = 0; i < 4; ++i) a_uc[ulOffset + i] = static_cast<uint8_t>(ul >> (8 * i));
}

} // namespace

tdaWrtBytes WRT_fn_aSeqFile(const stWrtSeqFile &st) {
  tdaWrtBytes a_uc;
  fn_vWord(a_uc, st.ulMagic1);
  fn_vWord(a_uc, st.ulMagic2);
  fn_vWord(a_uc, st.lVersion);
  // Any version other than 2 gets the version 3 layout, so a file with a made-up version number
  // still has the longer header.
  const bool bV3 = st.lVersion != 2;
  if (bV3) {
    fn_vWord(a_uc, st.lKind);
    fn_vWord(a_uc, st.lFlags);
    fn_vWord(a_uc, st.lTag);
  }
  // Both offsets are written as zero first, since they are known only once the channels and the
  // extra block are in place.
  const size_t ulOffsets = a_uc.size();
  fn_vWord(a_uc, 0);
  fn_vWord(a_uc, 0);
  fn_vWord(a_uc, st.oNbChannels.value_or(static_cast<int32_t>(st.a_stChannels.size())));
  fn_vWord(a_uc, st.lFrameLimit);
  if (bV3) fn_vWord(a_uc, st.oNbFrames.value_or(static_cast<int32_t>(st.a_aFrames.size())));
  for (const stWrtSeqChannel &stChannel : st.a_stChannels) {
    fn_vWord(a_uc, stChannel.lType);
    if (bV3) fn_vWord(a_uc, stChannel.lVariant);
    // An override changes only the declared size; the parameter bytes that follow are still
    // written whole.
    fn_vWord(a_uc, stChannel.oParameterSize.value_or(static_cast<int32_t>(stChannel.a_ucParameter.size())));
    a_uc.insert(a_uc.end(), stChannel.a_ucParameter.begin(), stChannel.a_ucParameter.end());
  }
  const size_t ulExtra = a_uc.size();
  fn_vWord(a_uc, st.oExtraSize.value_or(static_cast<int32_t>(st.a_ucExtra.size())));
  a_uc.insert(a_uc.end(), st.a_ucExtra.begin(), st.a_ucExtra.end());
  const size_t ulData = a_uc.size();
  // In a version 3 file without channels or extra bytes, the extra offset is 44 (eleven header
  // words) and the data offset 48, just past the extra size word.
  fn_vPutWord(a_uc, ulOffsets, st.oDataOffset.value_or(static_cast<int32_t>(ulData)));
  fn_vPutWord(a_uc, ulOffsets + 4, st.oExtraOffset.value_or(static_cast<int32_t>(ulExtra)));
  for (const tdaWrtBytes &a_ucFrame : st.a_aFrames) a_uc.insert(a_uc.end(), a_ucFrame.begin(), a_ucFrame.end());
  return a_uc;
}

int32_t WRT_fn_lSeqWordAt(const tdaWrtBytes &a_uc, size_t ulOffset) {
  // A word that would run past the end reads as 0, which a caller cannot tell from a stored zero.
  if (ulOffset + 4 > a_uc.size()) return 0;
  uint32_t ul = 0;
  for (size_t i = 0; i < 4; ++i) ul |= static_cast<uint32_t>(a_uc[ulOffset + i]) << (8 * i);
  return static_cast<int32_t>(ul);
}

tdaWrtBytes WRT_fn_aSeqFixedKeyframe(uint32_t ulSeed) {
  tdaWrtBytes a_uc(10);
  // Values wrap at 256, so a seed gives the same bytes each time: seed 1 starts 31, 38, 45.
  for (size_t i = 0; i < a_uc.size(); ++i) a_uc[i] = static_cast<uint8_t>(ulSeed * 31u + i * 7u);
  return a_uc;
}

tdaWrtBytes WRT_fn_aSeqVariableKeyframe(uint32_t ulSeed, uint8_t ucLength) {
  tdaWrtBytes a_uc(1 + static_cast<size_t>(ucLength));
  // The length is not checked against the type's limit of 40, so oversized keyframes can be made;
  // length 0 gives the single byte 0.
  a_uc[0] = ucLength;
  for (size_t i = 1; i < a_uc.size(); ++i) a_uc[i] = static_cast<uint8_t>(ulSeed * 13u + i * 5u);
  return a_uc;
}
