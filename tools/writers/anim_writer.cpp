// The animation file writer and the sample anims.
#include "tools/writers/anim_writer.h"

#include <cmath>

#include "core/ksbf.h"
#include "render/polygon.h"
#include "tools/writers/texture_samples.h"

// Writes an animation file as one forward stream and builds the sample content for it. The models
// and pit-box objects are written without a count ahead of them, so the caller must supply the
// number the reader expects. Frame and object counts go out as declared and are not compared with
// the transforms that follow. For the sample, WRT_fn_stSampleAnims assembles figures from
// fn_stFigure and pit-box objects, all of them made of boxes from WRT_fn_stAnimBox.
void WRT_fn_vWriteAnimsStream(stKSBFFile *p_stFile, const stWrtAnims &stA) {
  WRT_fn_vPutString(p_stFile, stA.szProject);
  WRT_fn_vWriteTextureProject(p_stFile, stA.stProject);
  // A declared count of 0 or more replaces the real one, while the loop below still writes the
  // teams in the list: with three teams, -1 writes 3 and 5 writes 5, followed by three teams
  // either way.
  WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(stA.llTeamCount >= 0 ? stA.llTeamCount : stA.a_xTeams.size()));
  WRT_fn_vPutU32(p_stFile, stA.ulSecondCount);
  for (const auto &xTeam : stA.a_xTeams) {
    WRT_fn_vPutString(p_stFile, xTeam.first);
    WRT_fn_vPutU32(p_stFile, xTeam.second);
  }
  for (uint32_t ul : stA.a_ulSettings) WRT_fn_vPutU32(p_stFile, ul);
  KSBF_fn_vWrite(stA.a_ucSettings.data(), stA.a_ucSettings.size(), p_stFile);
  for (const stWrtAnimModel &stM : stA.a_stModels) {
    WRT_fn_vPutU16(p_stFile, stM.uwFrames);
    WRT_fn_vPutU32(p_stFile, stM.ulObjectsPerFrame);
    // The list is written whole, so it should hold uwFrames times ulObjectsPerFrame entries: 24
    // frames of 4 objects make 96.
    for (const stTransform &stT : stM.a_stTransforms) {
      WRT_fn_vPutVector(p_stFile, stT.stPosition);
      WRT_fn_vPutMatrix(p_stFile, stT.stOrientation);
    }
    WRT_fn_vPutU32(p_stFile,
                   static_cast<uint32_t>(stM.llObjectCount >= 0 ? stM.llObjectCount : stM.a_stObjects.size()));
    for (const stWrtObject &stO : stM.a_stObjects) WRT_fn_vWriteObject(p_stFile, stO);
    KSBF_fn_vWrite(stM.a_ucExtra.data(), stM.a_ucExtra.size(), p_stFile);
    KSBF_fn_vWrite(stM.a_cPartMap.data(), stM.a_cPartMap.size(), p_stFile);
    WRT_fn_vPutU8(p_stFile, stM.ucSize);
    WRT_fn_vPutU8(p_stFile, stM.ucTeamSets);
    WRT_fn_vPutI32(p_stFile, stM.lFrameRate);
  }
  for (const stWrtPitObjectModel &stP : stA.a_stPitObjects) {
    WRT_fn_vWriteObject(p_stFile, stP.stObject);
    WRT_fn_vPutU8(p_stFile, stP.ucTeamSets);
  }
}

bool WRT_fn_bWriteAnims(const char *szFileName, const stWrtAnims &stAnims) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat(szFileName, KSBF_eFormatAnims, 1, &stFile)) return false;
  WRT_fn_vWriteAnimsStream(&stFile, stAnims);
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  return true;
}

