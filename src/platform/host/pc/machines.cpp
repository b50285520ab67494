#include "platform/host/pc/machines.h"

#include <functional>
#include <utility>

#include "platform/host/pc/image_builder.h"
#include "platform/host/pc/simulated_pc.h"
#include "scan/dos_layout.h"

namespace {

using Strings = std::vector<std::string>;

// DOS 5 and 6 keep the list of lists in DOS's data segment at 0026h.
constexpr uint16_t dosDataSegment = 0x0116;
constexpr uint16_t lolOffset = 0x0026;
constexpr uint16_t firstMcb = 0x0255;

// DOS 4 and later write the program's name into the MCB of its main block.
void nameMcb(ImageBuilder& b, uint16_t blockSegment, const std::string& name) {
    std::string eight = name.substr(0, mcbNameLength);
    eight.resize(mcbNameLength, '\0');
    b.bytes(static_cast<uint16_t>(blockSegment - 1), mcbNameOffset, eight);
}

std::string fileStem(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find('.'));
}

struct Tsr {
    std::string path;
    std::string tail;
    uint16_t paragraphs;
    std::vector<uint8_t> hooks = {};  // vectors it points at handlers in its block
};

// --- What DOS 5 and 6 leave below and beside the chain: the drivers, the vectors ---
using Device = ImageBuilder::Device;
constexpr uint16_t ioSegment = 0x0070;  // IO.SYS: the built-in drivers and their data
constexpr uint16_t biosSegment = 0xF000;
constexpr uint16_t videoBiosSegment = 0xC000;
constexpr uint16_t hmaSegment = 0xFFFF;
constexpr uint16_t biosReturn = 0xFF53;  // the BIOS's IRET for vectors it leaves unused
constexpr uint16_t conventionalKB = 640;
constexpr uint16_t handlerOffset = 0x0120;          // a resident program's first handler
constexpr uint16_t handlerSpacing = 0x10;

// IO.SYS's drivers in the order DOS chains them behind the DEVICE= ones.
const std::vector<Device> ioDevices = {
    {{ioSegment, 0x0023}, 0x8013, "CON", 0, 0x06C9, 0x06D4},
    {{ioSegment, 0x0035}, 0x8000, "AUX", 0, 0x06C9, 0x06F2},
    {{ioSegment, 0x0047}, 0xA0C0, "PRN", 0, 0x06C9, 0x0705},
    {{ioSegment, 0x0059}, 0x8008, "CLOCK$", 0, 0x06C9, 0x0711},
    {{ioSegment, 0x006B}, 0x08C2, "", 3, 0x06C9, 0x0717},  // A: to C:
    {{ioSegment, 0x007B}, 0x8000, "COM1", 0, 0x06C9, 0x06F2},
    {{ioSegment, 0x008D}, 0xA0C0, "LPT1", 0, 0x06C9, 0x070B},
    {{ioSegment, 0x009F}, 0xA0C0, "LPT2", 0, 0x06C9, 0x0711},
    {{ioSegment, 0x00B1}, 0xA0C0, "LPT3", 0, 0x06C9, 0x071D},
    {{ioSegment, 0x00C3}, 0x8000, "COM2", 0, 0x06C9, 0x06F8},
    {{ioSegment, 0x00D5}, 0x8000, "COM3", 0, 0x06C9, 0x06FE},
    {{ioSegment, 0x00E7}, 0x8000, "COM4", 0, 0x06C9, 0x0704},
};
// CONFIG.SYS's DEVICE= lines, last loaded first: ANSI.SYS, SETVER.EXE, HIMEM.SYS.
const std::vector<Device> configDevices = {
    {{0x02C8, 0x0000}, 0x8013, "CON", 0, 0x0012, 0x001D},
    {{0x02B0, 0x0000}, 0x8000, "SETVERXX", 0, 0x0012, 0x0017},
    {{0x0257, 0x0000}, 0xA000, "XMSXXXX0", 0, 0x0012, 0x0017},
};
constexpr uint16_t himemSegment = 0x0257;
constexpr uint16_t lolClockPointerOffset = lolOffset + lolClockDeviceOffset;
constexpr uint16_t lolConPointerOffset = lolOffset + lolConDeviceOffset;

