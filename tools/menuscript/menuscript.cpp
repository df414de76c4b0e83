// menuscript: assembles a menu script file from its text form, or dumps one as text.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/writers/ksbf_writer.h"
#include "tools/writers/menu_script_writer.h"

namespace {

// Two-way converter between menu script files and editable text, with fn_bReadFile loading the
// input whole for either direction. asm hands the text to the assembler and writes the result,
// while dump checks the file's structure before printing it. Status 0 means success, 1 a file that
// could not be read, assembled or written, and 2 a wrong command line.
const char *const C_szUsage =
    "usage: menuscript asm TEXT OUT   assemble the text form TEXT into the script file OUT\n"
    "       menuscript dump FILE      print the script file FILE in the text form\n"
    "       menuscript --help\n"
    "\n"
    "Text form, one item a line ('#' starts a comment):\n"
    "  lead N          the file's leading word (0 unless given); nolead: none at all\n"
    "  NAME args...    a record by name (INDEX, PAGE, AREA, OBJECT, KIND, ...) or by code\n"
    "  { ... }         a nested block\n"
    "  raw 0F 00 ...   bytes as they stand\n"
    "  end             the end mark of the file's block; raw lines after it follow it\n"
    "  noend           the file's block has no end mark\n"
    "Arguments: integers (-5, 0x10), strings (\"Play\", with \\\" \\\\ \\xHH), bytes (b:7).\n";

bool fn_bReadFile(const char *szPath, std::string *p_sz) {
  // Binary mode keeps the bytes as they are on disk, which the script files need.
  std::ifstream xIn(szPath, std::ios::binary);
  if (!xIn) return false;
  std::ostringstream xOut;
  // Inserting an empty buffer sets the fail bit of xOut only, so an empty file still gives an
  // empty string and true.
  xOut << xIn.rdbuf();
  *p_sz = xOut.str();
  return true;
}

} // namespace

int main(int iArgc, char **a_szArgv) {
  if (iArgc == 2 && (std::strcmp(a_szArgv[1], "--help") == 0 || std::strcmp(a_szArgv[1], "-h") == 0)) {
    std::fputs(C_szUsage, stdout);
    return 0;
  }
  if (iArgc == 4 && std::strcmp(a_szArgv[1], "asm") == 0) {
    std::string szText, szError;
    if (!fn_bReadFile(a_szArgv[2], &szText)) {
      std::fprintf(stderr, "menuscript: cannot read %s\n", a_szArgv[2]);
      return 1;
    }
    tdaWrtBytes a_uc;
    if (!WRT_fn_bAssembleMenuText(szText, &a_uc, &szError)) {
      std::fprintf(stderr, "menuscript: %s: %s\n", a_szArgv[2], szError.c_str());
      return 1;
    }
    // The output is opened only after the whole text has assembled, so an error in the text leaves
    // an existing OUT untouched.
    if (!WRT_fn_bWriteFileBytes(a_szArgv[3], a_uc)) {
      std::fprintf(stderr, "menuscript: cannot write %s\n", a_szArgv[3]);
      return 1;
    }
    return 0;
  }
  if (iArgc == 3 && std::strcmp(a_szArgv[1], "dump") == 0) {
    std::string szBytes;
    if (!fn_bReadFile(a_szArgv[2], &szBytes)) {
      std::fprintf(stderr, "menuscript: cannot read %s\n", a_szArgv[2]);
      return 1;
    }
    const tdaWrtBytes a_ucFile(szBytes.begin(), szBytes.end());
    // The check takes the scrambled copy, while the dump below takes the bytes as read; the two
    // calls must not be given the same buffer.
    if (!WRT_fn_bMenuFileReads(WRT_fn_aMenuScramble(a_ucFile))) {
      std::fprintf(stderr, "menuscript: %s: damaged script file (its blocks do not read to their end mark)\n",
                   a_szArgv[2]);
      return 1;
    }
    std::fputs(WRT_fn_szDumpMenuScript(a_ucFile).c_str(), stdout);
    return 0;
  }
  // A wrong command line gets the usage on stderr, so redirected dump output never contains it.
  std::fputs(C_szUsage, stderr);
  return 2;
}
