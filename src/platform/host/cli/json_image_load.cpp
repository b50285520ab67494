#include "platform/host/cli/json_image_load.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/host/cli/image_report.h"
#include "platform/host/cli/image_warnings.h"
#include "scan/dos_layout.h"

namespace {

using Json = nlohmann::ordered_json;

std::string linearHex(uint32_t linear, int digits = 6) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(linear));
    return text;
}

}  // namespace

void addImageLoadFields(Json& image, const ImageLoad& load) {
    image["format"] = imageFormatName(load.format);
    image["compression"] = load.gzip ? Json("gzip") : Json(nullptr);
    Json pieces = Json::array();
    for (const ImagePiece& p : load.pieces) {
        pieces.push_back(Json{{"from", linearHex(p.linear)},
                              {"to", linearHex(p.linear + p.bytes - 1)},
                              {"fileOffset", p.fileOffset},
                              {"programHeader", p.programHeader ? Json(*p.programHeader) : Json(nullptr)}});
    }
    image["firstMegabyte"] = pieces;
    Json absent = Json::array();
    for (const AbsentRange& a : load.absent) {
        absent.push_back(Json{{"from", linearHex(a.linear)}, {"to", linearHex(a.linear + a.bytes - 1)}});
    }
    image["absent"] = absent;
    if (!load.upperMemoryMissing) {
        image["upperMemoryMissing"] = nullptr;
    } else {
        const UpperMemoryMissing& m = *load.upperMemoryMissing;
        image["upperMemoryMissing"] = Json{{"firstUpperMcb", hex4(m.firstUpperMcb)},
                                           {"mcbOutside", hex4(m.mcbOutside)},
                                           {"byte", uint32_t{m.mcbOutside} * paragraphBytes},
                                           {"reason", upperMemoryMissingText(m)}};
    }
    image["view"] = imageViewName(load.view);
    image["cr3"] = load.cr3 ? Json(linearHex(*load.cr3, 8)) : Json(nullptr);
    image["pagingNotRead"] = load.pagingNotRead.empty() ? Json(nullptr) : Json(load.pagingNotRead);
    if (!load.upperMemoryUnmapped) {
        image["upperMemoryUnmapped"] = nullptr;
    } else {
        const UpperMemoryUnmapped& u = *load.upperMemoryUnmapped;
        image["upperMemoryUnmapped"] = Json{{"firstUpperMcb", hex4(u.firstUpperMcb)},
                                            {"noMcbAt", hex4(u.noMcbAt)},
                                            {"reason", upperMemoryUnmappedText(u)}};
    }
}
