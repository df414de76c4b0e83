// Writer of the car bank "Z9TDC.GRS": the cars' texture project, the 3D car models
// (structures in the older object layout with their prisms, part descriptors), the
// model-table records, the texture sets and the model-table count. Counts are
// written as given, so malformed banks can be made for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/texture_project.h"

struct stWrtCarFace {
  std::string szName = "F";
  int32_t lNbVertices = 4;
  std::array<int32_t, 4> a_lIndex{};
  std::array<int32_t, 3> a_lNormal{0, 0, 65536};
  std::string szKeyword = "FLAT";
  std::array<int32_t, 10> a_lBlock{}; // colour, or page and coordinates
  uint32_t ulAttributes = 0;
};
struct stWrtCarStructure {
  std::vector<std::array<int32_t, 3>> a_aVertices; // 16.16
  std::vector<stWrtCarFace> a_stFaces;
  int32_t lRadius = 65536;
  std::array<int32_t, 7> a_lPrisme{}; // half x, y, z, radius, centre x, y, z
};
struct stWrtOODItem {
  int16_t wStructure = 0;
  int16_t wHitKey = 0;
  uint32_t ulCompanion = 0xFFFFFFFFu;
};
struct stWrtOODEntry {
  uint32_t ulIntact = 0;
  uint32_t ulIntactCompanion = 0xFFFFFFFFu;
  std::vector<std::vector<stWrtOODItem>> a_aLevels;
};
struct stWrtOODDesc {
  uint32_t ulValue = 0;
  std::vector<stWrtOODEntry> a_stMain;
  std::vector<stWrtOODEntry> a_stWheel;
};
struct stWrtCarModel {
  std::string szName;
  std::vector<stWrtCarStructure> a_stStructures;
  std::vector<stWrtOODDesc> a_stDescs;
};
struct stWrtSetFace {
  uint8_t ucFlags = 0x10;
  uint32_t ulValue = 0;
  std::vector<int32_t> a_lCoordinates; // 6 or 8 when the flags are 0x40 or 0x60
};
struct stWrtSetStructure {
  std::vector<stWrtSetFace> a_stTriangles;
  std::vector<stWrtSetFace> a_stQuads;
};
struct stWrtTextureSet {
  std::string szName;
  std::vector<stWrtSetStructure> a_stStructures;
};
struct stWrtModelRecord {
  std::string szName;
  uint32_t ulModel = 0;
  uint32_t ulTextureSet = 0;
};
struct stWrtCarBank {
  stWrtTextureProject stProject;
  std::vector<stWrtCarModel> a_stModels;
  std::vector<stWrtModelRecord> a_stRecords; // one per roster driver
  std::vector<stWrtTextureSet> a_stSets;
  long lModelTableCount = -1; // < 0: the number of records
};

// One car model: body, front and rear wings, four wheels, a damaged body and a
// debris piece, and the part structure that shows them by damage level.
stWrtCarModel WRT_fn_stSampleCarModel(const std::string &szName);
// Livery j of the sample model: every face in its own colour.
stWrtTextureSet WRT_fn_stSampleTextureSet(const stWrtCarModel &stModel, int32_t lLivery);
// A bank of the sample model, lLiveries texture sets and lDrivers records (driver d: livery d / 2).
stWrtCarBank WRT_fn_stSampleCarBank(int32_t lDrivers, int32_t lLiveries, const std::string &szProject);
// Written through the block-file layer into the cars folder of the installation.
bool WRT_fn_bWriteCarBank(const char *szFileName, const stWrtCarBank &stBank);
