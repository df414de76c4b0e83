// Writer of the car bank.
#include "tools/writers/car_bank_writer.h"

#include <algorithm>

#include "core/ksbf.h"
#include "sim/carbank.h"

namespace {

// Builds a sample car bank and writes car banks to file. A model is a list of structures plus
// damage descriptions that name structures by index; driver records pick a model and a texture
// set, and a texture set colours a model's faces. WRT_fn_stSampleCarBank puts these together, and
// WRT_fn_bWriteCarBank sends them through the small helpers, low byte first. The file holds counts
// and no offsets, so the order of the writes is the format. Indices are not checked on the way out
// and must agree beforehand.
void fn_vU32(stKSBFFile *p_stFile, uint32_t ul) {
  const uint8_t a[4] = {static_cast<uint8_t>(ul), static_cast<uint8_t>(ul >> 8), static_cast<uint8_t>(ul >> 16),
                        static_cast<uint8_t>(ul >> 24)};
  KSBF_fn_vWrite(a, 4, p_stFile);
}
void fn_vI32(stKSBFFile *p_stFile, int32_t l) { fn_vU32(p_stFile, static_cast<uint32_t>(l)); }
void fn_vU16(stKSBFFile *p_stFile, uint16_t uw) {
  const uint8_t a[2] = {static_cast<uint8_t>(uw), static_cast<uint8_t>(uw >> 8)};
  KSBF_fn_vWrite(a, 2, p_stFile);
}
void fn_vU8(stKSBFFile *p_stFile, uint8_t uc) { KSBF_fn_vWrite(&uc, 1, p_stFile); }

void fn_vStructure(stKSBFFile *f, const stWrtCarStructure &s) {
  fn_vU32(f, static_cast<uint32_t>(s.a_aVertices.size()));
  for (const auto &v : s.a_aVertices)
    for (int32_t c : v) fn_vI32(f, c);
  // The totals go ahead of the faces, so they are counted in a pass of their own. A face without
  // exactly four vertices counts as a triangle: a box from fn_stBox writes 2 faces, 1 triangle, 1
  // quad.
  uint32_t ulTri = 0, ulQuad = 0;
  for (const stWrtCarFace &stFace : s.a_stFaces) (stFace.lNbVertices == 4 ? ulQuad : ulTri) += 1;
  fn_vU32(f, static_cast<uint32_t>(s.a_stFaces.size()));
  fn_vU32(f, ulTri);
  fn_vU32(f, ulQuad);
  for (const stWrtCarFace &stFace : s.a_stFaces) {
    KSBF_fn_vWriteString(stFace.szName.c_str(), f);
    fn_vI32(f, stFace.lNbVertices);
    for (int32_t l : stFace.a_lIndex) fn_vI32(f, l);
    for (int32_t l : stFace.a_lNormal) fn_vI32(f, l);
    KSBF_fn_vWriteString(stFace.szKeyword.c_str(), f);
    for (int32_t l : stFace.a_lBlock) fn_vI32(f, l);
    // A quad carries three more zero words than a triangle, 12 bytes, placed between the block and
    // the attributes. The reader has to know the vertex count to find the next face.
    if (stFace.lNbVertices == 4)
      for (int i = 0; i < 3; ++i) fn_vI32(f, 0);
    fn_vU32(f, stFace.ulAttributes);
  }
  // One normal per vertex, straight up, with 65536 standing for 1.0. No count is written, since it
  // equals the vertex count at the start of the structure.
  for (size_t i = 0; i < s.a_aVertices.size(); ++i) {
    fn_vI32(f, 0);
    fn_vI32(f, 0);
    fn_vI32(f, 65536);
  }
  fn_vI32(f, s.lRadius);
  for (int32_t l : s.a_lPrisme) fn_vI32(f, l);
}

// A part's damage record: its intact structure and companion, then the levels, each with its own
// item count. An item takes 8 bytes, and the casts keep the bits of negative numbers, so -1 goes
// out as 0xFFFF.
void fn_vEntry(stKSBFFile *f, const stWrtOODEntry &e) {
  fn_vU32(f, e.ulIntact);
  fn_vU32(f, e.ulIntactCompanion);
  fn_vU32(f, static_cast<uint32_t>(e.a_aLevels.size()));
  for (const auto &a_stItems : e.a_aLevels) {
    fn_vU32(f, static_cast<uint32_t>(a_stItems.size()));
    for (const stWrtOODItem &i : a_stItems) {
      fn_vU16(f, static_cast<uint16_t>(i.wStructure));
      fn_vU16(f, static_cast<uint16_t>(i.wHitKey));
      fn_vU32(f, i.ulCompanion);
    }
  }
}

void fn_vSetFaces(stKSBFFile *f, const std::vector<stWrtSetFace> &a_stFaces) {
  fn_vU32(f, static_cast<uint32_t>(a_stFaces.size()));
  for (const stWrtSetFace &stFace : a_stFaces) {
    fn_vU8(f, stFace.ucFlags);
    fn_vU32(f, stFace.ulValue);
    // Coordinates follow only for these two exact flag values; this is no bit test, so 0x50 would
    // write none. The sample sets use 0x10 and 0x20, so their faces take 5 bytes each.
    if (stFace.ucFlags == 0x40 || stFace.ucFlags == 0x60)
      for (int32_t l : stFace.a_lCoordinates) fn_vI32(f, l);
  }
}

// A flat box of half sizes (x, y, z) around (cx, cy, cz), in metres: one quad on top, one triangle in front.
stWrtCarStructure fn_stBox(double x, double y, double z, double cx, double cy, double cz, uint32_t ulColour) {
  // Metres to 16.16 fixed point, cut towards zero: 0.05 becomes 3276.
  const auto R = [](double d) { return static_cast<int32_t>(d * 65536.0); };
  stWrtCarStructure s;
  // Vertices 0 to 3 are the corners of the top; vertex 4 is the middle of the lower front edge,
  // which the triangle joins to the top corners 1 and 2.
  s.a_aVertices = {{R(cx - x), R(cy - y), R(cz + z)},
                   {R(cx + x), R(cy - y), R(cz + z)},
                   {R(cx + x), R(cy + y), R(cz + z)},
                   {R(cx - x), R(cy + y), R(cz + z)},
                   {R(cx + x), R(cy), R(cz - z)}};
  stWrtCarFace stTop;
  stTop.a_lIndex = {0, 1, 2, 3};
  stTop.a_lBlock[0] = static_cast<int32_t>(ulColour);
  stWrtCarFace stFront;
  stFront.lNbVertices = 3;
  // Three vertices are used; the fourth entry only fills the array, which is written whole for
  // triangles too.
  stFront.a_lIndex = {1, 4, 2, 0};
  stFront.a_lNormal = {65536, 0, 0};
  stFront.szKeyword = "GOURAUD";
  stFront.a_lBlock[0] = static_cast<int32_t>(ulColour);
  s.a_stFaces = {stTop, stFront};
  // The factor 1.8 is a little above the square root of 3, so the sphere around the box's centre
  // takes in its corners even for a cube: half size 0.1 has its corners at 0.173 and gets a radius
  // of 0.18.
  s.lRadius = R(std::max(x, std::max(y, z)) * 1.8);
  s.a_lPrisme = {R(x), R(y), R(z), s.lRadius, R(cx), R(cy), R(cz)};
  return s;
}

// Gives each level a single item with hit key 0 and no companion index but 0xFFFFFFFF: {27, 28,
// 29} makes three levels of one structure each.
stWrtOODEntry fn_stPart(uint32_t ulIntact, std::vector<int16_t> a_wLevels) {
  stWrtOODEntry e;
  e.ulIntact = ulIntact;
  for (int16_t w : a_wLevels) e.a_aLevels.push_back({stWrtOODItem{w, 0, 0xFFFFFFFFu}});
  return e;
}

} // namespace

