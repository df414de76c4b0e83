// Reader of a circuit file: every section in file order, each count, index and
// length checked against what it indexes; a bad file is the fatal file error.
#include <cstring>

#include "core/error.h"
#include "render/background.h"
#include "render/weather.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "race/events.h"
#include "race/game_state.h"
#include "race/race_pending.h"
#include "race/trackcamera.h"
#include "replay/replay_records.h"
#include "render/picture.h"
#include "render/tex_names.h"
#include "render/tex_project.h"
#include "sim/circuit.h"
#include "sim/loadpics.h"
#include "sim/movable.h"
#include "render/lighting.h"
#include "sim/sector.h"

namespace {

// Loads a circuit in one forward pass: fn_vReadBinaryCircuit opens the file, empties the tables
// and runs the section readers, each leaving the stream where the next one starts. Indices in the
// file become pointers as they are read, so the order matters for more than the stream position:
// action tables need the event types' parameters, and visible lists, decor and lights need the
// sectors. fn_vBadFile and the fatal errors must not return, since the code after a failed check
// uses the value as if it were valid. Several readers also rely on fn_p_vReaderAlloc handing out
// zeroed memory.
constexpr const char *C_szReader = "fn_vReadBinaryCircuit";

// ulItemBytes is the room one item takes in the file, not its size in memory. The count goes
// through the check before any caller allocates or loops with it.
int32_t fn_lReadCount(stKSBFFile *p_stFile, size_t ulItemBytes, const char *szWhat) {
  const int32_t lCount = fn_lReadI32(p_stFile);
  fn_vCheckCount(lCount, ulItemBytes, p_stFile, szWhat);
  return lCount;
}

// Called between sections; without a hook it does nothing, so loading works with no loading
// screen.
void fn_vProgress() {
  if (g_p_fnCircuitProgress) g_p_fnCircuitProgress();
}

// A string copied into a field of szField bytes; a longer name is a bad file.
void fn_vReadName(char *szField, size_t ulField, stKSBFFile *p_stFile, const char *szWhat) {
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  const size_t ulLen = std::strlen(szText);
  // Equality is refused too, because the terminating zero needs a byte: a field of 32 takes names
  // of up to 31 characters.
  if (ulLen >= ulField) fn_vBadFile(p_stFile, szWhat);
  // Clearing the whole field first supplies the terminator, as the copy below leaves it out.
  std::memset(szField, 0, ulField);
  std::memcpy(szField, szText, ulLen);
}

// The action nodes of a table never form a cycle: every list ends.
void fn_vCheckAcyclic(const int32_t *a_lNext, int32_t lCount, stKSBFFile *p_stFile) {
  // Node states: 0 not visited, 1 on the walk now under way, 2 known to end. The array has to
  // start at zero. With next = {1, 2, 0} the walk from 0 marks three nodes and comes back to node
  // 0 in state 1, which is a loop.
  uint8_t *a_ucState = static_cast<uint8_t *>(fn_p_vReaderAlloc(lCount, "a_ucState", "fn_vReadBinaryActionTable"));
  for (int32_t i = 0; i < lCount; ++i) {
    int32_t j = i;
    while (j >= 0 && a_ucState[j] == 0) {
      a_ucState[j] = 1;
      j = a_lNext[j];
    }
    // Stopping at a node in state 2 is fine: two lists may share a tail. With next = {1, -1, 1}
    // the walk from node 2 runs into node 1, already known to end.
    if (j >= 0 && a_ucState[j] == 1) fn_vBadFile(p_stFile, "ACTIONLOOP");
    // Retraces the walk and closes its nodes. Left at 1, they would make a later list that joins
    // this one look like a loop. Each node is marked twice at most, so the work grows linearly
    // with the table.
    for (j = i; j >= 0 && a_ucState[j] == 1; j = a_lNext[j]) a_ucState[j] = 2;
  }
}

stMacro *fn_p_stMacroAt(int32_t lIndex, stKSBFFile *p_stFile) {
  // Unlike most references here, -1 is not accepted as "none". g_wNbMacros must be set before the
  // first call, or each index is refused.
  if (!g_p_stMacroEventType || lIndex < 0 || lIndex >= g_wNbMacros) fn_vBadFile(p_stFile, "MACROIDX");
  return reinterpret_cast<stMacro *>(fn_p_vGetEventParameters(g_p_stMacroEventType, lIndex));
}

// Records of a type that name one or two macros.
void fn_vReadMacroRefs(stKSBFFile *p_stFile, tdpfnEventAction p_fnAction, bool bPairs) {
  // A record takes 8 bytes in the file for two macro indices, or 4 for one.
  const int32_t lCount = fn_lReadCount(p_stFile, bPairs ? 8 : 4, "MACROREFS");
  stEventType *p_stType = fn_p_stFindEventTypeByAction(p_fnAction);
  // An empty list is accepted even when the event type is unknown, since no record of it is
  // touched.
  if (lCount > 0 && (!p_stType || lCount > p_stType->lNbParams)) fn_vBadFile(p_stFile, "MACROREFS");
  for (int32_t i = 0; i < lCount; ++i) {
    if (bPairs) {
      stMacroPair *p_stPair = static_cast<stMacroPair *>(fn_p_vGetEventParameters(p_stType, i));
      // The indices stand in the file as A, then B. Separate statements keep the two reads in that
      // order.
      p_stPair->p_stA = fn_p_stMacroAt(fn_lReadI32(p_stFile), p_stFile);
      p_stPair->p_stB = fn_p_stMacroAt(fn_lReadI32(p_stFile), p_stFile);
    } else {
      static_cast<stMacroRef *>(fn_p_vGetEventParameters(p_stType, i))->p_stMacro =
          fn_p_stMacroAt(fn_lReadI32(p_stFile), p_stFile);
    }
  }
}

stSecteur *fn_p_stSectorOfPoint(const stVector *p_stPoint) {
  stSecteur *p_stSector = fn_p_stFindSector(p_stPoint);
  // A point outside the sectors falls back to sector 0, so the result is null only when the
  // circuit has no sectors.
  return p_stSector ? p_stSector : (g_lNbSecteurs > 0 ? &Liste_Secteurs[0] : nullptr);
}

// Contacts copied into placed objects by the circuit being read on this thread.
thread_local uint64_t s_ullContactCopies = 0;
// Mend: placed objects copy their model's contacts; one contact copy per 8 bytes of file at
// most keeps the memory of any content in proportion to the file.
constexpr uint64_t C_ullFileBytesPerContactCopy = 8;

// A placed object: a copy of its model with its own contacts, links and placement.
void fn_vReadPlacedObject(stObjet *p_stOut, stObjectReset *p_stReset, stKSBFFile *p_stFile) {
  // Reads model index, links, position and matrix. Without links that is 4 + 4 + 12 + 36 = 56
  // bytes, the smallest record, which the callers pass to fn_lReadCount.
  const int32_t lModel = fn_lReadI32(p_stFile);
  if (lModel < 0 || lModel >= g_lNbObjetsDecor) fn_vBadFile(p_stFile, "MODEL");
  const stObjet *p_stModel = Objets_Decor[lModel];
  // The total runs over the movable objects and the sector decor together, since many small
  // records can name one model with many contacts.
  s_ullContactCopies += p_stModel->Nb_Contacts > 0 ? static_cast<uint64_t>(p_stModel->Nb_Contacts) : 0;
  // Tested before the allocation below. A file of 800,000 bytes may cause up to 100,000 contact
  // copies.
  if (s_ullContactCopies > p_stFile->ullFileSize / C_ullFileBytesPerContactCopy) fn_vBadFile(p_stFile, "CONTACTCOPY");
  *p_stOut = *p_stModel;
  // The structure copy left Contacts pointing at the model's array. Each object needs its own,
  // because the sector written into the contacts further down differs from one placement to the
  // next. Other pointers in the object stay shared with the model.
  p_stOut->Contacts = static_cast<stContact *>(
      fn_p_vReaderAlloc(p_stModel->Nb_Contacts * sizeof(stContact), "p_stObj->Contacts", "fn_lReadBinaryENV"));
  if (p_stModel->Nb_Contacts > 0)
    std::memcpy(p_stOut->Contacts, p_stModel->Contacts, p_stModel->Nb_Contacts * sizeof(stContact));
  const int32_t lNbLinks = fn_lReadCount(p_stFile, 8, "LINKS");
  const stEventPool &stPool = g_a_stEventPools[C_lPoolDecor];
  stEventLink *p_stPrev = nullptr;
  // Drops the list head copied from the model; the object has just the links read here.
  p_stOut->Liste_Evenements = nullptr;
  for (int32_t i = 0; i < lNbLinks; ++i) {
    // Each link is a pair: the action index and its value.
    const int32_t lAction = fn_lReadI32(p_stFile);
    const int32_t lValue = fn_lReadI32(p_stFile);
    // -1 is valid and gives a link that keeps its value but has no action.
    if (lAction < -1 || lAction >= stPool.uwCount) fn_vBadFile(p_stFile, "LINKACTION");
    stEventLink *p_stLink = static_cast<stEventLink *>(
        fn_p_vReaderAlloc(sizeof(stEventLink), "p_stObj->Liste_Evenements", "fn_lReadBinaryENV"));
    p_stLink->lValue = lValue;
    p_stLink->p_stAction = lAction >= 0 ? &stPool.p_stNodes[lAction] : nullptr;
    p_stLink->p_stPrev = p_stPrev;
    // Appends at the tail, so the list keeps the file's order. The last link's p_stNext is never
    // written and has to be null from the allocation.
    if (p_stPrev) p_stPrev->p_stNext = p_stLink;
    else p_stOut->Liste_Evenements = p_stLink;
    p_stPrev = p_stLink;
  }
  fn_vReadVector(&p_stOut->Position, p_stFile);
  fn_vReadMatrix(&p_stOut->Matrice, p_stFile);
  // The contacts still carry the sector set when the model was read; this replaces it with the one
  // that holds the object's position.
  if (p_stOut->Nb_Contacts > 0) {
    stSecteur *p_stSector = fn_p_stSectorOfPoint(&p_stOut->Position);
    for (int32_t i = 0; i < p_stOut->Nb_Contacts; ++i) p_stOut->Contacts[i].p_stSector = p_stSector;
  }
  // Movable objects pass a reset record, sector decor passes null. The record keeps the starting
  // placement and shares the link list with the object, it does not copy it.
  if (p_stReset) {
    p_stReset->lModel = lModel;
    p_stReset->stPosition = p_stOut->Position;
    p_stReset->stOrientation = p_stOut->Matrice;
    p_stReset->lResistance = p_stOut->Resistance;
    p_stReset->p_stLinks = p_stOut->Liste_Evenements;
  }
}

void fn_vReadLight(stLight *p_stLight, stKSBFFile *p_stFile) {
  // One light is 4 + 12 + 36 + 4 * 4 = 68 bytes, which is C_ulLightFileSize. A field added here
  // has to be added to that constant as well.
  p_stLight->lKind = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stLight->stPosition, p_stFile);
  fn_vReadMatrix(&p_stLight->stOrientation, p_stFile);
  p_stLight->rRange = fn_lReadI32(p_stFile);
  p_stLight->lValue = fn_lReadI32(p_stFile);
  p_stLight->lFalloff = fn_lReadI32(p_stFile);
  p_stLight->rConeAngle = fn_lReadI32(p_stFile);
  // Has to come last, as it prepares the light from the fields just read.
  fn_vSetupLight(p_stLight);
}

