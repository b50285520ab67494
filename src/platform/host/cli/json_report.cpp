#include "platform/host/cli/json_report.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "platform/host/cli/json_first_megabyte.h"
#include "platform/host/cli/json_image_load.h"
#include "platform/host/cli/json_source.h"
#include "platform/host/cli/listing.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int formatVersion = 1;
constexpr int indentSpaces = 2;

std::string hexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : bytes) {
        uint8_t b = static_cast<uint8_t>(c);
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

Json memoryText(const std::string& bytes) { return Json{{"text", glyphText(bytes)}, {"hex", hexOf(bytes)}}; }

// The MCB's name field: the text up to its first 00h, the hex of all eight bytes.
Json mcbNameField(const std::string& field) {
    return Json{{"text", glyphText(field.substr(0, field.find('\0')))}, {"hex", hexOf(field)}};
}

Json checksOf(const ListOfListsChecks& c) {
    Json checks{{"conDevice", c.conDevice}, {"clockDevice", c.clockDevice}, {"deviceChain", c.deviceChain}};
    checks["umbWord"] = c.umbWord ? Json(*c.umbWord) : Json(nullptr);
    return checks;
}

Json candidateOf(const ListOfListsCandidate& c, bool chosen) {
    return Json{{"address", segmentOffsetText(c.address)},
                {"nulHeader", nulHeaderText(c)},
                {"layout", dosLayoutName(c.layout)},
                {"firstMcb", hex4(c.firstMcb)},
                {"chainEnds", c.chainEnds},
                {"checksPassed", c.checks.passed()},
                {"checks", checksOf(c.checks)},
                {"chosen", chosen}};
}

Json listOfListsOf(const ImageReport& report) {
    Json lol{{"address", segmentOffsetText(report.listOfLists)}, {"from", report.listOfListsFrom}};
    if (report.listOfListsFrom != "searched" || report.load == nullptr || !report.load->chosen) return lol;
    const ImageLoad& load = *report.load;
    const ListOfListsCandidate& chosen = load.candidates[*load.chosen];
    lol["nulHeader"] = nulHeaderText(chosen);
    lol["layout"] = dosLayoutName(chosen.layout);
    lol["otherSoundCandidates"] = otherSoundCandidates(load).size();
    Json candidates = Json::array();
    for (size_t i = 0; i < load.candidates.size(); ++i) candidates.push_back(candidateOf(load.candidates[i], i == *load.chosen));
    lol["candidates"] = candidates;
    return lol;
}

Json blockOf(const BlockReport& b) {
    return Json{{"mcb", hex4(b.mcb)},           {"signature", memoryText(std::string(1, static_cast<char>(b.signature)))},
                {"owner", hex4(b.owner)},       {"size", b.sizeBytes},
                {"environment", hex4(b.environment)}, {"mcbName", mcbNameField(b.mcbName)}, {"name", memoryText(b.name)}};
}

Json programOf(const ProgramReport& p) {
    Json strings = Json::array();
    for (const std::string& s : p.environmentStrings) strings.push_back(memoryText(s));
    return Json{{"letter", p.letter ? Json(std::string(1, *p.letter)) : Json(nullptr)},
                {"psp", hex4(p.psp)},
                {"environment", hex4(p.environment)},
                {"size", p.sizeBytes},
                {"name", memoryText(p.name)},
                {"environmentStrings", strings},
                {"commandTail", memoryText(p.commandTail)},
                {"hooks", hooksField(p.hooks)}};
}

Json leftOutOf(const LeftOutReport& l) {
    return Json{{"psp", hex4(l.psp)},
                {"environment", hex4(l.environment)},
                {"size", l.sizeBytes},
                {"reason", leftOutCode(l)},
                {"why", leftOutReason(l)},
                {"mcbName", Json{{"text", mcbNameText(l.mcbName)}, {"hex", hexOf(l.mcbName)}}},
                {"hooks", hooksField(l.hooks)}};
}

Json sourceOf(const ImageReport& report, const ImageSource& source) {
    Json image;
    if (source.file) {
        image["file"] = *source.file == standardInputName ? Json(nullptr) : Json(*source.file);
        image["standardInput"] = *source.file == standardInputName;
    } else if (source.qmp != nullptr) {  // read from a temporary file, gone by now
        image["file"] = nullptr;
        image["standardInput"] = false;
    } else {
        image["machine"] = source.machine;
    }
    image["bytes"] = report.imageBytes;
    if (source.load != nullptr) addImageLoadFields(image, *source.load);
    return image;
}

}  // namespace

void printJsonReport(const ImageReport& report, const ImageSource& source, std::ostream& out) {
    Json blocks = Json::array();
    for (const BlockReport& b : report.blocks) blocks.push_back(blockOf(b));
    Json programs = Json::array();
    for (const ProgramReport& p : report.programs) programs.push_back(programOf(p));
    Json leftOut = Json::array();
    for (const LeftOutReport& l : report.leftOut) leftOut.push_back(leftOutOf(l));
    Json document{{"format", "slingerpotvast report"},
                  {"version", formatVersion},
                  {"image", sourceOf(report, source)},
                  {"source", sourceJson(source)},
                  {"listOfLists", listOfListsOf(report)},
                  {"firstMcb", hex4(report.firstMcb)},
                  {"blocks", blocks},
                  {"programs", programs},
                  {"leftOut", leftOut}};
    addFirstMegabyteFields(document, report);
    document["chainError"] =
        report.chainError ? Json{{"kind", report.chainError->kind}, {"reason", report.chainError->reason}} : Json(nullptr);
    document["refusal"] = report.refusal ? Json(*report.refusal) : Json(nullptr);
    // Invalid UTF-8 cannot occur (every text is built from glyphs), but a file name can hold any byte.
    out << document.dump(indentSpaces, ' ', false, Json::error_handler_t::replace) << '\n';
}
