/*
 * Converts menu scripts between a readable text, a tree of items and the scrambled bytes of the
 * file. Assembling parses the text into a stWrtMenuFile, flattens that to plain bytes and XORs
 * them with the key; dumping takes the same steps backwards. Both directions share one name table,
 * which turns names into codes regardless of section but picks the name for a code by section.
 * Bytes that do not read as well-formed blocks are kept as a raw item, so a dump still assembles
 * to the bytes it came from.
 */
#include "tools/writers/menu_script_writer.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "menus/menu_scramble.h"
#include "tools/writers/ksbf_writer.h"

namespace {

// Serves two ends: in the table it marks a name valid in every section, and in the dumper it
// stands for a block whose section is not known. As 0xFFFF is the end mark in the bytes, no record
// read from a file can have it as its code.
constexpr uint16_t C_uwAnySection = 0xFFFF;

// The section is needed because codes are reused: 148 is AREAFILES, PLACEMENTS or SECONDGROUP.
// Lookup takes the first match, so entries for one section must come before the shared ones; that
// is how 150 becomes POSITION in a PLACE block and RECT elsewhere.
struct stCodeName {
  uint16_t uwSection; // the block's first code, or any
  uint16_t uwCode;
  const char *szName;
};

// Names of the records, by the section they are written in. The first name of a code in a
// section is the one the dumper writes; every name assembles to its code.
const stCodeName a_stNames[] = {
    {C_uwAnySection, 0x0F00, "INDEX"},
    {C_uwAnySection, 0x0F01, "PAGE"},
    {C_uwAnySection, 0x0F02, "PLACE"},
    {C_uwAnySection, 0x0F03, "AREA"},
    {C_uwAnySection, 0x0F04, "OBJECT"},
    {C_uwAnySection, 0x0F05, "PROPERTIES"},
    {C_uwAnySection, 0x0F06, "ITEM"},
    {C_uwAnySection, 0x0F07, "EVENT"},
    // index
    {0x0F00, 148, "AREAFILES"},
    {0x0F00, 112, "AREAFILE"},
    {0x0F00, 113, "PAGEFILES"},
    {0x0F00, 114, "PAGEFILE"},
    {0x0F00, 115, "IMAGES"},
    {0x0F00, 116, "IMAGE"},
    {0x0F00, 117, "SOUNDS"},
    {0x0F00, 118, "SOUND"},
    {0x0F00, 119, "FONTS"},
    {0x0F00, 120, "FONT"},
    {0x0F00, 121, "TEXTFILES"},
    {0x0F00, 122, "TEXTFILE"},
    {0x0F00, 123, "INDEXVALUE"},
    // page and placements
    {0x0F01, 144, "PAGEID"},
    {0x0F01, 145, "BACKGROUND"},
    {0x0F01, 148, "PLACEMENTS"},
    {0x0F02, 149, "AREAID"},
    {0x0F02, 150, "POSITION"},
    {0x0F02, 155, "BGLAYER"},
    // area
    {0x0F03, 176, "ID"},
    {0x0F03, 177, "ACTIVE"},
    {0x0F03, 178, "OBJECTS"},
    {0x0F03, 179, "AREAIMAGE"},
    // object
    {0x0F04, 192, "KIND"},
    {0x0F04, 193, "TEXTEXTENT"},
    {0x0F04, 194, "TEXTBOX"},
    {0x0F04, 195, "TEXTFLAGS"},
    {0x0F04, 198, "FOCUSFLAG"},
    {0x0F04, 199, "LAYER"},
    {0x0F04, 200, "GET"},
    {0x0F04, 201, "SET"},
    {0x0F04, 202, "HOVERSOUND"},
    {0x0F04, 203, "SELECTSOUND"},
    // properties
    {0x0F05, 144, "TARGET"},
    {0x0F05, 148, "SECONDGROUP"},
    {0x0F05, 224, "PICKFLAG"},
    {0x0F05, 225, "COMMIT"},
    {0x0F05, 226, "INVERTTEXT"},
    {0x0F05, 227, "IMAGECOUNT"},
    {0x0F05, 228, "STATEIMAGES"},
    {0x0F05, 230, "STATE"},
    {0x0F05, 240, "OPTION"},
    {0x0F05, 241, "GROUPSIZE"},
    {0x0F05, 242, "GROUP"},
    {0x0F05, 243, "SECONDIDS"},
    {0x0F05, 244, "FONTID"},
    {0x0F05, 256, "EDITVALUE"},
    {0x0F05, 259, "EDITFONT"},
    {0x0F05, 260, "TEXT"},
    {0x0F05, 261, "EDITTEXT"},
    {0x0F05, 288, "PAIR288"},
    {0x0F05, 289, "PAIR289"},
    {0x0F05, 290, "PAIR290"},
    {0x0F05, 292, "VALUE292"},
    {0x0F05, 293, "VERTICAL"},
    {0x0F05, 294, "VALUE294"},
    {0x0F05, 295, "SLIDERIMAGES"},
    {0x0F05, 320, "VALUE320"},
    {0x0F05, 322, "SCROLLPOS"},
    {0x0F05, 323, "LINESTEP"},
    {0x0F05, 352, "ITEMFONT"},
    {0x0F05, 353, "ITEMCOUNT"},
    {0x0F05, 354, "ITEMS"},
    {0x0F05, 384, "LISTIMAGECOUNT"},
    {0x0F05, 385, "VALUE385"},
    {0x0F05, 386, "PAIR386"},
    {0x0F05, 387, "LISTFONT"},
    {0x0F05, 389, "VALUE389"},
    {0x0F05, 390, "PAIR390"},
    {0x0F05, 394, "LISTIMAGE"},
    {0x0F05, 417, "INSTPRECISION"},
    {0x0F05, 418, "INSTMIN"},
    {0x0F05, 419, "INSTMAX"},
    {0x0F05, 432, "LINESTATE"},
    {0x0F05, 464, "INITIAL"},
    {0x0F05, 465, "PRECISION"},
    {0x0F05, 466, "MIN"},
    {0x0F05, 467, "MAX"},
    {0x0F05, 468, "VALUE468"},
    {0x0F05, 469, "VALUE469"},
    {0x0F05, 470, "VALUE470"},
    // items
    {0x0F06, 227, "IMAGECOUNT"},
    {0x0F06, 228, "STATEIMAGES"},
    {0x0F06, 240, "LINEFLAG"},
    {0x0F06, 260, "TEXT"},
    {0x0F06, 294, "LINEIMAGECOUNT"},
    {0x0F06, 295, "LINEIMAGES"},
    {0x0F06, 416, "STRING"},
    {0x0F06, 420, "VALUE"},
    {0x0F06, 432, "LINESTATE"},
    {0x0F06, 471, "POINTCOUNT"},
    {0x0F06, 472, "POINTS"},
    {0x0F06, 480, "VALUE480"},
    {0x0F06, 481, "VALUE481"},
    {0x0F06, 482, "VALUE482"},
    {0x0F06, 483, "VALUE483"},
    {0x0F06, 484, "VALUE484"},
    {0x0F06, 485, "VALUE485"},
    {0x0F06, 486, "VALUE486"},
    {0x0F06, 487, "VALUE487"},
    {0x0F06, 488, "VALUE488"},
    // events
    {0x0F07, 448, "NBACTIONS"},
    {0x0F07, 449, "ACTION"},
    // shared by several sections
    {C_uwAnySection, 150, "RECT"},
    {C_uwAnySection, 151, "LEFT"},
    {C_uwAnySection, 152, "RIGHT"},
    {C_uwAnySection, 153, "UP"},
    {C_uwAnySection, 154, "DOWN"},
};

// Low byte first, whatever the host's byte order: 0x0F04 is written as 04 0F. fn_uwAt reads it
// back.
void fn_vPutWord(tdaWrtBytes *p_a, uint16_t uw) {
  p_a->push_back(static_cast<uint8_t>(uw & 0xFF));
  p_a->push_back(static_cast<uint8_t>(uw >> 8));
}

// A record is a code word, a count byte, then a type byte and a value per argument. ID 1 becomes
// B0 00 01 00 01 00 00 00: code 176, one argument, type 0, four value bytes.
void fn_vPutItems(tdaWrtBytes *p_a, const std::vector<stWrtMenuItem> &a_stItems) {
  for (const stWrtMenuItem &st : a_stItems) {
    // Raw bytes go out with no marks or count, so they can stand for data that no record could
    // express.
    if (st.ucKind == 2) {
      p_a->insert(p_a->end(), st.a_ucRaw.begin(), st.a_ucRaw.end());
    } else if (st.ucKind == 1) {
      // Word 0 opens a block and 0xFFFF closes it. The reader tells a block from a record by these
      // words alone.
      fn_vPutWord(p_a, 0);
      fn_vPutItems(p_a, st.a_stItems);
      fn_vPutWord(p_a, 0xFFFF);
    } else {
      fn_vPutWord(p_a, st.uwCode);
      // Count and string length each fill one byte, and the cast keeps only the low eight bits.
      // The text parser refuses more than 255 of either; code that builds records directly must
      // keep to that limit itself.
      p_a->push_back(static_cast<uint8_t>(st.a_stArgs.size()));
      for (const stWrtMenuArg &stArg : st.a_stArgs) {
        p_a->push_back(stArg.ucType);
        if (stArg.ucType == 0) {
          // Shifting an unsigned copy writes negative values in two's complement, low byte first.
          const uint32_t ul = static_cast<uint32_t>(stArg.lValue);
          for (int32_t k = 0; k < 4; ++k) p_a->push_back(static_cast<uint8_t>(ul >> (8 * k)));
        } else if (stArg.ucType == 1) {
          p_a->push_back(static_cast<uint8_t>(stArg.szText.size()));
          p_a->insert(p_a->end(), stArg.szText.begin(), stArg.szText.end());
        } else {
          p_a->push_back(static_cast<uint8_t>(stArg.lValue));
        }
      }
    }
  }
}

// ---- text form ----

std::string fn_szQuote(const std::string &sz) {
  // The inverse of the string branch of fn_bTokens. The loop variable is unsigned so that bytes
  // from 128 up compare as large values and take the hex escape.
  std::string szOut = "\"";
  for (unsigned char c : sz) {
    if (c == '"' || c == '\\') {
      szOut += '\\';
      szOut += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      // Control bytes must be escaped because the parser works line by line: a line feed becomes
      // \x0A and the string stays on one line. Two digits are written even for small values, as
      // the parser accepts no fewer.
      char a_c[8];
      std::snprintf(a_c, sizeof a_c, "\\x%02X", c);
      szOut += a_c;
    } else {
      szOut += static_cast<char>(c);
    }
  }
  return szOut + "\"";
}

std::string fn_szHexLine(const tdaWrtBytes &a_uc, size_t ulFrom, size_t ulTo) {
  std::string sz = "raw";
  for (size_t i = ulFrom; i < ulTo; ++i) {
    char a_c[4];
    std::snprintf(a_c, sizeof a_c, " %02X", a_uc[i]);
    sz += a_c;
  }
  return sz;
}

// Sixteen bytes to a line, so 20 bytes give lines of 16 and 4. They parse back as two raw items
// but assemble to the same bytes. An empty array writes no line.
void fn_vRawLines(std::string *p_sz, const tdaWrtBytes &a_uc, const std::string &szIndent) {
  for (size_t i = 0; i < a_uc.size(); i += 16)
    *p_sz += szIndent + fn_szHexLine(a_uc, i, std::min(a_uc.size(), i + 16)) + "\n";
}

void fn_vItemsText(std::string *p_sz, const std::vector<stWrtMenuItem> &a_stItems, int32_t lDepth) {
  const std::string szIndent(static_cast<size_t>(2 * lDepth), ' ');
  // The first record of a block sets the section that names the rest. If the block starts with raw
  // bytes or a nested block, the section stays unknown, only shared names apply, and other codes
  // are written as numbers.
  uint16_t uwSection = C_uwAnySection;
  bool bFirst = true;
  for (const stWrtMenuItem &st : a_stItems) {
    if (st.ucKind == 2) {
      fn_vRawLines(p_sz, st.a_ucRaw, szIndent);
    } else if (st.ucKind == 1) {
      *p_sz += szIndent + "{\n";
      fn_vItemsText(p_sz, st.a_stItems, lDepth + 1);
      *p_sz += szIndent + "}\n";
    } else {
      if (bFirst) uwSection = st.uwCode;
      std::string szLine = szIndent + WRT_fn_szMenuNameOfCode(uwSection, st.uwCode);
      for (const stWrtMenuArg &stArg : st.a_stArgs) {
        // Integers are written signed, so a stored 0xFFFFFFFF shows as -1.
        if (stArg.ucType == 0) szLine += " " + std::to_string(stArg.lValue);
        else if (stArg.ucType == 1) szLine += " " + fn_szQuote(stArg.szText);
        else szLine += " b:" + std::to_string(stArg.lValue & 0xFF);
      }
      *p_sz += szLine + "\n";
    }
    bFirst = false;
  }
}

// Splits a line into tokens; strings keep their quotes, unescaped into *p_a_szStrings.
bool fn_bTokens(const std::string &szLine, std::vector<std::string> *p_a_sz, std::vector<bool> *p_a_bString,
                std::string *p_szError) {
  // Both kinds of token go into *p_a_sz without quotes, and the flag at the same index of
  // *p_a_bString tells them apart: "40" and 40 give the same text but different flags.
  size_t i = 0;
  while (i < szLine.size()) {
    const char c = szLine[i];
    // Counting the carriage return as a blank lets texts with CR LF line ends parse the same way.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # starts a comment only outside quotes; within a string it is an ordinary character.
    if (c == '#') break;
    if (c == '"') {
      std::string sz;
      ++i;
      bool bClosed = false;
      while (i < szLine.size()) {
        const char d = szLine[i++];
        if (d == '"') {
          bClosed = true;
          break;
        }
        if (d != '\\') {
          sz += d;
          continue;
        }
        // A backslash at the very end of the line leaves the string open, which is reported below
        // as unterminated.
        if (i >= szLine.size()) break;
        const char e = szLine[i++];
        // Only \x with two hex digits is a byte escape: \x41 gives A. After any other backslash
        // the next character is taken as it is, which covers the escaped quote and backslash.
        if (e == 'x' && i + 2 <= szLine.size() && std::isxdigit(static_cast<unsigned char>(szLine[i])) &&
            std::isxdigit(static_cast<unsigned char>(szLine[i + 1]))) {
          sz += static_cast<char>(std::stoi(szLine.substr(i, 2), nullptr, 16));
          i += 2;
        } else {
          sz += e;
        }
      }
      if (!bClosed) {
        *p_szError = "unterminated string";
        return false;
      }
      // An empty string is pushed too, so "" counts as an argument.
      p_a_sz->push_back(sz);
      p_a_bString->push_back(true);
      continue;
    }
    size_t j = i;
    while (j < szLine.size() && szLine[j] != ' ' && szLine[j] != '\t' && szLine[j] != '\r' && szLine[j] != '#') ++j;
    p_a_sz->push_back(szLine.substr(i, j - i));
    p_a_bString->push_back(false);
    i = j;
  }
  return true;
}

// Takes an optional sign, then decimal digits or 0x and hex digits, and the whole token must fit.
// On failure *p_ll is left as it was.
bool fn_bNumber(const std::string &sz, int64_t *p_ll) {
  if (sz.empty()) return false;
  size_t i = 0;
  bool bNegative = false;
  if (sz[0] == '-' || sz[0] == '+') {
    bNegative = sz[0] == '-';
    i = 1;
  }
  int iBase = 10;
  // Asks for at least one character after the prefix; a lone 0x is then read as decimal and fails
  // on the x.
  if (sz.size() > i + 2 && sz[i] == '0' && (sz[i + 1] == 'x' || sz[i + 1] == 'X')) {
    iBase = 16;
    i += 2;
  }
  if (i >= sz.size()) return false;
  int64_t ll = 0;
  for (; i < sz.size(); ++i) {
    const int d = std::isdigit(static_cast<unsigned char>(sz[i]))                   ? sz[i] - '0'
                  : iBase == 16 && std::isxdigit(static_cast<unsigned char>(sz[i])) ? std::toupper(sz[i]) - 'A' + 10
                                                                                    : -1;
    if (d < 0) return false;
    ll = ll * iBase + d;
    // Checking after every digit keeps ll within 32 bits before the next multiplication, so a very
    // long number cannot overflow the 64-bit sum.
    if (ll > 0xFFFFFFFFLL) return false;
  }
  *p_ll = bNegative ? -ll : ll;
  return true;
}

// ulFrom skips the word raw itself. Nothing after it is valid and adds no bytes. On a bad token,
// the bytes before it have already been appended.
bool fn_bHexBytes(const std::vector<std::string> &a_sz, size_t ulFrom, tdaWrtBytes *p_a) {
  for (size_t i = ulFrom; i < a_sz.size(); ++i) {
    if (a_sz[i].size() != 2 || !std::isxdigit(static_cast<unsigned char>(a_sz[i][0])) ||
        !std::isxdigit(static_cast<unsigned char>(a_sz[i][1])))
      return false;
    p_a->push_back(static_cast<uint8_t>(std::stoi(a_sz[i], nullptr, 16)));
  }
  return true;
}

// ---- plain bytes to items ----

struct stReader {
  // A reference, so the bytes must outlive the reader. The position is shared by all levels of the
  // recursion, which lets an outer block go on where the inner one stopped.
  const tdaWrtBytes &a_uc;
  size_t ulPos;
};

// Does no bounds check; callers first make sure that two bytes remain at ul.
uint16_t fn_uwAt(const tdaWrtBytes &a_uc, size_t ul) { return static_cast<uint16_t>(a_uc[ul] | a_uc[ul + 1] << 8); }

// Reads the items of a block up to its end mark (the cursor then rests past it).
bool fn_bReadItems(stReader *p_st, std::vector<stWrtMenuItem> *p_a_stItems, int32_t lDepth) {
  const tdaWrtBytes &a_uc = p_st->a_uc;
  // Every read is preceded by a length check. Running out of bytes before the end mark is a
  // failure at the top level too, and the items read so far stay in the output.
  for (;;) {
    if (p_st->ulPos + 2 > a_uc.size()) return false;
    const uint16_t uwCode = fn_uwAt(a_uc, p_st->ulPos);
    p_st->ulPos += 2;
    if (uwCode == 0xFFFF) return true;
    if (uwCode == 0) {
      // Bounds the recursion on hostile or damaged input: 64 nested blocks are read, a 65th makes
      // the whole read fail.
      if (lDepth >= 64) return false;
      stWrtMenuItem stBlock;
      stBlock.ucKind = 1;
      if (!fn_bReadItems(p_st, &stBlock.a_stItems, lDepth + 1)) return false;
      p_a_stItems->push_back(std::move(stBlock));
      continue;
    }
    if (p_st->ulPos + 1 > a_uc.size()) return false;
    stWrtMenuItem stRecord;
    stRecord.uwCode = uwCode;
    const uint8_t ucCount = a_uc[p_st->ulPos++];
    for (uint8_t i = 0; i < ucCount; ++i) {
      if (p_st->ulPos + 1 > a_uc.size()) return false;
      stWrtMenuArg stArg;
      stArg.ucType = a_uc[p_st->ulPos++];
      if (stArg.ucType == 0) {
        if (p_st->ulPos + 4 > a_uc.size()) return false;
        uint32_t ul = 0;
        for (int32_t k = 0; k < 4; ++k) ul |= static_cast<uint32_t>(a_uc[p_st->ulPos + k]) << (8 * k);
        stArg.lValue = static_cast<int32_t>(ul);
        p_st->ulPos += 4;
      } else if (stArg.ucType == 1) {
        if (p_st->ulPos + 1 > a_uc.size()) return false;
        const size_t ulLength = a_uc[p_st->ulPos++];
        if (p_st->ulPos + ulLength > a_uc.size()) return false;
        stArg.szText.assign(reinterpret_cast<const char *>(a_uc.data() + p_st->ulPos), ulLength);
        p_st->ulPos += ulLength;
      } else if (stArg.ucType == 2) {
        if (p_st->ulPos + 1 > a_uc.size()) return false;
        stArg.lValue = a_uc[p_st->ulPos++];
      } else {
        // The size of an unknown argument type is not known, so there is no way to skip it and
        // find the next record.
        return false;
      }
      stRecord.a_stArgs.push_back(std::move(stArg));
    }
    p_a_stItems->push_back(std::move(stRecord));
  }
}

} // namespace

