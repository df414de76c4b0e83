// Objects of each kind made by hand for the game's menu functions, the game's records they
// act on set to a known state, and the sound engine's three game volume lines made
// readable. The SetSelected and SetSelectable handlers of the objects record their flags.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/input.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_remembered.h"
#include "race/display_options.h"
#include "race/game_state.h"
#include "race/player_setups.h"
#include "race/race_circuits.h"
#include "race/race_state.h"
#include "sim/setup.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_event.h"
#include "tests/menus/ops/ops_fixture.h"

// Fixture for the game's menu functions. SetUp puts the game's globals in a known state, the
// fn_p_st helpers make objects whose handlers record what they are told, and a test then calls a
// menu function and reads back the records, the flags or the volume lines.
class GameMenuTest : public MenuOpsTest {
protected:
  void SetUp() override {
    MenuOpsTest::SetUp();
    fn_vResetRecords();
    m_a_lSavedLine[0] = g_a_lGameVolumeLine[0];
    m_a_lSavedLine[1] = g_a_lGameVolumeLine[1];
    m_a_lSavedLine[2] = g_a_lGameVolumeLine[2];
    // The sound engine's pointer and count are saved before being turned to m_a_lLines, so
    // TearDown can put them back.
    m_p_lSavedLines = g_p_lSndVolumeLines;
    m_lSavedNbLines = g_lSndNbVolumeLines;
    // -1 marks a line nothing has written yet, which keeps it apart from a volume of 0.
    for (int32_t &l : m_a_lLines) l = -1;
    g_p_lSndVolumeLines = m_a_lLines;
    g_lSndNbVolumeLines = 3;
    g_a_lGameVolumeLine[0] = 0; // other
    g_a_lGameVolumeLine[1] = 1; // engine
    g_a_lGameVolumeLine[2] = 2; // commentary
    // The maps are static and keyed by address. Flags of an earlier test could otherwise be taken
    // for those of a new object at the same address.
    s_mSelected().clear();
    s_mSelectable().clear();
  }
  // The engine's pointer must leave m_a_lLines here, because that array dies with the fixture.
  // Remembered objects are forgotten first, so that no menu function keeps a pointer to an object
  // of this test.
  void TearDown() override {
    Menu_fn_vForgetRememberedObjects();
    g_p_lSndVolumeLines = m_p_lSavedLines;
    g_lSndNbVolumeLines = m_lSavedNbLines;
    for (int i = 0; i < 3; ++i) g_a_lGameVolumeLine[i] = m_a_lSavedLine[i];
    fn_vResetRecords();
    MenuOpsTest::TearDown();
  }
  // Run by both SetUp and TearDown, so a test neither inherits changed records nor leaves its own
  // behind. Clearing g_lNbCircuits makes fn_p_stAddCircuit start again at entry 0.
  static void fn_vResetRecords() {
    g_stDisplayOptions = stDisplayOptions{};
    for (stPlayerDevices &st : g_a_stPlayerDevices) st = stPlayerDevices{};
    g_lCurrentPlayer = 0;
    g_lEditedSetup = 0;
    for (stCircuitDesc &st : g_a_stCircuitDesc) st = stCircuitDesc{};
    g_lNbCircuits = 0;
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_lNbRaceCircuits = 0;
    g_ucBendType = 0;
    g_ucGameMode = 0;
    for (auto &a_st : g_aa_stSetupPages)
      for (stSetupPage &st : a_st) st = stSetupPage{};
    for (stPlayerTireSets &st : g_a_stPlayerTireSets) st = stPlayerTireSets{};
    g_lNbLaps = 3;
  }

  // The engine's volume lines: other, engine, commentary (-1 until written).
  int32_t fn_lLine(int32_t i) const { return m_a_lLines[i]; }

