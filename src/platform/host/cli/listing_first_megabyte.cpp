#include "platform/host/cli/listing_first_megabyte.h"

#include <ostream>
#include <string>

#include "platform/host/cli/messages.h"
#include "platform/host/report/report_text.h"

namespace {

constexpr const char* none = "-";

std::string segmentText(const std::optional<uint16_t>& segment) { return segment ? hex4(*segment) : none; }

std::string programText(const ImageReport& report, const Location& where) {
    if (!where.psp) return none;
    std::optional<std::string> name = nameOfProgram(report, *where.psp);
    return name && !name->empty() ? glyphText(*name) : none;
}

std::string deviceName(const DeviceHeader& d) {
    if (!d.character) return none;
    return glyphText(d.name.substr(0, d.name.find_last_not_of(' ') + 1));
}

void printDevices(const ImageReport& report, std::ostream& out) {
    out << "header\tattributes\tkind\tname\tunits\tstrategy\tinterrupt\tmcb\towner\twhere\tprogram\n";
    for (const DeviceHeader& d : report.firstMegabyte.devices.devices) {
        out << farPointerText(d.header) << '\t' << hex4(d.attributes) << '\t' << (d.character ? "character" : "block")
            << '\t' << deviceName(d) << '\t' << (d.character ? none : std::to_string(d.units)) << '\t' << hex4(d.strategy)
            << '\t' << hex4(d.interrupt) << '\t' << segmentText(d.where.mcb) << '\t' << segmentText(d.where.owner) << '\t'
            << placeCode(d.where.place) << '\t' << programText(report, d.where) << '\n';
    }
}

bool shownByDefault(Place place) { return place == Place::program || place == Place::free || place == Place::upper; }

void printVectors(const ImageReport& report, bool all, std::ostream& out) {
    out << "number\taddress\tin\tpsp\tmcb\tprogram\n";
    for (const InterruptVector& v : report.firstMegabyte.vectors.vectors) {
        if (!all && !shownByDefault(v.where.place)) continue;
        out << hexByte(v.number) << '\t' << farPointerText(v.address) << '\t' << placeCode(v.where.place) << '\t'
            << segmentText(v.where.psp) << '\t' << segmentText(v.where.mcb) << '\t' << programText(report, v.where) << '\n';
    }
}

void printMemory(const ImageReport& report, std::ostream& out) {
    const FreeMemory& m = report.firstMegabyte.memory;
    out << "# BIOS conventional memory "
        << (m.biosConventionalKB ? std::to_string(*m.biosConventionalKB) + " KB" : std::string("unknown"))
        << " at 0040:0013; the chain's top " << (m.chainTop ? hex4(*m.chainTop) + "h" : std::string("unknown")) << '\n';
    out << "mcb\tbytes\tarea\n";
    for (const FreeBlock& b : m.freeBlocks) out << hex4(b.mcb) << '\t' << b.bytes << '\t' << (b.upper ? "upper" : "conventional") << '\n';
    out << "\narea\tfree\tlargest\n";
    out << "conventional\t" << m.conventional.freeBytes << '\t' << m.conventional.largestFreeBytes << '\n';
    if (m.upper) out << "upper\t" << m.upper->freeBytes << '\t' << m.upper->largestFreeBytes << '\n';
}

}  // namespace

int printFirstMegabyteTable(const ImageReport& report, ListTables table, bool allVectors, std::ostream& out,
                            std::ostream& err) {
    const FirstMegabyte& first = report.firstMegabyte;
    const std::vector<std::string>* warnings = &first.memory.warnings;
    if (table == ListTables::devices) {
        printDevices(report, out);
        warnings = &first.devices.warnings;
    } else if (table == ListTables::vectors) {
        printVectors(report, allVectors, out);
        warnings = &first.vectors.warnings;
    } else {
        printMemory(report, out);
    }
    for (const std::string& w : *warnings) err << programName << ": warning: " << w << '\n';
    if (!report.chainError) return 0;
    err << programName << ": " << report.chainError->reason << '\n';
    return 1;
}
