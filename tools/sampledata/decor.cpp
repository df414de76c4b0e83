// Movable decor of the sample circuit: traffic cones along the verge of the first
// straight that a car can knock over, and advertising boards that break at the first
// real hit (little resistance), placed through the circuit writers.
#include "tools/writers/circuit_writer.h"
#include "tools/writers/object_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

// A box model standing on its base, contacts at the four base corners.
stWrtDecorModel fn_stMovableModel(const char *szName, double dX, double dY, double dZ, uint32_t ulColour, double dMass,
                                  int32_t lResistance) {
  const tdrReal rX = fn_rFromFloat(dX), rY = fn_rFromFloat(dY), rZ = fn_rFromFloat(dZ), rMass = fn_rFromFloat(dMass);
  stWrtDecorModel stM;
  stM.szName = szName;
  stM.stTexture = WRT_fn_stSampleCircuitTextures();
  stM.stObject = WRT_fn_stMakeOldBox(rX, rY, rZ, ulColour);
  stM.stPrism = {rX / 2, rY / 2, rZ / 2, stM.stObject.lRadius, {0, 0, rZ / 2}};
  stM.rMass = rMass;
  // Inertia as the step reads it: plain numbers, about mass x size^2 / 12.
  stM.stInertia = {static_cast<int32_t>(dMass * (dY * dY + dZ * dZ) / 12) + 1,
                   static_cast<int32_t>(dMass * (dX * dX + dZ * dZ) / 12) + 1,
                   static_cast<int32_t>(dMass * (dX * dX + dY * dY) / 12) + 1};
  stM.lResistance = lResistance;
  stM.rFriction = C_rOne / 2;
  for (int k = 0; k < 4; ++k) {
    stContact stC{};
    stC.rRadius = C_rOne / 20;
    stC.stLocal = {(k & 1) ? rX / 2 : -rX / 2, (k & 2) ? rY / 2 : -rY / 2, 0};
    stC.rMass = rMass / 4;
    stM.a_stContacts.push_back(stC);
  }
  return stM;
}

stWrtPlaced fn_stPlace(int32_t lModel, double x, double y) {
  stWrtPlaced stP;
  stP.lModel = lModel;
  stP.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), 0};
  return stP;
}

} // namespace

// Six cones and two boards on the right-hand verge of the first straight.
void fn_vAddSampleDecor(stWrtCircuit &stC) {
  stWrtEnv &stEnv = stC.stEnv;
  stEnv.bPresent = true;
  const int32_t lCone = static_cast<int32_t>(stEnv.a_stModels.size());
  stEnv.a_stModels.push_back(fn_stMovableModel("Cone\\CIRCUIT", 0.4, 0.4, 0.7, 0xF06010, 4.0, 200));
  const int32_t lBoard = static_cast<int32_t>(stEnv.a_stModels.size());
  stEnv.a_stModels.push_back(fn_stMovableModel("Board\\CIRCUIT", 0.2, 2.0, 1.0, 0xE0E0E0, 20.0, 10));
  for (int i = 0; i < 6; ++i) stEnv.a_stMovables.push_back(fn_stPlace(lCone, 240.0 + 3.0 * i, -8.0));
  for (int i = 0; i < 2; ++i) stEnv.a_stMovables.push_back(fn_stPlace(lBoard, 300.0 + 6.0 * i, -10.0));
}
