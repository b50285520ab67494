#pragma once
// The fixed texts of the title box, the title bar and the help header.
#include "console/text.h"

constexpr Text programTitle = "Slingerpotvast";
constexpr Text boxTitle = "SLINGERPOTVAST";
constexpr Text noticeLine = "Versie 1";
constexpr Text makersLine = "Gemaakt in C++";
constexpr Text makerNotice = "Eigen ontwikkeling";
constexpr Text anyKeyLine = "Druk op een willekeurige toets";

static_assert(noticeLine.length == 8, "the notice line is 8 characters");
static_assert(makersLine.length == 14, "the maker's line is 14 characters");
static_assert(makerNotice.length == 18, "the maker notice is 18 characters");

constexpr int16_t titleColumn = 2;
constexpr int16_t makerNoticeColumn = 61;
