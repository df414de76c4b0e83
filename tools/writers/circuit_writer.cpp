// Writer of circuit files.
#include "tools/writers/circuit_writer.h"

#include <algorithm>
#include <cstring>

#include "core/ksbf.h"
#include "race/events.h"
#include "sim/circuit.h"

namespace {

// Each node takes three 32-bit words after the count. lNext is written as given and is an index
// into this same table, so the nodes must go out in vector order or the links would point at other
// nodes.
void fn_vPutActionTable(stKSBFFile *p_stFile, const std::vector<stWrtAction> &a_stTable) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_stTable.size()));
  for (const stWrtAction &stA : a_stTable) {
    WRT_fn_vPutI32(p_stFile, stA.lType);
    WRT_fn_vPutI32(p_stFile, stA.lParam);
    WRT_fn_vPutI32(p_stFile, stA.lNext);
  }
}

// An empty list still writes its count, so it takes one zero word in the stream.
void fn_vPutIndexList(stKSBFFile *p_stFile, const std::vector<int32_t> &a_l) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_l.size()));
  for (int32_t l : a_l) WRT_fn_vPutI32(p_stFile, l);
}

void fn_vPutPairList(stKSBFFile *p_stFile, const std::vector<std::pair<int32_t, int32_t>> &a_x) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_x.size()));
  for (const auto &x : a_x) {
    WRT_fn_vPutI32(p_stFile, x.first);
    WRT_fn_vPutI32(p_stFile, x.second);
  }
}

// Type headers and their parameter records come first, then the macro nodes, then the lists of
// macros, and last the replace and swap pairs. Each list carries its own count, so an unused one
// is a single zero word.
void fn_vPutEvents(stKSBFFile *p_stFile, const stWrtEvents &stE) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stE.a_stTypes.size()));
  uint32_t ulTotal = 0;
  // The total covers the record bytes only, not names or headers: 3 records of 8 bytes and 2 of 4
  // give 32. A type whose count is zero or negative adds nothing, in step with the loop below,
  // which writes no records for it.
  for (const stWrtEventType &stT : stE.a_stTypes)
    if (stT.lCount > 0) ulTotal += stT.ulSize * static_cast<uint32_t>(stT.lCount);
  WRT_fn_vPutU32(p_stFile, ulTotal);
  for (const stWrtEventType &stT : stE.a_stTypes) {
    WRT_fn_vPutString(p_stFile, stT.szName);
    WRT_fn_vPutU32(p_stFile, stT.ulSize);
    WRT_fn_vPutI32(p_stFile, stT.lCount);
    // The header of a type without records is still written, so the type keeps its place in the
    // list that was counted above.
    if (stT.lCount <= 0) continue;
    // The block is sized from the header just written, not from the bytes supplied, so the two
    // agree. With size 8, count 2 and 10 bytes given, 10 are copied and 6 stay zero; bytes beyond
    // 16 would be dropped.
    std::vector<uint8_t> a_ucBytes(static_cast<size_t>(stT.ulSize) * stT.lCount, 0);
    std::copy_n(stT.a_ucParams.begin(), std::min(a_ucBytes.size(), stT.a_ucParams.size()), a_ucBytes.begin());
    // A parameter size of 0 gives an empty block even with a positive count, and then nothing is
    // written.
    if (!a_ucBytes.empty()) KSBF_fn_vWrite(a_ucBytes.data(), a_ucBytes.size(), p_stFile);
  }
  fn_vPutActionTable(p_stFile, stE.a_stMacroTable);
  fn_vPutIndexList(p_stFile, stE.a_lMacros);
  fn_vPutIndexList(p_stFile, stE.a_lInit);
  fn_vPutIndexList(p_stFile, stE.a_lActivate);
  fn_vPutIndexList(p_stFile, stE.a_lDeactivate);
  fn_vPutPairList(p_stFile, stE.a_xReplace);
  fn_vPutPairList(p_stFile, stE.a_xSwap);
}

