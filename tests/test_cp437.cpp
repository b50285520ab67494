// The CP437 glyph table against glibc's own CP437 converter, where the two agree to map:
// iconv turns 00h..1Fh and 7Fh into control characters, the PC shows glyphs there.
#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "platform/host/pc/cp437.h"
#include "platform/host/pc/utf8.h"

namespace {

std::string iconvConvert(const char* from, const char* to, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv has no " << from << " -> " << to;
        return {};
    }
    std::string in = input;
    char out[16] = {};
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return {};
    return std::string(out, sizeof out - outLeft);
}

bool isControlRange(int byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

TEST(Cp437, GlyphsAgreeWithIconvOutsideTheControlRange) {
    for (int b = 0; b < 256; ++b) {
        if (isControlRange(b)) continue;
        std::string ours;
        appendCp437Utf8(ours, static_cast<uint8_t>(b));
        EXPECT_EQ(ours, iconvConvert("CP437", "UTF-8", std::string(1, static_cast<char>(b)))) << "byte " << b;
    }
}

TEST(Cp437, EveryGlyphConvertsBackToItsByteThroughIconv) {
    for (int b = 0x80; b < 256; ++b) {
        std::string utf8;
        appendCp437Utf8(utf8, static_cast<uint8_t>(b));
        EXPECT_EQ(iconvConvert("UTF-8", "CP437", utf8), std::string(1, static_cast<char>(b))) << "byte " << b;
    }
}

TEST(Cp437, ControlRangeShowsPrintableGlyphsThatAreNotInIconvsTable) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_GE(cp, 0x20u) << "byte " << b;
        EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << "byte " << b << " maps to a C1 control";
        EXPECT_TRUE(seen.insert(cp).second) << "byte " << b << " shares its glyph";
        if (isControlRange(b)) {
            // A glyph iconv does not know for CP437 cannot clash with a byte it does.
            std::string utf8;
            appendUtf8(utf8, cp);
            EXPECT_EQ(iconvConvert("UTF-8", "CP437", utf8), "") << "byte " << b;
        }
    }
    EXPECT_EQ(cp437ToUnicode(0x00), U' ');
    EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
    EXPECT_EQ(cp437ToUnicode(0x1B), U'\u2190');
    EXPECT_EQ(cp437ToUnicode(0x7F), U'\u2302');
}

TEST(Cp437, UnicodeToCp437InvertsTheTable) {
    for (int b = 1; b < 256; ++b) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b);
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in CP437
}