  // A function-local static gives one map for all files that include this header, without a
  // separate definition.
  static std::map<const stMenuObject *, int32_t> &s_mSelected() {
    static std::map<const stMenuObject *, int32_t> m;
    return m;
  }
  static std::map<const stMenuObject *, int32_t> &s_mSelectable() {
    static std::map<const stMenuObject *, int32_t> m;
    return m;
  }
  static void fn_vRecordSelected(stMenuObject *p_st, int32_t lFlag) {
    s_mSelected()[p_st] = lFlag;
    // Radio buttons also take the flag as their state, so a test can count the selected buttons by
    // bValidated.
    if (p_st->eKind == eMenuKindRadio) static_cast<stMenuRadioObject *>(p_st)->bValidated = lFlag;
  }
  static void fn_vRecordSelectable(stMenuObject *p_st, int32_t lFlag) { s_mSelectable()[p_st] = lFlag; }
  // The flag the object was last shown with, -1 when it was not.
  static int32_t fn_lSelected(const stMenuObject *p_st) {
    // Looked up with find, because operator[] would add an entry of 0 for an object that was never
    // shown.
    auto it = s_mSelected().find(p_st);
    return it == s_mSelected().end() ? -1 : it->second;
  }
  static int32_t fn_lSelectable(const stMenuObject *p_st) {
    auto it = s_mSelectable().find(p_st);
    return it == s_mSelectable().end() ? -1 : it->second;
  }

