// The script reader's own parts: the section handlers, the typed argument accessors they
// read records through, and the allocators of the loaded script.
#pragma once
#include <cstddef>
#include <cstdint>

#include "menus/menu_script.h"

// A section handler: the record code and its arguments, a list of pointers to the values
// closed by a null pointer; the type byte of each value is the byte before it.
typedef uint8_t (*tdpfnMenuSectionHandler)(uint16_t uwCode, uint8_t **a_p_ucArgs);

constexpr uint16_t C_uwMenuSectionIndex = 0x0F00;
constexpr uint16_t C_uwMenuSectionPage = 0x0F01;
constexpr uint16_t C_uwMenuSectionPlacement = 0x0F02;
constexpr uint16_t C_uwMenuSectionArea = 0x0F03;
constexpr uint16_t C_uwMenuSectionObject = 0x0F04;
constexpr uint16_t C_uwMenuSectionProperties = 0x0F05;
constexpr uint16_t C_uwMenuSectionItem = 0x0F06;
constexpr uint16_t C_uwMenuSectionEvent = 0x0F07;
constexpr uint16_t C_uwMenuEndMark = 0xFFFF;
// The reader's limits: arguments of one record, nested blocks below the top block.
constexpr int32_t C_lMenuNbMaxArgs = 29;
constexpr int32_t C_lMenuNbMaxDepth = 16;

// Argument types in the file.
constexpr uint8_t C_ucMenuArgInt = 0;
constexpr uint8_t C_ucMenuArgString = 1;
constexpr uint8_t C_ucMenuArgByte = 2;

// ---- reading state and refusals ----

// Clears the reading position (-1), the name tables, the loaded tables and the error flag.
void Menu_fn_vResetScriptState();
// Which name tables the index section declared (a second declaration is refused).
extern uint8_t g_a_ucMenuTableDeclared[C_lMenuNbNameTables];
// Refuses the file being read: the fatal file error naming the file and the byte offset
// of the record being read. Outside a file read it names the menu folder.
[[noreturn]] void Menu_fn_vBadScript(const char *szWhat);
// The size in bytes of the file being read (0 outside a read): bounds every count.
size_t Menu_fn_ulScriptFileSize();
// Refuses a count below 0 or above what the file being read could describe.
void Menu_fn_vCheckCount(int32_t lCount, const char *szWhat);

// ---- typed arguments ----

int32_t Menu_fn_lArgCount(uint8_t **a_p_ucArgs);
uint8_t Menu_fn_ucArgType(uint8_t **a_p_ucArgs, int32_t lIndex);
// Argument lIndex as an integer (type 0) or a string (type 1); the record is refused when
// it has no such argument or one of another type.
int32_t Menu_fn_lArgInt(uint8_t **a_p_ucArgs, int32_t lIndex);
const char *Menu_fn_szArgString(uint8_t **a_p_ucArgs, int32_t lIndex);
// A string argument copied into a name field of C_ulMenuNameSize; refused at 100
// characters or more.
void Menu_fn_vArgName(char *szOut, uint8_t **a_p_ucArgs, int32_t lIndex);

// ---- memory ----

// Clean memory from the script block; error 5 of the script module (a warning) and null
// when the block is full.
void *Menu_fn_p_vScriptAlloc(size_t ulSize);
void Menu_fn_vScriptFree(void *p_vAddress);

// ---- handlers and their routines ----

uint8_t Menu_fn_lReadResourceNames(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadPageHeader(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadAreaValues(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadAreaGeometry(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadObjectDescription(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadObjectProperties(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadObjectStates(uint16_t uwCode, uint8_t **a_p_ucArgs);
uint8_t Menu_fn_lReadObjectEvents(uint16_t uwCode, uint8_t **a_p_ucArgs);

// The value paired with the first of the count keys equal to lKey; null when none.
void *Menu_fn_p_vFindById(void **a_p_vValues, const int32_t *a_lKeys, int32_t lCount, int32_t lKey);
// The name of an id in a name table, null when the table lacks it.
const char *Menu_fn_szFindName(eMenuNameTable eTable, int32_t lId);

// The description being read: current object of the current area, null when none.
stMenuObjectDesc *Menu_fn_p_stCurrentObject();
stMenuAreaDesc *Menu_fn_p_stCurrentArea();

// Hands a record of an event section to the reader of that kind and event.
uint8_t Menu_fn_lReadEventRecord(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs, uint8_t ucKind,
                                 uint8_t ucEvent);
// Record 448 or 449 of one event's list.
void Menu_fn_vReadListRecord(stMenuActionList *p_stList, uint16_t uwCode, uint8_t **a_p_ucArgs);

// The text form of the action lines (the game reads only the binary records): "NbActions"
// or "NbAction" with the count, "Action" with the index, the verb and its operands. A line
// whose index is outside the list is dropped. Returns 0.
int32_t Menu_fn_lReadTextActionLine(stMenuActionList *p_stList, const char *szKeyword, const char *const *a_szWords,
                                    int32_t lNbWords);
// Hands a text action line to the list of that kind and event (RADIO, SLIDER, LISTBOX,
// CHECK, ACTION); other pairs do nothing.
int32_t Menu_fn_lReadTextEventLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szWords,
                                   int32_t lNbWords, uint8_t ucKind, uint8_t ucEvent);

// The sixteen property readers, in kind order.
extern const tdpfnMenuSectionHandler g_a_p_fnMenuPropertyReaders[C_lMenuNbKinds];

// Item allocators of record 354.
void Menu_fn_vAllocObjectInstances(stMenuObjectDesc *p_stDesc, int32_t lCount);
void Menu_fn_vAllocValueInstances(stMenuObjectDesc *p_stDesc, int32_t lCount);
void Menu_fn_vAllocTextInstances(stMenuObjectDesc *p_stDesc, int32_t lCount);
void Menu_fn_vAllocCurves(stMenuObjectDesc *p_stDesc, int32_t lCount);
void Menu_fn_vAllocListLines(stMenuObjectDesc *p_stDesc, int32_t lCount);
void Menu_fn_vInitObjectInstances(stMenuObjectInstance *a_stItems, int32_t lCount);
void Menu_fn_vInitCurves(stMenuCurve *a_stCurves, int32_t lCount);

// Record 260: the text of an object or an item, by string ("<12>": menu text 12) or by
// integer (a text file id). Fields of the receiving record.
struct stMenuTextFields {
  int32_t *p_lTextFromFile;
  int32_t *p_lTextIndex;
  int32_t *p_lTextFileId;
  char *szTextFile;
};
void Menu_fn_vReadTextRecord(const stMenuTextFields &stFields, uint8_t **a_p_ucArgs, bool bGoMinusOne);
// "<" and ">" removed, then the decimal integer of the rest.
int32_t Menu_fn_lBracketedIndex(const char *szText);
