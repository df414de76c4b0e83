// The menu engine's error module: its id and the warnings its loaders and its 2D scene
// raise. Every code from 2 up is a warning: the operation returns its failure value.
#pragma once
#include <cstdint>

// 255 until the engine registers its modules with its memory blocks.
extern uint8_t g_ucMenuModuleId;
constexpr uint16_t C_uwMenuFatalBelow = 2;
constexpr uint16_t C_uwMenuErrAlloc = 3;
constexpr uint16_t C_uwMenuErrRead = 4;
constexpr uint16_t C_uwMenuErrOpen = 5;
constexpr uint16_t C_uwMenuErrFree = 6;
constexpr uint16_t C_uwMenuErrLayer = 7;
constexpr uint16_t C_uwMenuErrTransformStack = 8;

// Raises a warning of the engine's module.
void Menu_fn_vRaiseWarning(uint16_t uwCode);
// After a call of the memory manager: its pending error becomes the engine's uwCode.
bool Menu_fn_bTranslateMemoryError(uint16_t uwCode);
