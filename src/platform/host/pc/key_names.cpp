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
    {"Space", keyWord(spaceScan, ' ')},   {"Enter", keyWord(enterScan, enterCode)},
    {"Esc", keyWord(escScan, escCode)},   {"Tab", keyWord(tabScan, tabCode)},
    {"Backspace", keyWord(backspaceScan, backspaceCode)},
    {"Up", namedKeyWord(Named::up)},      {"Down", namedKeyWord(Named::down)},
    {"Left", namedKeyWord(Named::left)},  {"Right", namedKeyWord(Named::right)},
    {"Home", namedKeyWord(Named::home)},  {"End", namedKeyWord(Named::end)},
    {"PgUp", namedKeyWord(Named::pageUp)}, {"PgDn", namedKeyWord(Named::pageDown)},
    {"Ins", namedKeyWord(Named::insert)}, {"Del", namedKeyWord(Named::del)},
    {"F11", namedKeyWord(Named::f11)},    {"F12", namedKeyWord(Named::f12)},
};

// F1..F10 alone and with a modifier: which scan code of the key's set the prefix picks.
struct FunctionKeyPrefix {
    const char* prefix;
    uint8_t ScanSet::*scan;
};
constexpr FunctionKeyPrefix functionKeyPrefixes[] = {
    {"F", &ScanSet::normal}, {"Shift+F", &ScanSet::shift}, {"Ctrl+F", &ScanSet::ctrl}, {"Alt+F", &ScanSet::alt}};
constexpr int namedFunctionKeys = 10;  // F11 and F12 are named above, without modifiers
constexpr uint8_t controlBase = 0x40;   // Ctrl+A is 01h
constexpr uint8_t ctrlBackslashCode = 0x1C;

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

std::optional<uint16_t> parseKeyName(const std::string& name) {
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F) return typedKeyWord(static_cast<uint8_t>(name[0]));
    for (const NamedKey& key : namedKeys) {
        if (sameName(name, 0, name.size(), key.name)) return key.word;
    }
    std::string rest;
    for (const FunctionKeyPrefix& f : functionKeyPrefixes) {
        if (startsWith(name, f.prefix, rest) && (rest.size() == 1 || rest == "10") &&
            std::isdigit(static_cast<unsigned char>(rest[0]))) {
            int n = std::atoi(rest.c_str());
            if (n >= 1 && n <= namedFunctionKeys) return keyWord(scansOf(functionKey(n)).*f.scan, 0);
        }
    }
    if (startsWith(name, "Ctrl+", rest) && rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        return typedKeyWord(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(rest[0])) - controlBase));
    }
    if (startsWith(name, "Ctrl+", rest) && rest == "\\") return typedKeyWord(ctrlBackslashCode);
    if (startsWith(name, "Alt+", rest) && rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        return altKeyWord(static_cast<uint8_t>(rest[0]));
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
