// The script reader: whole file, descrambled, walked block by block; every record handed
// to the handler of its block's section. A damaged file is refused with the fatal file
// error naming the file and the byte offset of the record being read.
#include <cstdio>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "menus/menu_engine.h"
#include "menus/menu_scramble.h"
#include "menus/menu_script_access.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"
#include "platform/plat_path.h"

// Menu_fn_bLoadMenuScript reads the main file, whose handlers fill the name tables, sizes the page
// and area tables from their counts, then reads the area files and after them the page files those
// tables list. Each read goes through Menu_fn_p_stReadScriptFile, which shares one reading state
// with the block walker, the refusals and the count checks, so one file is read at a time. The
// handlers take their values through the typed argument accessors and their memory from the script
// block. Once loaded, Menu_fn_bSelectPage makes one page current, and Menu_fn_lGetAreaIndex
// answers for that page.
stMenuNameTable g_a_stMenuNameTables[C_lMenuNbNameTables];
stMenuScriptCursor g_stMenuScriptCursor = {-1, -1, -1, {-1, -1, -1}};
// Indexed by page slot, like the placed area, position, neighbour and layer tables below; an entry
// stays null until something is stored in it.
stMenuPageDesc **g_a_p_stMenuPages;
int32_t g_lMenuNbPageSlots;
int32_t **g_a_p_lMenuPlacedAreaIds;
float **g_a_p_fMenuPlacedPositions;
stMenuNeighbours ***g_a_p_p_stMenuNeighbours;
int32_t **g_a_p_lMenuAreaLayers;
stMenuAreaDesc **g_a_p_stMenuAreas;
int32_t g_lMenuNbAreaSlots;
int32_t g_lMenuSelectedPage = -1;
// Set to 1 here when a file cannot be opened or read whole, or the folder name is too long. Damage
// found inside a file ends in the fatal error instead.
int32_t g_lMenuScriptError;
uint8_t g_a_ucMenuTableDeclared[C_lMenuNbNameTables];

