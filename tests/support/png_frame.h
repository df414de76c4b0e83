// Frames compared with reference PNG files kept in the repository.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Reads an 8-bit RGB PNG (as the board writes them) into 3 bytes a pixel; false when the
// file is missing or not of that kind.
bool TST_fn_bReadPng(const std::string &szPath, int *p_iWidth, int *p_iHeight, std::vector<uint8_t> *p_v_ucRgb);

// Compares the board's back buffer with szReference pixel for pixel. The actual frame is
// written to szActual whatever the outcome, and a failure names both files. With
// ZARN_UPDATE_REFERENCES=1 in the environment the reference is rewritten instead.
::testing::AssertionResult TST_fn_xBackBufferMatches(const std::string &szReference, const std::string &szActual);
// The same with a buffer of the board (BRD_eBuffer): the front one holds the frame shown.
::testing::AssertionResult TST_fn_xBufferMatches(int iBuffer, const std::string &szReference,
                                                 const std::string &szActual);
// The same with 32-bit pixels (0x00RRGGBB, rows iWidth apart), such as a panel's picture.
::testing::AssertionResult TST_fn_xPixelsMatch(const std::vector<uint32_t> &a_ulPixels, int iWidth, int iHeight,
                                               const std::string &szReference, const std::string &szActual);