// Without arcs the section is just a zero word; the counts and records exist only behind a flag of
// 1.
void fn_vPutArcs(stKSBFFile *p_stFile, const stWrtArcs &stA) {
  WRT_fn_vPutU32(p_stFile, stA.bPresent ? 1 : 0);
  if (!stA.bPresent) return;
  WRT_fn_vPutU32(p_stFile, stA.ulLapStamp);
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stA.a_aArcs.size()));
  WRT_fn_vPutU32(p_stFile, stA.ulMainArcs);
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stA.a_aPoints.size()));
  // Points are written before arcs, although the arc count stands before the point count. Records
  // have a fixed width, 20 words for a point and 15 for an arc, so no length goes with them.
  for (const auto &a_lW : stA.a_aPoints)
    for (int32_t l : a_lW) WRT_fn_vPutI32(p_stFile, l);
  for (const auto &a_lA : stA.a_aArcs)
    for (int32_t l : a_lA) WRT_fn_vPutI32(p_stFile, l);
}

// The outer count is the number of lists given. It is not checked against the number of sectors,
// so a caller wanting one list per sector must size the vector itself.
void fn_vPutVisible(stKSBFFile *p_stFile, const std::vector<std::vector<int32_t>> &a_a_l) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_a_l.size()));
  for (const auto &a_l : a_a_l) fn_vPutIndexList(p_stFile, a_l);
}

// Movable objects and sector decor share this record. The link list makes its length vary, so the
// position can only be reached by reading the link count first.
void fn_vPutPlaced(stKSBFFile *p_stFile, const stWrtPlaced &stP) {
  WRT_fn_vPutI32(p_stFile, stP.lModel);
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stP.a_stLinks.size()));
  for (const stWrtLink &stL : stP.a_stLinks) {
    WRT_fn_vPutI32(p_stFile, stL.lAction);
    WRT_fn_vPutI32(p_stFile, stL.lValue);
  }
  WRT_fn_vPutVector(p_stFile, stP.stPosition);
  WRT_fn_vPutMatrix(p_stFile, stP.stOrientation);
}

void fn_vPutLight(stKSBFFile *p_stFile, const stWrtLight &stL) {
  WRT_fn_vPutI32(p_stFile, stL.lKind);
  WRT_fn_vPutVector(p_stFile, stL.stPosition);
  WRT_fn_vPutMatrix(p_stFile, stL.stOrientation);
  WRT_fn_vPutI32(p_stFile, stL.rRange);
  WRT_fn_vPutI32(p_stFile, stL.lValue);
  WRT_fn_vPutI32(p_stFile, stL.lFalloff);
  WRT_fn_vPutI32(p_stFile, stL.rCone);
}

void fn_vPutLights(stKSBFFile *p_stFile, const std::vector<stWrtLight> &a_st) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_st.size()));
  for (const stWrtLight &stL : a_st) fn_vPutLight(p_stFile, stL);
}

// The sectors: route and ideal-line objects, bounds, bump patches; the visibility lists.
void fn_vPutSectors(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stC.a_stSectors.size()));
  for (const stWrtSector &stS : stC.a_stSectors) {
    WRT_fn_vWriteObject(p_stFile, stS.stRoute);
    // This flag is a single byte, unlike the 32-bit presence flags of the later sections. The
    // ideal-line object follows only when it is 1.
    WRT_fn_vPutU8(p_stFile, stS.bIdeal ? 1 : 0);
    if (stS.bIdeal) WRT_fn_vWriteObject(p_stFile, stS.stIdeal);
    WRT_fn_vPutVector(p_stFile, stS.stBoxMin);
    WRT_fn_vPutVector(p_stFile, stS.stBoxMax);
    fn_vPutIndexList(p_stFile, stS.a_lPatchQuads);
    // The patches have no count of their own: 21 floats each, directly after the index list. The
    // only count near them is that of a_lPatchQuads, so keep the two vectors in step.
    for (const auto &a_fPatch : stS.a_aPatches)
      for (float f : a_fPatch) WRT_fn_vPutFloat(p_stFile, f);
  }
  fn_vPutVisible(p_stFile, stC.a_a_lVisible);
  fn_vPutVisible(p_stFile, stC.a_a_lVisibleAlt);
}