namespace {

// The file being read: its name, its buffer and the record being read.
struct stReading {
  // Null outside a file read, which is how Menu_fn_vBadScript knows it has no file to name.
  const char *szPath;
  const uint8_t *p_ucBegin;
  const uint8_t *p_ucEnd;
  const uint8_t *p_ucRecord;
  int32_t lDepth;
};
stReading s_stReading;

// Ordered by section code, since the slot is the code minus C_uwMenuSectionIndex: 0x0F03 gives
// slot 3, the area geometry handler. A new section needs its code and its slot added at the same
// place.
const tdpfnMenuSectionHandler a_p_fnSectionHandlers[8] = {
    Menu_fn_lReadResourceNames,     Menu_fn_lReadPageHeader,       Menu_fn_lReadAreaValues,   Menu_fn_lReadAreaGeometry,
    Menu_fn_lReadObjectDescription, Menu_fn_lReadObjectProperties, Menu_fn_lReadObjectStates, Menu_fn_lReadObjectEvents,
};

// Returns a pointer into szPath, not a copy. Both separators count because script paths are joined
// with a backslash.
const char *fn_szBaseName(const char *szPath) {
  const char *szName = szPath;
  for (const char *p_c = szPath; *p_c; ++p_c)
    if (*p_c == '/' || *p_c == '\\') szName = p_c + 1;
  return szName;
}

// Low byte first, whatever the machine's own order or alignment: bytes 04 0F give 0x0F04.
uint16_t fn_uwWordAt(const uint8_t *p_uc) { return static_cast<uint16_t>(p_uc[0] | p_uc[1] << 8); }

// The 16-bit word at the cursor, refused when the file ends first.
uint16_t fn_uwPeekWord(const uint8_t *p_uc, const char *szWhat) {
  if (s_stReading.p_ucEnd - p_uc < 2) {
    // Moves the reported position to the missing word itself, so the offset shows where the file
    // ran out.
    s_stReading.p_ucRecord = p_uc;
    Menu_fn_vBadScript(szWhat);
  }
  return fn_uwWordAt(p_uc);
}

// Walks the block at *pp_uc; leaves the cursor on its end mark.
void fn_vWalkBlock(uint8_t **pp_uc) {
  uint8_t *p_uc = *pp_uc;
  // The two opening bytes must be present but their value is not tested here; for a nested block
  // they are the 0 word its parent saw.
  fn_uwPeekWord(p_uc, "truncated block");
  p_uc += 2;
  tdpfnMenuSectionHandler p_fnHandler = nullptr;
  // The section code is only peeked at, so the loop reads it again as the code of the block's
  // first record and the handler receives it with its arguments.
  const uint16_t uwFirst = fn_uwPeekWord(p_uc, "missing end mark");
  // A block with another first word keeps a null handler: its records are still checked and
  // stepped over, and its nested blocks still walked, but nothing is done with them.
  if (uwFirst >= C_uwMenuSectionIndex && uwFirst <= C_uwMenuSectionEvent)
    p_fnHandler = a_p_fnSectionHandlers[uwFirst - C_uwMenuSectionIndex];
  uint8_t *a_p_ucArgs[C_lMenuNbMaxArgs + 1];
  for (;;) {
    const uint16_t uwCode = fn_uwPeekWord(p_uc, "missing end mark");
    s_stReading.p_ucRecord = p_uc;
    if (uwCode == C_uwMenuEndMark) break;
    // A 0 word where a record code would stand opens a nested block. The cursor stays on it,
    // because the nested walk skips that word itself.
    if (uwCode == 0) {
      // The top block is depth 0, so sixteen levels may nest below it and the seventeenth is
      // refused. This bounds the recursion a file can cause.
      if (s_stReading.lDepth >= C_lMenuNbMaxDepth) Menu_fn_vBadScript("blocks nested too deep");
      ++s_stReading.lDepth;
      void *p_v = p_uc;
      Menu_fn_p_stReadScriptFile(&p_v, s_stReading.szPath);
      --s_stReading.lDepth;
      // The nested walk stops on its own end mark; stepping over these two bytes keeps this block
      // from taking it as its own end.
      p_uc = static_cast<uint8_t *>(p_v) + 2;
      continue;
    }
    const uint8_t *p_ucRecord = p_uc;
    // Three bytes are the smallest record: two of code and one of argument count.
    if (s_stReading.p_ucEnd - p_uc < 3) Menu_fn_vBadScript("truncated record");
    const int32_t lCount = p_uc[2];
    // Keeps lCount within the list, whose extra last entry is for the closing null.
    if (lCount > C_lMenuNbMaxArgs) Menu_fn_vBadScript("too many arguments");
    p_uc += 3;
    for (int32_t i = 0; i < lCount; ++i) {
      if (p_uc >= s_stReading.p_ucEnd) Menu_fn_vBadScript("truncated record");
      const uint8_t ucType = *p_uc++;
      // Points just past the type byte, which Menu_fn_ucArgType later reads at index -1.
      a_p_ucArgs[i] = p_uc;
      const ptrdiff_t lLeft = s_stReading.p_ucEnd - p_uc;
      switch (ucType) {
      case C_ucMenuArgInt:
        if (lLeft < 4) Menu_fn_vBadScript("truncated record");
        p_uc += 4;
        break;
      case C_ucMenuArgString: {
        // The first test makes sure the length byte exists before the second reads it. A length of
        // 5 needs 6 bytes.
        if (lLeft < 1 || lLeft < 1 + p_uc[0]) Menu_fn_vBadScript("truncated record");
        // The characters move one byte down over the length byte and end with a 0, so the
        // string fills exactly the bytes it had; the type byte stays right before it.
        const size_t ulLength = p_uc[0];
        // The ranges overlap, hence memmove: 3 a b c becomes a b c 0, four bytes before and after.
        std::memmove(p_uc, p_uc + 1, ulLength);
        p_uc[ulLength] = 0;
        p_uc += 1 + ulLength;
        break;
      }
      case C_ucMenuArgByte:
        if (lLeft < 1) Menu_fn_vBadScript("truncated record");
        p_uc += 1;
        break;
      // The size of an unknown type is not known, so the rest of the record could not be found.
      default: Menu_fn_vBadScript("unknown argument type");
      }
    }
    a_p_ucArgs[lCount] = nullptr;
    if (p_fnHandler != nullptr) {
      s_stReading.p_ucRecord = p_ucRecord;
      // The handler's return value is ignored; a handler refuses a record by calling
      // Menu_fn_vBadScript, which does not return.
      p_fnHandler(uwCode, a_p_ucArgs);
    }
  }
  *pp_uc = p_uc;
}

void fn_vRaiseScriptError(uint16_t uwError) {
  Erm_fn_vRaiseError(g_ucMenuScriptModuleId, uwError, C_uwMenuScriptFatalBelow);
}

} // namespace

