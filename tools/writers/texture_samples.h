// Procedural textures of the sample installation: the circuit's project (road, grass,
// kerb, sky), the cars' project (livery and one far-car sprite per car), the overlay
// bank, the loading pictures and the display pictures.
#pragma once
#include <string>

#include "tools/writers/picture_files.h"
#include "tools/writers/texture_project.h"

// Rectangles of the circuit project's page 0.
constexpr int C_iSampleRoadX0 = 0, C_iSampleGrassX0 = 64, C_iSampleKerbX0 = 128;
constexpr int C_iSampleSkyY0 = 64;
constexpr int C_iSampleNbCars = 11;

stWrtTextureProject WRT_fn_stSampleCircuitTextures();
// Full form with the car-bank layout: one palette name and palette per car.
stWrtTextureProject WRT_fn_stSampleCarTextures();
// The body colour of sample car iCar (0..10), as entry 1 of its palette.
uint32_t WRT_fn_ulSampleCarBodyColour(int iCar);
// The car project's page 0: the livery (0..127 x 0..63) and the shadow beside it.
constexpr int C_iSampleLiveryPage = 0, C_iSampleShadowX0 = 128;
stWrtTextureProject WRT_fn_stSampleOverlayProject();
stWrtBankFont WRT_fn_stSampleOverlayFont();
// "Habilage.BP3", "TownImg.BIS" and "TextGame.BTX" of the installation the block-file
// layer currently writes into.
bool WRT_fn_bWriteSampleTextureFiles();

// Forgets every texture, project and palette loaded so far, so a harness (test,
// benchmark, driving program) can load an installation afresh in one process.
void WRT_fn_vForgetLoadedTextures();