// ALO: the halos of each sector.
void fn_vPutHalos(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  WRT_fn_vPutU32(p_stFile, stC.bHalos ? 1 : 0);
  // No sector count is repeated here. The loop runs over a_stSectors, so the number of halo lists
  // follows the sector count written earlier, whatever the size of a_a_stHalos.
  if (stC.bHalos)
    for (size_t i = 0; i < stC.a_stSectors.size(); ++i) {
      const std::vector<stWrtHalo> a_stNone;
      // A sector without a list gets an empty one. With 3 sectors and 1 list, that list is written
      // and then two zero counts; lists beyond the last sector are not written.
      const std::vector<stWrtHalo> &a_stHalos = i < stC.a_a_stHalos.size() ? stC.a_a_stHalos[i] : a_stNone;
      WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_stHalos.size()));
      for (const stWrtHalo &stH : a_stHalos) {
        WRT_fn_vPutVector(p_stFile, stH.stPosition);
        // The 24 bytes go out raw, so they must already be in file byte order, as WRT_fn_stHalo
        // lays them out.
        KSBF_fn_vWrite(stH.a_ucParams.data(), stH.a_ucParams.size(), p_stFile);
        WRT_fn_vPutI32(p_stFile, stH.lKind);
      }
    }
}

// ENV: object actions, decor models, movable objects and the decor of each sector.
void fn_vPutDecor(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  const stWrtEnv &stEnv = stC.stEnv;
  WRT_fn_vPutU32(p_stFile, stEnv.bPresent ? 1 : 0);
  // Models are written before the movable objects and the sector decor, whose lModel values go out
  // unchecked.
  if (stEnv.bPresent) {
    fn_vPutActionTable(p_stFile, stEnv.a_stObjectActions);
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stEnv.a_stModels.size()));
    for (const stWrtDecorModel &stM : stEnv.a_stModels) {
      WRT_fn_vPutString(p_stFile, stM.szName);
      WRT_fn_vWritePackedTextureProject(p_stFile, stM.stTexture);
      WRT_fn_vPutU32(p_stFile, stM.ulFaceForm);
      // Only the low byte of ulFaceForm chooses the face layout passed on: 0x100 gives false and
      // 0x101 gives true. The whole word is written just before, so both come from the same value.
      WRT_fn_vWriteOldObject(p_stFile, stM.stObject, (stM.ulFaceForm & 0xFF) != 0);
      WRT_fn_vPutPrisme(p_stFile, stM.stPrism);
      WRT_fn_vPutI32(p_stFile, stM.rMass);
      WRT_fn_vPutVector(p_stFile, stM.stInertia);
      WRT_fn_vPutI32(p_stFile, stM.lResistance);
      WRT_fn_vPutI32(p_stFile, stM.rFriction);
      WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stM.a_stContacts.size()));
      for (const stContact &stCt : stM.a_stContacts) WRT_fn_vPutContact(p_stFile, stCt);
    }
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stEnv.a_stMovables.size()));
    for (const stWrtPlaced &stP : stEnv.a_stMovables) fn_vPutPlaced(p_stFile, stP);
    // As with the halos, there is one list per sector and no outer count; a sector missing from
    // a_a_stSectorDecor writes a zero count.
    for (size_t i = 0; i < stC.a_stSectors.size(); ++i) {
      const std::vector<stWrtPlaced> a_stNone;
      const std::vector<stWrtPlaced> &a_stList =
          i < stEnv.a_a_stSectorDecor.size() ? stEnv.a_a_stSectorDecor[i] : a_stNone;
      WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(a_stList.size()));
      for (const stWrtPlaced &stP : a_stList) fn_vPutPlaced(p_stFile, stP);
    }
  }
}

