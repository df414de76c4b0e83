// Fuzz target of the menu script reader: a main file, its area files and its page files in
// one input (named files, the main file first, each the plain content under the scramble),
// read as the menus read them at start; then every accessor over every loaded object of
// every page, and the action lists of every object run through the executor.
#include <filesystem>
#include <vector>

#include "core/mmg.h"
#include "fuzz/fuzz_harness.h"
#include "menus/menu_script_access.h"
#include "menus/menu_services.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "tools/writers/menu_script_writer.h"

namespace {

// The input becomes a real Menus folder under the install folder, which the menus' own loader
// reads into global tables of pages and areas. The run function then walks pages, their placements
// and the objects of each placed area, and hands every object to fn_vReadObject, which ends in
// fn_vRunLists. All of this works on shared globals: the page and area tables, the selected page
// and the script memory block. State and block are therefore reset before the load and again after
// the walk, and a page is selected before its objects are read.
std::string fn_szMenuFolder() { return FZ_fn_szInstall() + "/Menus"; }

// Runs the action lists held directly in an object's description. The slider's lists are not among
// them; fn_vReadObject copies those out by event number and runs them itself.
void fn_vRunLists(stMenuObjectDesc *p_stDesc) {
  stMenuObject *p_stActing = reinterpret_cast<stMenuObject *>(p_stDesc);
  auto fn_vRun = [&](const stMenuActionList &stList) { Menu_fn_vRunActionList(&stList, p_stActing); };
  // The kind decides which description type may be asked for. Each case must name the type of its
  // own kind, or the lists would be read from another kind's layout.
  switch (p_stDesc->ucKind) {
  case eMenuKindRadio: {
    const stMenuRadioDesc *p_st = Menu_fn_p_stKindDesc<stMenuRadioDesc>(p_stDesc);
    fn_vRun(p_st->stOnValidate);
    fn_vRun(p_st->stOnInvalidate);
    break;
  }
  case eMenuKindEditBox: {
    const stMenuEditDesc *p_st = Menu_fn_p_stKindDesc<stMenuEditDesc>(p_stDesc);
    fn_vRun(p_st->stOnBeginEdit);
    fn_vRun(p_st->stOnEndEdit);
    fn_vRun(p_st->stOnTextChange);
    break;
  }
  case eMenuKindListBox: fn_vRun(Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->stOnChangeInstance); break;
  case eMenuKindCheck: {
    const stMenuCheckDesc *p_st = Menu_fn_p_stKindDesc<stMenuCheckDesc>(p_stDesc);
    fn_vRun(p_st->stOnValidate);
    fn_vRun(p_st->stOnInvalidate);
    break;
  }
  case eMenuKindAction: {
    const stMenuActionDesc *p_st = Menu_fn_p_stKindDesc<stMenuActionDesc>(p_stDesc);
    fn_vRun(p_st->stOnValidate);
    fn_vRun(p_st->stOnInvalidate);
    fn_vRun(p_st->stOnRepeatValidation);
    break;
  }
  // Objects of other kinds are left alone here.
  default: break;
  }
}

// Every accessor on one object; each tests the kind itself.
void fn_vReadObject(int32_t s, int32_t o) {
  // The results are thrown away, since making the calls is the whole test. One set of buffers
  // serves all the getters, and each call may overwrite what the one before it left.
  tdszMenuPath a6_sz[6];
  char szPath[C_ulMenuPathSize];
  int32_t a6_l[6], a_lGroup[C_lMenuNbMaxGroup], lId = 0;
  float a2_f[2];
  uint8_t uc = 0;
  Menu_fn_vGetGoImagePaths(s, o, a6_sz);
  Menu_fn_vGetGoImageValues(s, o, a6_l);
  Menu_fn_lGetGoTargetPage(s, o);
  Menu_fn_lGetGoFlag225(s, o);
  Menu_fn_lGetGoFlag(s, o);
  Menu_fn_ucGetGoState(s, o);
  Menu_fn_vGetGoBackImagePaths(s, o, a6_sz);
  Menu_fn_vGetGoBackImageValues(s, o, a6_l);
  Menu_fn_lGetGoBackFlag225(s, o);
  Menu_fn_lGetGoBackFlag(s, o);
  Menu_fn_ucGetGoBackState(s, o);
  Menu_fn_vGetStObjectImagePath(s, o, szPath);
  Menu_fn_lGetStObjectImageId(s, o, &lId);
  Menu_fn_vGetStObjectByte(s, o, &uc);
  Menu_fn_vGetStValueImagePath(s, o, szPath);
  Menu_fn_lGetStValueImageId(s, o, &lId);
  Menu_fn_fGetStValueInitial(s, o);
  Menu_fn_fGetStValueMinimum(s, o);
  Menu_fn_fGetStValueMaximum(s, o);
  Menu_fn_lGetStValuePrecision(s, o);
  Menu_fn_vGetTabImagePaths(s, o, a6_sz);
  Menu_fn_vGetTabImageValues(s, o, a6_l);
  Menu_fn_lGetTabGroupSize(s, o);
  Menu_fn_vGetTabGroupIndices(s, o, a_lGroup);
  Menu_fn_vGetTabSecondGroupIndices(s, o, a_lGroup);
  Menu_fn_lGetTabSecondGroupSize(s, o);
  Menu_fn_bGetTabOption(s, o);
  Menu_fn_lGetTabFlag(s, o);
  Menu_fn_ucGetTabState(s, o);
  for (int32_t lEvent = 0; lEvent < 4; ++lEvent) {
    // Starts as an empty list, so when the copy writes nothing for this object or event the
    // executor gets a count of 0 and a null pointer. It is declared inside the loop so that no
    // event sees the list of the one before.
    stMenuActionList stList{0, nullptr};
    Menu_fn_lCopySliderActionList(s, o, lEvent, &stList);
    Menu_fn_vRunActionList(&stList, reinterpret_cast<stMenuObject *>(&stList));
  }
  Menu_fn_lGetScrollTextVertical(s, o);
  Menu_fn_lGetScrollTextValue320(s, o);
  Menu_fn_lGetScrollTextLineStep(s, o);
  Menu_fn_fGetScrollTextPosition(s, o);
  // Starts at -1 to try an index below the first one, and goes on to 3 whatever the number of
  // instances the object has.
  for (int32_t i = -1; i < 4; ++i) Menu_fn_fGetInstanceValue(s, o, i);
  Menu_fn_fGetInstValueMinimum(s, o);
  Menu_fn_fGetInstValueMaximum(s, o);
  Menu_fn_lGetInstValuePrecision(s, o);
  Menu_fn_lGetInstTextVertical(s, o);
  Menu_fn_lGetInstTextValue320(s, o);
  Menu_fn_lGetInstTextLineStep(s, o);
  Menu_fn_fGetInstTextPosition(s, o);
  Menu_fn_vGetActionImagePaths(s, o, a6_sz);
  Menu_fn_vGetActionImageValues(s, o, a6_l);
  Menu_fn_lGetActionFlag(s, o);
  Menu_fn_ucGetActionState(s, o);
  Menu_fn_vGetGraphImagePath(s, o, szPath);
  Menu_fn_lGetGraphImageId(s, o, &lId);
  Menu_fn_lGetGraphValue468(s, o);
  Menu_fn_lGetGraphValue469(s, o);
  Menu_fn_uwGetGraphValue470(s, o);
  // Curve indices from -1 to 3 are tried on every object, so indices outside the object's curves
  // are asked for too.
  for (int32_t c = -1; c < 4; ++c) {
    // The count must be read first and for the same curve, because it alone sizes the buffer that
    // Menu_fn_vGetCurvePoints fills.
    const int32_t lPoints = Menu_fn_lGetCurvePointCount(s, o, c);
    // Two floats go to each point, so 5 points give 10 floats. A count of zero or less gives an
    // empty vector, and the getter is still called with its data pointer, which may then be null.
    std::vector<float> a_fPoints(lPoints > 0 ? 2 * static_cast<size_t>(lPoints) : 0);
    Menu_fn_vGetCurvePoints(a_fPoints.data(), s, o, c);
    Menu_fn_uwGetCurveValue480(s, o, c);
    Menu_fn_fGetCurveValue481(s, o, c);
    Menu_fn_fGetCurveValue482(s, o, c);
    Menu_fn_fGetCurveValue483(s, o, c);
    Menu_fn_fGetCurveValue484(s, o, c);
    Menu_fn_fGetCurveValue485(s, o, c);
    Menu_fn_fGetCurveValue486(s, o, c);
    Menu_fn_fGetCurveValue487(s, o, c);
    Menu_fn_fGetCurveValue488(s, o, c);
  }
  Menu_fn_vGetCheckImagePaths(s, o, a6_sz);
  Menu_fn_vGetCheckImageValues(s, o, a6_l);
  Menu_fn_bGetCheckOption(s, o);
  Menu_fn_lGetCheckFlag(s, o);
  Menu_fn_ucGetCheckState(s, o);
  Menu_fn_vGetListFirstPath(s, o, szPath);
  // Line indices run from -1 to 3 without looking at how many lines the list has.
  for (int32_t l = -1; l < 4; ++l) {
    Menu_fn_vGetListLinePaths(s, o, l, a6_sz);
    Menu_fn_vGetListLineValues(s, o, l, a6_l);
  }
  Menu_fn_lGetListValue394(s, o);
  Menu_fn_lGetListFlag(s, o);
  Menu_fn_lGetListValue385(s, o);
  Menu_fn_vGetListPair386(s, o, a2_f);
  Menu_fn_vGetListPair390(s, o, a2_f);
  Menu_fn_lGetListValue389(s, o);
  Menu_fn_vGetRadioImagePaths(s, o, a6_sz);
  Menu_fn_vGetRadioImageValues(s, o, a6_l);
  Menu_fn_bGetRadioOption(s, o);
  Menu_fn_lGetGroupCount(s, o);
  Menu_fn_vGetGroupIndices(s, o, a_lGroup);
  Menu_fn_lGetRadioFlag(s, o);
  Menu_fn_ucGetRadioState(s, o);
  Menu_fn_vGetSliderFirstPath(s, o, szPath);
  Menu_fn_vGetSliderImagePaths(s, o, a6_sz);
  Menu_fn_lGetSliderValue228(s, o);
  Menu_fn_vGetSliderImageValues(s, o, a6_l);
  Menu_fn_lGetSliderValue292(s, o);
  Menu_fn_lGetSliderValue293(s, o);
  Menu_fn_vGetSliderPair288(s, o, a2_f);
  Menu_fn_vGetSliderPair289(s, o, a2_f);
  Menu_fn_vGetSliderPair290(s, o, a2_f);
  Menu_fn_ucGetSliderState(s, o);
  // Comes last, so the getters above have read the object before these lists act. An object
  // without a description has no lists to run.
  if (stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(s, o)) fn_vRunLists(p_stDesc);
}

} // namespace

