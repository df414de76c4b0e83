// Writer of the menu script files (the main file, area files and page files): records
// built in code or assembled from a readable text form, and a dumper that gives the same
// text form back. Everything is written as given, so damaged files can be made.
//
// Text form, one item a line ('#' starts a comment):
//   lead N          the top block's leading word (0 unless given)
//   nolead          the file has no leading word at all
//   NAME args...    a record by name (PAGE, OBJECT, KIND, ...) or by code (192, 0xC0)
//   {  ...  }       a nested block (its announcing 0 and its end mark are written)
//   raw 0F 00 ...   bytes as they stand, at that place
//   end             the top block's end mark; raw lines after it follow the end mark
//   noend           the top block has no end mark
// Arguments: an integer (-5, 0x10) is type 0, a string ("Play", with \" \\ \xHH) type 1,
// b:N a byte (type 2).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> tdaWrtBytes;

struct stWrtMenuArg {
  uint8_t ucType = 0; // 0 integer, 1 string, 2 byte
  int32_t lValue = 0;
  std::string szText;
};

struct stWrtMenuItem {
  uint8_t ucKind = 0; // 0 record, 1 nested block, 2 raw bytes
  uint16_t uwCode = 0;
  std::vector<stWrtMenuArg> a_stArgs;
  std::vector<stWrtMenuItem> a_stItems; // nested block
  tdaWrtBytes a_ucRaw;
};

struct stWrtMenuFile {
  bool bLead = true;
  uint16_t uwLead = 0;
  std::vector<stWrtMenuItem> a_stItems;
  bool bEndMark = true;
  tdaWrtBytes a_ucAfter; // bytes after the end mark
};

stWrtMenuArg WRT_fn_stMenuInt(int32_t lValue);
stWrtMenuArg WRT_fn_stMenuString(const std::string &szText);
stWrtMenuArg WRT_fn_stMenuByte(uint8_t ucValue);
stWrtMenuItem WRT_fn_stMenuRecord(uint16_t uwCode, std::vector<stWrtMenuArg> a_stArgs = {});
stWrtMenuItem WRT_fn_stMenuBlock(std::vector<stWrtMenuItem> a_stItems);
stWrtMenuItem WRT_fn_stMenuRaw(tdaWrtBytes a_ucBytes);

// The file's bytes before scrambling, and as the game reads them.
tdaWrtBytes WRT_fn_aMenuPlainBytes(const stWrtMenuFile &stFile);
tdaWrtBytes WRT_fn_aMenuScramble(tdaWrtBytes a_ucBytes);
bool WRT_fn_bWriteMenuScript(const std::string &szPath, const stWrtMenuFile &stFile);

// The code of a record name (case ignored) or of a number; false when neither.
bool WRT_fn_bMenuCodeOfName(const std::string &szName, uint16_t *p_uwCode);
// The name of a code in a section (the code of the block's first record), or its number.
std::string WRT_fn_szMenuNameOfCode(uint16_t uwSection, uint16_t uwCode);

// Text form to file; false with the line and the reason in *p_szError.
bool WRT_fn_bParseMenuText(const std::string &szText, stWrtMenuFile *p_stFile, std::string *p_szError);
// File to text form.
std::string WRT_fn_szMenuText(const stWrtMenuFile &stFile);
// Plain bytes to file: records and blocks where they read, else the bytes as raw lines.
stWrtMenuFile WRT_fn_stMenuFileOfBytes(const tdaWrtBytes &a_ucPlain);
// True when the plain bytes read as the file's blocks up to their end mark.
bool WRT_fn_bMenuFileReads(const tdaWrtBytes &a_ucPlain);
// Text form of a script file as the game reads it (scrambled).
std::string WRT_fn_szDumpMenuScript(const tdaWrtBytes &a_ucScrambled);
// Assembles text into the scrambled file bytes; false with the reason.
bool WRT_fn_bAssembleMenuText(const std::string &szText, tdaWrtBytes *p_aBytes, std::string *p_szError);

// A small menu set in text form: the main file "Z9menu.bme", two area files and two page
// files ("Page1.bsp" the start page), with an object of every kind, items, events and
// action lists.
std::vector<std::pair<std::string, std::string>> WRT_fn_a_stSampleMenuTexts();
// A menu set of lNbPages pages and lNbAreas areas (each with a few objects), for timing.
std::vector<std::pair<std::string, stWrtMenuFile>> WRT_fn_a_stLargeMenuSet(int32_t lNbPages, int32_t lNbAreas);
// Writes a menu set into a folder; false when a file cannot be written.
bool WRT_fn_bWriteMenuTexts(const std::string &szFolder,
                            const std::vector<std::pair<std::string, std::string>> &a_stTexts);
