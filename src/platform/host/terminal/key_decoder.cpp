#include "platform/host/terminal/key_decoder.h"

#include <cstdlib>
#include <iterator>

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/key_names.h"

namespace {

constexpr uint8_t escByte = 0x1B;
constexpr uint8_t deleteByte = 0x7F;
constexpr uint8_t backspaceByte = 0x08;
constexpr uint8_t tabByte = 0x09;
constexpr uint8_t returnByte = 0x0D;
constexpr size_t longestSequence = 16;  // ESC [ 1 ; 5 ~ and the like are far shorter

using keys::keyWord;

// US keyboard: the keys that carry the printable characters, unshifted and shifted.
struct KeyRow {
    const char* unshifted;
    const char* shifted;
    uint8_t firstScan;
};
constexpr KeyRow keyRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};
constexpr uint8_t digitOneScan = 0x02;
constexpr uint8_t minusScan = 0x0C;
constexpr uint8_t equalsScan = 0x0D;
constexpr uint8_t altDigitOneScan = 0x78;  // Alt+1..Alt+0: 78h..81h
constexpr uint8_t altMinusScan = 0x82;
constexpr uint8_t altEqualsScan = 0x83;
constexpr uint8_t altTabScan = 0xA5;
constexpr uint8_t ctrlTwoScan = 0x03;     // Ctrl+@ gives NUL + 03h
constexpr uint8_t backslashScan = 0x2B;
constexpr uint8_t rightBracketScan = 0x1B;
constexpr uint8_t sixScan = 0x07;

uint8_t scanOfPrintable(uint8_t c) {
    if (c == ' ') return keys::spaceScan;
    for (const KeyRow& row : keyRows) {
        for (uint8_t i = 0; row.unshifted[i] != '\0'; ++i) {
            if (row.unshifted[i] == c || row.shifted[i] == c) return static_cast<uint8_t>(row.firstScan + i);
        }
    }
    return 0;
}

// Control characters as the PC keyboard makes them with Ctrl (or the key of their own).
uint16_t controlKeyWord(uint8_t byte) {
    switch (byte) {
        case 0x00: return keyWord(ctrlTwoScan, 0);
        case backspaceByte: return keyWord(keys::backspaceScan, backspaceByte);
        case tabByte: return keyWord(keys::tabScan, tabByte);
        case returnByte: return keyWord(keys::enterScan, returnByte);
        case escByte: return keyWord(keys::escScan, escByte);
        case 0x1C: return keyWord(backslashScan, byte);
        case 0x1D: return keyWord(rightBracketScan, byte);
        case 0x1E: return keyWord(sixScan, byte);
        case 0x1F: return keyWord(minusScan, byte);
        case deleteByte: return keyWord(keys::backspaceScan, backspaceByte);  // what most terminals send for Backspace
        default: break;
    }
    // Ctrl+A..Ctrl+Z: 01h..1Ah with the letter's scan code.
    return keyWord(scanOfPrintable(static_cast<uint8_t>('a' + byte - 1)), byte);
}

uint16_t plainKeyWord(uint8_t byte) {
    if (byte < 0x20 || byte == deleteByte) return controlKeyWord(byte);
    return keyWord(scanOfPrintable(byte), byte);
}

// ESC followed by a byte: how terminals send Alt with a key. 0 when the PC has no such key.
uint16_t altKeyWord(uint8_t byte) {
    switch (byte) {
        case deleteByte:
        case backspaceByte: return keyWord(keys::backspaceScan, 0);
        case returnByte: return keyWord(keys::enterScan, 0);
        case tabByte: return keyWord(altTabScan, 0);
        case ' ': return keyWord(keys::spaceScan, ' ');
        default: break;
    }
    if (byte < 0x20 || byte > 0x7E) return 0;
    uint8_t scan = scanOfPrintable(byte);
    if (scan >= digitOneScan && scan < minusScan) return keyWord(static_cast<uint8_t>(altDigitOneScan + scan - digitOneScan), 0);
    if (scan == minusScan) return keyWord(altMinusScan, 0);
    if (scan == equalsScan) return keyWord(altEqualsScan, 0);
    return scan != 0 ? keyWord(scan, 0) : 0;
}