// LUM: the lighting values and the global and per-sector lights.
void fn_vPutLighting(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  const stWrtLum &stLum = stC.stLum;
  WRT_fn_vPutU32(p_stFile, stLum.bPresent ? 1 : 0);
  if (stLum.bPresent) {
    // The number of sector light lists stands at the head of the section, while the lists come at
    // its end, after the global lights. It is the size of this vector, not the circuit's sector
    // count.
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stLum.a_a_stSectors.size()));
    WRT_fn_vPutI32(p_stFile, stLum.lValue);
    WRT_fn_vPutVector(p_stFile, stLum.stDirection);
    for (int32_t l : stLum.a_lValues) WRT_fn_vPutI32(p_stFile, l);
    for (int32_t l : stLum.a_lRenderValues) WRT_fn_vPutI32(p_stFile, l);
    fn_vPutLights(p_stFile, stLum.a_stGlobal);
    for (const auto &a_stLights : stLum.a_a_stSectors) fn_vPutLights(p_stFile, a_stLights);
  }
}

// ANC: the positions of animated objects.
void fn_vPutAnimPositions(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  WRT_fn_vPutU32(p_stFile, stC.bAnimPositions ? 1 : 0);
  if (stC.bAnimPositions) {
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stC.a_stAnimPositions.size()));
    for (const stWrtAnimPosition &stA : stC.a_stAnimPositions) {
      // The cast keeps the bit pattern of a negative value: -1 is written as 0xFFFF.
      WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stA.wValue));
      WRT_fn_vPutU32(p_stFile, stA.ulModel);
      WRT_fn_vPutU32(p_stFile, stA.ulPoint);
      WRT_fn_vPutVector(p_stFile, stA.stPosition);
      WRT_fn_vPutMatrix(p_stFile, stA.stOrientation);
    }
  }
}

// The track cameras and their sets.
void fn_vPutCameras(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  const stWrtCameras &stCams = stC.stCameras;
  WRT_fn_vPutU32(p_stFile, stCams.bPresent ? 1 : 0);
  if (stCams.bPresent) {
    // The format word is written as given and also shapes the entries of the sets below, so the
    // stream matches the word it announces.
    WRT_fn_vPutU32(p_stFile, stCams.ulFormat);
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stCams.a_stCameras.size()));
    for (const stWrtCamera &stCam : stCams.a_stCameras) {
      WRT_fn_vPutVector(p_stFile, stCam.stPosition);
      WRT_fn_vPutVector(p_stFile, stCam.stAngles);
      for (int32_t l : stCam.a_lWords) WRT_fn_vPutI32(p_stFile, l);
    }
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stCams.a_stSets.size()));
    for (const stWrtCameraSet &stSet : stCams.a_stSets) {
      WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stSet.a_aEntries.size()));
      for (size_t e = 0; e < stSet.a_aEntries.size(); ++e) {
        for (int32_t l : stSet.a_aEntries[e]) WRT_fn_vPutI32(p_stFile, l);
        // The camera-number bit adds a fifth word to each entry. With three entries and a_lCameras
        // holding only 5, the words added are 5, 1 and 2, since a missing number falls back to the
        // entry's own index.
        if (stCams.ulFormat & C_ulCameraNumbersFlag)
          WRT_fn_vPutI32(p_stFile, e < stSet.a_lCameras.size() ? stSet.a_lCameras[e] : static_cast<int32_t>(e));
      }
      // The lines are not counted, unlike the entries before them; they run on until the closing
      // record.
      for (const auto &a_l : stSet.a_aLines)
        for (int32_t l : a_l) WRT_fn_vPutI32(p_stFile, l);
      // The closing record has the same four words as a line, with -1 in the line word and zeros
      // after it. It is written even when the set has no lines.
      for (int32_t l : {-1, 0, 0, 0}) WRT_fn_vPutI32(p_stFile, l);
    }
  }
}

