#include "platform/host/cli/command_line.h"

#include <cctype>
#include <cstdlib>

#include "platform/host/cli/messages.h"
#include "platform/host/pc/key_names.h"
#include "platform/host/pc/machines.h"
#include "platform/host/qmp/qmp_address.h"

#ifndef SLINGER_VERSION
#define SLINGER_VERSION "0"
#endif

namespace {

bool takeValue(int argc, char** argv, int& i, const std::string& option, std::string& value, std::string& error) {
    std::string arg = argv[i];
    std::string prefix = option + "=";
    if (arg.compare(0, prefix.size(), prefix) == 0) {
        value = arg.substr(prefix.size());
        return true;
    }
    if (i + 1 >= argc) {
        error = "option " + quoted(option) + " needs a value";
        return false;
    }
    value = argv[++i];
    return true;
}

bool isOption(const std::string& arg, const char* option) {
    std::string o(option);
    return arg == o || arg.compare(0, o.size() + 1, o + "=") == 0;
}

std::optional<uint16_t> parseHexWord(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
}

struct NamedTables {
    const char* name;
    ListTables tables;
};
constexpr NamedTables listTableNames[] = {{"blocks", ListTables::blocks},   {"programs", ListTables::programs},
                                          {"devices", ListTables::devices}, {"vectors", ListTables::vectors},
                                          {"memory", ListTables::memory}};

bool parseListTables(const std::string& value, ListTables& tables) {
    for (const NamedTables& t : listTableNames) {
        if (value == t.name) {
            tables = t.tables;
            return true;
        }
    }
    return false;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

bool knownMachine(const std::string& name) {
    for (const std::string& n : machineNames()) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace

std::optional<SegmentOffset> parseSegmentOffset(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto segment = parseHexWord(text.substr(0, colon));
    auto offset = parseHexWord(text.substr(colon + 1));
    if (!segment || !offset) return std::nullopt;
    return SegmentOffset{*segment, *offset};
}

bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    bool machineGiven = false;
    bool keysGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--mono") {
            line.mono = true;
        } else if (arg == "--screens") {
            line.screens = true;
        } else if (arg == "--attributes") {
            line.attributes = true;
        } else if (arg == "--list") {
            line.list = true;
        } else if (arg.compare(0, 7, "--list=") == 0) {
            line.list = true;
            if (!parseListTables(arg.substr(7), line.listTables)) {
                error = "invalid --list value " + quoted(arg.substr(7)) + " (expected blocks, programs, devices, vectors or memory)";
                return false;
            }
        } else if (arg == "--all") {
            line.allVectors = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (isOption(arg, "--map")) {
            if (!takeValue(argc, argv, i, "--map", value, error)) return false;
            line.map = value;
        } else if (isOption(arg, "--machine")) {
            if (!takeValue(argc, argv, i, "--machine", line.machine, error)) return false;
            machineGiven = true;
        } else if (isOption(arg, "--image")) {
            if (!takeValue(argc, argv, i, "--image", value, error)) return false;
            line.image = value;
        } else if (isOption(arg, "--qmp")) {
            if (!takeValue(argc, argv, i, "--qmp", value, error)) return false;
            std::string why;
            if (!parseQmpAddress(value, why)) {
                error = "invalid --qmp value " + quoted(value) + ": " + why + " (expected PATH, unix:PATH or tcp:HOST:PORT)";
                return false;
            }
            line.qmp = value;
        } else if (isOption(arg, "--lol")) {
            if (!takeValue(argc, argv, i, "--lol", value, error)) return false;
            line.lol = parseSegmentOffset(value);
            if (!line.lol) {
                error = "invalid --lol value " + quoted(value) + " (expected SEG:OFF in hexadecimal, e.g. 0070:0026)";
                return false;
            }
        } else if (isOption(arg, "--keys")) {
            if (!takeValue(argc, argv, i, "--keys", value, error)) return false;
            std::string bad;
            auto keys = keys::parseKeyList(value, bad);
            if (!keys) {
                error = "unknown key name " + quoted(bad) + " in --keys; " + keys::acceptedKeyNames();
                return false;
            }
            line.keys = *keys;
            keysGiven = true;
        } else {
            error = "unknown option " + quoted(arg);
            return false;
        }
    }
    if (line.image && machineGiven) {
        error = "--image and --machine exclude each other";
        return false;
    }
    if (line.qmp && (line.image || machineGiven)) {
        error = line.image ? "--qmp and --image exclude each other" : "--qmp and --machine exclude each other";
        return false;
    }
    if (machineGiven && !knownMachine(line.machine)) {
        error = "unknown machine " + quoted(line.machine) + "; the machines are: " + joined(machineNames());
        return false;
    }
    if (int(line.list) + int(line.json) + int(line.screens) > 1) {
        error = "--list, --json and --screens exclude each other";
        return false;
    }
    if (line.map && *line.map == "-" && (line.list || line.json || line.screens)) {
        error = "--map - and --list, --json or --screens would all write to standard output";
        return false;
    }
    if (line.allVectors && !(line.list && line.listTables == ListTables::vectors)) {
        error = "--all goes with --list=vectors";
        return false;
    }
    // Options that only --screens uses: anywhere else they would be ignored.
    const struct { const char* name; bool given; } screensOnly[] = {{"--attributes", line.attributes},
                                                                    {"--keys", keysGiven}};
    for (const auto& option : screensOnly) {
        if (option.given && !line.screens) {
            error = std::string(option.name) + " goes with --screens";
            return false;
        }
    }
    return true;
}

std::string usageText() {
    return "Usage: slingerpotvast [OPTION]...\n"
           "Show the application programs resident in a DOS machine's memory, as the DOS\n"
           "program SLINGER.COM does, on a simulated PC in this terminal.\n"
           "\n"
           "Machine:\n"
           "      --machine NAME    built-in machine: demo (default), sixteen, empty,\n"
           "                        crowded, broken, upper\n"
           "      --image FILE      memory dump, as the CPU saw it: raw (address 0 at\n"
           "                        byte 0), e.g. from QEMU's 'memsave 0 0x110000 \"FILE\"',\n"
           "                        DOSBox's debugger or DUMPMEM.COM; an ELF core from\n"
           "                        QEMU's 'dump-guest-memory \"FILE\"'; either\n"
           "                        gzip-compressed; - reads standard input\n"
           "      --qmp ADDRESS     a running QEMU: one snapshot of its guest's memory as\n"
           "                        the CPU sees it, through QMP at ADDRESS: a Unix socket\n"
           "                        PATH, unix:PATH or tcp:HOST:PORT, as QEMU's -qmp opens\n"
           "                        it\n"
           "      --lol SEG:OFF     list of lists address (hex) instead of searching for it\n"
           "      --mono            monochrome adapter (text page at B000h, mode 7)\n"
           "\n"
           "Output:\n"
           "      --list[=TABLE]    print the memory blocks and programs, tab-separated;\n"
           "                        TABLE blocks or programs prints that table alone;\n"
           "                        devices, vectors or memory: the device drivers,\n"
           "                        the vectors that point into a program, a free block\n"
           "                        or upper memory, the free blocks and their totals\n"
           "      --all             with --list=vectors, all 256 vectors\n"
           "      --json            print everything known about the image as JSON\n"
           "      --map FILE        write a picture of the first megabyte as SVG to FILE\n"
           "                        (- for standard output), alone or beside another\n"
           "                        output\n"
           "      --screens         no terminal: print each screen the program waits on\n"
           "      --attributes      with --screens, also print the attribute bytes\n"
           "      --keys LIST       with --screens, comma-separated keys offered one by one\n"
           "                        when the program waits: a, A, 1, Space, Enter, Esc,\n"
           "                        Tab, Backspace, F1..F10, Shift+F1, Up, Down, Left,\n"
           "                        Right, Home, End, PgUp, PgDn, Ctrl+C, Alt+X, 0xNN (any\n"
           "                        case: esc, f1)\n"
           "\n"
           "      --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Without --screens, --list, --json or --map the program runs interactively in this\n"
           "terminal (at least 80x24, any locale). Keys: the letter of a program opens its\n"
           "details, F1 shows help, Esc goes back and ends the program; Ctrl+C ends it.\n"
           "\n"
           "Exit status: 0 after a run, 1 for an image that cannot be used, a failed write\n"
           "or no usable terminal, 2 for a usage error, 3 when a refusal or a broken chain\n"
           "stopped the run in the terminal. See slingerpotvast(1).\n";
}

std::string versionText() { return std::string("slingerpotvast ") + SLINGER_VERSION + "\n"; }
