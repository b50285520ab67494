#pragma once
// Key texts as pollKey gives them: empty, one character, or NUL + scan code.
#include <cstdint>

struct KeyText {
    uint8_t length = 0;
    uint8_t bytes[2] = {0, 0};

    constexpr bool isEmpty() const { return length == 0; }
    // Bytes past the length are always 0 (every key text is made below), so all three compare.
    constexpr bool operator==(const KeyText& other) const {
        return length == other.length && bytes[0] == other.bytes[0] && bytes[1] == other.bytes[1];
    }
    constexpr bool operator!=(const KeyText& other) const { return !(*this == other); }
};

constexpr uint8_t escCode = 27;
constexpr uint8_t f1ScanCode = 59;

constexpr KeyText noKey{};
constexpr KeyText KEY_ESC{1, {escCode, 0}};
constexpr KeyText KEY_F1{2, {0, f1ScanCode}};

constexpr KeyText characterKey(uint8_t code) { return KeyText{1, {code, 0}}; }
constexpr KeyText extendedKey(uint8_t scanCode) { return KeyText{2, {0, scanCode}}; }

KeyText upperCase(KeyText key);