struct Vector {
    uint8_t number;
    uint16_t segment;
    uint16_t offset;
};
// Who holds each vector before the first program: the BIOS, its video ROM, IO.SYS, DOS
// and HIMEM; the rest the BIOS left unused, and from 60h on nothing set them.
const std::vector<Vector> systemVectors = {
    {0x00, ioSegment, 0x0108},        {0x01, ioSegment, 0x0114},        {0x02, ioSegment, 0x011A},
    {0x08, ioSegment, 0x0290},        {0x09, ioSegment, 0x02B6},        {0x0E, biosSegment, 0xEF57},
    {0x10, videoBiosSegment, 0x0A2F}, {0x11, biosSegment, 0xF84D},      {0x12, biosSegment, 0xF841},
    {0x13, ioSegment, 0x0348},        {0x14, biosSegment, 0xE739},      {0x15, himemSegment, 0x01B2},
    {0x16, biosSegment, 0xE82E},      {0x17, biosSegment, 0xEFD2},      {0x19, ioSegment, 0x0392},
    {0x1A, biosSegment, 0xFE6E},      {0x1B, ioSegment, 0x0108},        {0x1E, 0x0000, 0x0522},
    {0x1F, videoBiosSegment, 0x3A40}, {0x20, dosDataSegment, 0x10A0},   {0x21, dosDataSegment, 0x10A5},
    {0x25, dosDataSegment, 0x10B4},   {0x26, dosDataSegment, 0x10BE},   {0x27, dosDataSegment, 0x10C8},
    {0x28, dosDataSegment, 0x10D2},   {0x29, ioSegment, 0x0320},        {0x2A, dosDataSegment, 0x10D2},
    {0x2F, dosDataSegment, 0x10DC},   {0x40, biosSegment, 0xEC59},      {0x41, biosSegment, 0xE401},
    {0x4A, biosSegment, biosReturn},  {0x70, biosSegment, 0xFE6E},      {0x74, biosSegment, 0xE2C3},
    {0x75, biosSegment, 0xE2C3},      {0x76, biosSegment, 0xE3FE},
};
constexpr uint8_t lastBiosVector = 0x5F;

void systemDriversAndVectors(ImageBuilder& b) {
    std::vector<Device> devices = configDevices;
    devices.insert(devices.end(), ioDevices.begin(), ioDevices.end());
    b.deviceChain(devices);
    const Device& clock = ioDevices[3];
    const Device& con = configDevices[0];
    b.word(dosDataSegment, lolClockPointerOffset, clock.at.offset).word(dosDataSegment, lolClockPointerOffset + 2, clock.at.segment);
    b.word(dosDataSegment, lolConPointerOffset, con.at.offset).word(dosDataSegment, lolConPointerOffset + 2, con.at.segment);
    for (int n = 0; n <= lastBiosVector; ++n) b.vector(static_cast<uint8_t>(n), biosSegment, biosReturn);
    for (const Vector& v : systemVectors) b.vector(v.number, v.segment, v.offset);
    b.biosMemorySize(conventionalKB);
}

// A program's handlers, one after another in its block.
void hook(ImageBuilder& b, uint16_t psp, const std::vector<uint8_t>& vectors) {
    for (size_t i = 0; i < vectors.size(); ++i) {
        b.vector(vectors[i], psp, static_cast<uint16_t>(handlerOffset + i * handlerSpacing));
    }
}

const Strings masterStrings = {
    "COMSPEC=C:\\DOS\\COMMAND.COM",
    "PROMPT=$P$G",
    "PATH=C:\\DOS;C:\\UTILS;C:\\NC",
    "TEMP=C:\\TEMP",
};