stWrtCarModel WRT_fn_stSampleCarModel(const std::string &szName) {
  stWrtCarModel m;
  m.szName = szName;
  // Every structure the damage model names has its place: 2 the rear wing, 19 a loose wheel, 26 the nose,
  // 30 and 31 the body damaged on one side, 34 the engine cover and 46 the front wing; the places between
  // hold the damaged shapes of the parts and small fillers.
  m.a_stStructures.resize(47, fn_stBox(0.1, 0.1, 0.1, 0.0, 0.0, 0.3, 0x404040));
  m.a_stStructures[0] = fn_stBox(2.0, 0.8, 0.3, 0.0, 0.0, 0.35, 0xC02020);
  m.a_stStructures[1] = fn_stBox(0.3, 0.9, 0.05, 2.2, 0.0, 0.15, 0xC02020);
  m.a_stStructures[2] = fn_stBox(0.3, 0.6, 0.05, -2.1, 0.0, 0.9, 0xC02020);
  for (int i = 0; i < 4; ++i) {
    // Wheels 0 and 2 are at the front, 1 and 3 at the rear; 0 and 1 lie on the -y side. The
    // intact, punctured and bent shapes of wheel i sit at 3 + i, 9 + i and 13 + i, which the wheel
    // entries below rely on.
    const double dX = i & 1 ? -1.5 : 1.5, dY = i < 2 ? -0.8 : 0.8;
    m.a_stStructures[3 + i] = fn_stBox(0.33, 0.15, 0.33, dX, dY, 0.33, 0x202020);
    m.a_stStructures[9 + i] = fn_stBox(0.33, 0.15, 0.28, dX, dY, 0.28, 0x202020);  // punctured
    m.a_stStructures[13 + i] = fn_stBox(0.33, 0.15, 0.33, dX, dY, 0.33, 0x303030); // bent
  }
  m.a_stStructures[7] = fn_stBox(2.0, 0.8, 0.25, 0.0, 0.0, 0.3, 0x602020);
  m.a_stStructures[8] = fn_stBox(0.3, 0.3, 0.1, 0.0, 0.0, 0.0, 0x404040);
  m.a_stStructures[17] = fn_stBox(0.3, 0.6, 0.05, -2.1, 0.0, 0.85, 0x802020); // rear wing bent
  // Built around the origin, unlike the mounted wheels, whose vertices already include their place
  // on the car.
  m.a_stStructures[19] = fn_stBox(0.33, 0.15, 0.33, 0.0, 0.0, 0.0, 0x202020);
  m.a_stStructures[26] = fn_stBox(0.5, 0.3, 0.15, 1.9, 0.0, 0.3, 0xC02020);
  m.a_stStructures[27] = fn_stBox(0.3, 0.8, 0.05, 2.1, 0.0, 0.15, 0x802020); // front wing bent
  m.a_stStructures[28] = fn_stBox(0.5, 0.3, 0.15, 1.9, 0.0, 0.3, 0x802020);  // nose without its wing
  m.a_stStructures[29] = fn_stBox(0.2, 0.3, 0.15, 1.6, 0.0, 0.3, 0x602020);  // stub without the nose
  // Both bodies are narrower than the intact one and shifted: 30 covers y from -0.6 to 0.8 and 31
  // from -0.8 to 0.6, so each lacks 0.2 on one side.
  m.a_stStructures[30] = fn_stBox(2.0, 0.7, 0.25, 0.0, 0.1, 0.3, 0x602020);
  m.a_stStructures[31] = fn_stBox(2.0, 0.7, 0.25, 0.0, -0.1, 0.3, 0x602020);
  m.a_stStructures[32] = fn_stBox(1.8, 0.7, 0.2, 0.0, 0.0, 0.25, 0x401010); // wreck
  m.a_stStructures[34] = fn_stBox(0.8, 0.4, 0.2, -0.8, 0.0, 0.75, 0xC02020);
  m.a_stStructures[35] = fn_stBox(0.6, 0.15, 0.15, -0.6, 0.7, 0.3, 0xC02020);  // side pod +y
  m.a_stStructures[36] = fn_stBox(0.6, 0.15, 0.15, -0.6, -0.7, 0.3, 0xC02020); // side pod -y
  m.a_stStructures[37] = fn_stBox(0.5, 0.12, 0.12, -0.6, 0.7, 0.25, 0x802020);
  m.a_stStructures[38] = fn_stBox(0.5, 0.12, 0.12, -0.6, -0.7, 0.25, 0x802020);
  m.a_stStructures[39] = fn_stBox(0.1, 0.3, 0.1, -2.0, 0.0, 0.6, 0x602020); // rear stub without the wing
  m.a_stStructures[46] = fn_stBox(0.3, 0.9, 0.05, 2.2, 0.0, 0.15, 0xC02020);
  stWrtOODDesc d;
  d.ulValue = 0;
  // Body entries: 0 main body (damaged per side, wrecked), 1 front (wing bent, wing off, nose off), 2 rear
  // (wing bent, wing off), 3 and 4 spare, 5 and 6 the side pods.
  stWrtOODEntry stMain = fn_stPart(0, {7, 32});
  // fn_stPart allows one item per level, so the first level is replaced by three with the hit keys
  // 1, 2 and 4. The second level stays the wreck, 32.
  stMain.a_aLevels[0] = {stWrtOODItem{30, 1, 0xFFFFFFFFu}, stWrtOODItem{31, 2, 0xFFFFFFFFu},
                         stWrtOODItem{7, 4, 0xFFFFFFFFu}};
  // The position in this list is the entry number, so the spare entries have to stay to keep the
  // side pods at 5 and 6.
  d.a_stMain = {stMain,
                fn_stPart(1, {27, 28, 29}),
                fn_stPart(2, {17, 39}),
                fn_stPart(0, {0}),
                fn_stPart(0, {0}),
                fn_stPart(35, {37}),
                fn_stPart(36, {38})};
  // Wheels: punctured, bent, off (the loose wheel keeps its own shape).
  for (int16_t i = 0; i < 4; ++i)
    d.a_stWheel.push_back(
        fn_stPart(static_cast<uint32_t>(3 + i),
                  {static_cast<int16_t>(9 + i), static_cast<int16_t>(13 + i), static_cast<int16_t>(3 + i)}));
  m.a_stDescs = {d, d};
  return m;
}

