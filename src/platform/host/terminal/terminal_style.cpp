#include "platform/host/terminal/terminal_style.h"

namespace {

constexpr uint8_t foregroundMask = 0x0F;
constexpr uint8_t backgroundMask = 0x07;
constexpr int backgroundShift = 4;
constexpr uint8_t blinkBit = 0x80;
constexpr int brightBit = 0x08;
constexpr int8_t pcBlack = 0;

// PC order: black blue green cyan red magenta brown grey; ANSI: black red green yellow blue magenta cyan white.
constexpr int8_t pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// PC palette number 0..15 (blue is 1, red 4) to the terminal's (red is 1, blue 4).
int terminalColour(int pcColour) { return pcToAnsi[pcColour & 7] + (pcColour & brightBit); }

}  // namespace

CellStyle styleOf(uint8_t attribute, ColourMode mode) {
    int foreground = attribute & foregroundMask;
    int background = (attribute >> backgroundShift) & backgroundMask;
    CellStyle s;
    s.blink = (attribute & blinkBit) != 0;
    switch (mode) {
        case ColourMode::sixteen:
            s.foreground = static_cast<int8_t>(terminalColour(foreground));
            s.background = static_cast<int8_t>(terminalColour(background));
            break;
        case ColourMode::eight:
            s.foreground = static_cast<int8_t>(terminalColour(foreground & 7));
            s.background = static_cast<int8_t>(terminalColour(background));
            s.bold = (foreground & brightBit) != 0;
            break;
        case ColourMode::mono:
            // A light background reads as reverse video, a bright foreground as bold;
            // text in its own background colour stays invisible.
            s.reverse = background != pcBlack;
            s.bold = (foreground & brightBit) != 0;
            s.hidden = foreground == background;
            break;
    }
    return s;
}