// ---- refusals ----

void Menu_fn_vBadScript(const char *szWhat) {
  char szWhere[PLT_C_ulMaxPath + 64];
  if (s_stReading.szPath != nullptr) {
    // The file's own name and the offset: a long folder would cut them from the box.
    const long lOffset = s_stReading.p_ucRecord != nullptr ? s_stReading.p_ucRecord - s_stReading.p_ucBegin : 0;
    // The name as it is on disk (the resolver matches any case).
    char szOnDisk[PLT_C_ulMaxPath];
    if (!PLT_fn_bResolvePath(s_stReading.szPath, szOnDisk, sizeof szOnDisk))
      std::snprintf(szOnDisk, sizeof szOnDisk, "%s", s_stReading.szPath);
    std::snprintf(szWhere, sizeof szWhere, "%s at byte %ld", fn_szBaseName(szOnDisk), lOffset);
  } else {
    std::snprintf(szWhere, sizeof szWhere, "%s (%s)", g_szMenuFolder, szWhat);
  }
  fn_vFatalError("BINARY", szWhat, static_cast<const char *>(szWhere));
}

size_t Menu_fn_ulScriptFileSize() {
  return s_stReading.p_ucBegin != nullptr ? static_cast<size_t>(s_stReading.p_ucEnd - s_stReading.p_ucBegin) : 0;
}

// Call it before a count from the file sizes an allocation or a loop. In a 500-byte file 501 is
// refused; outside a read the size is 0, so only a count of 0 passes.
void Menu_fn_vCheckCount(int32_t lCount, const char *szWhat) {
  // Every counted thing takes at least one byte of its file.
  if (lCount < 0 || static_cast<size_t>(lCount) > Menu_fn_ulScriptFileSize()) Menu_fn_vBadScript(szWhat);
}

// ---- typed arguments ----

int32_t Menu_fn_lArgCount(uint8_t **a_p_ucArgs) {
  int32_t lCount = 0;
  while (lCount < C_lMenuNbMaxArgs && a_p_ucArgs[lCount] != nullptr) ++lCount;
  return lCount;
}

uint8_t Menu_fn_ucArgType(uint8_t **a_p_ucArgs, int32_t lIndex) {
  // 255 is none of the file's argument types, so the accessors catch a missing argument and a
  // mistyped one with the same comparison.
  if (lIndex < 0 || lIndex >= Menu_fn_lArgCount(a_p_ucArgs)) return 255;
  return a_p_ucArgs[lIndex][-1];
}

int32_t Menu_fn_lArgInt(uint8_t **a_p_ucArgs, int32_t lIndex) {
  if (Menu_fn_ucArgType(a_p_ucArgs, lIndex) != C_ucMenuArgInt) Menu_fn_vBadScript("missing or mistyped argument");
  const uint8_t *p_uc = a_p_ucArgs[lIndex];
  // The bytes are widened to unsigned before shifting so the top one cannot overflow a signed int;
  // FF FF FF FF gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(p_uc[0]) | static_cast<uint32_t>(p_uc[1]) << 8 |
                              static_cast<uint32_t>(p_uc[2]) << 16 | static_cast<uint32_t>(p_uc[3]) << 24);
}

