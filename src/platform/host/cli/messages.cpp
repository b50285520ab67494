#include "platform/host/cli/messages.h"

#include <cstdio>

#include "platform/host/pc/utf8.h"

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
    constexpr char32_t lastC1Control = 0x9F;  // CSI and friends
    Utf8Decoder decoder;
    for (size_t k = i; k < text.size(); ++k) {
        switch (decoder.feed(static_cast<uint8_t>(text[k]))) {
            case Utf8Decoder::Step::more: continue;
            case Utf8Decoder::Step::done: return decoder.codePoint() <= lastC1Control ? 0 : k - i + 1;
            default: return 0;
        }
    }
    return 0;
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
