/*
 * Writes per-sector vertex lists as decimal text: the number of sectors, then for each sector its
 * vertex count and one line per vertex. Failures are noted through the platform layer and returned
 * as false.
 */
#include "tools/writers/shadow_writer.h"
#include "platform/plat_path.h"

#include <cstdio>

bool WRT_fn_bWriteShadowFile(const std::string &szPath, const std::vector<std::vector<stWrtShadowVertex>> &v_v_st) {
  FILE *p_xFile = std::fopen(szPath.c_str(), "w");
  if (p_xFile == nullptr) {
    PLT_fn_vNoteWriteFailure(szPath.c_str());
    return false;
  }
  std::fprintf(p_xFile, "Nombre de secteurs: %ld\n", (long)v_v_st.size());
  for (const auto &v_st : v_v_st) {
    std::fprintf(p_xFile, "Nombre de sommets: %ld\n", (long)v_st.size());
    for (const stWrtShadowVertex &st : v_st)
      std::fprintf(p_xFile, "%ld %ld %ld  %ld\n", (long)st.stPosition.x, (long)st.stPosition.y, (long)st.stPosition.z,
                   (long)st.lByte);
  }
  // The error flag has to be read before fclose ends the stream. Closing flushes buffered text and
  // can fail by itself, so both results count.
  const bool bOk = !std::ferror(p_xFile);
  if (std::fclose(p_xFile) == 0 && bOk) return true;
  PLT_fn_vNoteWriteFailure(szPath.c_str());
  return false;
}
