#pragma once
// The program views: overview, detail screen, environment and parameter display.
#include <cstdint>
#include "console/text.h"
#include "scan/name_pool.h"
#include "scan/tables.h"

// A block's or program's name as a text to write.
inline Text nameText(NameRef name) { return Text(nameBytes(name), static_cast<int16_t>(name.length)); }

void drawOverview();
void showProgramDetail(int16_t program);
void drawEnvironment(int16_t program);
void drawParameters(int16_t program);

// Upper-case hex of the 16-bit pattern, zero-padded to width, never cut. Widths above
// hexWidthLimit give hexWidthLimit characters. The text stays valid until the next call.
constexpr int16_t hexWidthLimit = 16;
Text hexPadded(int16_t value, int16_t width);