// The first field is the type that fn_vPutItems branches on: 0 integer, 1 string, 2 byte. The
// field a type does not use is left zero or empty.
stWrtMenuArg WRT_fn_stMenuInt(int32_t lValue) { return {0, lValue, {}}; }
stWrtMenuArg WRT_fn_stMenuString(const std::string &szText) { return {1, 0, szText}; }
stWrtMenuArg WRT_fn_stMenuByte(uint8_t ucValue) { return {2, ucValue, {}}; }

stWrtMenuItem WRT_fn_stMenuRecord(uint16_t uwCode, std::vector<stWrtMenuArg> a_stArgs) {
  stWrtMenuItem st;
  st.uwCode = uwCode;
  st.a_stArgs = std::move(a_stArgs);
  return st;
}

stWrtMenuItem WRT_fn_stMenuBlock(std::vector<stWrtMenuItem> a_stItems) {
  stWrtMenuItem st;
  st.ucKind = 1;
  st.a_stItems = std::move(a_stItems);
  return st;
}

stWrtMenuItem WRT_fn_stMenuRaw(tdaWrtBytes a_ucBytes) {
  stWrtMenuItem st;
  st.ucKind = 2;
  st.a_ucRaw = std::move(a_ucBytes);
  return st;
}

// Order in the file: lead word, items, end mark, trailing bytes. The trailing bytes are written
// only behind an end mark, since without one nothing separates them from the items.
tdaWrtBytes WRT_fn_aMenuPlainBytes(const stWrtMenuFile &stFile) {
  tdaWrtBytes a_uc;
  if (stFile.bLead) fn_vPutWord(&a_uc, stFile.uwLead);
  fn_vPutItems(&a_uc, stFile.a_stItems);
  if (stFile.bEndMark) {
    fn_vPutWord(&a_uc, 0xFFFF);
    a_uc.insert(a_uc.end(), stFile.a_ucAfter.begin(), stFile.a_ucAfter.end());
  }
  return a_uc;
}

