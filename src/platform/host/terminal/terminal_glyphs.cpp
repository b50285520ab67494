#include "platform/host/terminal/terminal_glyphs.h"

#include <langinfo.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/utf8.h"

namespace {

constexpr uint8_t firstAscii = 0x20;
constexpr uint8_t lastAscii = 0x7E;

// B0h..DFh, the shades, the single and double lines and the blocks, as VT100 graphics:
// shades the checkerboard, double lines the single ones, blocks the solid block.
constexpr uint8_t firstLineGlyph = 0xB0;
constexpr char vt100Graphics[] = "aaaxuuukkuxkjjjk" "mvwtqnttmlvwtqnv" "vwwmmllnnjl00000";
constexpr uint8_t lastLineGlyph = firstLineGlyph + sizeof vt100Graphics - 2;

// One column each: 00h..1Fh, then 7Fh..FFh. Letters lose their accents, lines and
// corners become - | + and =, shades and blocks #.
constexpr char lowStandIns[] = " oo******oooodd*" "><|!PS-|^v><L-^v";
constexpr char highStandIns[] = "^"
                                "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--%%!<>" "###|++++++|+++++"
                                "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFOOd8fen" "=+><||/~o..vn2# ";
constexpr uint8_t firstHigh = 0x7F;
static_assert(sizeof lowStandIns == 33 && sizeof highStandIns == 130, "a stand-in for every glyph outside ASCII");

// The glyph in the locale's character set, when it has it in one column; "" otherwise.
// The 7-bit locales (C, POSIX) have nothing past ASCII.
std::string inLocale(char32_t codePoint) {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0) return {};
    auto wide = static_cast<wchar_t>(codePoint);
    if (wcwidth(wide) != 1) return {};
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t n = std::wcrtomb(bytes, wide, &state);
    if (n == static_cast<size_t>(-1) || n == 0) return {};
    // A single byte in the C1 control range would act, not show.
    if (n == 1 && static_cast<uint8_t>(bytes[0]) < 0xA0) return {};
    return std::string(bytes, n);
}

// The ASCII character that stands in for a CP437 glyph.
char asciiStandIn(uint8_t byte) {
    if (byte >= firstAscii && byte <= lastAscii) return static_cast<char>(byte);
    return byte < firstAscii ? lowStandIns[byte] : highStandIns[byte - firstHigh];
}

}  // namespace

TerminalGlyphs::TerminalGlyphs(const TerminalCaps& caps, bool utf8) {
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        char32_t codePoint = cp437ToUnicode(byte);
        std::string& text = text_[b];
        if (utf8) {
            appendUtf8(text, codePoint);
        } else if (codePoint < 0x80) {
            text.assign(1, static_cast<char>(codePoint));
        } else {
            text = inLocale(codePoint);
            if (text.empty()) text.assign(1, asciiStandIn(byte));
        }
        GlyphOutput& screen = screen_[b];
        screen.bytes = text;
        if (!utf8 && byte >= firstLineGlyph && byte <= lastLineGlyph) {
            char terminal = caps.acs[static_cast<uint8_t>(vt100Graphics[byte - firstLineGlyph])];
            if (terminal != 0) {
                screen.bytes.assign(1, terminal);
                screen.lineDrawing = true;
            }
        }
    }
}
