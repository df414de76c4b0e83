// An open board window with empty texture tables, as the tests that load textures need.
#pragma once

// Empties the texture, palette and project tables the loaders fill.
void TST_fn_vResetTextureTables();

// Opens the board's default window with the texture defaults and empty tables.
void TST_fn_vOpenTextureBoard();
