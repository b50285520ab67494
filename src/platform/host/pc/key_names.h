#pragma once
// PC keys by name, as the command line's --keys list gives them, and the scan codes
// a PC keyboard sends for them. A key word is scan code << 8 | character code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace keys {

constexpr uint8_t spaceScan = 0x39;
constexpr uint8_t enterScan = 0x1C;
constexpr uint8_t escScan = 0x01;
constexpr uint8_t tabScan = 0x0F;
constexpr uint8_t backspaceScan = 0x0E;
constexpr uint8_t f1Scan = 0x3B;       // F1..F10: 3Bh..44h
constexpr uint8_t shiftF1Scan = 0x54;  // Shift+F1..F10: 54h..5Dh
constexpr uint8_t ctrlF1Scan = 0x5E;   // Ctrl+F1..F10: 5Eh..67h
constexpr uint8_t altF1Scan = 0x68;    // Alt+F1..F10: 68h..71h
constexpr uint8_t f11Scan = 0x85;
constexpr uint8_t f12Scan = 0x86;
constexpr uint8_t upScan = 0x48;
constexpr uint8_t downScan = 0x50;
constexpr uint8_t leftScan = 0x4B;
constexpr uint8_t rightScan = 0x4D;
constexpr uint8_t homeScan = 0x47;
constexpr uint8_t endScan = 0x4F;
constexpr uint8_t pageUpScan = 0x49;
constexpr uint8_t pageDownScan = 0x51;
constexpr uint8_t insertScan = 0x52;
constexpr uint8_t deleteScan = 0x53;

constexpr uint16_t keyWord(uint8_t scan, uint8_t character) { return static_cast<uint16_t>(scan << 8 | character); }

// Scan code of the key that carries a letter or digit (0 when none).
uint8_t scanCodeOf(char c);

// One key name: "a", "Space", "F1", "Shift+F1", "Ctrl+C", "Alt+X", "0x1B", ... Names of
// more than one character match in any case ("esc", "f1", "ctrl+c").
std::optional<uint16_t> parseKeyName(const std::string& name);
// The accepted forms, for a message about an unknown name.
std::string acceptedKeyNames();
// A comma-separated list; on failure names the bad key in error.
std::optional<std::vector<uint16_t>> parseKeyList(const std::string& list, std::string& error);

}  // namespace keys