  // Makes an object of the given kind with the recording handlers in place. Ids count from 1
  // within each test, as the counter is raised before use.
  template <class T> T *fn_p_stObject(uint8_t ucKind, tdpfnMenuFunction p_fnGet = nullptr) {
    T *p_st = fn_p_stMake<T>(ucKind, ++m_lNextId);
    p_st->p_fnSetSelected = fn_vRecordSelected;
    p_st->p_fnSetSelectable = fn_vRecordSelectable;
    p_st->p_fnGet = p_fnGet;
    return p_st;
  }
  stMenuRadioObject *fn_p_stRadio(int32_t bChosen, tdpfnMenuFunction p_fnGet = nullptr) {
    stMenuRadioObject *p_st = fn_p_stObject<stMenuRadioObject>(eMenuKindRadio, p_fnGet);
    p_st->bValidated = bChosen;
    return p_st;
  }
  stMenuSliderObject *fn_p_stSlider(tdpfnMenuFunction p_fnGet = nullptr) {
    stMenuSliderObject *p_st = fn_p_stObject<stMenuSliderObject>(eMenuKindSlider, p_fnGet);
    p_st->fTrackStartX = 0.0f;
    p_st->fTrackEndX = 1000.0f;
    return p_st;
  }
  // The knob at the place showing the value within the range.
  static void fn_vMoveKnob(stMenuSliderObject *p_st, float fValue, float fMin, float fMax) {
    // The track runs from 0 to 1000 as set in fn_p_stSlider: value 5 in the range 0 to 20 puts the
    // knob at 250. fMin and fMax must differ.
    p_st->fKnobX = (fValue - fMin) / (fMax - fMin) * 1000.0f;
  }
  stMenuStaticValueObject *fn_p_stValue(int32_t lPrecision = 0, tdpfnMenuFunction p_fnGet = nullptr) {
    stMenuStaticValueObject *p_st = fn_p_stObject<stMenuStaticValueObject>(eMenuKindStValue, p_fnGet);
    m_a_szTexts.push_back(std::make_unique<char[]>(C_lMenuValueTextSize));
    p_st->szText = m_a_szTexts.back().get();
    // A text still reading "unset" shows that the function under test wrote no value.
    std::strcpy(p_st->szText, "unset");
    p_st->lPrecision = lPrecision;
    return p_st;
  }
  stMenuInstanceObject *fn_p_stInstances(const std::vector<std::string> &a_szNames, int32_t lCurrent) {
    stMenuInstanceObject *p_st = fn_p_stObject<stMenuInstanceObject>(eMenuKindInstStObject);
    // This reference stays good through the loop because only the other two vectors grow there.
    auto &a_p = m_a_a_p_stInstances.emplace_back();
    for (const std::string &sz : a_szNames) {
      m_a_szTexts.push_back(std::make_unique<char[]>(sz.size() + 1));
      std::strcpy(m_a_szTexts.back().get(), sz.c_str());
      auto &st = m_a_stInstances.emplace_back(std::make_unique<stMenuInstance>());
      st->szText = m_a_szTexts.back().get();
      // The name is cut to the size of its field, while szText keeps the full string.
      std::snprintf(st->szName, sizeof st->szName, "%s", sz.c_str());
      a_p.push_back(st.get());
    }
    p_st->lNbInstances = static_cast<int32_t>(a_p.size());
    // Taken after the loop, since adding entries can move the array.
    p_st->a_p_stInstance = a_p.data();
    p_st->lCurrent = lCurrent;
    return p_st;
  }
  // A list whose lines show those texts (key strings empty).
  stMenuListBoxObject *fn_p_stList(const std::vector<std::string> &a_szTexts = {}, int32_t lCurrent = -1) {
    stMenuListBoxObject *p_st = fn_p_stObject<stMenuListBoxObject>(eMenuKindListBox);
    p_st->lCurrent = -1;
    p_st->lHoverLine = -1;
    p_st->lNbRows = 40;
    p_st->lNbColumns = 1;
    p_st->stLayout.lFontKey = -1;
    for (const std::string &sz : a_szTexts)
      Menu_fn_vInsertListLine(p_st, Menu_fn_p_stCreateListLine(nullptr, p_st, "", sz.c_str(), 0), p_st->lNbLines);
    // Selected only once the lines exist; the default of -1 leaves the list without a current
    // line.
    if (lCurrent >= 0) Menu_fn_vSelectListLine(p_st, lCurrent);
    return p_st;
  }
  // Joins the lines with commas, as in "OVAL PARK,HARBOUR"; an empty list gives an empty string.
  static std::string fn_szLineTexts(const stMenuListBoxObject *p_st) {
    std::string sz;
    for (int32_t i = 0; i < p_st->lNbLines; ++i) sz += std::string(i ? "," : "") + p_st->a_p_stLine[i]->szText;
    return sz;
  }
  // A circuit of the table.
  static stCircuitDesc *fn_p_stAddCircuit(const char *szName, const char *szKey, int32_t lLaps = 5) {
    stCircuitDesc &st = g_a_stCircuitDesc[g_lNbCircuits];
    // Id and country are built from the count before it is raised: the first circuit gets id 100
    // and "Land 0".
    st.lId = g_lNbCircuits + 100;
    std::snprintf(st.szName, sizeof st.szName, "%s", szName);
    std::snprintf(st.szCountry, sizeof st.szCountry, "Land %d", g_lNbCircuits);
    std::snprintf(st.szKeyName, sizeof st.szKeyName, "%s", szKey);
    st.lLaps = lLaps;
    st.rLapLength = 3000 * 65536;
    ++g_lNbCircuits;
    return &st;
  }
  // The race circuit list as the circuits' key names.
  static std::string fn_szRaceKeys() {
    std::string sz;
    for (int32_t i = 0; i < g_lNbRaceCircuits; ++i)
      sz += std::string(i ? "," : "") + (g_a_p_stRaceCircuits[i] ? g_a_p_stRaceCircuits[i]->szKeyName : "null");
    return sz;
  }

  int32_t m_lNextId = 0;
  int32_t m_a_lLines[3] = {};
  int32_t m_a_lSavedLine[3] = {};
  int32_t *m_p_lSavedLines = nullptr;
  int32_t m_lSavedNbLines = 0;
  // Owns the texts the objects point to. Growth of the vector moves the owners, not the buffers,
  // so pointers already handed out stay valid.
  std::vector<std::unique_ptr<char[]>> m_a_szTexts;
  std::vector<std::unique_ptr<stMenuInstance>> m_a_stInstances;
  // One pointer array for each instance object; the instances themselves belong to
  // m_a_stInstances.
  std::vector<std::vector<stMenuInstance *>> m_a_a_p_stInstances;
};
