// Writer of the menu text table.
#include "tools/writers/menu_text_table_writer.h"

#include "menus/menu_scramble.h"
#include "platform/plat_path.h"
#include "tools/writers/ksbf_writer.h"

// Turns a list of lines into the scrambled bytes of the table and saves them, passing text and
// line feeds through one lambda so that both get the same key.
std::vector<uint8_t> WRT_fn_aBuildMenuTextTable(const stWrtMenuTextTable &stTable) {
  std::vector<uint8_t> a_uc;
  auto fn_vStore = [&](char c) {
    const uint8_t uc = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ C_ucMenuTextKey);
    if (stTable.bTextMode && uc == '\n') a_uc.push_back('\r');
    a_uc.push_back(uc);
  };
  for (size_t i = 0; i < stTable.a_szLines.size(); ++i) {
    for (char c : stTable.a_szLines[i]) fn_vStore(c);
    if (i + 1 < stTable.a_szLines.size() || stTable.bLastNewline) fn_vStore('\n');
  }
  return a_uc;
}

bool WRT_fn_bWriteMenuTextTable(const std::string &szFolder, const stWrtMenuTextTable &stTable) {
  // No separator is put in between, so a non-empty szFolder must end with a slash.
  if (!PLT_fn_bCreateDirectories((szFolder + "DATA").c_str())) return false;
  return WRT_fn_bWriteFileBytes(szFolder + "DATA/GLOBAL.TXT", WRT_fn_aBuildMenuTextTable(stTable));
}
