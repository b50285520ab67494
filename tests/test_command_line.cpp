// Key names and the options of the command line.
#include <gtest/gtest.h>

#include "command_runner.h"
#include "platform/host/cli/command_line.h"
#include "platform/host/cli/messages.h"
#include "platform/host/pc/key_names.h"

namespace {

TEST(KeyNames, NamesGiveTheWordsAKeyboardSends) {
    const struct { const char* name; uint16_t word; } cases[] = {
        {"a", 0x1E61},       {"A", 0x1E41},        {"1", 0x0231},        {"z", 0x2C7A},
        {"Space", 0x3920},   {"Enter", 0x1C0D},    {"Esc", 0x011B},      {"Tab", 0x0F09},
        {"Backspace", 0x0E08}, {"F1", 0x3B00},     {"F10", 0x4400},      {"Shift+F1", 0x5400},
        {"Up", 0x4800},      {"Down", 0x5000},     {"Left", 0x4B00},     {"Right", 0x4D00},
        {"Home", 0x4700},    {"End", 0x4F00},      {"PgUp", 0x4900},     {"PgDn", 0x5100},
        {"Ctrl+C", 0x2E03},  {"Alt+X", 0x2D00},    {"0x1B", 0x001B},     {"0x82", 0x0082},
    };
    for (const auto& c : cases) {
        auto word = keys::parseKeyName(c.name);
        ASSERT_TRUE(word.has_value()) << c.name;
        EXPECT_EQ(*word, c.word) << c.name;
    }
    // Longer names match in any case; one character stays itself ("a" is not "A").
    const struct { const char* name; uint16_t word; } anyCase[] = {
        {"esc", 0x011B}, {"ESC", 0x011B}, {"f1", 0x3B00}, {"ctrl+c", 0x2E03}, {"CTRL+C", 0x2E03},
        {"shift+f1", 0x5400}, {"alt+x", 0x2D00}, {"pgdn", 0x5100}, {"space", 0x3920}, {"0X1b", 0x001B},
    };
    for (const auto& c : anyCase) {
        auto word = keys::parseKeyName(c.name);
        ASSERT_TRUE(word.has_value()) << c.name;
        EXPECT_EQ(*word, c.word) << c.name;
    }
    for (const char* bad : {"", "F11x", "F0", "Shift+", "0x1", "0xZZ", "Escape", "ab"}) {
        EXPECT_FALSE(keys::parseKeyName(bad).has_value()) << bad;
    }
}

TEST(KeyNames, ListNamesTheBadKey) {
    std::string bad;
    auto list = keys::parseKeyList("Space,F1,x,Esc", bad);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 4u);
    EXPECT_FALSE(keys::parseKeyList("Space,Fish,Esc", bad).has_value());
    EXPECT_EQ(bad, "Fish");
    // The message for an unknown name lists the forms that are accepted.
    std::string forms = keys::acceptedKeyNames();
    for (const char* form : {"Esc", "F1..F10", "Ctrl+A..Ctrl+Z", "0xNN", "not case-sensitive"}) {
        EXPECT_NE(forms.find(form), std::string::npos) << form;
    }
}

