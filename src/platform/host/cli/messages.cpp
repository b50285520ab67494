#include "platform/host/cli/messages.h"

#include <cstdio>

namespace {

struct NamedEscape {
    unsigned char byte;
    char letter;
};

constexpr NamedEscape namedEscapes[] = {{0x07, 'a'}, {0x08, 'b'}, {0x09, 't'}, {0x0A, 'n'},
                                        {0x0B, 'v'}, {0x0C, 'f'}, {0x0D, 'r'}, {0x1B, 'e'}};

void appendEscaped(std::string& out, unsigned char byte) {
    for (const NamedEscape& e : namedEscapes) {
        if (e.byte == byte) {
            out += '\\';
            out += e.letter;
            return;
        }
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

// Length of the well-formed UTF-8 sequence at text[i] that is not a C1 control; 0 otherwise.
size_t printableSequence(const std::string& text, size_t i) {
    auto at = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned lead = at(i);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0) return 0;
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (at(i + k) & 0x3F);
    }
    constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint <= 0x9F) return 0;  // C1 controls: CSI and friends
    return length;
}

}  // namespace

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\' || byte == '\'') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (size_t length = byte >= 0x80 ? printableSequence(text, i) : 0) {
            out.append(text, i, length);
            i += length;
        } else {
            appendEscaped(out, byte);
            ++i;
        }
    }
    return out + "'";
}

std::string usageErrorText(const std::string& what) {
    return std::string(programName) + ": " + what + "\nTry '" + programName + " --help' for more information.\n";
}