const char *Menu_fn_szArgString(uint8_t **a_p_ucArgs, int32_t lIndex) {
  if (Menu_fn_ucArgType(a_p_ucArgs, lIndex) != C_ucMenuArgString) Menu_fn_vBadScript("missing or mistyped argument");
  // The string lies in the file buffer, which is freed when the read ends; a handler that keeps it
  // must copy it.
  return reinterpret_cast<const char *>(a_p_ucArgs[lIndex]);
}

void Menu_fn_vArgName(char *szOut, uint8_t **a_p_ucArgs, int32_t lIndex) {
  const char *sz = Menu_fn_szArgString(a_p_ucArgs, lIndex);
  const size_t ulLength = std::strlen(sz);
  // The longest accepted name, 99 characters, fills the field exactly with its closing 0.
  if (ulLength >= C_ulMenuNameSize) Menu_fn_vBadScript("name of 100 characters or more");
  std::memcpy(szOut, sz, ulLength + 1);
}

// ---- memory ----

void *Menu_fn_p_vScriptAlloc(size_t ulSize) {
  // An empty file or a table of no entries still gets a real address, so null means only that the
  // allocation failed.
  if (ulSize == 0) ulSize = 1;
  MEM_fn_vSelectBlock(C_ucMenuScriptBlockId, &g_stMenuScriptBlock);
  void *p_v = g_stMenuScriptBlock.p_ucBegin != nullptr ? MEM_fn_p_vAlloc(ulSize) : nullptr;
  if (p_v == nullptr) {
    // The memory module's own error is cleared first, then reported as an error of the script
    // module.
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vRaiseScriptError(C_uwMenuErrAlloc);
    return nullptr;
  }
  // The page and area tables rely on this: an entry nothing has filled reads as null.
  std::memset(p_v, 0, ulSize);
  return p_v;
}

void Menu_fn_vScriptFree(void *p_vAddress) {
  if (p_vAddress == nullptr) return;
  MEM_fn_vSelectBlock(C_ucMenuScriptBlockId, &g_stMenuScriptBlock);
  MEM_fn_vFree(p_vAddress);
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vRaiseScriptError(C_uwMenuErrFree);
  }
}

// ---- reading ----

void *Menu_fn_p_stReadScriptFile(void **pp_vPos, const char *szPath) {
  // A non-null position continues the current file at that block and is moved to the block's end
  // mark; a null one starts a new file. Both ways return null, so results are found in the global
  // tables and the error flag.
  if (pp_vPos != nullptr && *pp_vPos != nullptr) {
    // A nested block of the file being read.
    if (s_stReading.p_ucBegin == nullptr) return nullptr;
    uint8_t *p_uc = static_cast<uint8_t *>(*pp_vPos);
    fn_vWalkBlock(&p_uc);
    *pp_vPos = p_uc;
    return nullptr;
  }
  s_stReading = stReading{};
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_xFile == nullptr) {
    // The menus cannot start without their script.
    g_lMenuScriptError = 1;
    return nullptr;
  }
  long lLength = -1;
  if (std::fseek(p_xFile, 0, SEEK_END) == 0) lLength = std::ftell(p_xFile);
  uint8_t *p_ucBuffer = nullptr;
  // A failed seek or tell leaves the length at -1 and the buffer null; the shared failure path
  // below then frees nothing and sets the flag.
  if (lLength >= 0) p_ucBuffer = static_cast<uint8_t *>(Menu_fn_p_vScriptAlloc(static_cast<size_t>(lLength)));
  const bool bRead = p_ucBuffer != nullptr && std::fseek(p_xFile, 0, SEEK_SET) == 0 &&
                     std::fread(p_ucBuffer, 1, static_cast<size_t>(lLength), p_xFile) == static_cast<size_t>(lLength);
  std::fclose(p_xFile);
  if (!bRead) {
    Menu_fn_vScriptFree(p_ucBuffer);
    g_lMenuScriptError = 1;
    return nullptr;
  }
  for (long i = 0; i < lLength; ++i) p_ucBuffer[i] ^= C_ucMenuScriptKey;
  s_stReading = stReading{szPath, p_ucBuffer, p_ucBuffer + lLength, p_ucBuffer, 0};
  uint8_t *p_uc = p_ucBuffer;
  {
    const stFileReadScope stScope(fn_szBaseName(szPath));
    // One top block is walked and bytes after its end mark are not looked at. An empty file gets
    // this far and is refused as a truncated block.
    fn_vWalkBlock(&p_uc);
  }
  // Cleared before the buffer is freed, so the reading state does not point into released memory.
  s_stReading = stReading{};
  Menu_fn_vScriptFree(p_ucBuffer);
  return nullptr;
}