bool parse(std::vector<std::string> args, CommandLine& line, std::string& error) {
    std::vector<char*> argv;
    static std::string name = "slingerpotvast";
    argv.push_back(name.data());
    for (auto& a : args) argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

TEST(CommandLine, OptionsAndUsageErrors) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--machine", "empty", "--mono", "--keys=Space,Esc", "--screens", "--attributes"}, line, error));
    EXPECT_EQ(line.machine, "empty");
    EXPECT_TRUE(line.mono);
    EXPECT_EQ(line.keys.size(), 2u);

    CommandLine withLol;
    ASSERT_TRUE(parse({"--image", "x.bin", "--lol", "0070:0026"}, withLol, error));
    ASSERT_TRUE(withLol.lol.has_value());
    EXPECT_EQ(withLol.lol->segment, 0x0070);
    EXPECT_EQ(withLol.lol->offset, 0x0026);

    const std::vector<std::vector<std::string>> bad = {
        {"--lol", "70-26"}, {"--lol", "12345:0"}, {"--lol", "0070:"}, {"--keys", "Space,Nope"},
        {"--frobnicate"},   {"--machine"},        {"--attributes"},   {"--image", "a", "--machine", "demo"},
    };
    for (const auto& args : bad) {
        CommandLine l;
        error.clear();
        EXPECT_FALSE(parse(args, l, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    CommandLine l;
    EXPECT_FALSE(parse({"--keys", "Space,Nope"}, l, error));
    EXPECT_NE(error.find("Nope"), std::string::npos);
}

TEST(CommandLine, ListTablesAndExclusiveOutputs) {
    const struct { std::vector<std::string> args; bool ok; ListTables tables; } cases[] = {
        {{"--list"}, true, ListTables::both},
        {{"--list=blocks"}, true, ListTables::blocks},
        {{"--list=programs"}, true, ListTables::programs},
        {{"--list=devices"}, true, ListTables::devices},
        {{"--list=vectors"}, true, ListTables::vectors},
        {{"--list=vectors", "--all"}, true, ListTables::vectors},
        {{"--list=memory"}, true, ListTables::memory},
        {{"--list=all"}, false, ListTables::both},
        {{"--list=devices", "--all"}, false, ListTables::both},
        {{"--all"}, false, ListTables::both},
        {{"--list", "--json"}, false, ListTables::both},
        {{"--json", "--screens"}, false, ListTables::both},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_EQ(parse(c.args, line, error), c.ok) << c.args[0] << " " << error;
        if (c.ok) {
            EXPECT_EQ(line.listTables, c.tables) << c.args[0];
        }
    }
}

TEST(Messages, QuotingEscapesWhatATerminalWouldActOn) {
    const struct { std::string in; std::string out; } cases[] = {
        {"plain.bin", "'plain.bin'"},
        {"\x1b]0;X\a", "'\\e]0;X\\a'"},
        {"tab\there\n", "'tab\\there\\n'"},
        {"caf\xc3\xa9 \xe2\x98\xba", "'caf\xc3\xa9 \xe2\x98\xba'"},  // UTF-8 stays
        {"\xc2\x9b" "31m", "'\\xC2\\x9B31m'"},                        // C1 CSI, UTF-8 encoded
        {"\x9b" "31m\xff", "'\\x9B31m\\xFF'"},                         // not UTF-8
        {"it's a\\b", "'it\\'s a\\\\b'"},
        {std::string("nul\0x", 5), "'nul\\x00x'"},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.in), c.out) << c.out;
}

// Every message as a user meets it: one style, usage errors with the hint, exit status.
TEST(Messages, OneStyleForEveryError) {
    CommandDir dir;
    const std::string absent = dir.path() + "/absent.bin";
    const std::string hint = "Try 'slingerpotvast --help' for more information.\n";
    const struct { std::string arguments; int status; std::string err; } cases[] = {
        {"--machine nope", 2,
         "slingerpotvast: unknown machine 'nope'; the machines are: demo, sixteen, crowded, empty, broken, upper\n" + hint},
        {"--frobnicate", 2, "slingerpotvast: unknown option '--frobnicate'\n" + hint},
        {"--lol 70-26", 2,
         "slingerpotvast: invalid --lol value '70-26' (expected SEG:OFF in hexadecimal, e.g. 0070:0026)\n" + hint},
        {"--list=all", 2,
         "slingerpotvast: invalid --list value 'all' (expected blocks, programs, devices, vectors or memory)\n" + hint},
        {"--all --list", 2, "slingerpotvast: --all goes with --list=vectors\n" + hint},
        // Options that only --screens uses are usage errors beside the other outputs, not ignored.
        {"--attributes --list", 2, "slingerpotvast: --attributes goes with --screens\n" + hint},
        {"--keys a --list", 2, "slingerpotvast: --keys goes with --screens\n" + hint},
        {"--keys a --json", 2, "slingerpotvast: --keys goes with --screens\n" + hint},
        {"--keys a", 2, "slingerpotvast: --keys goes with --screens\n" + hint},
        {"--keys Space,Fish --screens", 2,
         "slingerpotvast: unknown key name 'Fish' in --keys; " + keys::acceptedKeyNames() + "\n" + hint},
        {"--image " + absent, 1, "slingerpotvast: '" + absent + "': No such file or directory\n"},
        {"--image \"$(printf '\\033]0;X\\007')\"", 1, "slingerpotvast: '\\e]0;X\\a': No such file or directory\n"},
        {"--machine \"$(printf '\\033[2J')\"", 2,
         "slingerpotvast: unknown machine '\\e[2J'; the machines are: demo, sixteen, crowded, empty, broken, upper\n" + hint},
    };
    for (const auto& c : cases) {
        Outcome o = dir.shell("exec $SLINGER " + c.arguments);
        EXPECT_EQ(o.status, c.status) << c.arguments;
        EXPECT_EQ(o.out, "") << c.arguments;
        EXPECT_EQ(o.err, c.err) << c.arguments;
    }
}

TEST(Messages, AFailedWriteIsAnErrorForEveryOutput) {
    CommandDir dir;
    for (const char* arguments : {"--help", "--version", "--list", "--list=programs", "--json",
                                  "--screens --keys Space,Esc"}) {
        Outcome o = dir.shell(std::string("exec $SLINGER ") + arguments + " >/dev/full");
        EXPECT_EQ(o.status, 1) << arguments;
        EXPECT_EQ(o.err, "slingerpotvast: write error: No space left on device\n") << arguments;
        Outcome fine = dir.run(arguments);
        EXPECT_EQ(fine.status, 0) << arguments << fine.err;
    }
}

}  // namespace
