// Keeps the game archive non-empty while folders are filled.