// Trigger lines, timing points and race phases.
void fn_vPutTriggers(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  const stWrtTriggers &stT = stC.stTriggers;
  WRT_fn_vPutString(p_stFile, stT.szSetName);
  // The name NEANT stands for no trigger data, and then the name is the whole section. Another
  // name, an empty one included, makes the tables and counts follow, even if they are all zero.
  if (stT.szSetName != "NEANT") {
    fn_vPutActionTable(p_stFile, stT.a_stActions);
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stT.a_stLines.size()));
    for (const stWrtTriggerLine &stL : stT.a_stLines) {
      for (const stVector &stV : stL.a_stGeometry) WRT_fn_vPutVector(p_stFile, stV);
      WRT_fn_vPutI32(p_stFile, stL.lPositive);
      WRT_fn_vPutI32(p_stFile, stL.lNegative);
    }
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stT.a_stTiming.size()));
    for (const stWrtTimingPoint &stP : stT.a_stTiming) {
      WRT_fn_vPutI32(p_stFile, stP.lLine);
      KSBF_fn_vWrite(stP.a_ucRest.data(), stP.a_ucRest.size(), p_stFile);
    }
    // The phases have a node table separate from that of the trigger lines, so node indices of one
    // table mean nothing in the other.
    fn_vPutActionTable(p_stFile, stT.a_stPhaseActions);
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stT.a_xPhases.size()));
    for (const auto &xPhase : stT.a_xPhases) {
      WRT_fn_vPutString(p_stFile, xPhase.first);
      WRT_fn_vPutI32(p_stFile, xPhase.second);
    }
  }
}

// Settings: view distances, background and sky.
void fn_vPutSettings(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  const stWrtSettings &stS = stC.stSettings;
  // This section has no presence flag. Both texture projects and the picture are written every
  // time, so the description must hold usable ones.
  for (int32_t l : stS.a_lViewDistances) WRT_fn_vPutI32(p_stFile, l);
  WRT_fn_vPutU32(p_stFile, stS.ulBackgroundFlag);
  WRT_fn_vPutU32(p_stFile, stS.ulClearColour);
  // The name comes from the settings, not from the project's own szName; WRT_fn_stMinimalCircuit
  // gives both the same text.
  WRT_fn_vPutString(p_stFile, stS.szBackgroundProject);
  WRT_fn_vWriteTextureProject(p_stFile, stS.stBackgroundProject);
  WRT_fn_vWriteBinaryBMP(p_stFile, stS.stBackgroundPicture);
  for (int32_t l : stS.a_lSky) WRT_fn_vPutI32(p_stFile, l);
  WRT_fn_vPutString(p_stFile, stS.szSkyProject);
  WRT_fn_vWriteTextureProject(p_stFile, stS.stSkyProject);
}

// Grid, driver profiles, pit boxes, background words.
void fn_vPutGridAndPits(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stC.a_stGrid.size()));
  for (const stWrtStartPosition &stP : stC.a_stGrid) {
    WRT_fn_vPutVector(p_stFile, stP.stPosition);
    WRT_fn_vPutVector(p_stFile, stP.stDirection);
    for (int32_t l : stP.a_lRest) WRT_fn_vPutI32(p_stFile, l);
  }
  WRT_fn_vPutU32(p_stFile, stC.bProfiles ? 1 : 0);
  if (stC.bProfiles) {
    WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stC.a_stProfiles.size()));
    for (const stWrtProfile &stP : stC.a_stProfiles) {
      WRT_fn_vPutString(p_stFile, stP.szName);
      WRT_fn_vPutI32(p_stFile, stP.lProfile0);
      // Four raw bytes stand between the two profile words, with no count or padding.
      KSBF_fn_vWrite(stP.a_ucBytes.data(), 4, p_stFile);
      WRT_fn_vPutI32(p_stFile, stP.lProfile1);
    }
  }
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stC.a_stPitBoxes.size()));
  for (const stWrtPitBox &stB : stC.a_stPitBoxes) {
    WRT_fn_vPutVector(p_stFile, stB.stPosition);
    WRT_fn_vPutVector(p_stFile, stB.stDirection);
    WRT_fn_vPutString(p_stFile, stB.szTeam);
  }
  // The table is fixed at 16 rows of 3 words, so its 48 words are written without a count.
  for (const auto &a_l : stC.a_aBackground)
    for (int32_t l : a_l) WRT_fn_vPutI32(p_stFile, l);
}

} // namespace