// Serves both the global lights and each sector's own. A count of 0 is valid and still goes
// through the allocation.
stLight *fn_p_stReadLightArray(int32_t *p_lCount, stKSBFFile *p_stFile) {
  const int32_t lCount = fn_lReadCount(p_stFile, C_ulLightFileSize, "LIGHTS");
  stLight *a_stLights =
      static_cast<stLight *>(fn_p_vReaderAlloc(lCount * sizeof(stLight), "p_stLightArray->Array", "fn_lReadBinaryLUM"));
  for (int32_t i = 0; i < lCount; ++i) fn_vReadLight(&a_stLights[i], p_stFile);
  *p_lCount = lCount;
  return a_stLights;
}

// An embedded texture project in its stream form: its index.
int32_t fn_lReadEmbeddedProject(stKSBFFile *p_stFile, int32_t lTextureMode) {
  // Each call replaces g_lCircuitPalette, so a caller loading a project other than the circuit's
  // own has to save and restore it.
  int32_t lPalette = 0;
  const int32_t lProject = Lis_Projet_Texture(lTextureMode, &lPalette, 0, p_stFile);
  g_lCircuitPalette = lPalette;
  return lProject;
}

} // namespace

// ---- EVENTS ----

void fn_vReadBinaryActionTable(stKSBFFile *p_stFile, int32_t lPool) {
  // Works in two passes: nodes are read with their successors kept as indices, the indices are
  // checked for loops, and only then turned into pointers. The event types must already have their
  // parameter blocks, as nodes store addresses inside them.
  const int32_t lCount = fn_lReadCount(p_stFile, C_ulEventActionFileSize, "ACTIONS");
  // The pool keeps its count in 16 bits, where 65,536 would wrap to 0.
  if (lCount > UINT16_MAX) fn_vBadFile(p_stFile, "ACTIONS");
  stEventAction *a_stNodes = static_cast<stEventAction *>(
      fn_p_vReaderAlloc(lCount * sizeof(stEventAction), "stEventPool", "fn_vReadBinaryActionTable"));
  int32_t *a_lNext =
      static_cast<int32_t *>(fn_p_vReaderAlloc(lCount * sizeof(int32_t), "a_lNext", "fn_vReadBinaryActionTable"));
  for (int32_t i = 0; i < lCount; ++i) {
    const int32_t lType = fn_lReadI32(p_stFile);
    // Only the low 16 bits form the record index: 0x00010003 selects record 3. The mask also rules
    // out a negative index for the test below.
    const int32_t lParam = fn_lReadI32(p_stFile) & 0xFFFF;
    const int32_t lNext = fn_lReadI32(p_stFile);
    if (lType < 0 || lType >= g_wNbEventTypes) fn_vBadFile(p_stFile, "ACTIONTYPE");
    // -1 ends a list. A successor may lie later in the table, which is why pointers wait until the
    // nodes are read.
    if (lNext < -1 || lNext >= lCount) fn_vBadFile(p_stFile, "ACTIONNEXT");
    stEventType *p_stType = &Evenements[lType];
    a_stNodes[i].p_fnAction = p_stType->p_fnAction;
    a_stNodes[i].p_vParam = nullptr;
    // For a type without parameters the index is ignored and the pointer stays null.
    if (p_stType->uwParamSize != 0) {
      if (lParam >= p_stType->lNbParams) fn_vBadFile(p_stFile, "ACTIONPARAM");
      a_stNodes[i].p_vParam = fn_p_vGetEventParameters(p_stType, lParam);
    }
    a_lNext[i] = lNext;
  }
  fn_vCheckAcyclic(a_lNext, lCount, p_stFile);
  for (int32_t i = 0; i < lCount; ++i) a_stNodes[i].p_stNext = a_lNext[i] < 0 ? nullptr : &a_stNodes[a_lNext[i]];
  // Published after the checks, so the pool never shows a table that holds a loop.
  g_a_stEventPools[lPool].p_stNodes = a_stNodes;
  g_a_stEventPools[lPool].uwCount = static_cast<uint16_t>(lCount);
}