// XOR with a fixed key undoes itself, so this one function both scrambles and unscrambles. The
// argument is a copy, so the caller's bytes stay unchanged.
tdaWrtBytes WRT_fn_aMenuScramble(tdaWrtBytes a_ucBytes) {
  for (uint8_t &uc : a_ucBytes) uc ^= C_ucMenuScriptKey;
  return a_ucBytes;
}

bool WRT_fn_bWriteMenuScript(const std::string &szPath, const stWrtMenuFile &stFile) {
  return WRT_fn_bWriteFileBytes(szPath, WRT_fn_aMenuScramble(WRT_fn_aMenuPlainBytes(stFile)));
}

// Case is ignored because the input is raised to capitals, so table names must be in capitals. The
// section is not looked at: a name listed in several sections, such as TEXT, must have the same
// code in each. Names not in the table may be numbers, so 3844 and 0x0F04 both mean OBJECT.
bool WRT_fn_bMenuCodeOfName(const std::string &szName, uint16_t *p_uwCode) {
  std::string szUpper = szName;
  for (char &c : szUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const stCodeName &st : a_stNames) {
    if (szUpper == st.szName) {
      *p_uwCode = st.uwCode;
      return true;
    }
  }
  int64_t ll = 0;
  if (!fn_bNumber(szName, &ll) || ll < 0 || ll > 0xFFFF) return false;
  *p_uwCode = static_cast<uint16_t>(ll);
  return true;
}