// Exposes the section writer the full stream uses, so a section written alone has the same bytes
// as inside a circuit.
void WRT_fn_vWriteAnimPositions(stKSBFFile *p_stFile, const stWrtCircuit &stC) { fn_vPutAnimPositions(p_stFile, stC); }

void WRT_fn_vWriteCameras(stKSBFFile *p_stFile, const stWrtCircuit &stC) { fn_vPutCameras(p_stFile, stC); }

// The order of these calls is the file layout. The sections are written back to back with no
// offset table, so moving, adding or dropping a word shifts what follows. The format word is
// written as given and does not change which sections are written.
void WRT_fn_vWriteCircuitStream(stKSBFFile *p_stFile, const stWrtCircuit &stC) {
  WRT_fn_vPutU32(p_stFile, stC.ulFormatWord);
  WRT_fn_vPutU32(p_stFile, 0);
  fn_vPutEvents(p_stFile, stC.stEvents);
  fn_vPutArcs(p_stFile, stC.stArcs);
  WRT_fn_vPutString(p_stFile, stC.szName);
  // RTE
  WRT_fn_vPutString(p_stFile, stC.szTextureProject);
  WRT_fn_vWriteTextureProject(p_stFile, stC.stTextureProject);
  WRT_fn_vPutString(p_stFile, stC.szEndMarker);
  WRT_fn_vPutU32(p_stFile, 0);
  fn_vPutSectors(p_stFile, stC);
  fn_vPutHalos(p_stFile, stC);
  fn_vPutDecor(p_stFile, stC);
  fn_vPutLighting(p_stFile, stC);
  fn_vPutAnimPositions(p_stFile, stC);
  fn_vPutCameras(p_stFile, stC);
  fn_vPutTriggers(p_stFile, stC);
  fn_vPutSettings(p_stFile, stC);
  fn_vPutGridAndPits(p_stFile, stC);
}

// False means the file could not be created, and then nothing was written. The section writers
// return no status, so the result says nothing about them.
bool WRT_fn_bWriteCircuit(const char *szFileName, const stWrtCircuit &stCircuit) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat(szFileName, KSBF_eFormatCircuit, 1, &stFile)) return false;
  WRT_fn_vWriteCircuitStream(&stFile, stCircuit);
  KSBF_fn_vClose(&stFile);
  return true;
}

// ---- builders ----

int32_t WRT_fn_lEventType(const char *szName) { return fn_wFindEventTypeByName(szName); }

int32_t WRT_fn_lAddEventRecords(stWrtEvents &stEvents, const char *szName, const std::vector<uint8_t> &a_ucRecords) {
  const int32_t lIndex = WRT_fn_lEventType(szName);
  const stEventType &stType = Evenements[lIndex];
  // The search uses the registry's spelling of the name, the same one stored in a new entry, so
  // repeated calls for a type find one entry.
  auto it = std::find_if(stEvents.a_stTypes.begin(), stEvents.a_stTypes.end(),
                         [&](const stWrtEventType &stT) { return stT.szName == stType.szName; });
  if (it == stEvents.a_stTypes.end()) {
    stWrtEventType stNew;
    stNew.szName = stType.szName;
    stNew.ulSize = stType.uwParamSize;
    // Keep the listed types in registry order.
    auto itAt = std::find_if(stEvents.a_stTypes.begin(), stEvents.a_stTypes.end(), [&](const stWrtEventType &stT) {
      // Stops at the first greater name, so the insertion keeps ascending order: B goes between A
      // and C. A name greater than the rest goes to the end.
      return std::strcmp(stT.szName.c_str(), stType.szName) > 0;
    });
    // The insertion may move the vector's storage, so the iterator must be taken from its result.
    it = stEvents.a_stTypes.insert(itAt, stNew);
  }
  // Read before the new records are appended, so the old count is the index of the first new one.
  const int32_t lFirst = it->lCount;
  // A type without parameters stores no records; the test also prevents a division by zero below.
  if (it->ulSize > 0) {
    it->a_ucParams.insert(it->a_ucParams.end(), a_ucRecords.begin(), a_ucRecords.end());
    // The count is derived from the bytes held. With 8-byte records, 2 present and 24 bytes added,
    // it becomes 5 and the function returns 2. Pass whole records, as a partial one is not
    // counted.
    it->lCount = static_cast<int32_t>(it->a_ucParams.size() / it->ulSize);
  }
  return lFirst;
}

