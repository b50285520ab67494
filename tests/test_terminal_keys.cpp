// Bytes from a terminal to PC key words, as INT 16h gives them (scan << 8 | character).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/pc/key_names.h"
#include "platform/host/terminal/key_decoder.h"

namespace {

// A new decoder for each call, so nothing left pending can leak into the next case. thenTimeout is
// for input that may still be the start of something longer, such as a lone Esc.
std::vector<uint16_t> decode(const std::string& bytes, bool thenTimeout = false) {
    KeyDecoder d;
    std::vector<uint16_t> keys;
    d.feed(bytes, keys);
    if (thenTimeout) d.timeout(keys);
    return keys;
}

// what only labels a failure; bytes go in as the terminal sends them, and keys must come out in
// this order with nothing extra.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
};

// High byte scan code, low byte character: 1E61h is scan 1Eh with 'a' (61h). Function and cursor
// keys have 00h as their character.
constexpr uint16_t esc = 0x011B;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t up = 0x4800;
constexpr uint16_t keyA = 0x1E61;

// No timeout follows these bytes, so every row must be complete in itself. Some literals are
// split, as in "\x1B" "1", because a hex escape would otherwise take the following digit or letter
// a to f as part of its number. The swallowed and dropped rows end in a plain a, which shows that
// decoding picks up again at the right byte.
const Case cases[] = {
    {"letters carry their scan codes", "aZ", {0x1E61, 0x2C5A}},
    {"digits and punctuation", "1!-/ ", {0x0231, 0x0221, 0x0C2D, 0x352F, 0x3920}},
    {"UTF-8 letter e acute is CP437 82h", "\xC3\xA9", {0x0082}},
    {"UTF-8 box drawing and sharp s", "\xE2\x95\x94\xC3\x9F", {0x00C9, 0x00E1}},
    {"Enter", "\r", {0x1C0D}},
    {"Backspace as DEL and as BS", "\x7F\x08", {0x0E08, 0x0E08}},
    {"Tab", "\t", {0x0F09}},
    {"Ctrl+C arrives as byte 3", "\x03", {0x2E03}},
    {"Ctrl+S, Ctrl+Q, Ctrl+Z, Ctrl+backslash", "\x13\x11\x1A\x1C", {0x1F13, 0x1011, 0x2C1A, 0x2B1C}},
    {"xterm F1..F4", "\x1BOP\x1BOQ\x1BOR\x1BOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"VT220/rxvt/PuTTY F1", "\x1B[11~", {f1}},
    {"Linux console F1 and F5", "\x1B[[A\x1B[[E", {f1, 0x3F00}},
    {"F5..F12", "\x1B[15~\x1B[17~\x1B[21~\x1B[23~\x1B[24~", {0x3F00, 0x4000, 0x4400, 0x8500, 0x8600}},
    {"xterm Shift+F1, Ctrl+F1, Alt+F1", "\x1B[1;2P\x1B[1;5P\x1B[1;3P", {0x5400, 0x5E00, 0x6800}},
    {"old xterm Shift+F1", "\x1BO2P", {0x5400}},
    {"xterm Shift+F10", "\x1B[21;2~", {0x5D00}},
    {"Linux/rxvt Shift+F3 and Shift+F10", "\x1B[25~\x1B[34~", {0x5600, 0x5D00}},
    {"rxvt Shift+F5 and Ctrl+F1", "\x1B[15$\x1B[11^", {0x5800, 0x5E00}},
    {"cursor keys, normal mode", "\x1B[A\x1B[B\x1B[C\x1B[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"cursor keys, application mode", "\x1BOA\x1BOB\x1BOC\x1BOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"Ctrl+Left and Alt+Up, xterm", "\x1B[1;5D\x1B[1;3A", {0x7300, 0x9800}},
    {"Shift+Up is Up", "\x1B[1;2A", {up}},
    {"Home and End in all their forms", "\x1B[H\x1BOH\x1B[1~\x1B[7~\x1B[F\x1BOF\x1B[4~\x1B[8~",
     {0x4700, 0x4700, 0x4700, 0x4700, 0x4F00, 0x4F00, 0x4F00, 0x4F00}},
    {"PgUp, PgDn, Ins, Del", "\x1B[5~\x1B[6~\x1B[2~\x1B[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
    {"Shift+Tab", "\x1B[Z", {0x0F00}},
    {"keypad in application mode", "\x1BOp\x1BOy\x1BOk\x1BOM", {0x0B30, 0x0A39, 0x0D2B, 0x1C0D}},
    {"Alt+letter, either case", "\x1Bx\x1BX", {0x2D00, 0x2D00}},
    {"Alt+digit", "\x1B" "1\x1B" "0", {0x7800, 0x8100}},
    {"unknown CSI swallowed, next key kept", "\x1B[99~a", {keyA}},
    {"device attributes reply swallowed", "\x1B[?1;2ca", {keyA}},
    {"SGR mouse report swallowed", "\x1B[<0;12;5Ma", {keyA}},
    {"bracketed paste markers swallowed", "\x1B[200~a\x1B[201~", {keyA}},
    {"focus events swallowed", "\x1B[I\x1B[Oa", {keyA}},
    {"unknown SS3 swallowed", "\x1BOza", {keyA}},
    {"overlong sequence swallowed whole", "\x1B[1;2;3;4;5;6;7;8;9;10;11;12~a", {keyA}},
    {"a control byte cuts a sequence short and counts", "\x1B[1\x03", {0x2E03}},
    {"invalid UTF-8 dropped, ASCII after it kept", "\xC3" "a\xFF\x80" "a", {keyA, keyA}},
    {"overlong UTF-8 dropped", "\xC1\xA1\xE0\x80\xA1" "a", {keyA}},
    {"characters outside CP437 dropped", "\xE2\x82\xAC" "a", {keyA}},
    {"control-range glyphs are not keys", "\xE2\x98\xBA" "a", {keyA}},
    {"Esc then a sequence", "\x1B\x1B[A", {esc, up}},
    // As captured from tmux 3.3 for F1 S-F1 C-F1 F5 F11 Up C-Left Home End PPage IC DC BTab M-x.
    {"tmux", "\x1BOP\x1B[1;2P\x1B[1;5P\x1B[15~\x1B[23~\x1B[A\x1B[1;5D\x1B[1~\x1B[4~\x1B[5~\x1B[2~\x1B[3~\x1B[Z\x1Bx",
     {f1, 0x5400, 0x5E00, 0x3F00, 0x8500, up, 0x7300, 0x4700, 0x4F00, 0x4900, 0x5200, 0x5300, 0x0F00, 0x2D00}},
    // As captured from GNU screen 4.9 for F1 S-F1 F5 Up Home End PPage IC DC.
    {"GNU screen", "\x1BOP\x1B[1;2P\x1B[15~\x1B[A\x1B[1~\x1B[4~\x1B[5~\x1B[2~\x1B[3~",
     {f1, 0x5400, 0x3F00, up, 0x4700, 0x4F00, 0x4900, 0x5200, 0x5300}},
};

}  // namespace

TEST(KeyDecoder, DecodesTheKeysOfCommonTerminals) {
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// A read may end anywhere inside a sequence, so the decoder must keep the unfinished part until
// the next feed.
TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
    for (const Case& c : cases) {
        // Tries each place between two bytes: "\x1B[Z" is cut after 1 and after 2. Cases of one
        // byte have no cut and are passed over.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            KeyDecoder d;
            std::vector<uint16_t> keys;
            d.feed(c.bytes.substr(0, cut), keys);
            d.feed(c.bytes.substr(cut), keys);
            EXPECT_EQ(keys, c.keys) << c.what << ", cut at " << cut;
        }
    }
}

// Esc is also the first byte of most sequences, so feed can't decide on it alone. pending()
// reports the open question, and timeout() settles it as the Esc key.
TEST(KeyDecoder, LoneEscWaitsForTheEscapeDelay) {
    KeyDecoder d;
    std::vector<uint16_t> keys;
    d.feed("\x1B", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(d.pending());
    d.timeout(keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{esc});
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, WhatTheEscapeDelayEnds) {
    struct TimeoutCase {
        const char* what;
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    // An unfinished sequence that is also a key of its own becomes that key: "\x1B[" is Alt+[ if
    // nothing follows. One that has got further, such as "\x1B[1;5", gives nothing.
    const TimeoutCase timeoutCases[] = {
        {"two Esc presses", "\x1B\x1B", {esc, esc}},
        {"Alt+[", "\x1B[", {0x1A00}},
        {"Alt+O", "\x1BO", {0x1800}},
        {"a cut-off sequence is dropped", "\x1B[1;5", {}},
        {"a cut-off UTF-8 character is dropped", "\xE2\x95", {}},
        {"nothing pending", "a", {keyA}},
    };
    for (const TimeoutCase& c : timeoutCases) {
        KeyDecoder d;
        std::vector<uint16_t> keys;
        d.feed(c.bytes, keys);
        d.timeout(keys);
        // The extra a proves that the timeout left no state behind. With an Esc still held, it
        // would come out as Alt+A instead.
        d.feed("a", keys);
        std::vector<uint16_t> expected = c.keys;
        expected.push_back(keyA);
        EXPECT_EQ(keys, expected) << c.what;
    }
}

// Entries given to the constructor win over the built-in meaning: "\x1B[25~" is otherwise
// Shift+F3, and Esc with a is Alt+A. Sequences not listed there keep their usual key, as
// "\x1B[11~" shows by still giving F1.
TEST(KeyDecoder, TheTerminalsOwnSequencesComeFirst) {
    KeyDecoder d({{"\x1B[25~", f1}, {"\x1B" "a", up}});
    std::vector<uint16_t> keys;
    d.feed("\x1B[25~\x1B" "a\x1B[11~", keys);
    EXPECT_EQ(keys, (std::vector<uint16_t>{f1, up, f1}));
}

TEST(KeyDecoder, OnlyF1SequencesGiveF1) {
    // The program's help key: nothing but F1 may reach it as NUL + 3Bh.
    const char* notF1[] = {"\x1B[1;2P", "\x1B[1;5P", "\x1B[23~", "\x1B[25~", "\x1B[12~", "\x1B[[B", "\x1BO2P", "\x1B[11;2~"};
    for (const char* s : notF1) {
        std::vector<uint16_t> keys = decode(s);
        // Exactly one key is required, so a sequence that is silently swallowed fails here too.
        // The message starts at s + 1 to leave out the Esc byte, which would upset the terminal
        // showing it.
        ASSERT_EQ(keys.size(), 1u) << s + 1;
        EXPECT_NE(keys[0], f1) << s + 1;
    }
}

// The command line's key names and the terminal's keys come from one keyboard: a name
// and what a terminal sends for the same key give the same word.
TEST(KeyDecoder, AgreesWithTheKeyNames) {
    // Printable ASCII, 20h to 7Eh, where the character is its own key name. 7Fh stays out because
    // it arrives as Backspace.
    for (int c = 0x20; c < 0x7F; ++c) {
        std::string name(1, static_cast<char>(c));
        EXPECT_EQ(decode(name), std::vector<uint16_t>{*keys::parseKeyName(name)}) << name;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string ctrl = std::string("Ctrl+") + letter;
        // Ctrl+letter is the letter's place in the alphabet: 'A' (41h) less '@' (40h) is 1, and
        // 'Z' gives 1Ah.
        std::string typed(1, static_cast<char>(letter - '@'));
        // Ctrl+I, Ctrl+M and Ctrl+H are Tab, Enter and Backspace, with the scan codes of those keys.
        if (letter != 'I' && letter != 'M' && letter != 'H') {
            EXPECT_EQ(decode(typed), std::vector<uint16_t>{*keys::parseKeyName(ctrl)}) << ctrl;
        }
        std::string alt = std::string("Alt+") + letter;
        // Alt+letter arrives as Esc and the small letter, hence + 20h: 'X' (58h) is sent as 'x'
        // (78h). Both bytes go in one feed, so the Esc isn't taken for a key by itself.
        EXPECT_EQ(decode(std::string("\x1B") + static_cast<char>(letter + 0x20)), std::vector<uint16_t>{*keys::parseKeyName(alt)}) << alt;
    }
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::string alt = std::string("Alt+") + digit;
        EXPECT_EQ(decode(std::string("\x1B") + digit), std::vector<uint16_t>{*keys::parseKeyName(alt)}) << alt;
    }
    // Index n - 1 holds Fn. F1 to F4 use the short "\x1BO" form and the rest a number, which goes
    // from 15 to 17 between F5 and F6.
    const char* const xtermFunctionKeys[] = {"\x1BOP", "\x1BOQ", "\x1BOR", "\x1BOS", "\x1B[15~",
                                             "\x1B[17~", "\x1B[18~", "\x1B[19~", "\x1B[20~", "\x1B[21~"};
    for (int n = 1; n <= 10; ++n) {
        std::string f = "F" + std::to_string(n);
        EXPECT_EQ(decode(xtermFunctionKeys[n - 1]), std::vector<uint16_t>{*keys::parseKeyName(f)}) << f;
    }
    const char* const named[][2] = {{"Esc", "\x1B"}, {"Enter", "\r"}, {"Tab", "\t"}, {"Backspace", "\x7F"},
                                    {"Space", " "},   {"Up", "\x1B[A"}, {"Del", "\x1B[3~"}, {"Shift+F1", "\x1B[1;2P"},
                                    {"Ctrl+F1", "\x1B[1;5P"}, {"Alt+F1", "\x1B[1;3P"}, {"F12", "\x1B[24~"}};
    // The timeout is needed for the Esc row, whose only byte would stay pending. The other rows
    // are complete by then, and a timeout with nothing pending adds no key.
    for (const auto& n : named) EXPECT_EQ(decode(n[1], true), std::vector<uint16_t>{*keys::parseKeyName(n[0])}) << n[0];
}