// ---- state ----

void Menu_fn_vResetScriptState() {
  g_stMenuScriptCursor = {-1, -1, -1, {-1, -1, -1}};
  // A last used index of -1 makes the loading loop run zero times for a table nothing was added
  // to.
  for (stMenuNameTable &st : g_a_stMenuNameTables) st = stMenuNameTable{0, -1, nullptr, nullptr};
  std::memset(g_a_ucMenuTableDeclared, 0, sizeof g_a_ucMenuTableDeclared);
  // The pointers are only dropped here; nothing is handed back to the script block.
  g_a_p_stMenuPages = nullptr;
  g_lMenuNbPageSlots = 0;
  g_a_p_lMenuPlacedAreaIds = nullptr;
  g_a_p_fMenuPlacedPositions = nullptr;
  g_a_p_p_stMenuNeighbours = nullptr;
  g_a_p_lMenuAreaLayers = nullptr;
  g_a_p_stMenuAreas = nullptr;
  g_lMenuNbAreaSlots = 0;
  g_lMenuSelectedPage = -1;
  g_lMenuScriptError = 0;
  g_ucMenuStateMode = 0;
  s_stReading = stReading{};
}

// ---- the whole script ----

void Menu_fn_vCreatePageTables() {
  // The counts come from the main file, so this must run after it is read and before any page or
  // area file.
  const int32_t lPages = g_a_stMenuNameTables[eMenuTablePageFiles].uwCount;
  const int32_t lAreas = g_a_stMenuNameTables[eMenuTableAreaFiles].uwCount;
  g_a_p_stMenuPages = static_cast<stMenuPageDesc **>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lPages));
  g_a_p_lMenuPlacedAreaIds = static_cast<int32_t **>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lPages));
  g_a_p_fMenuPlacedPositions = static_cast<float **>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lPages));
  g_a_p_p_stMenuNeighbours = static_cast<stMenuNeighbours ***>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lPages));
  g_a_p_lMenuAreaLayers = static_cast<int32_t **>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lPages));
  g_a_p_stMenuAreas = static_cast<stMenuAreaDesc **>(Menu_fn_p_vScriptAlloc(sizeof(void *) * lAreas));
  // A table that could not be had holds nothing: what would go in it is refused.
  const bool bPages = g_a_p_stMenuPages && g_a_p_lMenuPlacedAreaIds && g_a_p_fMenuPlacedPositions &&
                      g_a_p_p_stMenuNeighbours && g_a_p_lMenuAreaLayers;
  // The page tables stand or fall together: if one allocation fails, the slot count is 0 and loops
  // over pages find nothing.
  g_lMenuNbPageSlots = bPages ? lPages : 0;
  g_lMenuNbAreaSlots = g_a_p_stMenuAreas != nullptr ? lAreas : 0;
}

