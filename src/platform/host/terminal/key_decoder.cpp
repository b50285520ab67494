#include "platform/host/terminal/key_decoder.h"

#include <cstdlib>
#include <iterator>

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/pc_keyboard.h"

namespace {

constexpr uint8_t deleteByte = 0x7F;
constexpr size_t longestSequence = 16;  // ESC [ 1 ; 5 ~ and the like are far shorter

using keys::keyWord;
using keys::Named;

// DEL is what most terminals send for Backspace.
uint16_t plainKeyWord(uint8_t byte) { return keys::typedKeyWord(byte == deleteByte ? keys::backspaceCode : byte); }

// ESC followed by a byte: how terminals send Alt with a key. 0 when the PC has no such key.
uint16_t altKeyWord(uint8_t byte) { return keys::altKeyWord(byte == deleteByte ? keys::backspaceCode : byte); }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
constexpr int shiftBit = 1;
constexpr int altBit = 2;
constexpr int ctrlBit = 4;
constexpr int metaBit = 8;
constexpr int noModifier = 1;

uint16_t namedKeyWord(Named key, int modifier) {
    const keys::ScanSet& set = keys::scansOf(key);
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
constexpr uint8_t escByte = keys::escCode;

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
    if (final == keypadEnterFinal) return plainKeyWord(keys::enterCode);
    for (size_t i = 0; keypadFinals[i] != '\0'; ++i) {
        if (keypadFinals[i] == final) return plainKeyWord(static_cast<uint8_t>(keypadCharacters[i]));
    }
    return 0;
}

// The Linux console's F1..F5: ESC [ [ A..E.
uint16_t linuxFunctionKeyWord(char final) {
    if (final < 'A' || final > 'E') return 0;
    return namedKeyWord(keys::functionKey(1 + (final - 'A')), noModifier);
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
    utf8_.reset();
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
    if (utf8_.feed(b) == Utf8Decoder::Step::more) state_ = State::utf8;
}

void KeyDecoder::utf8(uint8_t b, std::vector<uint16_t>& keys) {
    Utf8Decoder::Step step = utf8_.feed(b);
    if (step == Utf8Decoder::Step::more) return;
    state_ = State::ground;
    if (step == Utf8Decoder::Step::restart) {
        ground(b, keys);
        return;
    }
    if (step != Utf8Decoder::Step::done) return;
    // Only the glyphs above 7Fh are typed characters; the control-range glyphs are not keys.
    int code = unicodeToCp437(utf8_.codePoint());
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
