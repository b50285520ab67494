#include "platform/host/pc/pc_keyboard.h"

namespace keys {

namespace {

constexpr uint8_t firstPrintable = 0x20;
constexpr uint8_t lastPrintable = 0x7E;
constexpr uint8_t controlBase = 0x40;  // Ctrl+A is 01h: the letter's code less 40h

// The rows of keys that carry the printable characters, unshifted and shifted.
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

// Control codes typed with Ctrl and a key that is not a letter.
struct ControlKey {
    uint8_t code;
    char key;
};
constexpr ControlKey controlKeys[] = {{0x00, '2'}, {0x1C, '\\'}, {0x1D, ']'}, {0x1E, '6'}, {0x1F, '-'}};

}  // namespace

uint8_t scanOfCharacter(uint8_t c) {
    if (c == ' ') return spaceScan;
    for (const KeyRow& row : keyRows) {
        for (uint8_t i = 0; row.unshifted[i] != '\0'; ++i) {
            if (static_cast<uint8_t>(row.unshifted[i]) == c || static_cast<uint8_t>(row.shifted[i]) == c) {
                return static_cast<uint8_t>(row.firstScan + i);
            }
        }
    }
    return 0;
}

uint16_t typedKeyWord(uint8_t byte) {
    if (byte >= firstPrintable) return keyWord(scanOfCharacter(byte), byte);
    switch (byte) {
        case backspaceCode: return keyWord(backspaceScan, byte);
        case tabCode: return keyWord(tabScan, byte);
        case enterCode: return keyWord(enterScan, byte);
        case escCode: return keyWord(escScan, byte);
        default: break;
    }
    for (const ControlKey& k : controlKeys) {
        // Ctrl+2 gives NUL with the 2 key's code and no character code to tell it by.
        if (k.code == byte) return keyWord(scanOfCharacter(static_cast<uint8_t>(k.key)), byte);
    }
    // Ctrl+A..Ctrl+Z: 01h..1Ah with the letter's scan code.
    return keyWord(scanOfCharacter(static_cast<uint8_t>(byte + controlBase)), byte);
}

uint16_t altKeyWord(uint8_t byte) {
    switch (byte) {
        case backspaceCode: return keyWord(backspaceScan, 0);
        case enterCode: return keyWord(enterScan, 0);
        case tabCode: return keyWord(altTabScan, 0);
        case ' ': return keyWord(spaceScan, ' ');
        default: break;
    }
    if (byte < firstPrintable || byte > lastPrintable) return 0;
    uint8_t scan = scanOfCharacter(byte);
    if (scan >= digitOneScan && scan < minusScan) return keyWord(static_cast<uint8_t>(altDigitOneScan + scan - digitOneScan), 0);
    if (scan == minusScan) return keyWord(altMinusScan, 0);
    if (scan == equalsScan) return keyWord(altEqualsScan, 0);
    return scan != 0 ? keyWord(scan, 0) : 0;
}

}  // namespace keys