// Reads the parameter records of the event types into one block, then the macro nodes and macros,
// and last the records that refer to macros. Those arrive last because they are stored as indices
// and need the macro table complete before they can become pointers.
void fn_vReadBinaryEvents(stKSBFFile *p_stFile) {
  // The type table outlives a circuit, so parameters left from the last one are dropped before
  // types absent from this file could keep them.
  for (uint16_t i = 0; i < g_wNbEventTypes; ++i) {
    Evenements[i].p_ucParams = nullptr;
    Evenements[i].lNbParams = 0;
  }
  g_p_ucEventParameterBlock = nullptr;
  const uint32_t ulNbTypes = KSBF_fn_ulReadU32(p_stFile);
  if (ulNbTypes > g_wNbEventTypes) fn_vFatalError("EVENTS", "UNK_TEV", p_stFile->szName);
  // The count is in bytes here, hence an item size of 1: it is the total file size of the
  // parameter records.
  const int32_t lTotal = fn_lReadCount(p_stFile, 1, "EVENTSIZE");
  // In memory a reference record is twice its file size; each type's records start on 8 bytes.
  const size_t ulRoom = 2 * static_cast<size_t>(lTotal) + 8 * ulNbTypes;
  // With 100 file bytes and 3 types the block gets 2 * 100 + 8 * 3 = 224 bytes. This is enough
  // only while no type's uwMemSize exceeds twice its uwParamSize; a wider record needs a larger
  // factor.
  uint8_t *p_ucBlock =
      lTotal > 0 ? static_cast<uint8_t *>(fn_p_vReaderAlloc(ulRoom, "Evenements[].Params", "fn_vReadBinaryEvents"))
                 : nullptr;
  g_p_ucEventParameterBlock = p_ucBlock;
  size_t ulFileUsed = 0, ulMemUsed = 0;
  // Names in the file must be in the same ascending order as in Evenements, because the search
  // only moves forward and is never reset. With types A, C, D, the file may list C then D; D then
  // C fails at C, and so does a name listed twice.
  int32_t lSearch = 0;
  for (uint32_t n = 0; n < ulNbTypes; ++n) {
    char szName[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szName, p_stFile);
    // Cuts the name to the table's name size before the comparison.
    szName[C_ulEventNameSize - 1] = '\0';
    const uint32_t ulSize = KSBF_fn_ulReadU32(p_stFile);
    const int32_t lInstances = fn_lReadI32(p_stFile);
    int32_t lCmp = 1;
    while (lSearch < g_wNbEventTypes && (lCmp = std::strcmp(Evenements[lSearch].szName, szName)) < 0) ++lSearch;
    if (lSearch >= g_wNbEventTypes || lCmp != 0) fn_vFatalError("EVENTS", "UNK_TEV", szName, p_stFile->szName);
    stEventType *p_stType = &Evenements[lSearch++];
    // The record size in the file has to match the program's, otherwise the bytes would be read
    // with a wrong layout.
    if (ulSize != p_stType->uwParamSize) fn_vFatalError("EVENTS", "SIZEPEV", szName, p_stFile->szName);
    // Such a type keeps a null block and a count of 0, and takes no bytes from the stream.
    if (lInstances <= 0 || ulSize == 0) continue;
    const size_t ulFileBytes = static_cast<size_t>(lInstances) * ulSize;
    // Compares with what is left of the total. ulFileUsed never exceeds lTotal, so the subtraction
    // cannot wrap below zero.
    if (ulFileBytes > static_cast<size_t>(lTotal) - ulFileUsed) fn_vBadFile(p_stFile, "EVENTSIZE");
    ulFileUsed += ulFileBytes;
    // Rounds up to a multiple of 8, so 13 becomes (13 + 7) & ~7 = 16 and 16 stays 16. Pointers in
    // the records need this alignment.
    ulMemUsed = (ulMemUsed + 7) & ~size_t{7};
    p_stType->p_ucParams = p_ucBlock + ulMemUsed;
    p_stType->lNbParams = lInstances;
    // Equal sizes mean plain data that can be copied as it stands. Where they differ, memory holds
    // pointers, so the bytes are skipped and the records wait for the macro lists that follow.
    if (p_stType->uwMemSize == ulSize) KSBF_fn_vRead(p_stType->p_ucParams, ulFileBytes, p_stFile);
    else KSBF_fn_vSkip(ulFileBytes, p_stFile); // references: filled below
    ulMemUsed += static_cast<size_t>(lInstances) * p_stType->uwMemSize;
  }
  // Has to be set before the macros and their references, as fn_p_stMacroAt looks records up
  // through it.
  g_p_stMacroEventType = fn_p_stFindEventTypeByAction(fn_p_stActionMacro);
  // A node may already point at a macro's record: the addresses are fixed by the block above,
  // though the contents follow below.
  fn_vReadBinaryActionTable(p_stFile, C_lPoolMacros);
  const int32_t lNbMacros = fn_lReadCount(p_stFile, 4, "MACROS");
  if (lNbMacros > 0 && (!g_p_stMacroEventType || lNbMacros > g_p_stMacroEventType->lNbParams || lNbMacros > UINT16_MAX))
    fn_vBadFile(p_stFile, "MACROS");
  const stEventPool &stPool = g_a_stEventPools[C_lPoolMacros];
  for (int32_t i = 0; i < lNbMacros; ++i) {
    const int32_t lNode = fn_lReadI32(p_stFile);
    // An index outside the pool is no error here; it gives the macro an empty list.
    stEventAction *p_stList = lNode >= 0 && lNode < stPool.uwCount ? &stPool.p_stNodes[lNode] : nullptr;
    stMacro *p_stMacro = static_cast<stMacro *>(fn_p_vGetEventParameters(g_p_stMacroEventType, i));
    // Both heads start equal: the current list may change during the race while the initial one
    // remains to go back to.
    p_stMacro->p_stInitial = p_stMacro->p_stCurrent = p_stList;
  }
  // Has to precede the reference lists, which are checked against this count.
  g_wNbMacros = static_cast<uint16_t>(lNbMacros > 0 ? lNbMacros : 0);
  fn_vReadMacroRefs(p_stFile, fn_p_stActionInitMacro, false);
  fn_vReadMacroRefs(p_stFile, fn_p_stActionActivateMacro, false);
  fn_vReadMacroRefs(p_stFile, fn_p_stActionDeactivateMacro, false);
  fn_vReadMacroRefs(p_stFile, fn_p_stActionReplaceMacro, true);
  fn_vReadMacroRefs(p_stFile, fn_p_stActionSwapMacros, true);
}

// ---- ideal track ----

