#pragma once
// The frame the overview and the detail screen share: row 1 is the title bar and is
// left alone, rows 2..22 are the work area, row 23 the key-hint bar.
#include <cstdint>

// Rows 2..22 cleared; colours 7 on 0 left in force. The key-hint bar keeps what it shows
// until startHint, which the screen ends with.
void drawFrame();
// The key-hint bar emptied, then "[F1] Help/instrukties     [" written from column 2
// in 0 on 7; the caller writes the rest of its hint.
void startHint();
