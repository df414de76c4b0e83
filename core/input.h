// Input devices, player controls and typed codes.
#pragma once
#include <cstdint>

void fn_vDetectKeyboardLayout();
void fn_vPrepareTypedCodes();
void fn_vRecordTypedKey(uint8_t ucScanCode);

// Switches set by typed codes and read by the shell.
extern uint8_t g_bGammaKeyEnabled;
extern uint8_t g_bScreenshotKeyEnabled;