// DOS's own blocks and COMMAND.COM as DOS 6 leaves them below the first program.
// Returns the shell's PSP.
uint16_t dosAndShell(ImageBuilder& b, const Strings& shellStrings) {
    b.startChain(firstMcb, dosDataSegment, lolOffset);
    systemDriversAndVectors(b);
    uint16_t systemData = b.dosBlock(0x00E4);  // device drivers, buffers, files, FCBs
    nameMcb(b, systemData, "SD");
    b.dosBlock(0x0004);
    // COMMAND.COM's block comes first and its master environment right behind it.
    uint16_t shellPsp = static_cast<uint16_t>(b.nextMcb() + 1);
    b.block(shellPsp, 0x00A4);
    nameMcb(b, shellPsp, "COMMAND");
    uint16_t masterEnvironment = b.block(shellPsp, 0x0020);
    b.environment(masterEnvironment, shellStrings, std::nullopt);
    b.psp(shellPsp, masterEnvironment, " C:\\DOS\\ /E:512 /P");
    b.word(shellPsp, pspParentOffset, shellPsp);  // the primary shell is its own parent
    hook(b, shellPsp, {0x22, 0x23, 0x24, 0x2E});
    return shellPsp;
}

ImageBuilder::Loaded resident(ImageBuilder& b, uint16_t parent, const Strings& strings, const Tsr& tsr) {
    ImageBuilder::Loaded loaded = b.program({strings, tsr.path, tsr.tail, 0, tsr.paragraphs});
    nameMcb(b, loaded.psp, fileStem(tsr.path));
    b.word(loaded.psp, pspParentOffset, parent);
    hook(b, loaded.psp, tsr.hooks);
    return loaded;
}

void runningProgram(ImageBuilder& b, uint16_t parent, const Strings& strings,
                    uint16_t top = ImageBuilder::conventionalTop) {
    const std::string path = "C:\\UTILS\\SLINGER.COM";
    ImageBuilder::Loaded self = b.lastProgram({strings, path, "", 0, 0}, top);
    nameMcb(b, self.psp, fileStem(path));
    b.word(self.psp, pspParentOffset, parent);
}

ImageBuilder demo() {
    ImageBuilder b;
    const Strings soundStrings = {
        "COMSPEC=C:\\DOS\\COMMAND.COM",
        "PROMPT=$P$G",
        "PATH=C:\\DOS;C:\\UTILS;C:\\NC",
        "TEMP=C:\\TEMP",
        "TMP=C:\\TEMP",
        "BLASTER=A220 I5 D1 H5 P330 T6",
        "SOUND=C:\\SB16",
        "MIDI=SYNTH:1 MAP:E",
        "DIRCMD=/O:GN /P",
        "NC=C:\\NC",
        "MOUSE=C:\\MOUSE",
        "LANG=NL",
    };
    uint16_t shell = dosAndShell(b, soundStrings);
    const Strings early(masterStrings.begin(), masterStrings.begin() + 3);  // before SET TEMP
    resident(b, shell, early, {"C:\\DOS\\KEYB.COM", " NL,,C:\\DOS\\KEYBOARD.SYS", 0x0180, {0x09, 0x16, 0x2F}});
    resident(b, shell, early, {"C:\\DOS\\DOSKEY.COM", "", 0x00FE, {0x2F}});
    resident(b, shell, masterStrings, {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430, {0x33, 0x74}});
    resident(b, shell, masterStrings, {"C:\\DOS\\SHARE.EXE", " /L:500 /F:5100", 0x0111, {0x2F}});
    ImageBuilder::Loaded capture =
        resident(b, shell, masterStrings, {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090, {0x05, 0x09}});
    resident(b, shell, masterStrings,
             {"C:\\PROGRAMS\\NETWORK\\DRIVERS\\NE2000\\NE2000PD.COM", " 0x60 3 0x300", 0x0124, {0x60}});
    // The capture buffer, taken by SCRNCAP after the packet driver had loaded.
    b.block(capture.psp, 0x0100);
    b.freeBlock(0x0006);  // left behind by a program that has ended
    resident(b, shell, masterStrings, {"C:\\DOS\\PRINT.EXE", " /D:LPT1 /Q:10", 0x0169, {0x17, 0x1C, 0x28, 0x2F}});
    ImageBuilder::Loaded commander = resident(b, shell, soundStrings, {"C:\\NC\\NC.EXE", "", 0x0062});
    b.freeBlock(0x0012);
    runningProgram(b, commander.psp, soundStrings);
    return b;
}

