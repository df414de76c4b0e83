// Writer of the menu text table "DATA/GLOBAL.TXT": one text a line, every byte scrambled
// with the menu text key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stWrtMenuTextTable {
  std::vector<std::string> a_szLines;
  bool bLastNewline = true; // false: the last line has no line feed
  bool bTextMode = false;   // a raw carriage return before every stored line feed byte
};
std::vector<uint8_t> WRT_fn_aBuildMenuTextTable(const stWrtMenuTextTable &stTable);
// Writes the table at szFolder + "DATA/GLOBAL.TXT", making the folder; false on failure.
bool WRT_fn_bWriteMenuTextTable(const std::string &szFolder, const stWrtMenuTextTable &stTable);