// The decimal fallback is accepted by WRT_fn_bMenuCodeOfName, so records with unnamed codes
// survive a dump and reassembly.
std::string WRT_fn_szMenuNameOfCode(uint16_t uwSection, uint16_t uwCode) {
  for (const stCodeName &st : a_stNames)
    if (st.uwCode == uwCode && (st.uwSection == uwSection || st.uwSection == C_uwAnySection)) return st.szName;
  return std::to_string(uwCode);
}

// Replaces *p_stFile first, so after a failure it holds what was parsed up to the bad line. The
// words raw, lead, nolead, end and noend must be in lower case, unlike record names.
bool WRT_fn_bParseMenuText(const std::string &szText, stWrtMenuFile *p_stFile, std::string *p_szError) {
  *p_stFile = stWrtMenuFile{};
  std::vector<stWrtMenuItem> a_stOpen; // blocks being filled, innermost last
  bool bEnded = false;
  std::istringstream xIn(szText);
  std::string szLine;
  int32_t lLine = 0;
  auto fn_bFail = [&](const std::string &szWhy) {
    *p_szError = "line " + std::to_string(lLine) + ": " + szWhy;
    return false;
  };
  while (std::getline(xIn, szLine)) {
    ++lLine;
    std::vector<std::string> a_sz;
    std::vector<bool> a_bString;
    std::string szWhy;
    if (!fn_bTokens(szLine, &a_sz, &a_bString, &szWhy)) return fn_bFail(szWhy);
    if (a_sz.empty()) continue;
    const std::string &szFirst = a_sz[0];
    // Once end has been seen, only raw lines may follow, and their bytes collect in a_ucAfter.
    if (bEnded) {
      if (szFirst != "raw" || !fn_bHexBytes(a_sz, 1, &p_stFile->a_ucAfter)) return fn_bFail("only raw after end");
      continue;
    }
    if (szFirst == "raw" && !a_bString[0]) {
      tdaWrtBytes a_uc;
      if (!fn_bHexBytes(a_sz, 1, &a_uc)) return fn_bFail("raw takes two-digit hex bytes");
      (a_stOpen.empty() ? p_stFile->a_stItems : a_stOpen.back().a_stItems).push_back(WRT_fn_stMenuRaw(std::move(a_uc)));
    } else if (szFirst == "{") {
      // An open block waits on the stack and joins its parent only at its closing brace, which
      // keeps the items in the order of the text.
      a_stOpen.emplace_back();
      a_stOpen.back().ucKind = 1;
    } else if (szFirst == "}") {
      if (a_stOpen.empty()) return fn_bFail("} without {");
      // Moved out before the pop, which destroys the stack entry. After the pop, back() is the
      // parent, or the stack is empty and the block goes to the top level.
      stWrtMenuItem stBlock = std::move(a_stOpen.back());
      a_stOpen.pop_back();
      (a_stOpen.empty() ? p_stFile->a_stItems : a_stOpen.back().a_stItems).push_back(std::move(stBlock));
    } else if (szFirst == "lead" || szFirst == "nolead" || szFirst == "end" || szFirst == "noend") {
      // These words describe the whole file, so they are accepted only at the top level.
      if (!a_stOpen.empty()) return fn_bFail(szFirst + " inside a block");
      int64_t ll = 0;
      if (szFirst == "lead") {
        if (a_sz.size() != 2 || !fn_bNumber(a_sz[1], &ll) || ll < 0 || ll > 0xFFFF)
          return fn_bFail("lead takes a word");
        p_stFile->uwLead = static_cast<uint16_t>(ll);
      }
      if (szFirst == "nolead") p_stFile->bLead = false;
      if (szFirst == "end") bEnded = true;
      if (szFirst == "noend") p_stFile->bEndMark = false;
    } else {
      stWrtMenuItem stRecord;
      if (a_bString[0] || !WRT_fn_bMenuCodeOfName(szFirst, &stRecord.uwCode))
        return fn_bFail("unknown record " + szFirst);
      for (size_t i = 1; i < a_sz.size(); ++i) {
        int64_t ll = 0;
        // A quoted argument is a string even when it is all digits, as object ids in ACTION lines
        // are.
        if (a_bString[i]) {
          if (a_sz[i].size() > 255) return fn_bFail("string longer than 255 bytes");
          stRecord.a_stArgs.push_back(WRT_fn_stMenuString(a_sz[i]));
        } else if (a_sz[i].rfind("b:", 0) == 0 && fn_bNumber(a_sz[i].substr(2), &ll) && ll >= 0 && ll <= 255) {
          stRecord.a_stArgs.push_back(WRT_fn_stMenuByte(static_cast<uint8_t>(ll)));
        } else if (fn_bNumber(a_sz[i], &ll) && ll >= INT32_MIN && ll <= 0xFFFFFFFFLL) {
          // The detour through uint32_t lets the upper half of the unsigned range in: 0xFFFFFFFF
          // and -1 are stored as the same value.
          stRecord.a_stArgs.push_back(WRT_fn_stMenuInt(static_cast<int32_t>(static_cast<uint32_t>(ll))));
        } else {
          return fn_bFail("bad argument " + a_sz[i]);
        }
      }
      if (stRecord.a_stArgs.size() > 255) return fn_bFail("more than 255 arguments");
      (a_stOpen.empty() ? p_stFile->a_stItems : a_stOpen.back().a_stItems).push_back(std::move(stRecord));
    }
  }
  // Here the reported line is the last one read, not the line of the open brace.
  if (!a_stOpen.empty()) return fn_bFail("{ without }");
  return true;
}

