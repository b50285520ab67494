#include "platform/host/cli/listing.h"

#include <ostream>
#include <string>

#include "platform/host/cli/listing_first_megabyte.h"
#include "platform/host/cli/messages.h"
#include "platform/host/pc/cp437.h"

namespace {

std::string signatureText(uint8_t signature) {
    if (signature >= 0x21 && signature < 0x7F) return std::string(1, static_cast<char>(signature));
    return hex4(signature).substr(2) + "h";
}

void printBlocks(const ImageReport& report, std::ostream& out) {
    out << "mcb\tsignature\towner\tsize\tenvironment\tname\n";
    for (const BlockReport& b : report.blocks) {
        out << hex4(b.mcb) << '\t' << signatureText(b.signature) << '\t' << hex4(b.owner) << '\t' << b.sizeBytes
            << '\t' << hex4(b.environment) << '\t' << glyphText(b.name) << '\n';
    }
}

void printPrograms(const ImageReport& report, std::ostream& out) {
    out << "letter\tpsp\tenvironment\tsize\tname\n";
    for (const ProgramReport& p : report.programs) {
        out << p.letter.value_or('-') << '\t' << hex4(p.psp) << '\t' << hex4(p.environment) << '\t' << p.sizeBytes
            << '\t' << glyphText(p.name) << '\n';
    }
}

// The PSPs the overview leaves out; the name is the MCB's name field, never a path.
void printLeftOut(const ImageReport& report, std::ostream& out) {
    out << "psp\tenvironment\tsize\tmcb name\treason\n";
    for (const LeftOutReport& l : report.leftOut) {
        out << hex4(l.psp) << '\t' << hex4(l.environment) << '\t' << l.sizeBytes << '\t'
            << glyphText(mcbNameText(l.mcbName)) << '\t' << leftOutReason(l) << '\n';
    }
}

}  // namespace

std::string glyphText(const std::string& bytes) {
    std::string out;
    for (char c : bytes) appendCp437Utf8(out, static_cast<uint8_t>(c));
    return out;
}

int printListing(const ImageReport& report, ListTables tables, std::ostream& out, std::ostream& err, bool allVectors) {
    if (tables >= ListTables::devices) return printFirstMegabyteTable(report, tables, allVectors, out, err);
    if (report.chainError) {
        err << programName << ": " << report.chainError->reason << '\n';
        return 1;
    }
    if (tables == ListTables::both) out << "# list of lists " << describeListOfLists(report) << '\n';
    if (tables != ListTables::programs) printBlocks(report, out);
    if (tables == ListTables::both) out << '\n';
    if (tables != ListTables::blocks) {
        printPrograms(report, out);
        out << '\n';
        printLeftOut(report, out);
    }
    return 0;
}

int printListing(SimulatedPc& pc, std::ostream& out, std::ostream& err) {
    return printListing(gatherReport(pc, ImageSource{}), ListTables::both, out, err);
}
