#pragma once
// The options of slingerpotvast: they configure the simulated PC around the program.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/cli/listing.h"
#include "platform/host/pc/segment_offset.h"

struct CommandLine {
    std::string machine = "demo";
    std::optional<std::string> image;
    std::optional<std::string> qmp;  // --qmp ADDRESS: a running QEMU instead of an image
    std::optional<SegmentOffset> lol;
    bool mono = false;
    bool screens = false;
    bool attributes = false;
    bool list = false;
    ListTables listTables = ListTables::both;  // --list=blocks, --list=programs
    bool allVectors = false;                    // --all: every vector with --list=vectors
    bool json = false;
    std::optional<std::string> map;             // --map FILE ("-" for standard output)
    bool help = false;
    bool version = false;
    std::vector<uint16_t> keys;
};

// False with a message for a usage error (exit status 2); values from outside are quoted
// with their control bytes escaped.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);
std::optional<SegmentOffset> parseSegmentOffset(const std::string& text);
std::string usageText();
std::string versionText();