int32_t WRT_fn_lAddActionList(std::vector<stWrtAction> &a_stTable,
                              const std::vector<std::pair<int32_t, int32_t>> &a_xNodes) {
  // The links are absolute table indices, so they start from the current size. Adding 3 nodes to a
  // table of 4 creates nodes 4, 5 and 6 with links 5, 6 and -1, and returns 4.
  const int32_t lFirst = static_cast<int32_t>(a_stTable.size());
  for (size_t i = 0; i < a_xNodes.size(); ++i)
    a_stTable.push_back(
        {a_xNodes[i].first, a_xNodes[i].second, i + 1 < a_xNodes.size() ? lFirst + static_cast<int32_t>(i) + 1 : -1});
  // An empty list leaves the table alone and returns -1, the value that also ends a list.
  return a_xNodes.empty() ? -1 : lFirst;
}

stWrtTriggerLine WRT_fn_stMakeGate(stVector stEnd0, stVector stEnd1, tdrReal rBottom, tdrReal rTop) {
  stWrtTriggerLine stL;
  // The corners run round the rectangle: along the bottom, up at end 1 and back along the top. The
  // z of both ends is ignored in favour of rBottom and rTop.
  stL.a_stGeometry[0] = {stEnd0.x, stEnd0.y, rBottom};
  stL.a_stGeometry[1] = {stEnd1.x, stEnd1.y, rBottom};
  stL.a_stGeometry[2] = {stEnd1.x, stEnd1.y, rTop};
  stL.a_stGeometry[3] = {stEnd0.x, stEnd0.y, rTop};
  // Left normal of the gate direction: crossing from its right to its left is positive.
  const double dx = (stEnd1.x - static_cast<double>(stEnd0.x)) / 65536,
               dy = (stEnd1.y - static_cast<double>(stEnd0.y)) / 65536;
  const double l = std::sqrt(dx * dx + dy * dy);
  // Turning (dx, dy) into (-dy, dx) is a quarter turn to the left: a gate from (0, 0) to (4, 0)
  // gets the normal (0, 1). Ends that coincide have no direction, so the x axis is used instead of
  // dividing by zero.
  stL.a_stGeometry[4] = l > 0 ? stVector{fn_rFromFloat(-dy / l), fn_rFromFloat(dx / l), 0} : stVector{C_rOne, 0, 0};
  return stL;
}

stWrtTextureProject WRT_fn_stMakeCircuitProject(const std::string &szName, int32_t lNbRects) {
  stWrtTextureProject stP;
  stP.szName = szName;
  stP.lMode = 0;
  stP.a_aPalettes.push_back(WRT_fn_aMakeRampPalette());
  stWrtTexturePage stPage = WRT_fn_stMakePage8(1);
  // Sixteen is the limit of a 4 by 4 grid of 64-texel squares, and also of the texel values: each
  // texture has its own band of 16, from 80 to 95 for texture 5, and texture 15 ends at 255. A
  // larger request is cut to 16.
  for (int32_t i = 0; i < lNbRects && i < 16; ++i) {
    stWrtTextureRect stR;
    // Column and row come from the remainder and quotient by 4: texture 5 is in column 1, row 1,
    // and covers 64 to 127 both ways. The far edges are inclusive, hence the 63.
    stR.ulX0 = 64 * (i % 4);
    stR.ulY0 = 64 * (i / 4);
    stR.ulX1 = stR.ulX0 + 63;
    stR.ulY1 = stR.ulY0 + 63;
    // A pattern per texture so none is a plain colour.
    for (uint32_t y = stR.ulY0; y <= stR.ulY1; ++y)
      for (uint32_t x = stR.ulX0; x <= stR.ulX1; ++x)
        WRT_fn_vSetTexel8(stPage, static_cast<int>(x), static_cast<int>(y),
                          static_cast<uint8_t>(16 * i + ((x ^ y) & 15)));
    stPage.a_stRects.push_back(stR);
  }
  stP.a_stPages.push_back(stPage);
  return stP;
}