// The keys that come as sequences, with their scan codes alone and with Shift, Ctrl, Alt.
enum class Named : uint8_t { f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
                             up, down, left, right, home, end, pageUp, pageDown, insert, del };
struct ScanSet {
    uint8_t normal, shift, ctrl, alt;
};
constexpr ScanSet scanSets[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    // The grey cursor keys: Shift changes nothing.
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
constexpr int shiftBit = 1;
constexpr int altBit = 2;
constexpr int ctrlBit = 4;
constexpr int metaBit = 8;
constexpr int noModifier = 1;

uint16_t namedKeyWord(Named key, int modifier) {
    const ScanSet& set = scanSets[static_cast<int>(key)];
    int bits = modifier > noModifier ? modifier - 1 : 0;
    uint8_t scan = (bits & (altBit | metaBit)) ? set.alt : (bits & ctrlBit) ? set.ctrl : (bits & shiftBit) ? set.shift : set.normal;
    return keyWord(scan, 0);
}

// VT220-style numbers, CSI n ~: the Linux console, rxvt, screen, tmux and xterm's editing keys.
struct NumberedKey {
    int number;
    Named key;
    bool shifted;  // rxvt and the Linux console send Shift+F3..F10 as F13..F20
};
constexpr NumberedKey numberedKeys[] = {
    {1, Named::home, false},  {2, Named::insert, false}, {3, Named::del, false},     {4, Named::end, false},
    {5, Named::pageUp, false}, {6, Named::pageDown, false}, {7, Named::home, false},  {8, Named::end, false},
    {11, Named::f1, false},   {12, Named::f2, false},     {13, Named::f3, false},     {14, Named::f4, false},
    {15, Named::f5, false},   {17, Named::f6, false},     {18, Named::f7, false},     {19, Named::f8, false},
    {20, Named::f9, false},   {21, Named::f10, false},    {23, Named::f11, false},    {24, Named::f12, false},
    {25, Named::f3, true},    {26, Named::f4, true},      {28, Named::f5, true},      {29, Named::f6, true},
    {31, Named::f7, true},    {32, Named::f8, true},      {33, Named::f9, true},      {34, Named::f10, true},
};

// Final letters of CSI and SS3 sequences: xterm's cursor keys and F1..F4.
struct LetterKey {
    char final;
    Named key;
};
constexpr LetterKey letterKeys[] = {
    {'A', Named::up}, {'B', Named::down}, {'C', Named::right}, {'D', Named::left}, {'H', Named::home},
    {'F', Named::end}, {'P', Named::f1},  {'Q', Named::f2},    {'R', Named::f3},   {'S', Named::f4},
};
// rxvt: CSI a..d are Shift+cursor keys, SS3 a..d Ctrl+cursor keys.
constexpr LetterKey rxvtCursorKeys[] = {
    {'a', Named::up}, {'b', Named::down}, {'c', Named::right}, {'d', Named::left},
};
// The numeric keypad in application mode: SS3 and a letter.
constexpr char keypadFinals[] = "jklmnopqrstuvwxyX";
constexpr char keypadCharacters[] = "*+,-./0123456789=";
constexpr char keypadEnterFinal = 'M';
constexpr char backTabFinal = 'Z';
constexpr uint16_t shiftTabWord = keyWord(keys::tabScan, 0);

struct Parameters {
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    bool valid = true;
};

// Digits separated by ';'; private markers, sub-parameters or intermediates make it unknown.
Parameters parseParameters(const std::string& text) {
    Parameters p;
    if (text.empty()) return p;
    p.count = 1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            int& v = p.values[p.count - 1];
            if (v < 1000) v = v * 10 + (c - '0');
        } else if (c == ';' && p.count < 4) {
            ++p.count;
        } else {
            p.valid = false;
        }
    }
    return p;
}

int modifierOf(const Parameters& p, int index) { return p.count > index && p.values[index] > 0 ? p.values[index] : noModifier; }