// Writes only what differs from the usual shape: a zero lead word and an end mark with nothing
// behind it are left out, and the parser's starting values fill them in.
std::string WRT_fn_szMenuText(const stWrtMenuFile &stFile) {
  std::string sz;
  if (!stFile.bLead) sz += "nolead\n";
  else if (stFile.uwLead != 0) sz += "lead " + std::to_string(stFile.uwLead) + "\n";
  fn_vItemsText(&sz, stFile.a_stItems, 0);
  if (!stFile.bEndMark) {
    sz += "noend\n";
  } else if (!stFile.a_ucAfter.empty()) {
    sz += "end\n";
    fn_vRawLines(&sz, stFile.a_ucAfter, "");
  }
  return sz;
}

bool WRT_fn_bMenuFileReads(const tdaWrtBytes &a_ucPlain) {
  stWrtMenuFile stFile;
  // Starts at 2 to step over the lead word. Bytes behind the end mark do not make the check fail.
  stReader stRead{a_ucPlain, 2};
  return a_ucPlain.size() >= 2 && fn_bReadItems(&stRead, &stFile.a_stItems, 0);
}

stWrtMenuFile WRT_fn_stMenuFileOfBytes(const tdaWrtBytes &a_ucPlain) {
  stWrtMenuFile stFile;
  if (a_ucPlain.size() >= 2) {
    stReader stRead{a_ucPlain, 2};
    stFile.uwLead = fn_uwAt(a_ucPlain, 0);
    if (fn_bReadItems(&stRead, &stFile.a_stItems, 0)) {
      // Keeps whatever lies past the end mark, so that the file can be rebuilt in full.
      stFile.a_ucAfter.assign(a_ucPlain.begin() + static_cast<std::ptrdiff_t>(stRead.ulPos), a_ucPlain.end());
      return stFile;
    }
  }
  // A file that does not read as blocks is kept as bytes.
  stFile = stWrtMenuFile{};
  // The raw item already holds any end mark among its bytes, so writing another would lengthen the
  // file. With fewer than two bytes there is no lead word either: a single byte 05 dumps as
  // nolead, raw 05, noend.
  stFile.bEndMark = false;
  stFile.bLead = a_ucPlain.size() >= 2;
  if (stFile.bLead) stFile.uwLead = fn_uwAt(a_ucPlain, 0);
  tdaWrtBytes a_ucRest(a_ucPlain.begin() + (stFile.bLead ? 2 : 0), a_ucPlain.end());
  if (!a_ucRest.empty()) stFile.a_stItems.push_back(WRT_fn_stMenuRaw(std::move(a_ucRest)));
  return stFile;
}