stWrtSector WRT_fn_stMakeFlatSector(tdrReal rX0, tdrReal rY0, tdrReal rSide, tdrReal rZ) {
  stWrtSector stS;
  // The corners run counter-clockwise seen from above when rSide is positive.
  const stVector a_stV[4] = {
      {rX0, rY0, rZ}, {rX0 + rSide, rY0, rZ}, {rX0 + rSide, rY0 + rSide, rZ}, {rX0, rY0 + rSide, rZ}};
  WRT_fn_vAddQuad(stS.stRoute, a_stV, C_ucContactGround, 0, 0x808080);
  // Normals and radius are derived from the object, so they must come after the quad has been
  // added.
  WRT_fn_vComputeVertexNormals(stS.stRoute);
  stS.stRoute.lRadius = WRT_fn_lObjectRadius(stS.stRoute.a_stVertices);
  // The route is flat, so the box is widened by C_rOne below and above; otherwise it would have no
  // height.
  stS.stBoxMin = {rX0, rY0, rZ - C_rOne};
  stS.stBoxMax = {rX0 + rSide, rY0 + rSide, rZ + C_rOne};
  return stS;
}

stWrtCircuit WRT_fn_stMinimalCircuit(const std::string &szName, std::vector<stWrtSector> a_stSectors) {
  stWrtCircuit stC;
  stC.szName = szName;
  stC.szTextureProject = "MiniTex";
  stC.stTextureProject = WRT_fn_stMakeCircuitProject("MiniTex", 1);
  // The count is taken before the move, which leaves the parameter without dependable contents,
  // and then gives each sector one empty list in both visibility tables.
  const size_t ulCount = a_stSectors.size();
  stC.a_stSectors = std::move(a_stSectors);
  stC.a_a_lVisible.assign(ulCount, {});
  stC.a_a_lVisibleAlt.assign(ulCount, {});
  stC.stSettings.szBackgroundProject = "MiniBack";
  stC.stSettings.stBackgroundProject = WRT_fn_stMakeCircuitProject("MiniBack", 1);
  stC.stSettings.stBackgroundPicture.ucFormat = 64;
  stC.stSettings.stBackgroundPicture.lWidth = 8;
  stC.stSettings.stBackgroundPicture.lHeight = 4;
  // The 32 pixels match the 8 by 4 size set above, and the largest value, 31 * 7 = 217, fits in a
  // byte.
  for (int32_t i = 0; i < 32; ++i) stC.stSettings.stBackgroundPicture.a_ucPixels.push_back(static_cast<uint8_t>(i * 7));
  stC.stSettings.szSkyProject = "MiniSky";
  stC.stSettings.stSkyProject = WRT_fn_stMakeCircuitProject("MiniSky", 1);
  return stC;
}

stWrtHalo WRT_fn_stHalo(stVector stPosition, float fHalfWidth, float fHalfHeight, float fAlpha, float fRed,
                        float fGreen, float fBlue, int32_t lKind) {
  stWrtHalo stH;
  stH.stPosition = stPosition;
  const float a_f[6] = {fHalfWidth, fHalfHeight, fAlpha, fRed, fGreen, fBlue};
  for (int i = 0; i < 6; ++i) {
    uint32_t ul;
    std::memcpy(&ul, &a_f[i], 4);
    // The bits of each float are stored low byte first whatever the host's byte order: 1.0 is
    // 0x3F800000 and becomes 00 00 80 3F. Value i takes bytes 4i to 4i + 3, so alpha is at 8 to
    // 11.
    for (int k = 0; k < 4; ++k) stH.a_ucParams[4 * i + k] = static_cast<uint8_t>(ul >> (8 * k));
  }
  stH.lKind = lKind;
  return stH;
}
