#include "platform/host/cli/json_first_megabyte.h"

#include <nlohmann/json.hpp>

#include "platform/host/cli/listing.h"
#include "platform/host/report/report_text.h"

namespace {

using Json = nlohmann::ordered_json;

std::string hexText(const std::string& bytes) {
    std::string hex;
    for (char c : bytes) hex += hexByte(static_cast<uint8_t>(c));
    return hex;
}

Json segmentOrNull(const std::optional<uint16_t>& segment) { return segment ? Json(hex4(*segment)) : Json(nullptr); }

Json textField(const std::string& bytes) { return Json{{"text", glyphText(bytes)}, {"hex", hexText(bytes)}}; }

// The name of the program a place belongs to, when it is one.
Json programField(const ImageReport& report, const Location& where) {
    if (!where.psp) return Json(nullptr);
    std::optional<std::string> name = nameOfProgram(report, *where.psp);
    return name ? textField(*name) : Json(nullptr);
}

Json deviceOf(const ImageReport& report, const DeviceHeader& d) {
    return Json{{"header", farPointerText(d.header)},
                {"attributes", hex4(d.attributes)},
                {"kind", d.character ? "character" : "block"},
                {"name", d.character ? textField(d.name) : Json(nullptr)},
                {"units", d.character ? Json(nullptr) : Json(d.units)},
                {"strategy", hex4(d.strategy)},
                {"interrupt", hex4(d.interrupt)},
                {"mcb", segmentOrNull(d.where.mcb)},
                {"owner", segmentOrNull(d.where.owner)},
                {"where", placeCode(d.where.place)},
                {"psp", segmentOrNull(d.where.psp)},
                {"program", programField(report, d.where)}};
}

Json vectorOf(const ImageReport& report, const InterruptVector& v) {
    return Json{{"number", hexByte(v.number)},
                {"address", farPointerText(v.address)},
                {"in", placeCode(v.where.place)},
                {"psp", segmentOrNull(v.where.psp)},
                {"mcb", segmentOrNull(v.where.mcb)},
                {"program", programField(report, v.where)}};
}

Json totalsOf(const FreeTotals& t) { return Json{{"freeBytes", t.freeBytes}, {"largestFreeBytes", t.largestFreeBytes}}; }

Json memoryOf(const FreeMemory& m) {
    Json blocks = Json::array();
    for (const FreeBlock& b : m.freeBlocks) blocks.push_back(Json{{"mcb", hex4(b.mcb)}, {"bytes", b.bytes}, {"upper", b.upper}});
    return Json{{"biosConventionalKB", m.biosConventionalKB ? Json(*m.biosConventionalKB) : Json(nullptr)},
                {"freeBlocks", blocks},
                {"conventional", totalsOf(m.conventional)},
                {"upper", m.upper ? totalsOf(*m.upper) : Json(nullptr)},
                {"chainTop", segmentOrNull(m.chainTop)},
                {"takenFromTopBytes", m.takenFromTopBytes ? Json(*m.takenFromTopBytes) : Json(nullptr)}};
}

}  // namespace

Json hooksField(const std::vector<uint8_t>& hooks) {
    Json list = Json::array();
    for (uint8_t n : hooks) list.push_back(hexByte(n));
    return list;
}

void addFirstMegabyteFields(Json& document, const ImageReport& report) {
    const FirstMegabyte& first = report.firstMegabyte;
    Json devices = Json::array();
    for (const DeviceHeader& d : first.devices.devices) devices.push_back(deviceOf(report, d));
    Json vectors = Json::array();
    for (const InterruptVector& v : first.vectors.vectors) vectors.push_back(vectorOf(report, v));
    document["devices"] = devices;
    document["vectors"] = vectors;
    document["memory"] = memoryOf(first.memory);
    document["warnings"] = first.warnings();
}