void fn_vReadBinaryPJ(stKSBFFile *p_stFile) {
  g_lNbArcs = g_lNbMainArcs = g_lNbArcPoints = 0;
  g_p_stArcs = nullptr;
  p_stAllPoints = nullptr;
  // A zero word means there is no ideal track, and the section ends with it.
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return;
  g_uwLapStamp = static_cast<uint16_t>(KSBF_fn_ulReadU32(p_stFile));
  const int32_t lNbArcs = fn_lReadCount(p_stFile, C_ulArcFileSize, "ARCS");
  const int32_t lNbMain = fn_lReadI32(p_stFile);
  if (lNbMain < 0 || lNbMain > lNbArcs) fn_vBadFile(p_stFile, "ARCS");
  // 80 bytes per point are the 20 words read below, and the 60 of an arc are its 15 words.
  const int32_t lNbPoints = fn_lReadCount(p_stFile, C_ulArcPointFileSize, "POINTS");
  p_stAllPoints =
      static_cast<stArcPoint *>(fn_p_vReaderAlloc(lNbPoints * sizeof(stArcPoint), "p_stAllPoints", "fn_vReadBinaryPJ"));
  for (int32_t i = 0; i < lNbPoints; ++i) {
    int32_t w[20];
    for (int32_t &l : w) l = fn_lReadI32(p_stFile);
    stArcPoint *p_stP = &p_stAllPoints[i];
    // The words are not in the order of the structure: the stamp comes before the values, and the
    // four small bytes come from words 8, 9, 18 and 19.
    p_stP->stPosition = {w[0], w[1], w[2]};
    p_stP->stDirection = {w[3], w[4], w[5]};
    p_stP->uwStamp = static_cast<uint16_t>(w[6]);
    p_stP->lValue7 = w[7];
    p_stP->a_ucBytes[0] = static_cast<uint8_t>(w[8]);
    p_stP->a_ucBytes[1] = static_cast<uint8_t>(w[9]);
    p_stP->wValue10 = static_cast<int16_t>(w[10]);
    p_stP->lValue11 = w[11];
    for (int32_t k = 0; k < 6; ++k) p_stP->a_lValues[k] = w[12 + k];
    p_stP->a_ucBytes[2] = static_cast<uint8_t>(w[18]);
    p_stP->a_ucBytes[3] = static_cast<uint8_t>(w[19]);
  }
  g_p_stArcs = static_cast<stArc *>(fn_p_vReaderAlloc(lNbArcs * sizeof(stArc), "g_p_stArcs", "fn_vReadBinaryPJ"));
  // Turns an arc index into a pointer, -1 giving null. The target may be an arc not read yet,
  // since its address alone is used.
  const auto fn_p_stArc = [&](int32_t lIndex) -> stArc * {
    if (lIndex == -1) return nullptr;
    if (lIndex < 0 || lIndex >= lNbArcs) fn_vBadFile(p_stFile, "ARCINDEX");
    return &g_p_stArcs[lIndex];
  };
  for (int32_t i = 0; i < lNbArcs; ++i) {
    int32_t a[15];
    for (int32_t &l : a) l = fn_lReadI32(p_stFile);
    stArc *p_stArc = &g_p_stArcs[i];
    // Packs three two-bit values above bit 0, which stays clear. Values 1, 2 and 3 give 2 + 16 +
    // 96 = 114.
    p_stArc->ucFlags = static_cast<uint8_t>(((a[0] & 3) << 1) | ((a[1] & 3) << 3) | ((a[2] & 3) << 5));
    p_stArc->lGroup = a[3];
    for (int32_t k = 0; k < 5; ++k) p_stArc->a_lValues[k] = a[4 + k];
    // The test below is written as a subtraction so that first index plus count cannot overflow.
    // With 100 points and an arc of 10, a first index of 90 passes (points 90 to 99) and 91 is
    // refused.
    p_stArc->ucNbPoints = static_cast<uint8_t>(a[9]);
    // The arc's points must lie in the point table.
    if (a[10] < 0 || p_stArc->ucNbPoints == 0 || a[10] > lNbPoints - p_stArc->ucNbPoints)
      fn_vBadFile(p_stFile, "ARCPOINTS");
    p_stArc->p_stFirst = &p_stAllPoints[a[10]];
    // Points at the last point itself, not one past it, so a walk over the arc has to include it.
    // An arc always has at least one point.
    p_stArc->p_stLast = p_stArc->p_stFirst + p_stArc->ucNbPoints - 1;
    p_stArc->p_stPrev = fn_p_stArc(a[11]);
    p_stArc->p_stNext = fn_p_stArc(a[12]);
    p_stArc->p_stLinked = fn_p_stArc(a[13]);
    p_stArc->lValue = a[14];
  }
  g_lNbArcs = lNbArcs;
  g_lNbMainArcs = lNbMain;
  g_lNbArcPoints = lNbPoints;
  g_bArcsLoaded = lNbArcs > 0 ? 1 : 0;
}

// ---- RTE and visible lists ----

void fn_vReadBinaryRTE(stKSBFFile *p_stFile, int32_t lTextureMode) {
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  // The name is kept twice: as the circuit's own, and as the current project that object readers
  // take as their texture source.
  std::memcpy(g_szCurrentTextureProject, szText, sizeof g_szCurrentTextureProject);
  std::memcpy(g_szCircuitTextureProject, szText, sizeof g_szCircuitTextureProject);
  g_lCircuitTextureProject = fn_lReadEmbeddedProject(p_stFile, lTextureMode);
  // The marker shows that the project reader stopped at the right byte; otherwise the sector count
  // would come from the middle of texture data.
  KSBF_fn_vReadString(szText, p_stFile);
  // Mend: a missing end marker ends the program, as a fatal box must.
  if (std::strcmp(szText, "FINPROJTEX") != 0) fn_vFatalErrorBox("Was expecting a texture project");
  (void)KSBF_fn_ulReadU32(p_stFile);
  const int32_t lNbSectors = fn_lReadCount(p_stFile, 60, "SECTORS");
  Liste_Secteurs = static_cast<stSecteur *>(
      fn_p_vReaderAlloc(lNbSectors * sizeof(stSecteur), "Liste_Secteurs", "fn_vReadBinaryRTE"));
  g_lNbSecteurs = lNbSectors;
  for (int32_t i = 0; i < lNbSectors; ++i) {
    stSecteur *p_stSect = &Liste_Secteurs[i];
    p_stSect->Route =
        static_cast<stObjet *>(fn_p_vReaderAlloc(sizeof(stObjet), "p_stSect->Route", "fn_vReadBinaryRTE"));
    fn_vReadBinaryObject(p_stSect->Route, p_stFile);
    p_stSect->p_stIdealTrack = nullptr;
    // The byte tells whether an ideal-track object follows; a value other than 1 means none and
    // leaves the pointer null.
    if (KSBF_fn_ucReadU8(p_stFile) == 1) {
      p_stSect->p_stIdealTrack =
          static_cast<stObjet *>(fn_p_vReaderAlloc(sizeof(stObjet), "p_stSect->p_stIdealTrack", "fn_vReadBinaryRTE"));
      fn_vReadBinaryObject(p_stSect->p_stIdealTrack, p_stFile);
    }
    fn_vReadVector(&p_stSect->Boite_Min, p_stFile);
    fn_vReadVector(&p_stSect->Boite_Max, p_stFile);
    stObjet *p_stRoute = p_stSect->Route;
    // Each patch costs a 4-byte quad index plus its coefficients. The file stores the indices of a
    // sector first and the coefficients after them, hence two loops.
    const int32_t lNbPatches = fn_lReadCount(p_stFile, 4 + sizeof(stBumpPatch), "BEZIER");
    int32_t *a_lIdx =
        static_cast<int32_t *>(fn_p_vReaderAlloc(lNbPatches * sizeof(int32_t), "p_lBezierIdx", "fn_vReadBinaryRTE"));
    for (int32_t k = 0; k < lNbPatches; ++k) {
      a_lIdx[k] = fn_lReadI32(p_stFile);
      // Checked against the road just read, since the index later selects the quad that receives
      // the patch.
      if (a_lIdx[k] < 0 || a_lIdx[k] >= p_stRoute->Nb_Quadrilateres) fn_vBadFile(p_stFile, "BEZIERIDX");
    }
    stBumpPatch *a_stPatches = static_cast<stBumpPatch *>(
        fn_p_vReaderAlloc(lNbPatches * sizeof(stBumpPatch), "d_a21_fBezierCoef", "fn_vReadBinaryRTE"));
    for (int32_t k = 0; k < lNbPatches; ++k)
      for (float &f : a_stPatches[k].a_fCoef) f = fn_fReadFloat(p_stFile);
    p_stRoute->Type = C_ucObjectRoute;
    fn_lCreateObjectPrisme(p_stRoute);
    // Grows the box in height only, 2 units down and 10 up: a range of 0 to 5 becomes -2 to 15.
    // The wrapping helpers keep extreme file values from overflowing a signed integer.
    p_stSect->Boite_Min.z = fn_lWrapSub(p_stSect->Boite_Min.z, 2 * C_rOne);
    p_stSect->Boite_Max.z = fn_lWrapAdd(p_stSect->Boite_Max.z, 10 * C_rOne);
    p_stSect->Nb_Objets = 0;
    p_stSect->Liste_Objets = nullptr;
    p_stSect->Lumieres = nullptr;
    p_stSect->Nb_Lumieres = 0;
    // Sectors that the visible lists or light arrays do not reach keep these empty values.
    p_stSect->Nb_Visibles = p_stSect->Nb_Visibles_Alt = 0;
    p_stSect->Visibles = p_stSect->Visibles_Alt = nullptr;
    // Quads without a patch must end up null, so the whole road is cleared before the patches are
    // attached. If two patches name one quad, the later one stays.
    for (int32_t k = 0; k < p_stRoute->Nb_Quadrilateres; ++k) p_stRoute->P_Quadrilatere[k].Patch = nullptr;
    for (int32_t k = 0; k < lNbPatches; ++k) p_stRoute->P_Quadrilatere[a_lIdx[k]].Patch = &a_stPatches[k];
    fn_vBuildQuadBoxes(p_stRoute);
  }
}

