#include "platform/host/pc/utf8.h"

namespace {

constexpr uint8_t continuationMask = 0xC0;
constexpr uint8_t continuationBits = 0x80;
constexpr char32_t lastCodePoint = 0x10FFFF;
constexpr char32_t firstSurrogate = 0xD800;
constexpr char32_t lastSurrogate = 0xDFFF;

// Lead bytes: the range, the bits of the code point they carry, the bytes that follow.
struct Lead {
    uint8_t first, last, bits;
    int continuations;
    char32_t minimum;
};
constexpr Lead leads[] = {
    {0xC2, 0xDF, 0x1F, 1, 0x80},
    {0xE0, 0xEF, 0x0F, 2, 0x800},
    {0xF0, 0xF4, 0x07, 3, 0x10000},
};

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Utf8Decoder::Step Utf8Decoder::feed(uint8_t byte) {
    bool continuation = (byte & continuationMask) == continuationBits;
    if (continuations_ > 0) {
        if (!continuation) {
            continuations_ = 0;
            return Step::restart;
        }
        codePoint_ = codePoint_ << 6 | (byte & 0x3F);
        if (--continuations_ > 0) return Step::more;
        bool surrogate = codePoint_ >= firstSurrogate && codePoint_ <= lastSurrogate;
        return codePoint_ < minimum_ || surrogate || codePoint_ > lastCodePoint ? Step::dropped : Step::done;
    }
    if (byte < 0x80) {
        codePoint_ = byte;
        return Step::done;
    }
    for (const Lead& lead : leads) {
        if (byte < lead.first || byte > lead.last) continue;
        codePoint_ = byte & lead.bits;
        continuations_ = lead.continuations;
        minimum_ = lead.minimum;
        return Step::more;
    }
    return Step::dropped;
}

std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    Utf8Decoder decoder;
    for (size_t i = 0; i < text.size(); ++i) {
        Utf8Decoder::Step step = decoder.feed(static_cast<uint8_t>(text[i]));
        if (step == Utf8Decoder::Step::restart) step = decoder.feed(static_cast<uint8_t>(text[i]));
        if (step == Utf8Decoder::Step::done) out += decoder.codePoint();
    }
    return out;
}