// Follows the model structure by structure and face by face, so a set fits only a model with the
// same faces in the same order. Quads and triangles go to separate lists, each in face order.
stWrtTextureSet WRT_fn_stSampleTextureSet(const stWrtCarModel &stModel, int32_t lLivery) {
  stWrtTextureSet stSet;
  stSet.szName = "Livery " + std::to_string(lLivery + 1);
  // Livery 0 gets 0x203040 and livery 1 gets 0x5A8F57; the mask keeps the result within 24 bits.
  const uint32_t ulColour = static_cast<uint32_t>((lLivery * 0x3A5F17 + 0x203040) & 0xFFFFFF);
  for (const stWrtCarStructure &s : stModel.a_stStructures) {
    stWrtSetStructure stDesc;
    for (const stWrtCarFace &f : s.a_stFaces) {
      stWrtSetFace stFace;
      stFace.ucFlags = f.szKeyword == "GOURAUD" ? 0x20 : 0x10;
      stFace.ulValue = ulColour;
      (f.lNbVertices == 4 ? stDesc.a_stQuads : stDesc.a_stTriangles).push_back(stFace);
    }
    stSet.a_stStructures.push_back(stDesc);
  }
  return stSet;
}

stWrtCarBank WRT_fn_stSampleCarBank(int32_t lDrivers, int32_t lLiveries, const std::string &szProject) {
  stWrtCarBank b;
  b.stProject.szName = szProject;
  b.stProject.lMode = 0;
  b.stProject.bCarBank = true;
  for (int32_t i = 0; i < lLiveries; ++i) b.stProject.a_szCarPaletteNames.push_back("L" + std::to_string(i));
  tdaWrtPalette aPalette = WRT_fn_aMakeRampPalette();
  b.stProject.a_aPalettes = {aPalette};
  stWrtTexturePage stPage = WRT_fn_stMakePage8(3);
  stWrtTextureRect stRect;
  stRect.ulX1 = 7;
  stRect.ulY1 = 7;
  stPage.a_stRects = {stRect};
  b.stProject.a_stPages = {stPage};
  b.a_stModels = {WRT_fn_stSampleCarModel("F1")};
  // Drivers share liveries in pairs: with three liveries, drivers 0 and 1 take 0, drivers 2 and 3
  // take 1, and driver 6 starts again at 0. Without liveries the index is 0 and the division is
  // not made.
  for (int32_t d = 0; d < lDrivers; ++d)
    b.a_stRecords.push_back(
        {"CAR" + std::to_string(d), 0, static_cast<uint32_t>(lLiveries > 0 ? (d / 2) % lLiveries : 0)});
  // Needs the model stored above. One set per livery keeps the records' indices within the list
  // when there is at least one livery.
  for (int32_t j = 0; j < lLiveries; ++j) b.a_stSets.push_back(WRT_fn_stSampleTextureSet(b.a_stModels[0], j));
  return b;
}