std::string WRT_fn_szDumpMenuScript(const tdaWrtBytes &a_ucScrambled) {
  return WRT_fn_szMenuText(WRT_fn_stMenuFileOfBytes(WRT_fn_aMenuScramble(a_ucScrambled)));
}

// *p_aBytes is written only when the whole text parses; otherwise it is left alone and *p_szError
// has the line and reason.
bool WRT_fn_bAssembleMenuText(const std::string &szText, tdaWrtBytes *p_aBytes, std::string *p_szError) {
  stWrtMenuFile stFile;
  if (!WRT_fn_bParseMenuText(szText, &stFile, p_szError)) return false;
  *p_aBytes = WRT_fn_aMenuScramble(WRT_fn_aMenuPlainBytes(stFile));
  return true;
}

// Adds the slash itself, so szFolder comes without one. It stops at the first text that fails to
// assemble or write; files written before that stay on disk, and the parser's message is not
// passed on.
bool WRT_fn_bWriteMenuTexts(const std::string &szFolder,
                            const std::vector<std::pair<std::string, std::string>> &a_stTexts) {
  for (const auto &[szName, szText] : a_stTexts) {
    tdaWrtBytes a_uc;
    std::string szError;
    if (!WRT_fn_bAssembleMenuText(szText, &a_uc, &szError)) return false;
    if (!WRT_fn_bWriteFileBytes(szFolder + "/" + szName, a_uc)) return false;
  }
  return true;
}