// Called once for each of the two lists, after the sectors exist. The file may have fewer entries
// than there are sectors; the remaining ones keep their empty lists.
void fn_vReadBinaryVisibleSectors(stKSBFFile *p_stFile, int32_t lList) {
  const int32_t lEntries = fn_lReadCount(p_stFile, 4, "VISIBLE");
  if (lEntries > g_lNbSecteurs) fn_vBadFile(p_stFile, "VISIBLE");
  for (int32_t i = 0; i < lEntries; ++i) {
    // Read without fn_lReadCount because a negative value has a meaning: -1 disables the sector.
    // It is stored as it is, and only a positive count is checked and followed by indices.
    const int32_t lCount = fn_lReadI32(p_stFile);
    stSecteur **a_p_stList = nullptr;
    if (lCount > 0) {
      fn_vCheckCount(lCount, 4, p_stFile, "VISIBLE");
      a_p_stList = static_cast<stSecteur **>(
          fn_p_vReaderAlloc(lCount * sizeof(stSecteur *), "Secteur_Visible", "fn_vReadBinaryVisibleSectors"));
      for (int32_t k = 0; k < lCount; ++k) {
        const int32_t lIndex = fn_lReadI32(p_stFile);
        if (lIndex < 0 || lIndex >= g_lNbSecteurs) fn_vBadFile(p_stFile, "VISIBLE");
        a_p_stList[k] = &Liste_Secteurs[lIndex];
      }
    }
    stSecteur *p_stSect = &Liste_Secteurs[i];
    (lList == 0 ? p_stSect->Nb_Visibles : p_stSect->Nb_Visibles_Alt) = lCount;
    (lList == 0 ? p_stSect->Visibles : p_stSect->Visibles_Alt) = a_p_stList;
  }
}

// The ALO section (halos) is read by the renderer (render/halo.cpp).

// ---- ENV ----

void fn_vPrepareSpareMovables(int32_t lPlaced) {
  // With 3 placed objects the table gets 13 records: 0 to 2 are for the caller to fill, 3 to 12
  // are spares at rest, each with room for 8 contacts.
  const int32_t lTotal = lPlaced + C_lNbSpareMovables;
  Objets_Collisionnables = static_cast<stObjet *>(MEM_fn_p_vAlloc(lTotal * sizeof(stObjet)));
  if (!Objets_Collisionnables) fn_vFatalError("MEMORY", "ALLOC", "Objets_Collisionnables");
  // This memory does not come through fn_p_vReaderAlloc, so it is cleared and tested for null
  // here.
  std::memset(static_cast<void *>(Objets_Collisionnables), 0, lTotal * sizeof(stObjet));
  for (int32_t i = lPlaced; i < lTotal; ++i) {
    stObjet *p_stObj = &Objets_Collisionnables[i];
    fn_vSetObjectAtRest(p_stObj);
    p_stObj->Contacts = static_cast<stContact *>(MEM_fn_p_vAlloc(C_lSpareMovableContacts * sizeof(stContact)));
    if (!p_stObj->Contacts) fn_vFatalError("MEMORY", "ALLOC", "Objets_Collisionnables[lI].Contact");
    std::memset(p_stObj->Contacts, 0, C_lSpareMovableContacts * sizeof(stContact));
  }
  // Counts the placed objects alone. Code that wants a spare has to look past this count.
  g_lNbObjetsCollisionnables = lPlaced;
}

// Reads one model that placed objects are later copied from: textures, geometry, bounding prism,
// physical values and contacts. Changes made here, such as the moved origin, therefore reach each
// placement.
stObjet *fn_p_stReadBinaryDecorModel(stKSBFFile *p_stFile, int32_t lTextureMode) {
  char szName[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szName, p_stFile);
  fn_vReadDecorTextureBlock(p_stFile, szName, lTextureMode);
  const uint32_t ulFaceForm = KSBF_fn_ulReadU32(p_stFile);
  // Only the low byte of the word is passed on as the face form.
  stObjet *p_stObj = Lecture_Objet(p_stFile, fn_szFindNameTail(szName), 0, static_cast<int32_t>(ulFaceForm & 0xFF));
  p_stObj->Englobant =
      static_cast<stPrisme *>(fn_p_vReaderAlloc(sizeof(stPrisme), "p_stObj->Englobant", "fn_p_stReadBinaryDecorModel"));
  fn_vReadPrisme(p_stObj->Englobant, p_stFile);
  p_stObj->Masse = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stObj->Inertie, p_stFile);
  p_stObj->Resistance = fn_lReadI32(p_stFile);
  p_stObj->Frottement = fn_lReadI32(p_stFile);
  const int32_t lNbContacts = fn_lReadCount(p_stFile, C_ulContactFileSize, "CONTACTS");
  p_stObj->Nb_Contacts = lNbContacts;
  p_stObj->Contacts = static_cast<stContact *>(
      fn_p_vReaderAlloc(lNbContacts * sizeof(stContact), "p_stObj->Contacts", "fn_p_stReadBinaryDecorModel"));
  for (int32_t i = 0; i < lNbContacts; ++i) fn_vReadContact(&p_stObj->Contacts[i], p_stFile);
  p_stObj->Type = C_ucObjectDecor;
  // A provisional sector, as a model has no place on the track; placing an object sets the real
  // one.
  for (int32_t i = 0; i < lNbContacts; ++i)
    p_stObj->Contacts[i].p_stSector = g_lNbSecteurs > 0 ? &Liste_Secteurs[0] : nullptr;
  fn_vSetObjectAtRest(p_stObj);
  // Needs the contacts read, and at least one of them, as there is no centre without any.
  if (lNbContacts > 0) fn_vMoveOriginToContactCentre(p_stObj);
  return p_stObj;
}

int32_t fn_lReadBinaryENV(stKSBFFile *p_stFile, int32_t lTextureMode) {
  // Taken before the decor textures are read, so it marks the project count at the start of this
  // section.
  g_lFirstCircuitProject = g_lNbTextureProjects;
  Objets_Decor = nullptr;
  g_lNbObjetsDecor = 0;
  Tab_Reinit_Objets = nullptr;
  g_lNbReinitObjets = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) {
    // Even without decor the spare records must exist, for parts that come loose in a race.
    fn_vPrepareSpareMovables(0);
    return 0;
  }
  std::memset(g_a_ucObjectInMotion, 0, sizeof g_a_ucObjectInMotion);
  // The limit applies to one circuit, so a second load on this thread must not start from the old
  // total.
  s_ullContactCopies = 0;
  // Has to come before the placed objects, whose links are checked against this pool.
  fn_vReadBinaryActionTable(p_stFile, C_lPoolDecor);
  const int32_t lNbModels = fn_lReadCount(p_stFile, 40, "DECOR");
  Objets_Decor =
      static_cast<stObjet **>(fn_p_vReaderAlloc(lNbModels * sizeof(stObjet *), "Objets_Decor", "fn_lReadBinaryENV"));
  for (int32_t i = 0; i < lNbModels; ++i) {
    Objets_Decor[i] = fn_p_stReadBinaryDecorModel(p_stFile, lTextureMode);
    // Raised after each model, so the count never covers a slot that is still empty.
    g_lNbObjetsDecor = i + 1;
  }
  const int32_t lNbPlaced = fn_lReadCount(p_stFile, 56, "MOVABLES");
  if (lNbPlaced > 0) {
    Tab_Reinit_Objets = static_cast<stObjectReset *>(fn_p_vReaderAlloc(
        lNbPlaced * sizeof(stObjectReset), "Objets_Collisionnables || Tab_Reinit_Objets", "fn_lReadBinaryENV"));
  }
  // The table must exist, spares included, before the loop fills its first lNbPlaced records.
  fn_vPrepareSpareMovables(lNbPlaced);
  for (int32_t i = 0; i < lNbPlaced; ++i)
    fn_vReadPlacedObject(&Objets_Collisionnables[i], &Tab_Reinit_Objets[i], p_stFile);
  g_lNbReinitObjets = lNbPlaced;
  // The file holds one list per sector, in sector order and without a count in front, so the
  // number of sectors read earlier decides how much is consumed here.
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    stSecteur *p_stSect = &Liste_Secteurs[s];
    const int32_t lCount = fn_lReadCount(p_stFile, 56, "SECTORDECOR");
    p_stSect->Liste_Objets = static_cast<stObjet *>(
        fn_p_vReaderAlloc(lCount * sizeof(stObjet), "Sector_List[lI].Liste_Objets", "fn_lReadBinaryENV"));
    // Null because sector decor has no reset record.
    for (int32_t k = 0; k < lCount; ++k) fn_vReadPlacedObject(&p_stSect->Liste_Objets[k], nullptr, p_stFile);
    p_stSect->Nb_Objets = lCount;
  }
  return 1;
}