const std::vector<Tsr> manyTsrs = {
    {"C:\\DOS\\KEYB.COM", " NL,,C:\\DOS\\KEYBOARD.SYS", 0x0180, {0x09, 0x16, 0x2F}},
    {"C:\\DOS\\DOSKEY.COM", "", 0x00FE},
    {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430, {0x33, 0x74}},
    {"C:\\DOS\\SHARE.EXE", " /L:500", 0x0111},
    {"C:\\DOS\\NLSFUNC.EXE", " C:\\DOS\\COUNTRY.SYS", 0x0030},
    {"C:\\DOS\\GRAPHICS.COM", " LASERJETII", 0x00C0},
    {"C:\\DOS\\PRINT.EXE", " /D:LPT1", 0x0169, {0x17, 0x1C, 0x28, 0x2F}},
    {"C:\\DOS\\APPEND.EXE", " C:\\DATA", 0x0050},
    {"C:\\DOS\\MODE.COM", " LPT1:=COM1:", 0x0020},
    {"C:\\DOS\\VSAFE.COM", "", 0x0175},
    {"C:\\NET\\NE2000PD.COM", " 0x60 3 0x300", 0x0124, {0x60}},
    {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090},
    {"C:\\UTILS\\CAPSLOCK.COM", "", 0x0010},
    {"C:\\UTILS\\SCRNSAVE.COM", " 5", 0x0028},
    {"C:\\SB16\\SBCONFIG.EXE", " /Q", 0x0044},
    {"C:\\UTILS\\CLOCK.COM", "", 0x0018, {0x1C}},
    {"C:\\UTILS\\KEYCLICK.COM", "", 0x0012},
    {"C:\\UTILS\\CDCACHE.EXE", " /S:256", 0x0200},
    {"C:\\NET\\REDIR.EXE", "", 0x0180},
};

// The shell, count resident programs from manyTsrs and the running program.
ImageBuilder loaded(size_t count) {
    ImageBuilder b;
    uint16_t shell = dosAndShell(b, masterStrings);
    for (size_t i = 0; i < count; ++i) resident(b, shell, masterStrings, manyTsrs.at(i));
    runningProgram(b, shell, masterStrings);
    return b;
}

// DOS 2 put no program path behind the environment: every program looks like a shell.
ImageBuilder empty() {
    constexpr uint16_t dos2DataSegment = 0x0060;
    const Strings strings = {"COMSPEC=A:\\COMMAND.COM", "PATH=A:\\"};
    ImageBuilder b;
    b.startChain(0x02C4, dos2DataSegment, lolOffset, lolNulDeviceOffsetDos2);
    uint16_t shellPsp = static_cast<uint16_t>(b.nextMcb() + 1);
    b.block(shellPsp, 0x0110);
    uint16_t master = b.block(shellPsp, 0x000A);
    b.environment(master, strings, std::nullopt);
    b.psp(shellPsp, master, "");
    for (const char* tail : {" /D:LPT1", " LPT1:=COM1:"}) {
        ImageBuilder::Loaded tsr = b.program({strings, std::nullopt, tail, 0, 0x0140});
        b.word(tsr.psp, pspParentOffset, shellPsp);
    }
    b.freeBlock(0x0020);
    b.lastProgram({strings, std::nullopt, "", 0, 0});
    return b;
}

