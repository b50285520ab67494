#include "screen_fixture.h"

#include <cstdio>
#include <sstream>

#include "platform/host/pc/cp437.h"

std::string attributeRuns(const SimulatedPc& pc, int r) {
    std::string out;
    int column = 0;
    while (column < 80) {
        uint8_t attribute = pc.cellAttribute(r - 1, column);
        int run = 0;
        while (column < 80 && pc.cellAttribute(r - 1, column) == attribute) {
            ++column;
            ++run;
        }
        char piece[16];
        std::snprintf(piece, sizeof piece, "%s%02X*%d", out.empty() ? "" : " ", attribute, run);
        out += piece;
    }
    return out;
}

std::string attributeRuns(const SimulatedPc& pc) {
    std::string out;
    for (int r = 1; r <= 25; ++r) out += attributeRuns(pc, r) + "\n";
    return out;
}

std::string screenWith(const std::vector<ScreenRow>& rows) {
    std::vector<std::string> lines(25);
    for (const ScreenRow& r : rows) lines.at(static_cast<size_t>(r.row - 1)) = r.text;
    std::string out;
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string attributesWith(const std::vector<ScreenRow>& rows, const std::string& otherRows) {
    std::vector<std::string> lines(25, otherRows);
    for (const ScreenRow& r : rows) lines.at(static_cast<size_t>(r.row - 1)) = r.text;
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string glyphs(const std::string& cp437) {
    std::string out;
    for (char c : cp437) appendCp437Utf8(out, static_cast<uint8_t>(c));
    return out;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