// ---- LUM ----

int32_t fn_lReadBinaryLUM(stKSBFFile *p_stFile) {
  g_p_stGlobalLights = nullptr;
  g_lNbGlobalLights = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return 0;
  const int32_t lArrays = fn_lReadI32(p_stFile);
  // There may be fewer arrays than sectors; the sectors after the last array keep no lights.
  if (lArrays < 0 || lArrays > g_lNbSecteurs) fn_vBadFile(p_stFile, "LUM");
  stGlobalLightParams &stP = g_stGlobalLightParams;
  stP.lValue = fn_lReadI32(p_stFile);
  fn_vReadVector(&stP.stDirection, p_stFile);
  // A zero vector has no direction and cannot be scaled to unit length, so it is left as it is.
  if (stP.stDirection.x || stP.stDirection.y || stP.stDirection.z) fn_rNormalizeVector(&stP.stDirection);
  for (int32_t &l : stP.a_lValues) l = fn_lReadI32(p_stFile);
  for (int32_t &l : stP.a_lRenderValues) l = fn_lReadI32(p_stFile);
  // The lighting code works from its own globals. The copies come after the normalisation, so the
  // sun direction is the scaled one.
  g_lAmbientIntensity = stP.lValue;
  g_stSunDirection = stP.stDirection;
  g_lShadowIntensity = stP.a_lValues[0];
  g_lLitIntensity = stP.a_lValues[1];
  g_lConstantIntensity = stP.a_lValues[2];
  g_p_stGlobalLights = fn_p_stReadLightArray(&g_lNbGlobalLights, p_stFile);
  for (int32_t i = 0; i < lArrays; ++i)
    Liste_Secteurs[i].Lumieres = fn_p_stReadLightArray(&Liste_Secteurs[i].Nb_Lumieres, p_stFile);
  return 1;
}

// ---- cameras ----

int32_t fn_lReadBinaryCameras(stKSBFFile *p_stFile) {
  g_lNbTrackCameras = 0;
  g_lNbCameraSets = 0;
  // The sets start empty for every circuit: lines a set does not list switch nothing.
  for (stCameraSet &stSet : g_a_stCameraSets) {
    // -1 marks an entry or a side with no camera, and direction 0 no crossing direction. The
    // defaults are set even when the file has no cameras.
    stSet.wNbEntries = 0;
    for (int32_t k = 0; k < C_lCameraColumns; ++k) {
      stSet.a_wCamera[k] = stSet.a_wMode[k] = stSet.a_wViewType[k] = -1;
      stSet.a_wForward[k] = stSet.a_wBackward[k] = 0;
      stSet.a_wFirstSide[k] = stSet.a_wSecondSide[k] = -1;
      stSet.a_cDirection[k] = 0;
    }
  }
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return 0;
  g_ulCameraFormat = KSBF_fn_ulReadU32(p_stFile);
  const uint32_t ulNbCameras = KSBF_fn_ulReadU32(p_stFile);
  // The count is unsigned, so a negative word in the file fails this test as well.
  if (ulNbCameras > static_cast<uint32_t>(C_lNbMaxTrackCameras)) fn_vBadFile(p_stFile, "CAMERAS");
  for (uint32_t i = 0; i < ulNbCameras; ++i) {
    stTrackCamera *p_stCam = &g_a_stTrackCameras[i];
    std::memset(p_stCam, 0, sizeof *p_stCam);
    fn_vReadVector(&p_stCam->stPosition, p_stFile);
    fn_vReadVector(&g_a_stTrackCameraAngles[i], p_stFile);
    fn_vSetIdentityMatrix(&p_stCam->stOrientation);
    p_stCam->lSpare = fn_lReadI32(p_stFile);
    p_stCam->lFieldOfView = fn_lReadI32(p_stFile);
    p_stCam->rZoomDistance = fn_lReadI32(p_stFile);
    // The zoom camera divides by both.
    if (p_stCam->lFieldOfView == 0 || p_stCam->rZoomDistance == 0) fn_vBadFile(p_stFile, "CAMERAZOOM");
    const stVector &stA = g_a_stTrackCameraAngles[i];
    // The builder is given the camera's index, not its address, and runs while g_lNbTrackCameras
    // is still 0; it must not depend on that count.
    fn_vBuildTVCameraMatrix(stA.x, stA.y, stA.z, static_cast<int32_t>(i));
  }
  g_lNbTrackCameras = static_cast<int32_t>(ulNbCameras);
  const uint32_t ulNbSets = KSBF_fn_ulReadU32(p_stFile);
  if (ulNbSets > static_cast<uint32_t>(C_lNbCameraSets)) fn_vBadFile(p_stFile, "CAMERASETS");
  const bool bNumbered = (g_ulCameraFormat & C_ulCameraNumbersFlag) != 0;
  for (uint32_t s = 0; s < ulNbSets; ++s) {
    stCameraSet *p_stSet = &g_a_stCameraSets[s];
    const uint32_t ulWord = KSBF_fn_ulReadU32(p_stFile);
    // The number of entries sits in the low 16 bits and is at most 99; the test below requires the
    // upper half to be zero.
    if ((ulWord & 0xFFFF) > static_cast<uint32_t>(C_lNbMaxCameraEntries)) fn_vBadFile(p_stFile, "CAMERAENTRIES");
    const int32_t lEntries = static_cast<int32_t>(ulWord & 0xFFFF);
    if ((ulWord >> 16) != 0) fn_vBadFile(p_stFile, "CAMERAENTRIES");
    p_stSet->wNbEntries = static_cast<int16_t>(lEntries);
    for (int32_t e = 0; e < lEntries; ++e) {
      p_stSet->a_wMode[e] = static_cast<int16_t>(fn_lReadI32(p_stFile));
      p_stSet->a_wViewType[e] = static_cast<int16_t>(fn_lReadI32(p_stFile));
      p_stSet->a_wForward[e] = static_cast<int16_t>(fn_lReadI32(p_stFile));
      p_stSet->a_wBackward[e] = static_cast<int16_t>(fn_lReadI32(p_stFile));
      // Entry k shows camera k unless the file names its camera.
      const int32_t lCamera = bNumbered ? fn_lReadI32(p_stFile) : e;
      // Mode 1 needs an existing camera. For other modes a number out of range is accepted and
      // stored as -1.
      if (p_stSet->a_wMode[e] == 1 && (lCamera < 0 || lCamera >= g_lNbTrackCameras))
        fn_vBadFile(p_stFile, "CAMERANUMBER");
      p_stSet->a_wCamera[e] = static_cast<int16_t>(lCamera >= 0 && lCamera < g_lNbTrackCameras ? lCamera : -1);
    }
    // Line records are four words each, ended by one whose line is -1. That record is four words
    // long too, so the test comes after the reads to leave the stream at the next set.
    for (;;) {
      const int32_t lLine = fn_lReadI32(p_stFile);
      const int32_t a = fn_lReadI32(p_stFile), b = fn_lReadI32(p_stFile), d = fn_lReadI32(p_stFile);
      if (lLine == -1) break;
      // Checked against the columns of the table only, as the trigger lines are read after the
      // cameras.
      if (lLine < 0 || lLine >= C_lCameraColumns) fn_vBadFile(p_stFile, "CAMERALINE");
      if (a >= lEntries || b >= lEntries) fn_vBadFile(p_stFile, "CAMERALINE");
      // The two sides name entries of this set. Any negative value is stored as -1, meaning none.
      p_stSet->a_wFirstSide[lLine] = static_cast<int16_t>(a < 0 ? -1 : a);
      p_stSet->a_wSecondSide[lLine] = static_cast<int16_t>(b < 0 ? -1 : b);
      // With a format whose low byte is 1, the direction is always 1. Otherwise just the sign of
      // the word counts: 250 gives 1, -3 gives -1 and 0 gives 0.
      p_stSet->a_cDirection[lLine] = static_cast<int8_t>((g_ulCameraFormat & 0xFF) == 1 ? 1 : (d > 0) - (d < 0));
    }
  }
  g_lNbCameraSets = static_cast<int32_t>(ulNbSets);
  return 1;
}

