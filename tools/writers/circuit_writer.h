// Writer of circuit files ("TR6"): every section in file order, from a description
// that mirrors the file. It writes whatever it is given (counts are the sizes of the
// vectors), so malformed circuits can be made for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/writers/object_writer.h"
#include "tools/writers/picture_files.h"
#include "tools/writers/texture_project.h"

struct stWrtAction {
  int32_t lType = 0;  // index in the sorted registry
  int32_t lParam = 0; // record index of the type
  int32_t lNext = -1; // node index in the same table, -1 ends
};

struct stWrtEventType {
  std::string szName;
  uint32_t ulSize = 0;
  int32_t lCount = 0;
  std::vector<uint8_t> a_ucParams; // ulSize x lCount bytes (zeros when short)
};

struct stWrtEvents {
  std::vector<stWrtEventType> a_stTypes; // in registry order
  std::vector<stWrtAction> a_stMacroTable;
  std::vector<int32_t> a_lMacros; // per macro: the first node of its list
  std::vector<int32_t> a_lInit, a_lActivate, a_lDeactivate;
  std::vector<std::pair<int32_t, int32_t>> a_xReplace, a_xSwap;
};

struct stWrtArcs {
  bool bPresent = false;
  uint32_t ulLapStamp = 0;
  uint32_t ulMainArcs = 0;
  std::vector<std::array<int32_t, 20>> a_aPoints; // w0..w19
  std::vector<std::array<int32_t, 15>> a_aArcs;   // a0..a14
};

struct stWrtSector {
  stWrtObject stRoute;
  bool bIdeal = false;
  stWrtObject stIdeal;
  stVector stBoxMin{}, stBoxMax{};
  std::vector<int32_t> a_lPatchQuads;
  std::vector<std::array<float, 21>> a_aPatches;
};

struct stWrtHalo {
  stVector stPosition{};
  std::array<uint8_t, 24> a_ucParams{};
  int32_t lKind = 0;
};
// A halo with its half sizes, alpha and colour (floats as the section stores them).
stWrtHalo WRT_fn_stHalo(stVector stPosition, float fHalfWidth, float fHalfHeight, float fAlpha, float fRed,
                        float fGreen, float fBlue, int32_t lKind);

// An event link of a placed object: object-event action index (-1 none) and its value.
struct stWrtLink {
  int32_t lAction = -1;
  int32_t lValue = 0;
};

