// Start-up settings, language, data-file locator and the start-up services
// called by the program entry.
#pragma once
#include <cstdint>

extern char g_szInstallDir[256];
extern char g_szIniFile[256];
extern char g_szLanguage[32];
extern int32_t g_lCpuClass;
extern uint8_t g_ucPixelFormat;

void fn_vReadStartupSettings(char *szCommandLine);
void fn_vDetectCpuClass();
void fn_vCheckGlideVertexLayout();
void fn_vBuildPixelConversionTable();
// The insert-CD box; runs on the main thread (user message 1077). 1 (OK) to try again.
long fn_lAskForGameCd();