// ---- trigger lines and phases ----

void fn_vReadBinaryTriggerLines(stKSBFFile *p_stFile) {
  KSBF_fn_vReadString(g_szTriggerLineSet, p_stFile);
  g_p_stTimingPoints = nullptr;
  g_lNbTimingPoints = 0;
  // This name stands for no trigger lines. Nothing else of the section follows, but the phases are
  // still set up so that none keeps an action of the last circuit.
  if (std::strcmp(g_szTriggerLineSet, "NEANT") == 0) {
    fn_vClearTriggerLines();
    fn_vInitGamePhases();
    return;
  }
  fn_vReadBinaryActionTable(p_stFile, C_lPoolTriggerLines);
  const stEventPool &stPool = g_a_stEventPools[C_lPoolTriggerLines];
  // The 8 extra bytes are the two action indices that follow the vectors of a line.
  const int32_t lNbLines = fn_lReadCount(p_stFile, C_ulTriggerLineFileSize + 8, "TRIGGERLINES");
  fn_vCreateTriggerLines(lNbLines);
  for (int32_t i = 0; i < lNbLines; ++i) {
    stTriggerLine *p_stLine = &g_p_stTriggerLines[i];
    // The corners come in order around the quad, so the top pair is read 1 before 0.
    fn_vReadVector(&p_stLine->stBottom0, p_stFile);
    fn_vReadVector(&p_stLine->stBottom1, p_stFile);
    fn_vReadVector(&p_stLine->stTop1, p_stFile);
    fn_vReadVector(&p_stLine->stTop0, p_stFile);
    fn_vReadVector(&p_stLine->stNormal, p_stFile);
    const int32_t lPositive = fn_lReadI32(p_stFile), lNegative = fn_lReadI32(p_stFile);
    // An index outside the pool means that crossing in this direction does nothing; it is not an
    // error.
    p_stLine->p_stPositive = lPositive >= 0 && lPositive < stPool.uwCount ? &stPool.p_stNodes[lPositive] : nullptr;
    p_stLine->p_stNegative = lNegative >= 0 && lNegative < stPool.uwCount ? &stPool.p_stNodes[lNegative] : nullptr;
  }
  // Built once the corners of the lines are known, hence after the loop.
  fn_vBuildTriggerLineGrid();
  // 32 bytes are the 4 of the line index and the 28 copied unread into a_ucRest.
  const int32_t lNbTiming = fn_lReadCount(p_stFile, 32, "TIMING");
  // Mend: the classification times three points a lap; a fourth line would be silently ignored.
  if (lNbTiming > C_lNbMaxTimingPoints) fn_vBadFile(p_stFile, "TIMINGCOUNT");
  g_p_stTimingPoints = static_cast<stTimingPoint *>(
      fn_p_vReaderAlloc(lNbTiming * sizeof(stTimingPoint), "g_p_stTimingPoints", "fn_vReadBinaryTriggerLines"));
  for (int32_t i = 0; i < lNbTiming; ++i) {
    const int32_t lLine = fn_lReadI32(p_stFile);
    if (lLine < 0 || lLine >= lNbLines) fn_vBadFile(p_stFile, "TIMINGLINE");
    // Points into the line table, so that table must not be moved or rebuilt while timing points
    // are in use.
    g_p_stTimingPoints[i].p_stLine = &g_p_stTriggerLines[lLine];
    KSBF_fn_vRead(g_p_stTimingPoints[i].a_ucRest, sizeof g_p_stTimingPoints[i].a_ucRest, p_stFile);
  }
  g_lNbTimingPoints = lNbTiming;
  fn_vReadBinaryActionTable(p_stFile, C_lPoolPhases);
  // Has to precede the bindings, which would otherwise be wiped.
  fn_vInitGamePhases();
  const stEventPool &stPhases = g_a_stEventPools[C_lPoolPhases];
  const int32_t lNbBindings = fn_lReadCount(p_stFile, 5, "PHASES");
  // Bindings are expected in the order of the phase table, as each search starts at the last
  // match. With phases A, B, C, binding C first leaves a later A unmatched. The same phase may be
  // named twice, and the later binding then counts. An unknown name is skipped and the cursor
  // stays.
  int32_t lCursor = 0;
  for (int32_t i = 0; i < lNbBindings; ++i) {
    char szName[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szName, p_stFile);
    const int32_t lNode = fn_lReadI32(p_stFile);
    for (int32_t j = lCursor; j < g_wNbGamePhases; ++j)
      if (std::strncmp(g_a_stGamePhases[j].szName, szName, sizeof g_a_stGamePhases[j].szName) == 0 &&
          std::strlen(szName) < sizeof g_a_stGamePhases[j].szName) {
        g_a_stGamePhases[j].p_stHead = lNode >= 0 && lNode < stPhases.uwCount ? &stPhases.p_stNodes[lNode] : nullptr;
        lCursor = j;
        break;
      }
  }
}

// ---- settings, grid, profiles, pit boxes, background ----

void fn_vReadBinarySettings(stKSBFFile *p_stFile) {
  stCircuitSettings &stS = g_stCircuitSettings;
  for (int32_t &l : stS.a_lViewDistances) l = fn_lReadI32(p_stFile);
  stS.ucBackgroundFlag = static_cast<uint8_t>(KSBF_fn_ulReadU32(p_stFile));
  stS.ucClearColour = static_cast<uint8_t>(KSBF_fn_ulReadU32(p_stFile));
  KSBF_fn_vReadString(stS.szBackgroundProject, p_stFile);
  // Saved because the two projects loaded below each overwrite it.
  const int32_t lCircuitPalette = g_lCircuitPalette;
  stS.lBackgroundProject = fn_lReadEmbeddedProject(p_stFile, 0);
  // Has to be taken right after the load, before the sky project replaces the value.
  g_lBackgroundPalette = g_lCircuitPalette;
  // The background texture is the one of the project the background name gives.
  stS.lBackgroundTexture = fn_lFindTextureInProject(stS.szBackgroundProject, 0, nullptr, 0);
  g_lHorizonTexture = stS.lBackgroundTexture;
  g_ucBackgroundOn = stS.ucBackgroundFlag;
  fn_vReadBackgroundTexture(p_stFile);
  // The sizes come from globals, so they are valid only after fn_vReadBackgroundTexture.
  stS.lBackgroundWidth = g_lBackgroundWidth;
  stS.lBackgroundHeight = g_lBackgroundHeight;
  for (int32_t &l : stS.a_lSkyValues) l = fn_lReadI32(p_stFile);
  // Integer division drops the remainder: 101 becomes 50.
  stS.a_lSkyValues[7] /= 2;
  stS.ucSkyFlag = stS.a_lSkyValues[5] >= 0 ? 1 : 0;
  // A third value of 5 gives 261 with the background flag at 1, and 5 with it at 0.
  stS.lSkyDerived = fn_lWrapAdd(stS.a_lSkyValues[2], 256 * stS.ucBackgroundFlag);
  KSBF_fn_vReadString(stS.szSkyProject, p_stFile);
  g_lBackgroundDefaultBottom = stS.a_lSkyValues[0];
  g_lBackgroundDefaultTop = stS.a_lSkyValues[1];
  stS.lSkyProject = fn_lReadEmbeddedProject(p_stFile, 0);
  g_lSkyPalette = g_lCircuitPalette;
  // Mend: each embedded project's palette replaced the circuit's own; the circuit keeps its.
  g_lCircuitPalette = lCircuitPalette;
  g_ulClearColour = 0;
}