const LetterKey* findLetter(const LetterKey* table, size_t size, char final) {
    for (size_t i = 0; i < size; ++i) {
        if (table[i].final == final) return &table[i];
    }
    return nullptr;
}

// ESC [ params final. 0: not a key of ours.
uint16_t csiKeyWord(const std::string& params, char final) {
    Parameters p = parseParameters(params);
    if (!p.valid) return 0;
    int rxvtModifier = final == '$' ? 1 + shiftBit : final == '^' ? 1 + ctrlBit : final == '@' ? 1 + ctrlBit + shiftBit : 0;
    if (final == '~' || rxvtModifier != 0) {
        if (p.count < 1) return 0;
        for (const NumberedKey& k : numberedKeys) {
            if (k.number != p.values[0]) continue;
            int modifier = rxvtModifier != 0 ? rxvtModifier : modifierOf(p, 1);
            if (k.shifted && modifier == noModifier) modifier = 1 + shiftBit;
            return namedKeyWord(k.key, modifier);
        }
        return 0;
    }
    if (final == backTabFinal && p.count == 0) return shiftTabWord;
    if (const LetterKey* k = findLetter(letterKeys, std::size(letterKeys), final)) {
        // No parameters, or 1;modifier.
        if (p.count > 2 || (p.count >= 1 && p.values[0] > 1)) return 0;
        return namedKeyWord(k->key, modifierOf(p, 1));
    }
    if (const LetterKey* k = findLetter(rxvtCursorKeys, std::size(rxvtCursorKeys), final)) {
        return p.count == 0 ? namedKeyWord(k->key, 1 + shiftBit) : 0;
    }
    return 0;
}

// ESC O params final.
uint16_t ss3KeyWord(const std::string& params, char final) {
    Parameters p = parseParameters(params);
    if (!p.valid) return 0;
    // Old xterms put the modifier straight after O: ESC O 2 P is Shift+F1.
    int modifier = p.count > 0 ? modifierOf(p, p.count - 1) : noModifier;
    if (const LetterKey* k = findLetter(letterKeys, std::size(letterKeys), final)) return namedKeyWord(k->key, modifier);
    if (p.count > 0) return 0;
    if (const LetterKey* k = findLetter(rxvtCursorKeys, std::size(rxvtCursorKeys), final)) {
        return namedKeyWord(k->key, 1 + ctrlBit);
    }
    if (final == keypadEnterFinal) return plainKeyWord(returnByte);
    for (size_t i = 0; keypadFinals[i] != '\0'; ++i) {
        if (keypadFinals[i] == final) return plainKeyWord(static_cast<uint8_t>(keypadCharacters[i]));
    }
    return 0;
}

// The Linux console's F1..F5: ESC [ [ A..E.
uint16_t linuxFunctionKeyWord(char final) {
    if (final < 'A' || final > 'E') return 0;
    return namedKeyWord(static_cast<Named>(static_cast<int>(Named::f1) + (final - 'A')), noModifier);
}

constexpr bool isParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool isIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool isFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

bool allDigits(const std::string& s, size_t from) {
    if (s.size() <= from) return false;
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

}  // namespace

void KeyDecoder::reset() {
    state_ = State::ground;
    sequence_.clear();
    overlong_ = false;
    continuations_ = 0;
}

void KeyDecoder::feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        switch (state_) {
            case State::ground: ground(b, keys); break;
            case State::escape: escape(b, keys); break;
            case State::csi:
            case State::ss3:
            case State::linuxFunction: sequence(b, keys); break;
            case State::utf8: utf8(b, keys); break;
        }
    }
}

