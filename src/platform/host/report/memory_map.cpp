#include "platform/host/report/memory_map.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "platform/host/report/report_text.h"
#include "scan/dos_layout.h"

namespace {

// --- Shades: colour-blind safe hues (Okabe and Ito) whose lightness differs too, and a
// light pattern over those that would look alike in greyscale ---
enum class ShadeId : uint8_t {
    dos, program, environment, shell, free, reserved, other,
    belowChain, video, rom, outsideChain, unread, absent, hma,
};
struct Shade {
    const char* code;
    const char* legend;
    const char* fill;
    const char* pattern;  // the id of a pattern laid over the fill, or nullptr
    const char* ink;      // the text's colour on it
};
constexpr Shade shades[] = {
    {"dos", "DOS and its data", "#E69F00", nullptr, "#000000"},
    {"program", "a program's code and data", "#0072B2", nullptr, "#FFFFFF"},
    {"environment", "a program's environment", "#9AD0F0", nullptr, "#000000"},
    {"shell", "the shell", "#009E73", "lines", "#000000"},
    {"free", "free", "#FFFFFF", nullptr, "#000000"},
    {"reserved", "reserved by DOS: the adapter area, ROM, a manager's", "#CC79A7", "stripes", "#000000"},
    {"other", "an owner neither DOS nor a program", "#999999", nullptr, "#000000"},
    {"below-chain", "vectors, BIOS data, DOS below the first MCB", "#F5D38A", nullptr, "#000000"},
    {"video", "video memory", "#F0E442", nullptr, "#000000"},
    {"rom", "ROM", "#4D4D4D", nullptr, "#FFFFFF"},
    {"outside-chain", "in no block: a page frame, a manager's, unused", "#FFFFFF", "dots", "#000000"},
    {"unread", "not read: behind the break in the chain", "#FFFFFF", "hatch", "#000000"},
    {"absent", "not in the dump", "#FFFFFF", "cross", "#000000"},
    {"hma", "HMA", "#D55E00", nullptr, "#000000"},
};
const Shade& shadeOf(ShadeId id) { return shades[static_cast<int>(id)]; }

constexpr const char* patterns =
    "<pattern id=\"lines\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"4\" height=\"1\" fill=\"#FFFFFF\" fill-opacity=\"0.4\"/></pattern>\n"
    "<pattern id=\"stripes\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
    "<rect width=\"3\" height=\"8\" fill=\"#FFFFFF\" fill-opacity=\"0.4\"/></pattern>\n"
    "<pattern id=\"dots\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<circle cx=\"3\" cy=\"3\" r=\"1\" fill=\"#888888\"/></pattern>\n"
    "<pattern id=\"hatch\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
    "<rect width=\"1.2\" height=\"7\" fill=\"#D55E00\"/></pattern>\n"
    "<pattern id=\"cross\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\">"
    "<path d=\"M0 0L7 7M7 0L0 7\" stroke=\"#AAAAAA\" stroke-width=\"0.8\"/></pattern>\n";

// --- Geometry, in pixels at 100 % ---
constexpr int margin = 16;
constexpr int markWidth = 64;       // the address marks left of a band
constexpr int bandWidth = 300;
constexpr int columnGap = 24;
constexpr int headerHeight = 92;
constexpr int captionHeight = 22;
constexpr int bandGap = 34;         // between the upper band and the HMA below it
constexpr int insetLeft = 16;       // an area under DOS's reserved block shows that block at its left
constexpr int labelPadding = 6;
constexpr int firstBaseline = 13;   // of a label in its slot
constexpr int lineHeight = 15;
constexpr int legendRow = 20;
constexpr int legendSwatch = 14;
constexpr int legendColumns = 2;
constexpr int legendColumnWidth = 380;
constexpr int fontSize = 12;
constexpr int markFontSize = 11;
constexpr int captionFontSize = 13;
constexpr int titleFontSize = 16;
constexpr uint32_t markStep = 0x10000;  // 64 KB
constexpr uint32_t hmaMarkStep = 0x8000;

int columnX(int column) { return margin + markWidth + column * (bandWidth + columnGap + markWidth); }

// Text widths at fontSize in a sans-serif, on the wide side, so a label said to fit does.
double textWidth(const std::string& utf8) {
    double width = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte
        if (c >= 'A' && c <= 'Z') {
            width += (c == 'M' || c == 'W') ? 10.5 : 8.4;
        } else if (c == ' ' || c == '.' || c == ',' || c == ':' || c == '\\' || c == 'i' || c == 'l') {
            width += 3.9;
        } else {
            width += 7.0;
        }
    }
    return width;
}