void Menu_fn_vLoadPageScripts(const char *szMenuFolder) {
  char szPath[C_ulMenuPathSize + C_ulMenuNameSize + 2];
  for (const eMenuNameTable eTable : {eMenuTableAreaFiles, eMenuTablePageFiles}) {
    const stMenuNameTable &stTable = g_a_stMenuNameTables[eTable];
    // Stops at the last used entry as well as the table's size: with room for 5 names and a last
    // index of 2, files 0 to 2 are read. A file that fails sets the flag and the next is still
    // tried.
    for (int32_t i = 0; i <= stTable.wLastUsed && i < stTable.uwCount; ++i) {
      std::snprintf(szPath, sizeof szPath, "%s\\%s", szMenuFolder, stTable.a_szNames[i]);
      void *p_v = nullptr;
      Menu_fn_p_stReadScriptFile(&p_v, szPath);
    }
  }
}

bool Menu_fn_bLoadMenuScript(const char *szMenuFolder, const char *szMainFile) {
  // Every path is the folder and a name of at most 99 characters: it always fits.
  if (std::strlen(szMenuFolder) >= sizeof g_szMenuFolder - C_ulMenuNameSize) {
    g_lMenuScriptError = 1;
    return false;
  }
  std::strcpy(g_szMenuFolder, szMenuFolder);
  void *p_v = nullptr;
  // The main file's path is used as given; the folder is not put in front of it.
  Menu_fn_p_stReadScriptFile(&p_v, szMainFile);
  Menu_fn_vCreatePageTables();
  Menu_fn_vLoadPageScripts(szMenuFolder);
  // Loading does not clear the flag, so an error left from before also gives false;
  // Menu_fn_vResetScriptState zeroes it.
  return g_lMenuScriptError == 0;
}

bool Menu_fn_bSelectPage(int32_t lPageId) {
  for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p) {
    if (g_a_p_stMenuPages[p] != nullptr && g_a_p_stMenuPages[p]->lId == lPageId) {
      // Must be set before the check below, because Menu_fn_lGetAreaIndex works on the selected
      // page.
      g_lMenuSelectedPage = p;
      // Mend: a page placing an area that no area file holds would be built as its
      // background alone, the player left on it: its file is as damaged as a cut one.
      for (int32_t lSlot = 0; lSlot < g_a_p_stMenuPages[p]->lNbPlacements; ++lSlot) {
        if (Menu_fn_lGetAreaIndex(lSlot) >= 0) continue;
        char szWhat[64];
        std::snprintf(szWhat, sizeof szWhat, "placed area %d not in the menus",
                      g_a_p_lMenuPlacedAreaIds[p] != nullptr ? static_cast<int>(g_a_p_lMenuPlacedAreaIds[p][lSlot])
                                                             : -1);
        fn_vFatalError("BINARY", szWhat, static_cast<const char *>(g_a_p_stMenuPages[p]->szName));
      }
      g_lMenuNbPageKeys = 0;
      g_lMenuPageKeyRead = 0;
      Menu_fn_vBuildPageAreaList();
      return true;
    }
  }
  // No page has this id, and the earlier selection is left as it was.
  return false;
}

// Turns a placement slot of the selected page into an index in g_a_p_stMenuAreas by matching the
// placed id with each area's lId. The first match wins, and -1 covers every miss: no page
// selected, slot out of range, no id table or no such area.
int32_t Menu_fn_lGetAreaIndex(int32_t lAreaSlot) {
  const int32_t p = g_lMenuSelectedPage;
  if (p < 0 || p >= g_lMenuNbPageSlots || g_a_p_stMenuPages[p] == nullptr) return -1;
  if (lAreaSlot < 0 || lAreaSlot >= g_a_p_stMenuPages[p]->lNbPlacements || g_a_p_lMenuPlacedAreaIds[p] == nullptr)
    return -1;
  const int32_t lId = g_a_p_lMenuPlacedAreaIds[p][lAreaSlot];
  for (int32_t a = 0; a < g_lMenuNbAreaSlots; ++a)
    if (g_a_p_stMenuAreas[a] != nullptr && g_a_p_stMenuAreas[a]->lId == lId) return a;
  return -1;
}
