// The recorder's shared services: the index map of car numbers, the declared recording
// and the pool of small cells (see seq_recorder.h).
#include <cstring>

#include "replay/recorder/seq_recorder.h"

// Three small services share this file and nothing else. The index map turns a car number into
// another one or into -1; it holds zeros until SEQ_fn_lSetIndexMap fills it. The declared
// recording remembers a caller's sequence object, its name and its driver, and closes it when it
// ends or when another is declared. The cell pool gives out 16-byte cells from a free list of
// indices, and SEQ_fn_vInitCellPool must link it before a cell can be had.
int32_t g_a_lSeqIndexMap[SEQ_C_lIndexMapSize];

namespace {

stSeqSequence s_stDefaultRecording;
stSeqSequence *s_p_stDeclared = &s_stDefaultRecording;
int32_t s_lDeclared = 0;
int32_t s_lOpened = 0;
char s_szDeclaredName[SEQ_C_ulNameSize];
int32_t s_lDeclaredDriver = -1;
int32_t s_lRecordingState = 0;

alignas(16) uint8_t s_a_ucCells[SEQ_C_lNbCells][SEQ_C_lCellSize];
// For a free cell this is the index of the next free one. A taken cell holds -1, which is how
// SEQ_fn_lFreeCell tells the two apart.
int16_t s_a_wCellLinks[SEQ_C_lNbCells];
int16_t s_wCellHead = -1;
// The last cell of the free list (its link is -1, as a taken cell's is), -1 when none.
int16_t s_wCellTail = -1;

// Mend: an index-map range that leaves the 26 entries is refused instead of writing past them.
bool fn_bMapRange(int32_t lStart, int32_t lCount) {
  // The third test keeps the subtraction from going negative, and subtracting avoids overflow in
  // start + count. Start 20 with count 6 passes, count 7 does not.
  return lStart >= 0 && lCount >= 0 && lStart <= SEQ_C_lIndexMapSize && lCount <= SEQ_C_lIndexMapSize - lStart;
}

} // namespace

// The sign of lCount chooses the action: negative sets all entries to -1, zero sets entry i to i,
// and both ignore lStart and a_lValues. A positive count copies that range.
int32_t SEQ_fn_lSetIndexMap(int32_t lStart, int32_t lCount, const int32_t *a_lValues) {
  if (lCount < 0) {
    for (int32_t &l : g_a_lSeqIndexMap) l = -1;
  } else if (lCount == 0) {
    for (int32_t i = 0; i < SEQ_C_lIndexMapSize; ++i) g_a_lSeqIndexMap[i] = i;
  } else {
    if (a_lValues == nullptr || !fn_bMapRange(lStart, lCount)) return -1;
    std::memcpy(&g_a_lSeqIndexMap[lStart], a_lValues, sizeof(int32_t) * static_cast<size_t>(lCount));
  }
  return 0;
}

int32_t SEQ_fn_lGetIndexMap(int32_t lStart, int32_t lCount, int32_t *a_lValues) {
  if (a_lValues == nullptr || !fn_bMapRange(lStart, lCount)) return -1;
  std::memcpy(a_lValues, &g_a_lSeqIndexMap[lStart], sizeof(int32_t) * static_cast<size_t>(lCount));
  return 0;
}

int32_t SEQ_fn_lMapIndex(int32_t lIndex) {
  if (lIndex < 0 || lIndex >= SEQ_C_lIndexMapSize) return -1;
  return g_a_lSeqIndexMap[lIndex];
}

int32_t SEQ_fn_lDeclareRecording(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName) {
  if (p_stSeq == nullptr || szName == nullptr || lDriver < 0 || lDriver >= SEQ_fn_lGetDriverCount()) return -1;
  // This must come before the new values are stored: it closes the earlier sequence through
  // s_p_stDeclared and then clears that pointer.
  SEQ_fn_lEndDeclaredRecording();
  std::strncpy(s_szDeclaredName, szName, SEQ_C_ulNameSize - 1);
  s_szDeclaredName[SEQ_C_ulNameSize - 1] = '\0';
  s_lDeclared = 1;
  s_lOpened = 0;
  s_p_stDeclared = p_stSeq;
  s_lDeclaredDriver = lDriver;
  return 0;
}

int32_t SEQ_fn_lStartDeclaredRecording() {
  s_lRecordingState = 2;
  return SEQ_fn_lEnterWriteMode(s_p_stDeclared);
}

int32_t SEQ_fn_lEndDeclaredRecording() {
  if (s_lDeclared == 0) return -1;
  if (s_lOpened == 1) SEQ_fn_lCloseSequence(s_p_stDeclared);
  s_lDeclared = 0;
  s_lOpened = 0;
  s_p_stDeclared = nullptr;
  return 0;
}

int32_t SEQ_fn_lGetRecordingState() { return s_lRecordingState; }
stSeqSequence *SEQ_fn_p_stGetDeclaredSequence() { return s_lDeclared ? s_p_stDeclared : nullptr; }
const char *SEQ_fn_szGetDeclaredName() { return s_lDeclared ? s_szDeclaredName : nullptr; }
int32_t SEQ_fn_lGetDeclaredDriver() { return s_lDeclared ? s_lDeclaredDriver : -1; }
int32_t SEQ_fn_lSetDeclaredOpened(int32_t lOpened) {
  if (s_lDeclared == 0) return -1;
  s_lOpened = lOpened;
  return 0;
}

void SEQ_fn_vInitCellPool() {
  for (int32_t i = 0; i < SEQ_C_lNbCells; ++i)
    s_a_wCellLinks[i] = static_cast<int16_t>(i + 1 < SEQ_C_lNbCells ? i + 1 : -1);
  s_wCellHead = 0;
  s_wCellTail = static_cast<int16_t>(SEQ_C_lNbCells - 1);
}

void *SEQ_fn_p_stAllocCell() {
  if (s_wCellHead < 0) return nullptr;
  const int16_t wCell = s_wCellHead;
  s_wCellHead = s_a_wCellLinks[wCell];
  // Without this mark the later free would take the cell for one already in the list and do
  // nothing.
  s_a_wCellLinks[wCell] = -1;
  if (s_wCellHead < 0) s_wCellTail = -1;
  return s_a_ucCells[wCell];
}

// Puts the cell at the head of the list, so the last one freed is the next given out. An address
// inside a cell counts as that cell; one outside the pool gives -1.
int32_t SEQ_fn_lFreeCell(void *p_vCell) {
  const uint8_t *p_ucCell = static_cast<const uint8_t *>(p_vCell);
  const uint8_t *p_ucPool = &s_a_ucCells[0][0];
  if (p_ucCell == nullptr || p_ucCell < p_ucPool || p_ucCell >= p_ucPool + sizeof s_a_ucCells) return -1;
  const int32_t lCell = static_cast<int32_t>((p_ucCell - p_ucPool) / SEQ_C_lCellSize);
  if (s_a_wCellLinks[lCell] != -1) return 0;
  // Mend: the last cell of the free list also links -1; freeing it again must not make a cycle.
  if (lCell == s_wCellTail) return 0;
  // When the list was empty this cell becomes both head and tail, and its link becomes -1 from the
  // old head.
  if (s_wCellHead < 0) s_wCellTail = static_cast<int16_t>(lCell);
  s_a_wCellLinks[lCell] = s_wCellHead;
  s_wCellHead = static_cast<int16_t>(lCell);
  return 0;
}