std::string fitted(const std::string& text, double width) {
    if (textWidth(text) <= width) return text;
    const std::string ellipsis = "\xE2\x80\xA6";
    std::string cut = text;
    while (!cut.empty() && textWidth(cut + ellipsis) > width) {
        // One character off the end: its continuation bytes, then the byte it starts with.
        unsigned char last;
        do {
            last = static_cast<unsigned char>(cut.back());
            cut.pop_back();
        } while (!cut.empty() && (last & 0xC0) == 0x80);
    }
    return cut.empty() ? "" : cut + ellipsis;
}

// Text for XML: the five special characters as entities, control bytes left out.
std::string xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
    return out;
}

std::string fileName(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos || cut + 1 == path.size() ? path : path.substr(cut + 1);
}

std::string printableMcbName(const std::string& field) {
    std::string text = field.substr(0, field.find('\0'));
    for (char c : text) {
        if (c < 0x21 || c > 0x7E) return "";
    }
    return text;
}

std::string rangeText(uint32_t from, uint32_t to) { return linearHex(from) + " to " + linearHex(to - 1); }

class MapWriter {
public:
    MapWriter(const MapInput& input, std::ostream& out)
        : input_(input), first_(*input.first), walk_(first_.chain()), out_(out),
          bands_(layOutBands(first_.places, input.absent)) {
        for (const MapProgramName& p : input.programs) names_[p.psp] = p.name;
        for (const InterruptVector& v : first_.vectors.vectors) {
            if (v.farJump) continue;
            vectorsAt_.push_back({uint32_t{v.address.segment} * 16 + v.address.offset, v.number});
            if (v.where.mcb) vectorsOfBlock_[*v.where.mcb].push_back(v.number);
        }
        for (const DeviceHeader& d : first_.devices.devices) {
            if (!d.where.mcb) continue;
            std::string name = d.character ? d.name.substr(0, d.name.find_last_not_of(' ') + 1)
                                           : std::to_string(d.units) + " units";
            devicesOfBlock_[*d.where.mcb].push_back(printableMcbName(name).empty() ? "?" : name);
        }
    }

    void write() {
        int top = margin + headerHeight + captionHeight;
        tops_[static_cast<int>(MapBand::conventional)] = top;
        tops_[static_cast<int>(MapBand::upper)] = top;
        tops_[static_cast<int>(MapBand::hma)] = top + band(MapBand::upper).height + bandGap + captionHeight;
        int bottom = std::max(top + band(MapBand::conventional).height,
                              tops_[static_cast<int>(MapBand::hma)] + band(MapBand::hma).height);
        std::vector<ShadeId> used = usedShades();
        int legendTop = bottom + bandGap;
        int legendRows = static_cast<int>((used.size() + legendColumns - 1) / legendColumns);
        int width = columnX(1) + bandWidth + 2 * margin;
        int height = legendTop + captionHeight + legendRows * legendRow + margin;

        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << width << "\" height=\"" << height
             << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\" font-size=\""
             << fontSize << "\">\n"
             << "<title>" << xml("The first megabyte of " + input_.title) << "</title>\n"
             << "<defs>\n" << patterns << "</defs>\n"
             << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#FFFFFF\"/>\n";
        header();
        caption(MapBand::conventional, 0, "Conventional memory, 0 to 9FFFFh (640 KB)");
        caption(MapBand::upper, 1, "Upper memory, A0000h to FFFFFh (384 KB)");
        caption(MapBand::hma, 1, "HMA, 100000h to 10FFEFh (64 KB)");
        for (const BandLayout& b : bands_) areas(b, false);
        blocks();
        for (const BandLayout& b : bands_) areas(b, true);
        for (const BandLayout& b : bands_) marks(b);
        chainBreak();
        legend(used, legendTop);
        out_ << "</svg>\n";
    }

private:
    const BandLayout& band(MapBand b) const { return bands_[static_cast<int>(b)]; }
    int columnOf(MapBand b) const { return b == MapBand::conventional ? 0 : 1; }
    int topOf(MapBand b) const { return tops_[static_cast<int>(b)]; }