bool WRT_fn_bWriteCarBank(const char *szFileName, const stWrtCarBank &b) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat(szFileName, KSBF_eFormatCarBank, 1, &stFile)) return false;
  fn_vU32(&stFile, C_ulCarBankFormatWord);
  WRT_fn_vWriteTextureProject(&stFile, b.stProject);
  fn_vU32(&stFile, static_cast<uint32_t>(b.a_stModels.size()));
  for (const stWrtCarModel &m : b.a_stModels) {
    KSBF_fn_vWriteString(m.szName.c_str(), &stFile);
    fn_vU32(&stFile, static_cast<uint32_t>(m.a_stStructures.size()));
    for (const stWrtCarStructure &s : m.a_stStructures) fn_vStructure(&stFile, s);
    fn_vU32(&stFile, static_cast<uint32_t>(m.a_stDescs.size()));
    for (const stWrtOODDesc &d : m.a_stDescs) {
      // Both entry counts are 16-bit and stand together ahead of the value; the body entries then
      // precede the wheel entries.
      fn_vU16(&stFile, static_cast<uint16_t>(d.a_stMain.size()));
      fn_vU16(&stFile, static_cast<uint16_t>(d.a_stWheel.size()));
      fn_vU32(&stFile, d.ulValue);
      for (const stWrtOODEntry &e : d.a_stMain) fn_vEntry(&stFile, e);
      for (const stWrtOODEntry &e : d.a_stWheel) fn_vEntry(&stFile, e);
    }
  }
  // No count goes ahead of the records, unlike the models and the sets; it is written as the last
  // word of the file.
  for (const stWrtModelRecord &r : b.a_stRecords) {
    KSBF_fn_vWriteString(r.szName.c_str(), &stFile);
    fn_vU32(&stFile, r.ulModel);
    fn_vU32(&stFile, r.ulTextureSet);
  }
  fn_vU32(&stFile, static_cast<uint32_t>(b.a_stSets.size()));
  for (const stWrtTextureSet &s : b.a_stSets) {
    KSBF_fn_vWriteString(s.szName.c_str(), &stFile);
    fn_vU32(&stFile, static_cast<uint32_t>(s.a_stStructures.size()));
    for (const stWrtSetStructure &d : s.a_stStructures) {
      // Triangles come before quads, each list with its own count.
      fn_vSetFaces(&stFile, d.a_stTriangles);
      fn_vSetFaces(&stFile, d.a_stQuads);
    }
  }
  // A negative lModelTableCount stands for the real number of records; other values are written as
  // declared.
  fn_vU32(&stFile,
          static_cast<uint32_t>(b.lModelTableCount < 0 ? static_cast<long>(b.a_stRecords.size()) : b.lModelTableCount));
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
  return true;
}
