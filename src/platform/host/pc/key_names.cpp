#include "platform/host/pc/key_names.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace keys {

namespace {

struct NamedKey {
    const char* name;
    uint16_t word;
};

constexpr NamedKey namedKeys[] = {
    {"Space", keyWord(spaceScan, ' ')},   {"Enter", keyWord(enterScan, 0x0D)},
    {"Esc", keyWord(escScan, 0x1B)},      {"Tab", keyWord(tabScan, 0x09)},
    {"Backspace", keyWord(backspaceScan, 0x08)},
    {"Up", keyWord(upScan, 0)},           {"Down", keyWord(downScan, 0)},
    {"Left", keyWord(leftScan, 0)},       {"Right", keyWord(rightScan, 0)},
    {"Home", keyWord(homeScan, 0)},       {"End", keyWord(endScan, 0)},
    {"PgUp", keyWord(pageUpScan, 0)},     {"PgDn", keyWord(pageDownScan, 0)},
    {"Ins", keyWord(insertScan, 0)},      {"Del", keyWord(deleteScan, 0)},
    {"F11", keyWord(f11Scan, 0)},         {"F12", keyWord(f12Scan, 0)},
};

struct FunctionKeyPrefix {
    const char* prefix;
    uint8_t firstScan;
};

constexpr FunctionKeyPrefix functionKeyPrefixes[] = {
    {"F", f1Scan}, {"Shift+F", shiftF1Scan}, {"Ctrl+F", ctrlF1Scan}, {"Alt+F", altF1Scan}};

constexpr char letterRows[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
constexpr uint8_t letterRowStarts[] = {0x10, 0x1E, 0x2C};

// Names are matched without regard to case ("esc", "f1", "ctrl+c"); a name of one
// character is that character, so "a" and "A" stay two keys.
bool sameName(const std::string& s, size_t from, size_t count, const char* name) {
    size_t length = std::char_traits<char>::length(name);
    if (count != length || from + count > s.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[from + i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

bool startsWith(const std::string& s, const char* prefix, std::string& rest) {
    size_t length = std::char_traits<char>::length(prefix);
    if (s.size() <= length || !sameName(s, 0, length, prefix)) return false;
    rest = s.substr(length);
    return true;
}

}  // namespace

uint8_t scanCodeOf(char c) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= '1' && u <= '9') return static_cast<uint8_t>(0x02 + (u - '1'));
    if (u == '0') return 0x0B;
    int row = 0;
    int column = 0;
    for (size_t i = 0; i < sizeof letterRows - 1; ++i) {
        if (letterRows[i] == '\0') {
            ++row;
            column = 0;
            continue;
        }
        if (letterRows[i] == u) return static_cast<uint8_t>(letterRowStarts[row] + column);
        ++column;
    }
    if (c == ' ') return spaceScan;
    return 0;
}

std::optional<uint16_t> parseKeyName(const std::string& name) {
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F) {
        return keyWord(scanCodeOf(name[0]), static_cast<uint8_t>(name[0]));
    }
    for (const NamedKey& key : namedKeys) {
        if (sameName(name, 0, name.size(), key.name)) return key.word;
    }
    std::string rest;
    for (const FunctionKeyPrefix& f : functionKeyPrefixes) {
        if (startsWith(name, f.prefix, rest) && (rest.size() == 1 || rest == "10") &&
            std::isdigit(static_cast<unsigned char>(rest[0]))) {
            int n = std::atoi(rest.c_str());
            if (n >= 1 && n <= 10) return keyWord(static_cast<uint8_t>(f.firstScan + n - 1), 0);
        }
    }
    if (startsWith(name, "Ctrl+", rest) && rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        return keyWord(scanCodeOf(u), static_cast<uint8_t>(u - '@'));
    }
    if (startsWith(name, "Ctrl+", rest) && rest == "\\") return keyWord(0x2B, 0x1C);
    if (startsWith(name, "Alt+", rest) && rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        uint8_t scan = scanCodeOf(rest[0]);
        // Alt+digits report scan codes 78h..81h.
        if (std::isdigit(static_cast<unsigned char>(rest[0]))) scan = static_cast<uint8_t>(0x78 + (scan - 0x02));
        return keyWord(scan, 0);
    }
    if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(name[2])) && std::isxdigit(static_cast<unsigned char>(name[3]))) {
        return keyWord(0, static_cast<uint8_t>(std::strtoul(name.c_str() + 2, nullptr, 16)));
    }
    return std::nullopt;
}

std::optional<std::vector<uint16_t>> parseKeyList(const std::string& list, std::string& error) {
    // A comma itself is typed as 0x2C.
    std::vector<uint16_t> out;
    size_t start = 0;
    while (!list.empty()) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto key = parseKeyName(name);
        if (!key) {
            error = name;
            return std::nullopt;
        }
        out.push_back(*key);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string acceptedKeyNames() {
    std::string names = "a key is one printable character (a, A, 1, ...)";
    for (const NamedKey& key : namedKeys) names += std::string(", ") + key.name;
    return names + ", F1..F10, Shift+F1..F10, Ctrl+F1..F10, Alt+F1..F10, Ctrl+A..Ctrl+Z, Ctrl+\\, "
                   "Alt+A..Alt+Z, Alt+0..Alt+9 or 0xNN (a character code); names longer than one "
                   "character are not case-sensitive";
}

}  // namespace keys