    ShadeId blockShade(size_t index) const {
        switch (first_.places.kinds()[index]) {
        case BlockKind::dos: return ShadeId::dos;
        case BlockKind::program: return ShadeId::program;
        case BlockKind::environment: return ShadeId::environment;
        case BlockKind::shell: return ShadeId::shell;
        case BlockKind::free: return ShadeId::free;
        case BlockKind::reserved: return ShadeId::reserved;
        default: return ShadeId::other;
        }
    }

    static ShadeId areaShade(MapArea area) {
        switch (area) {
        case MapArea::belowChain: return ShadeId::belowChain;
        case MapArea::video: return ShadeId::video;
        case MapArea::rom: return ShadeId::rom;
        case MapArea::unread: return ShadeId::unread;
        case MapArea::absent: return ShadeId::absent;
        case MapArea::hma: return ShadeId::hma;
        default: return ShadeId::outsideChain;
        }
    }

    std::vector<ShadeId> usedShades() const {
        std::set<ShadeId> used;
        for (const BandLayout& b : bands_) {
            for (const MapSlot& s : b.slots) {
                if (s.block) used.insert(blockShade(*s.block));
                if (s.area != MapArea::none) used.insert(areaShade(s.area));
            }
        }
        return std::vector<ShadeId>(used.begin(), used.end());
    }

    std::string programName(uint16_t psp) const {
        auto found = names_.find(psp);
        return found != names_.end() && !found->second.empty() ? found->second : "PSP " + hexWord(psp) + "h";
    }

    // The label of a block, and the first line of its title.
    std::string blockLabel(size_t index, bool full) const {
        const ChainBlock& b = walk_.blocks[index];
        std::string mcbName = printableMcbName(b.mcbName);
        auto named = [&](const std::string& what) { return full ? what : fileName(what); };
        switch (first_.places.kinds()[index]) {
        case BlockKind::dos: return mcbName.empty() ? "DOS" : "DOS " + mcbName;
        case BlockKind::program: return named(programName(b.owner));
        case BlockKind::environment: return named(programName(b.owner)) + " environment";
        case BlockKind::shell:
            return named(programName(b.owner)) + (first_.places.isEnvironment(index) ? " shell environment" : " shell");
        case BlockKind::free: return "free";
        case BlockKind::reserved: return mcbName.empty() ? "reserved by DOS" : "reserved by DOS " + mcbName;
        default: return "owner " + hexWord(b.owner) + "h";
        }
    }

    std::string vectorList(const std::vector<uint8_t>& numbers) const {
        std::string text;
        for (uint8_t n : numbers) text += (text.empty() ? "INT " : ", ") + hexByte(n) + "h";
        return text;
    }

    std::string blockTitle(size_t index) const {
        const ChainBlock& b = walk_.blocks[index];
        std::string title = "MCB " + hexWord(b.mcb) + "h, owner " + hexWord(b.owner) + "h: " + blockLabel(index, true);
        BlockKind kind = first_.places.kinds()[index];
        if (kind == BlockKind::program || kind == BlockKind::environment || kind == BlockKind::shell) {
            title += " (PSP " + hexWord(b.owner) + "h)";
        }
        title += "\n" + groupedBytes(b.bytes()) + " bytes, " + rangeText(b.mcbLinear() + paragraphBytes, b.end());
        auto vectors = vectorsOfBlock_.find(b.mcb);
        if (vectors != vectorsOfBlock_.end()) title += "\nvectors: " + vectorList(vectors->second);
        auto devices = devicesOfBlock_.find(b.mcb);
        if (devices != devicesOfBlock_.end()) {
            title += "\ndrivers:";
            for (const std::string& d : devices->second) title += " " + d;
        }
        return title;
    }