void FZ_fn_vRunMenuScript(const uint8_t *p_uc, size_t ul) {
  const auto a_stFiles = FZ_fn_a_stSplitFiles(p_uc, ul);
  // The first entry is used below as the main file, so there must be at least one.
  if (a_stFiles.empty()) return;
  std::error_code xError;
  // Files of an earlier input must go, or this script could find areas and pages that are not its
  // own. With xError passed in, a failure is not thrown and the run goes on.
  std::filesystem::remove_all(fn_szMenuFolder(), xError);
  std::filesystem::create_directories(fn_szMenuFolder(), xError);
  for (const auto &st : a_stFiles) {
    const tdaWrtBytes a_uc = WRT_fn_aMenuScramble(st.second);
    FZ_fn_bWriteBytes(fn_szMenuFolder() + "/" + st.first, a_uc.data(), a_uc.size());
  }
  // The blocks have to exist before one of them can be reset. The load then starts from an emptied
  // script block and a fresh menu state.
  Menu_fn_vCreateMemoryBlocks();
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
  Menu_fn_vResetState();
  // The result is ignored on purpose: whatever pages a failed load has left in the table are still
  // walked below. The folder is passed with its closing slash, the main file with its full path.
  Menu_fn_bLoadMenuScript((fn_szMenuFolder() + "/").c_str(), (fn_szMenuFolder() + "/" + a_stFiles[0].first).c_str());
  for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p) {
    // Page slots can be empty, so each is tested before its placements are counted.
    if (g_a_p_stMenuPages[p] == nullptr) continue;
    // The getters take a placement and an object but no page, so the page must be selected before
    // the first of them is called.
    g_lMenuSelectedPage = p;
    for (int32_t s = 0; s < g_a_p_stMenuPages[p]->lNbPlacements; ++s) {
      const int32_t lArea = Menu_fn_lGetAreaIndex(s);
      // A negative index names no area and must not reach the area table.
      if (lArea < 0) continue;
      // The object count belongs to the area, not to the placement, so an area placed twice on a
      // page has its objects read twice, once under each placement index.
      for (int32_t o = 0; o < g_a_p_stMenuAreas[lArea]->lNbObjects; ++o) fn_vReadObject(s, o);
    }
  }
  // Leaves no page or area of this input behind for the next one.
  Menu_fn_vResetState();
  MEM_fn_vResetBlock(&g_stMenuScriptBlock);
}

// Adds two inputs, one from the sample texts and one from the large generated set. The order of
// the files is kept through the joining, since the run function takes the first one as the main
// file.
void FZ_fn_vSeedMenuScript(std::vector<tdaFzBytes> *p_a) {
  std::vector<std::pair<std::string, tdaFzBytes>> a_stFiles;
  for (const auto &[szName, szText] : WRT_fn_a_stSampleMenuTexts()) {
    stWrtMenuFile stFile;
    std::string szError;
    // A text that does not parse is left out and its error text dropped.
    if (WRT_fn_bParseMenuText(szText, &stFile, &szError)) a_stFiles.push_back({szName, WRT_fn_aMenuPlainBytes(stFile)});
  }
  p_a->push_back(FZ_fn_aJoinFiles(a_stFiles));
  // Emptied so that the second input holds the large set alone.
  a_stFiles.clear();
  for (const auto &[szName, stFile] : WRT_fn_a_stLargeMenuSet(2, 3))
    a_stFiles.push_back({szName, WRT_fn_aMenuPlainBytes(stFile)});
  p_a->push_back(FZ_fn_aJoinFiles(a_stFiles));
}
