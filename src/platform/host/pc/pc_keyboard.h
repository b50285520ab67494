#pragma once
// The PC keyboard with the US layout, as INT 16h reports its keys: a key word is
// scan code << 8 | character code. The one table behind the command line's key names
// and the terminal's key decoder.
#include <cstdint>

namespace keys {

constexpr uint16_t keyWord(uint8_t scan, uint8_t character) { return static_cast<uint16_t>(scan << 8 | character); }

// Character codes of the keys that have one of their own.
constexpr uint8_t escCode = 0x1B;
constexpr uint8_t backspaceCode = 0x08;
constexpr uint8_t tabCode = 0x09;
constexpr uint8_t enterCode = 0x0D;

constexpr uint8_t escScan = 0x01;
constexpr uint8_t backspaceScan = 0x0E;
constexpr uint8_t tabScan = 0x0F;
constexpr uint8_t enterScan = 0x1C;
constexpr uint8_t spaceScan = 0x39;
constexpr uint8_t altTabScan = 0xA5;

// The keys that give no character: function, cursor and editing keys.
enum class Named : uint8_t {
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    up, down, left, right, home, end, pageUp, pageDown, insert, del
};
constexpr int functionKeys = 12;

// Their scan codes alone and with Shift, Ctrl and Alt.
struct ScanSet {
    uint8_t normal, shift, ctrl, alt;
};
constexpr ScanSet scanSets[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    // The grey cursor and editing keys: Shift changes nothing.
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
};
constexpr const ScanSet& scansOf(Named key) { return scanSets[static_cast<int>(key)]; }
// F1..F12 by number.
constexpr Named functionKey(int number) { return static_cast<Named>(static_cast<int>(Named::f1) + number - 1); }
constexpr uint16_t namedKeyWord(Named key) { return keyWord(scansOf(key).normal, 0); }

constexpr uint8_t f1Scan = scansOf(Named::f1).normal;
constexpr uint8_t f11Scan = scansOf(Named::f11).normal;
constexpr uint8_t f12Scan = scansOf(Named::f12).normal;
constexpr uint8_t upScan = scansOf(Named::up).normal;
constexpr uint8_t downScan = scansOf(Named::down).normal;
constexpr uint8_t leftScan = scansOf(Named::left).normal;
constexpr uint8_t rightScan = scansOf(Named::right).normal;
constexpr uint8_t homeScan = scansOf(Named::home).normal;
constexpr uint8_t endScan = scansOf(Named::end).normal;
constexpr uint8_t pageUpScan = scansOf(Named::pageUp).normal;
constexpr uint8_t pageDownScan = scansOf(Named::pageDown).normal;
constexpr uint8_t insertScan = scansOf(Named::insert).normal;
constexpr uint8_t deleteScan = scansOf(Named::del).normal;

// Scan code of the key that carries a printable ASCII character, shifted or not; 0 when none does.
uint8_t scanOfCharacter(uint8_t character);
// A byte as the PC keyboard types it: a printable character with its key, a control code
// with the key of its own (Enter, Tab, Backspace, Esc) or as Ctrl and a key.
uint16_t typedKeyWord(uint8_t byte);
// Alt held with the key that types byte (Alt+1..Alt+0, Alt+- and Alt+= have codes of their
// own; Alt+Space keeps its blank); 0 when the PC has no such key.
uint16_t altKeyWord(uint8_t byte);

}  // namespace keys