    std::string areaLabel(const MapSlot& s) const {
        switch (s.area) {
        case MapArea::belowChain: return "vectors, BIOS data, DOS";
        case MapArea::video: return "video memory";
        case MapArea::rom: return s.from >= systemBiosLinear ? "system BIOS" : "adapter ROM";
        case MapArea::unread: return "not read: the chain breaks";
        case MapArea::absent: return "not in the dump";
        case MapArea::hma: return "HMA";
        default: return "in no block";
        }
    }

    std::string areaTitle(const MapSlot& s) const {
        std::string title = areaLabel(s) + "\n" + groupedBytes(s.to - s.from) + " bytes, " + rangeText(s.from, s.to);
        std::vector<uint8_t> numbers;
        for (const auto& [linear, number] : vectorsAt_) {
            if (linear >= s.from && linear < s.to) numbers.push_back(number);
        }
        if (!numbers.empty()) title += "\nvectors: " + vectorList(numbers);
        return title;
    }

    void rect(int x, int y, int w, int h, const Shade& shade, bool framed) {
        out_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\""
             << shade.fill << '"';
        if (framed) out_ << " stroke=\"#444444\" stroke-width=\"0.6\"";
        out_ << "/>\n";
        if (shade.pattern) {
            out_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h << "\" fill=\"url(#"
                 << shade.pattern << ")\"/>\n";
        }
    }

    // A name at the left and a size at the right of a slot's first line, and for a slot
    // high enough the range on a second line.
    void label(int x, int y, int w, int h, const Shade& shade, const std::string& name, const std::string& size,
               const std::string& second) {
        double room = w - 2 * labelPadding - textWidth(size) - labelPadding;
        std::string shown = fitted(name, room);
        if (shade.pattern) {
            // The text on the plain colour: a pattern behind it would make it hard to read.
            backing(x + labelPadding, y, textWidth(shown), shade);
            backing(x + w - labelPadding - static_cast<int>(textWidth(size)), y, textWidth(size), shade);
        }
        out_ << "<text x=\"" << x + labelPadding << "\" y=\"" << y + firstBaseline << "\" fill=\"" << shade.ink << "\">"
             << xml(shown) << "</text>\n";
        out_ << "<text x=\"" << x + w - labelPadding << "\" y=\"" << y + firstBaseline << "\" fill=\"" << shade.ink
             << "\" text-anchor=\"end\">" << xml(size) << "</text>\n";
        if (!second.empty() && h >= firstBaseline + lineHeight + 4) {
            std::string line = fitted(second, w - 2 * labelPadding);
            if (shade.pattern) backing(x + labelPadding, y + lineHeight, textWidth(line), shade);
            out_ << "<text x=\"" << x + labelPadding << "\" y=\"" << y + firstBaseline + lineHeight << "\" fill=\""
                 << shade.ink << "\">" << xml(line) << "</text>\n";
        }
    }

    void backing(int x, int y, double width, const Shade& shade) {
        out_ << "<rect x=\"" << x - 2 << "\" y=\"" << y + 2 << "\" width=\"" << static_cast<int>(width) + 4
             << "\" height=\"" << lineHeight << "\" fill=\"" << shade.fill << "\"/>\n";
    }