struct stWrtPlaced {
  int32_t lModel = 0;
  std::vector<stWrtLink> a_stLinks;
  stVector stPosition{};
  stMatrix stOrientation{{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
};

struct stWrtDecorModel {
  std::string szName;
  stWrtTextureProject stTexture; // packed form
  uint32_t ulFaceForm = 0;
  stWrtOldObject stObject;
  stPrisme stPrism{};
  tdrReal rMass = 0;
  stVector stInertia{};
  int32_t lResistance = 0;
  tdrReal rFriction = 0;
  std::vector<stContact> a_stContacts;
};

struct stWrtEnv {
  bool bPresent = false;
  std::vector<stWrtAction> a_stObjectActions;
  std::vector<stWrtDecorModel> a_stModels;
  std::vector<stWrtPlaced> a_stMovables;
  std::vector<std::vector<stWrtPlaced>> a_a_stSectorDecor; // one list per sector
};

struct stWrtLight {
  int32_t lKind = 0;
  stVector stPosition{};
  stMatrix stOrientation{{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
  tdrReal rRange = 0;
  int32_t lValue = 0;
  int32_t lFalloff = 0;
  tdrReal rCone = 0;
};

struct stWrtLum {
  bool bPresent = false;
  int32_t lValue = 0;
  stVector stDirection{0, 0, -C_rOne};
  std::array<int32_t, 4> a_lValues{};
  std::array<int32_t, 3> a_lRenderValues{};
  std::vector<stWrtLight> a_stGlobal;
  std::vector<std::vector<stWrtLight>> a_a_stSectors; // its size is the array count written
};

struct stWrtAnimPosition {
  int16_t wValue = 0;
  uint32_t ulModel = 0;
  uint32_t ulPoint = 0;
  stVector stPosition{};
  stMatrix stOrientation{{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
};

struct stWrtCamera {
  stVector stPosition{};
  stVector stAngles{};
  std::array<int32_t, 3> a_lWords{}; // file order: spare, field of view, zoom distance
};
struct stWrtCameraSet {
  std::vector<std::array<int32_t, 4>> a_aEntries; // mode, view type, forward, backward
  // With the format's camera-number bit, each entry's camera (entry k shows camera k
  // where the list is short).
  std::vector<int32_t> a_lCameras;
  std::vector<std::array<int32_t, 4>> a_aLines; // line, a, b, d (the closing -1 is added)
};
struct stWrtCameras {
  bool bPresent = false;
  uint32_t ulFormat = 0;
  std::vector<stWrtCamera> a_stCameras;
  std::vector<stWrtCameraSet> a_stSets;
};

struct stWrtTriggerLine {
  std::array<stVector, 5> a_stGeometry{}; // bottom 0, bottom 1, top 1, top 0, normal
  int32_t lPositive = -1, lNegative = -1;
};
struct stWrtTimingPoint {
  int32_t lLine = 0;
  std::array<uint8_t, 28> a_ucRest{};
};
struct stWrtTriggers {
  std::string szSetName = "NEANT";
  std::vector<stWrtAction> a_stActions;
  std::vector<stWrtTriggerLine> a_stLines;
  std::vector<stWrtTimingPoint> a_stTiming;
  std::vector<stWrtAction> a_stPhaseActions;
  std::vector<std::pair<std::string, int32_t>> a_xPhases;
};

struct stWrtSettings {
  std::array<int32_t, 4> a_lViewDistances{};
  uint32_t ulBackgroundFlag = 0;
  uint32_t ulClearColour = 0;
  std::string szBackgroundProject;
  stWrtTextureProject stBackgroundProject;
  stWrtPicture stBackgroundPicture;
  std::array<int32_t, 8> a_lSky{};
  std::string szSkyProject;
  stWrtTextureProject stSkyProject;
};

struct stWrtStartPosition {
  stVector stPosition{}, stDirection{};
  std::array<int32_t, 3> a_lRest{};
};
struct stWrtProfile {
  std::string szName;
  int32_t lProfile0 = 0;
  std::array<uint8_t, 4> a_ucBytes{};
  int32_t lProfile1 = 0;
};
struct stWrtPitBox {
  stVector stPosition{}, stDirection{};
  std::string szTeam;
};

struct stWrtCircuit {
  uint32_t ulFormatWord = 556;
  stWrtEvents stEvents;
  stWrtArcs stArcs;
  std::string szName;
  std::string szTextureProject;
  stWrtTextureProject stTextureProject;
  std::string szEndMarker = "FINPROJTEX";
  std::vector<stWrtSector> a_stSectors;
  std::vector<std::vector<int32_t>> a_a_lVisible, a_a_lVisibleAlt; // entries in sector order
  bool bHalos = false;
  std::vector<std::vector<stWrtHalo>> a_a_stHalos; // one list per sector
  stWrtEnv stEnv;
  stWrtLum stLum;
  bool bAnimPositions = false;
  std::vector<stWrtAnimPosition> a_stAnimPositions;
  stWrtCameras stCameras;
  stWrtTriggers stTriggers;
  stWrtSettings stSettings;
  std::vector<stWrtStartPosition> a_stGrid;
  bool bProfiles = false;
  std::vector<stWrtProfile> a_stProfiles;
  std::vector<stWrtPitBox> a_stPitBoxes;
  std::array<std::array<int32_t, 3>, 16> a_aBackground{};
};

// Writes szFileName ("Name.TR6") into the circuits folder of the installation.
bool WRT_fn_bWriteCircuit(const char *szFileName, const stWrtCircuit &stCircuit);
// Writes the stream of a circuit on an open block file.
void WRT_fn_vWriteCircuitStream(stKSBFFile *p_stFile, const stWrtCircuit &stCircuit);
// Writes one section of a circuit alone: its anim positions, its track cameras.
void WRT_fn_vWriteAnimPositions(stKSBFFile *p_stFile, const stWrtCircuit &stCircuit);
void WRT_fn_vWriteCameras(stKSBFFile *p_stFile, const stWrtCircuit &stCircuit);

// ---- builders of the usual shapes ----

// Index of a type in the sorted registry (the registry must be built).
int32_t WRT_fn_lEventType(const char *szName);
// Adds (or finds) a listed type with its records; the list is kept in registry order.
// Returns the index of the first new record.
int32_t WRT_fn_lAddEventRecords(stWrtEvents &stEvents, const char *szName, const std::vector<uint8_t> &a_ucRecords);
// A list of nodes in a table, each passing to the next; returns its first node.
int32_t WRT_fn_lAddActionList(std::vector<stWrtAction> &a_stTable,
                              const std::vector<std::pair<int32_t, int32_t>> &a_xNodes);
// A vertical gate from (x0, y0) to (x1, y1), bottom z0, top z1; positive along the left normal of the gate.
stWrtTriggerLine WRT_fn_stMakeGate(stVector stEnd0, stVector stEnd1, tdrReal rBottom, tdrReal rTop);
// A small valid texture project: one 8-bit page holding lNbRects square textures of 64 texels.
stWrtTextureProject WRT_fn_stMakeCircuitProject(const std::string &szName, int32_t lNbRects);
// A minimal circuit: no events, no arcs, the given sectors with every list empty, NEANT
// trigger lines, small embedded projects and picture; sections absent.
stWrtCircuit WRT_fn_stMinimalCircuit(const std::string &szName, std::vector<stWrtSector> a_stSectors);
// A flat square sector route at height z of side rSide with its box.
stWrtSector WRT_fn_stMakeFlatSector(tdrReal rX0, tdrReal rY0, tdrReal rSide, tdrReal rZ);