void KeyDecoder::ground(uint8_t b, std::vector<uint16_t>& keys) {
    if (b == escByte) {
        state_ = State::escape;
        sequence_.assign(1, static_cast<char>(b));
        return;
    }
    if (b < 0x80) {
        keys.push_back(plainKeyWord(b));
        return;
    }
    // UTF-8 lead bytes; stray continuation bytes and invalid leads are dropped.
    if (b >= 0xC2 && b <= 0xDF) {
        continuations_ = 1;
        codePoint_ = b & 0x1F;
        minimum_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        continuations_ = 2;
        codePoint_ = b & 0x0F;
        minimum_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        continuations_ = 3;
        codePoint_ = b & 0x07;
        minimum_ = 0x10000;
    } else {
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::utf8(uint8_t b, std::vector<uint16_t>& keys) {
    if ((b & 0xC0) != 0x80) {
        reset();
        ground(b, keys);
        return;
    }
    codePoint_ = codePoint_ << 6 | (b & 0x3F);
    if (--continuations_ > 0) return;
    reset();
    bool surrogate = codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF;
    if (codePoint_ < minimum_ || surrogate || codePoint_ > 0x10FFFF) return;
    // Only the glyphs above 7Fh are typed characters; the control-range glyphs are not keys.
    int code = unicodeToCp437(codePoint_);
    if (code >= 0x80) keys.push_back(keyWord(0, static_cast<uint8_t>(code)));
}

void KeyDecoder::escape(uint8_t b, std::vector<uint16_t>& keys) {
    if (b == '[' || b == 'O') {
        sequence_ += static_cast<char>(b);
        state_ = b == '[' ? State::csi : State::ss3;
        return;
    }
    if (b == escByte) {
        // The first ESC was the Esc key; the second may start a sequence.
        keys.push_back(plainKeyWord(escByte));
        return;
    }
    std::string whole = sequence_ + static_cast<char>(b);
    reset();
    auto known = terminalKeys_.find(whole);
    if (known != terminalKeys_.end()) {
        keys.push_back(known->second);
        return;
    }
    if (b >= 0x80) {
        ground(b, keys);  // Alt with a non-ASCII character: the character alone
        return;
    }
    uint16_t alt = altKeyWord(b);
    keys.push_back(alt != 0 ? alt : plainKeyWord(b));
}

void KeyDecoder::sequence(uint8_t b, std::vector<uint16_t>& keys) {
    if (state_ == State::csi && sequence_.size() == 2 && b == '[') {
        sequence_ += static_cast<char>(b);
        state_ = State::linuxFunction;
        return;
    }
    // rxvt ends Shift+function keys with '$' (an intermediate byte by the standard).
    bool rxvtFinal = state_ == State::csi && b == '$' && allDigits(sequence_, 2);
    bool complete = state_ == State::linuxFunction ? isFinalByte(b) : (isFinalByte(b) || rxvtFinal);
    if (complete) {
        if (!overlong_) sequence_ += static_cast<char>(b);
        finish(keys);
        return;
    }
    if (state_ != State::linuxFunction && (isParameterByte(b) || isIntermediateByte(b))) {
        if (sequence_.size() < longestSequence) {
            sequence_ += static_cast<char>(b);
        } else {
            overlong_ = true;
        }
        return;
    }
    // Not part of any sequence: drop what came so far and take the byte afresh.
    reset();
    ground(b, keys);
}

void KeyDecoder::finish(std::vector<uint16_t>& keys) {
    State kind = state_;
    std::string whole = sequence_;
    bool dropped = overlong_;
    reset();
    if (dropped) return;
    auto known = terminalKeys_.find(whole);
    if (known != terminalKeys_.end()) {
        keys.push_back(known->second);
        return;
    }
    char final = whole.back();
    uint16_t word = 0;
    if (kind == State::linuxFunction) {
        word = linuxFunctionKeyWord(final);
    } else {
        std::string params = whole.substr(2, whole.size() - 3);
        word = kind == State::csi ? csiKeyWord(params, final) : ss3KeyWord(params, final);
    }
    if (word != 0) keys.push_back(word);
}

void KeyDecoder::timeout(std::vector<uint16_t>& keys) {
    if (state_ == State::escape) {
        keys.push_back(plainKeyWord(escByte));
    } else if ((state_ == State::csi || state_ == State::ss3) && sequence_.size() == 2) {
        // ESC [ or ESC O and nothing more: Alt+[ or Alt+O.
        keys.push_back(altKeyWord(static_cast<uint8_t>(sequence_[1])));
    }
    reset();
}
