// The start screen's title box between two shade bands, its wait for a key, and the
// title bar that stays on row 1.
#include "help/help.h"
#include "screen_fixture.h"

namespace {

// shadeA is 79 columns wide with a shade in each odd column; shadeB is 78 wide with one in each
// even column. Stacked, they form a checkerboard.
const std::string shadeA = glyphs(repeat("\xB2 ", 39) + "\xB2");
const std::string shadeB = glyphs(repeat(" \xB2", 39));
const std::string indent(14, ' ');

// inner has to be 49 columns wide to line up with boxEdge. With its two sides the box is 51 wide
// and covers columns 15 to 65.
std::string boxRow(const std::string& inner) { return indent + glyphs("\xBA") + inner + glyphs("\xBA"); }
std::string boxEdge(const char* left, const char* right) {
    return indent + glyphs(left) + glyphs(repeat("\xCD", 49)) + glyphs(right);
}
// left, text and right must add up to 49: the title has 14 letters, and 18 + 14 + 17 = 49. The odd
// column goes to the left.
std::string centred(int left, const std::string& text, int right) {
    return std::string(static_cast<size_t>(left), ' ') + text + std::string(static_cast<size_t>(right), ' ');
}

// Built from the constants and helpers above, so it must stay below them: constants in one file
// are initialised in order.
const std::string startScreen = screenWith({
    {2, shadeA},
    {3, shadeB},
    {4, shadeA},
    {7, boxEdge("\xC9", "\xBB")},
    {8, boxRow(std::string(49, ' '))},
    {9, boxRow(centred(18, "SLINGERPOTVAST", 17))},
    {10, boxRow(std::string(49, ' '))},
    {11, boxRow(centred(21, "Versie 1", 20))},
    {12, boxRow(centred(18, "Gemaakt in C++", 17))},
    {13, boxRow(std::string(49, ' '))},
    {14, boxRow(centred(10, "Druk op een willekeurige toets", 9))},
    {15, boxRow(std::string(49, ' '))},
    {16, boxEdge("\xC8", "\xBC")},
    {19, shadeA},
    {20, shadeB},
    {21, shadeA},
});

// Runs of attribute*count over 80 columns: 14 of indent, 51 of box in bright white on red, 15 to
// the right edge.
const std::string boxColours = "07*14 4F*51 07*15";
const std::string startColours = attributesWith({{7, boxColours},  {8, boxColours},  {9, boxColours},  {10, boxColours},
                                                 {11, boxColours}, {12, boxColours}, {13, boxColours}, {14, boxColours},
                                                 {15, boxColours}, {16, boxColours}});

using StartScreenTest = ScreenFixture;

TEST_F(StartScreenTest, WaitsWithTheTitleBoxBetweenTheShadeBands) {
    ScriptedKeys keys({key::space});
    offerKeys(keys);
    pc.pushKey(key::letter('q'));  // typed before the screen was drawn: thrown away
    showStartScreen();
    ASSERT_EQ(keys.screens.size(), 1u);
    EXPECT_EQ(keys.screens[0], startScreen);
    EXPECT_EQ(keys.attributes[0], startColours);
    EXPECT_EQ(screen(), startScreen);  // the key changed nothing
    // The empty buffer covers both keys, the early q and the space that ended the wait.
    EXPECT_EQ(pc.keysInBuffer(), 0u);
    EXPECT_EQ(tones(), 0u);
    EXPECT_TRUE(pc.cursorHidden());
}

TEST_F(StartScreenTest, AnyKeyEndsItWithoutOtherEffect) {
    // Includes keys with a meaning on other screens, such as Esc and F1, and keys without a
    // character, such as Up.
    for (uint16_t any : {key::esc, key::f1, key::shiftF1, key::up, key::scan27, key::enter, key::letter('a')}) {
        ScriptedKeys keys({any});
        offerKeys(keys);
        showStartScreen();
        EXPECT_EQ(keys.keysUsed(), 1u) << any;
        EXPECT_EQ(pc.keysInBuffer(), 0u) << any;
        EXPECT_EQ(screen(), startScreen) << any;
    }
    EXPECT_EQ(tones(), 0u);
}

TEST_F(StartScreenTest, TitleBarReplacesTheStartScreen) {
    ScriptedKeys keys({key::space});
    offerKeys(keys);
    showStartScreen();
    drawTitleBar();
    // The comparison takes in the whole screen, so the box and both bands must be gone. The text
    // ends at column 78: 15 + 45 + 18.
    EXPECT_EQ(screen(), screenWith({{1, " Slingerpotvast" + std::string(45, ' ') + "Eigen ontwikkeling"}}));
    // Both bars, on rows 1 and 23, are 79 columns wide; column 80 keeps the normal 07.
    EXPECT_EQ(attributeRuns(), attributesWith({{1, "70*79 07*1"}, {23, "70*79 07*1"}}));
    EXPECT_EQ(currentAttribute(), 0x07);
}

}  // namespace