// DOS 6 with DOS=HIGH,UMB and upper memory from C800h to EFFFh: MOUSE and DOSKEY loaded
// high with LH, SCRNCAP loaded low with its capture buffer taken from upper memory, and
// the running program at the top of conventional memory, below DOS's link block at 9FFFh.
ImageBuilder upper() {
    constexpr uint16_t upperStart = 0xC800;
    constexpr uint16_t upperEnd = 0xF000;
    constexpr uint32_t firstMegabyte = 0x100000;  // as a dump of the whole machine
    constexpr uint16_t emm386Segment = 0x02E0;  // in DOS's "SD" block, behind the other drivers
    constexpr char videoRom[] = "\x55\xAA\x40";  // 40h * 512 bytes: 32 KB
    constexpr uint16_t videoRomLast = 0x7FFF;        // its checksum byte: all its bytes add up to 0
    constexpr uint8_t videoRomChecksum = 0xC1;
    ImageBuilder b(firstMegabyte);
    uint16_t shell = dosAndShell(b, masterStrings);
    // EMM386.EXE gives the upper memory: its EMMXXXX0 comes first, INT 67h is its; DOS
    // runs in the HMA; the video ROM at C000h lies under DOS's block from 9FFFh.
    std::vector<Device> devices = {{{emm386Segment, 0x0000}, 0xC000, "EMMXXXX0", 0, 0x0012, 0x0017}};
    devices.insert(devices.end(), configDevices.begin(), configDevices.end());
    devices.insert(devices.end(), ioDevices.begin(), ioDevices.end());
    b.deviceChain(devices);
    b.vector(0x67, emm386Segment, 0x0040);
    b.vector(0x25, hmaSegment, 0x4A40).vector(0x26, hmaSegment, 0x4A90);
    b.bytes(videoBiosSegment, 0x0000, videoRom).byte(videoBiosSegment, videoRomLast, videoRomChecksum);
    resident(b, shell, masterStrings, {"C:\\DOS\\SHARE.EXE", " /L:500", 0x0111, {0x2F}});
    ImageBuilder::Loaded capture =
        resident(b, shell, masterStrings, {"C:\\UTILS\\SCRNCAP.COM", " /K:F12", 0x0090, {0x05, 0x09}});
    b.freeBlock(0x0040);
    runningProgram(b, shell, masterStrings, ImageBuilder::upperLinkMcb);
    b.startUpperChain(upperStart);
    resident(b, shell, masterStrings, {"C:\\MOUSE\\MOUSE.COM", " /Y", 0x0430, {0x33}});
    b.block(capture.psp, 0x0100);
    resident(b, shell, masterStrings, {"C:\\DOS\\DOSKEY.COM", " /INSERT", 0x00FE, {0x2F}});
    b.freeBlock(static_cast<uint16_t>(upperEnd - b.nextMcb() - 1));
    b.endChain();
    return b;
}

// A program wrote over the first memory control block.
ImageBuilder broken() {
    ImageBuilder b = loaded(3);
    b.byte(firstMcb, mcbSignatureOffset, 0x00);
    return b;
}

const std::vector<std::pair<std::string, std::function<ImageBuilder()>>> machines = {
    {"demo", demo},
    {"sixteen", [] { return loaded(15); }},
    {"crowded", [] { return loaded(19); }},
    {"empty", empty},
    {"broken", broken},
    {"upper", upper},
};

}  // namespace

bool buildMachine(const std::string& name, SimulatedPc& pc) {
    for (const auto& [machineName, build] : machines) {
        if (machineName == name) {
            build().install(pc);
            return true;
        }
    }
    return false;
}

std::vector<std::string> machineNames() {
    std::vector<std::string> names;
    for (const auto& machine : machines) names.push_back(machine.first);
    return names;
}