void fn_vReadBinaryGrid(stKSBFFile *p_stFile) {
  // A start position is 36 bytes: two vectors and three further words. The count is published
  // after the loop, when the entries are complete.
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  if (ulCount > static_cast<uint32_t>(C_lNbMaxStartPositions)) fn_vBadFile(p_stFile, "GRID");
  for (uint32_t i = 0; i < ulCount; ++i) {
    stStartPosition *p_stPos = &g_a_stStartPositions[i];
    fn_vReadVector(&p_stPos->stPosition, p_stFile);
    fn_vReadVector(&p_stPos->stDirection, p_stFile);
    for (int32_t &l : p_stPos->a_lRest) l = fn_lReadI32(p_stFile);
  }
  g_lNbStartPositions = static_cast<int32_t>(ulCount);
}

void fn_vReadBinaryProfiles(stKSBFFile *p_stFile) {
  g_lNbCircuitProfiles = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return;
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  // More competitors than a race holds: the computer drivers leave room for 22 cars in all.
  if (g_lNbHumans + g_lNbComputerDrivers > C_lNbMaxCompetitors) g_lNbComputerDrivers = 22 - g_lNbHumans;
  // Tested before the loop, as the table has a fixed 22 entries.
  if (ulCount > static_cast<uint32_t>(C_lNbComputerDriverProfiles)) fn_vBadFile(p_stFile, "PROFILES");
  for (uint32_t i = 0; i < ulCount; ++i) {
    stComputerDriverProfile *p_stP = &g_a_stComputerDriverProfile[i];
    fn_vReadName(p_stP->szCarModel, sizeof p_stP->szCarModel, p_stFile, "PROFILENAME");
    p_stP->lProfile0 = fn_lReadI32(p_stFile);
    p_stP->ucStyle = KSBF_fn_ucReadU8(p_stFile);
    p_stP->ucStyle2 = KSBF_fn_ucReadU8(p_stFile);
    p_stP->ucBrakingSkill = KSBF_fn_ucReadU8(p_stFile);
    p_stP->ucReliability = KSBF_fn_ucReadU8(p_stFile);
    p_stP->lProfile1 = fn_lReadI32(p_stFile);
  }
  g_lNbCircuitProfiles = static_cast<int32_t>(ulCount);
}

void fn_vReadBinaryPitBoxes(stKSBFFile *p_stFile) {
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  if (ulCount > static_cast<uint32_t>(C_lNbMaxPitBoxes)) fn_vBadFile(p_stFile, "PITBOXES");
  for (uint32_t i = 0; i < ulCount; ++i) {
    stPitBox *p_stBox = &g_a_stPitBoxes[i];
    // The file gives just position, direction and team. The pit point, the guide and the remaining
    // bytes start at zero for other code to fill.
    std::memset(p_stBox, 0, sizeof *p_stBox);
    fn_vReadVector(&p_stBox->stPosition, p_stFile);
    fn_vReadVector(&p_stBox->stDirection, p_stFile);
    fn_vReadName(p_stBox->szTeam, sizeof p_stBox->szTeam, p_stFile, "PITTEAM");
    // -1 means no owner yet; the zero left by the clearing could be mistaken for the first one.
    p_stBox->lOwner = -1;
  }
  g_lNbPitBoxes = static_cast<int32_t>(ulCount);
}

void fn_vReadBinaryBackground(stKSBFFile *p_stFile) {
  // The section has no count: it is always 16 records of three words, 192 bytes.
  for (stBackgroundRecord &stR : g_a_stBackgroundRecords)
    for (int32_t &l : stR.a_lValues) l = fn_lReadI32(p_stFile);
}

// ---- the whole file ----

void fn_vReadBinaryCircuit(const char *szName, int32_t lTextureMode) {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szName, KSBF_eFormatCircuit, &stFile) != 0) fn_vFatalError("FILEIO", "READ", szName);
  // Has to come before the first section, since readers leave early when a section is empty and
  // count on finding clean tables.
  fn_vResetCircuit();
  if (KSBF_fn_ulReadU32(&stFile) != C_ulCircuitFormatWord) fn_vFatalError("BINARY", "CHEKSUM", stFile.szName);
  (void)KSBF_fn_ulReadU32(&stFile);
  // Comes first because the action tables of decor, trigger lines and phases take their types and
  // parameters from it.
  fn_vReadBinaryEvents(&stFile);
  fn_vReadBinaryPJ(&stFile);
  KSBF_fn_vReadString(g_szCircuitName, &stFile);
  fn_vReadBinaryRTE(&stFile, lTextureMode);
  // List 0 fills Visibles and list 1 Visibles_Alt. Both store sector addresses, so they follow
  // RTE.
  fn_vReadBinaryVisibleSectors(&stFile, 0);
  fn_vReadBinaryVisibleSectors(&stFile, 1);
  fn_vReadBinaryALO(&stFile);
  fn_vProgress();
  // Needs the sectors too: contacts get the sector they stand in, and each sector receives its own
  // decor.
  fn_lReadBinaryENV(&stFile, lTextureMode);
  fn_vProgress();
  fn_lReadBinaryLUM(&stFile);
  fn_vProgress();
  fn_lReadBinaryANC(&stFile);
  fn_vProgress();
  fn_lReadBinaryCameras(&stFile);
  fn_vProgress();
  fn_vReadBinaryTriggerLines(&stFile);
  fn_vProgress();
  fn_vReadBinarySettings(&stFile);
  fn_vReadBinaryGrid(&stFile);
  fn_vReadBinaryProfiles(&stFile);
  fn_vReadBinaryPitBoxes(&stFile);
  fn_vReadBinaryBackground(&stFile);
  KSBF_fn_vClose(&stFile);
  (void)C_szReader;
}

// One face-form word applies to the whole list. Textures are taken from g_szCurrentTextureProject,
// so that name must be set before the call.
stObjet **fn_p_p_stReadBinaryObjectList(stKSBFFile *p_stFile, int32_t *p_lCount) {
  const uint32_t ulFaceForm = KSBF_fn_ulReadU32(p_stFile);
  const int32_t lCount = fn_lReadCount(p_stFile, 16, "OBJECTLIST");
  stObjet **a_p_stObjects = static_cast<stObjet **>(
      fn_p_vReaderAlloc(lCount * sizeof(stObjet *), "Liste_Objets", "fn_p_p_stReadBinaryObjectList"));
  for (int32_t i = 0; i < lCount; ++i) {
    stObjet *p_stObj = Lecture_Objet(p_stFile, g_szCurrentTextureProject, 0, static_cast<int32_t>(ulFaceForm & 0xFF));
    p_stObj->Type = C_ucObjectRoute;
    // One byte per vertex; a negative vertex count is treated as 0 to keep the allocation size
    // valid.
    p_stObj->Liste_Des_I = static_cast<uint8_t *>(fn_p_vReaderAlloc(p_stObj->Nb_Sommets > 0 ? p_stObj->Nb_Sommets : 0,
                                                                    "Liste_Des_I", "fn_p_p_stReadBinaryObjectList"));
    a_p_stObjects[i] = p_stObj;
  }
  *p_lCount = lCount;
  return a_p_stObjects;
}

void fn_vReadBinaryDefaultRecord(stKSBFFile *p_stFile) {
  KSBF_fn_vRead(g_a_lCircuitRecordReference, sizeof g_a_lCircuitRecordReference, p_stFile);
}