namespace {

stVector fn_stV(double x, double y, double z) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

// Rotation about the lateral axis (y) by a.
stMatrix fn_stPitchMatrix(double a) {
  const tdrReal c = fn_rFromFloat(std::cos(a)), s = fn_rFromFloat(std::sin(a));
  return {{{c, 0, -s}, {0, C_rOne, 0}, {s, 0, c}}};
}

// A figure: body, head and two arms; the arms swing by the frame.
stWrtAnimModel fn_stFigure(uint32_t ulColour, uint8_t ucKind, int iFrames, double dSwing) {
  stWrtAnimModel stM;
  // The order here is the order of the four transforms pushed for each frame below. An arm is 0.7
  // high and centred at -0.35, so its top lies at z = 0 and it turns about the shoulder, not about
  // its middle.
  stM.a_stObjects = {
      WRT_fn_stAnimBox(0.4, 0.5, 1.1, 0.55, ulColour), WRT_fn_stAnimBox(0.25, 0.25, 0.25, 1.25, 0xE0C0A0),
      WRT_fn_stAnimBox(0.15, 0.15, 0.7, -0.35, ulColour), WRT_fn_stAnimBox(0.15, 0.15, 0.7, -0.35, ulColour)};
  stM.uwFrames = static_cast<uint16_t>(iFrames);
  stM.ulObjectsPerFrame = 4;
  stM.a_ucExtra[0] = ucKind;
  stM.ucSize = 1;
  // The body carries the team's colour.
  stM.a_cPartMap[0] = 0;
  stM.a_cPartMap[1] = 1;
  const stMatrix stI = {{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
  for (int f = 0; f < iFrames; ++f) {
    // One full sine period over the frames: with 24 frames and a swing of 1.2 the angle is 0 at
    // frame 0, 1.2 radians at frame 6 and -1.2 at frame 18. Frame 24 would repeat frame 0 and is
    // left out, so the motion loops evenly.
    const double a = dSwing * std::sin(2 * 3.14159265358979 * f / iFrames);
    stM.a_stTransforms.push_back({fn_stV(0, 0, 0), stI});
    stM.a_stTransforms.push_back({fn_stV(0, 0, 0), stI});
    // The arms hang from z = 1.05 on either side of the body and take opposite angles.
    stM.a_stTransforms.push_back({fn_stV(0, 0.33, 1.05), fn_stPitchMatrix(a)});
    stM.a_stTransforms.push_back({fn_stV(0, -0.33, 1.05), fn_stPitchMatrix(-a)});
  }
  return stM;
}

} // namespace

// The box reaches from dCentreZ - dZ / 2 to dCentreZ + dZ / 2, so it stands on z = 0 only when
// dCentreZ is half of dZ.
stWrtObject WRT_fn_stAnimBox(double dX, double dY, double dZ, double dCentreZ, uint32_t ulColour) {
  stWrtObject stO;
  const double x = dX / 2, y = dY / 2, z0 = dCentreZ - dZ / 2, z1 = dCentreZ + dZ / 2;
  // Corners 0 to 3 go round the bottom and 4 to 7 round the top, corner i + 4 lying above corner
  // i.
  const stVector c[8] = {fn_stV(-x, -y, z0), fn_stV(x, -y, z0), fn_stV(x, y, z0), fn_stV(-x, y, z0),
                         fn_stV(-x, -y, z1), fn_stV(x, -y, z1), fn_stV(x, y, z1), fn_stV(-x, y, z1)};
  // The corners of each face run so that its right-hand normal points outwards; reversing one row
  // would turn that face inwards.
  const int a_iFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto &f : a_iFaces) {
    const stVector q[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
    WRT_fn_vAddQuad(stO, q, C_ucFaceExists, 0, ulColour);
  }
  // Normals and radius come from the finished vertices, so both steps follow the loop.
  WRT_fn_vComputeVertexNormals(stO);
  stO.lRadius = WRT_fn_lObjectRadius(stO.a_stVertices);
  return stO;
}

stWrtAnims WRT_fn_stSampleAnims(const std::vector<std::string> &a_szTeams) {
  stWrtAnims stA;
  stA.stProject = WRT_fn_stSampleCircuitTextures();
  stA.stProject.szName = stA.szProject;
  for (size_t i = 0; i < a_szTeams.size(); ++i) stA.a_xTeams.push_back({a_szTeams[i], static_cast<uint32_t>(i)});
  stA.ulSecondCount = static_cast<uint32_t>(a_szTeams.size());
  // A marshal waving a flag and a spectator clapping.
  stA.a_stModels.push_back(fn_stFigure(0xF08020, 0, 24, 1.2));
  stA.a_stModels.push_back(fn_stFigure(0x3060C0, 0, 12, 0.6));
  // The crew: wheel changers, the two jacks, two helpers, the refueller, the release man.
  const uint32_t a_ulCrew[7] = {0xC02020, 0x202020, 0x202020, 0x808080, 0x808080, 0xE0E020, 0x20C020};
  // Seven crew figures after the two track figures make nine models; as the file holds no count,
  // number and order both matter.
  for (int r = 0; r < 7; ++r) {
    stWrtAnimModel stM = fn_stFigure(a_ulCrew[r], 1, 36, 0.9);
    stM.ucTeamSets = 1;
    stA.a_stModels.push_back(stM);
  }
  // Pit-box objects: a tyre stack, a tool trolley, a fuel rig, a sign board, a light and a wall.
  const double a_dBox[6][4] = {{0.7, 0.7, 0.9, 0x181818}, {1.0, 0.6, 0.9, 0x707080}, {0.6, 0.6, 1.8, 0xD0D020},
                               {1.8, 0.1, 0.8, 0xFFFFFF}, {0.2, 0.2, 2.5, 0x404040}, {4.0, 0.2, 1.2, 0xA0A0A0}};
  for (int k = 0; k < 6; ++k) {
    stWrtPitObjectModel stP;
    // Half the height as centre puts the object on the ground.
    stP.stObject = WRT_fn_stAnimBox(a_dBox[k][0], a_dBox[k][1], a_dBox[k][2], a_dBox[k][2] / 2,
                                    static_cast<uint32_t>(a_dBox[k][3]));
    stP.ucTeamSets = k == 3 ? 1 : 0;
    stA.a_stPitObjects.push_back(stP);
  }
  return stA;
}