    void areas(const BandLayout& b, bool underReserved) {
        int x = columnX(columnOf(b.band));
        for (const MapSlot& s : b.slots) {
            if (s.area == MapArea::none || s.block.has_value() != underReserved) continue;
            int inset = underReserved ? insetLeft : 0;
            int y = topOf(b.band) + s.y + (underReserved ? 1 : 0);
            int h = s.height - (underReserved ? 2 : 0);
            const Shade& shade = shadeOf(areaShade(s.area));
            out_ << "<g class=\"area " << shade.code << "\" data-from=\"" << linearHex(s.from) << "\">\n<title>"
                 << xml(areaTitle(s)) << "</title>\n";
            rect(x + inset, y, bandWidth - inset, h, shade, true);
            label(x + inset, y, bandWidth - inset, h, shade, areaLabel(s), groupedBytes(s.to - s.from) + " bytes",
                  rangeText(s.from, s.to));
            out_ << "</g>\n";
        }
    }

    void blocks() {
        // The slots of each block, in every band it reaches.
        std::map<size_t, std::vector<std::pair<MapBand, const MapSlot*>>> slotsOf;
        for (const BandLayout& b : bands_) {
            for (const MapSlot& s : b.slots) {
                if (s.block) slotsOf[*s.block].push_back({b.band, &s});
            }
        }
        for (const auto& [index, pieces] : slotsOf) {
            const ChainBlock& block = walk_.blocks[index];
            const Shade& shade = shadeOf(blockShade(index));
            out_ << "<g data-mcb=\"" << hexWord(block.mcb) << "\" data-band=\"" << mapBandCode(pieces.front().first)
                 << "\" class=\"block " << shade.code << "\">\n<title>" << xml(blockTitle(index)) << "</title>\n";
            for (const auto& [bandId, slot] : pieces) {
                rect(columnX(columnOf(bandId)), topOf(bandId) + slot->y, bandWidth, slot->height, shade, true);
            }
            for (const auto& [bandId, slot] : pieces) {
                if (slot->area != MapArea::none) continue;
                label(columnX(columnOf(bandId)), topOf(bandId) + slot->y, bandWidth, slot->height, shade,
                      blockLabel(index, false), groupedBytes(block.bytes()) + " bytes",
                      "MCB " + hexWord(block.mcb) + "h, " + rangeText(block.mcbLinear() + paragraphBytes, block.end()));
            }
            out_ << "</g>\n";
        }
    }

    void marks(const BandLayout& b) {
        int x = columnX(columnOf(b.band));
        uint32_t step = b.band == MapBand::hma ? hmaMarkStep : markStep;
        std::vector<uint32_t> at;
        for (uint32_t linear = b.from; linear < b.to; linear += step) at.push_back(linear);
        at.push_back(b.to);
        out_ << "<g class=\"marks\" font-size=\"" << markFontSize << "\" fill=\"#000000\">\n";
        for (uint32_t linear : at) {
            int y = topOf(b.band) + b.yOf(linear);
            out_ << "<line x1=\"" << x - 5 << "\" y1=\"" << y << "\" x2=\"" << x << "\" y2=\"" << y
                 << "\" stroke=\"#000000\" stroke-width=\"1\"/>\n"
                 << "<text x=\"" << x - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">" << hexAddress(linear)
                 << "</text>\n";
        }
        out_ << "</g>\n";
    }

    static std::string hexAddress(uint32_t linear) {
        std::string text = linearHex(linear);
        size_t digits = text.find_first_not_of('0');
        return digits == text.size() - 1 ? "0" : text.substr(std::min(digits, text.size() - 6));
    }

    void chainBreak() {
        if (!walk_.broken || !walk_.brokenAt) return;
        uint32_t linear = uint32_t{*walk_.brokenAt} * paragraphBytes;
        for (const BandLayout& b : bands_) {
            if (linear < b.from || linear >= b.to) continue;
            int x = columnX(columnOf(b.band));
            int y = topOf(b.band) + b.yOf(linear);
            out_ << "<g class=\"chain-break\">\n<title>" << xml("the chain breaks: " + *walk_.broken) << "</title>\n"
                 << "<line x1=\"" << x - 12 << "\" y1=\"" << y << "\" x2=\"" << x + bandWidth + 12 << "\" y2=\"" << y
                 << "\" stroke=\"#D55E00\" stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n</g>\n";
        }
    }

    void header() {
        const FreeMemory& m = first_.memory;
        std::string free = "Free: " + groupedBytes(m.conventional.freeBytes) + " bytes conventional (largest block " +
                           groupedBytes(m.conventional.largestFreeBytes) + ")";
        if (m.upper) free += ", " + groupedBytes(m.upper->freeBytes) + " upper (largest " + groupedBytes(m.upper->largestFreeBytes) + ")";
        if (m.biosConventionalKB) free += "; the BIOS says " + std::to_string(*m.biosConventionalKB) + " KB";
        out_ << "<text x=\"" << margin << "\" y=\"" << margin + titleFontSize << "\" font-size=\"" << titleFontSize
             << "\" font-weight=\"bold\">" << xml("The first megabyte of " + input_.title) << "</text>\n"
             << "<text x=\"" << margin << "\" y=\"" << margin + 40 << "\">" << xml(free) << "</text>\n"
             << "<text x=\"" << margin << "\" y=\"" << margin + 58 << "\">"
             << xml("Scale: each block or area 18 px, plus 0.75 px a KB, so the small ones keep a label; the marks "
                    "are true addresses, 64 KB apart.")
             << "</text>\n";
        if (walk_.broken) {
            out_ << "<text x=\"" << margin << "\" y=\"" << margin + 76 << "\" fill=\"#A03C00\" font-weight=\"bold\">"
                 << xml(fitted("The chain breaks: " + *walk_.broken + ".", columnX(1) + bandWidth - margin)) << "</text>\n";
        }
    }

    void caption(MapBand b, int column, const std::string& text) {
        out_ << "<text x=\"" << columnX(column) << "\" y=\"" << topOf(b) - 7 << "\" font-size=\"" << captionFontSize
             << "\" font-weight=\"bold\">" << xml(text) << "</text>\n";
    }

    void legend(const std::vector<ShadeId>& used, int top) {
        out_ << "<g class=\"legend\">\n<text x=\"" << margin << "\" y=\"" << top + 13 << "\" font-size=\""
             << captionFontSize << "\" font-weight=\"bold\">Legend</text>\n";
        for (size_t i = 0; i < used.size(); ++i) {
            const Shade& shade = shadeOf(used[i]);
            int x = margin + static_cast<int>(i % legendColumns) * legendColumnWidth;
            int y = top + captionHeight + static_cast<int>(i / legendColumns) * legendRow;
            rect(x, y, legendSwatch, legendSwatch, shade, true);
            out_ << "<text x=\"" << x + legendSwatch + 6 << "\" y=\"" << y + 12 << "\">" << xml(shade.legend) << "</text>\n";
        }
        out_ << "</g>\n";
    }

    const MapInput& input_;
    const FirstMegabyte& first_;
    const ChainWalk& walk_;
    std::ostream& out_;
    std::vector<BandLayout> bands_;
    int tops_[3] = {};
    std::map<uint16_t, std::string> names_;
    std::vector<std::pair<uint32_t, uint8_t>> vectorsAt_;
    std::map<uint16_t, std::vector<uint8_t>> vectorsOfBlock_;
    std::map<uint16_t, std::vector<std::string>> devicesOfBlock_;
};

}  // namespace

std::vector<AddressRange> absentFromImage(uint32_t imageBytes, const ImageLoad* load) {
    std::vector<AddressRange> absent;
    if (load != nullptr && !load->absent.empty()) {
        for (const AbsentRange& a : load->absent) absent.push_back({a.linear, a.bytes});
    } else if (imageBytes < addressSpaceEnd) {
        absent.push_back({imageBytes, addressSpaceEnd - imageBytes});
    }
    std::sort(absent.begin(), absent.end(), [](const AddressRange& a, const AddressRange& b) { return a.linear < b.linear; });
    return absent;
}

void writeMemoryMap(const MapInput& input, std::ostream& out) { MapWriter(input, out).write(); }
