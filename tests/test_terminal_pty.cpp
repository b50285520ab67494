// The built slingerpotvast in a real pseudo-terminal, its screen read back through
// libvterm and compared cell for cell, glyphs and colours, with the simulated PC's own
// rendering of the same keys (--screens --attributes). Every step waits for the expected
// screen; the time limit only bounds a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/pc/image_builder.h"
#include "test_terminal_oracle.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto failureBound = std::chrono::seconds(15);
constexpr int pageRows = 25;
constexpr int pageColumns = 80;

// Terminal (ANSI) number of each PC colour.
constexpr int ansiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class Look { sixteen, eight, mono };

using Environment = std::map<std::string, std::string>;

Environment baseEnvironment(const std::string& term) {
    return {{"TERM", term}, {"LC_ALL", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
}

[[noreturn]] void execProgram(const std::vector<std::string>& args, const Environment& env) {
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    static std::string binary = SLINGER_BINARY;
    argv.push_back(binary.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file otherwise
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
}

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

struct Captured {
    int status = -1;
    std::string out, err;
};

// Runs the program with pipes for its three streams (no terminal at all).
Captured runWithoutTerminal(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);
    EXPECT_EQ(pipe(errPipe), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        execProgram(args, baseEnvironment("xterm-256color"));
    }
    close(outPipe[1]);
    close(errPipe[1]);
    Captured c;
    // The batch output can be large; read both streams before waiting.
    c.out = readAll(outPipe[0]);
    c.err = readAll(errPipe[0]);
    close(outPipe[0]);
    close(errPipe[0]);
    waitpid(pid, &c.status, 0);
    return c;
}

// One screen of --screens --attributes: glyphs per cell and attribute bytes.
struct ExpectedScreen {
    std::string why;
    std::u32string glyphs[pageRows];
    uint8_t attributes[pageRows][pageColumns];
};

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += 1 + extra;
    }
    return out;
}

std::vector<ExpectedScreen> parseScreens(const std::string& text) {
    std::vector<ExpectedScreen> screens;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- screen ", 0) != 0) continue;
        ExpectedScreen s{};
        size_t open = line.find('(');
        s.why = open == std::string::npos ? "" : line.substr(open + 1, line.size() - open - 2);
        for (int r = 0; r < pageRows && std::getline(in, line); ++r) {
            s.glyphs[r] = decodeUtf8(line);
            s.glyphs[r].resize(pageColumns, U' ');
        }
        for (int r = 0; r < pageRows && std::getline(in, line); ++r) {
            for (int c = 0; c < pageColumns && 2 * c + 1 < static_cast<int>(line.size()); ++c) {
                s.attributes[r][c] = static_cast<uint8_t>(std::stoi(line.substr(2 * c, 2), nullptr, 16));
            }
        }
        screens.push_back(s);
    }
    return screens;
}

// What the simulated PC itself shows at each key wait for these keys (names as --keys takes them).
std::vector<ExpectedScreen> screensFor(const std::string& keys, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--screens", "--attributes", "--keys", keys};
    args.insert(args.end(), extra.begin(), extra.end());
    Captured c = runWithoutTerminal(args);
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << c.err;
    std::vector<ExpectedScreen> all = parseScreens(c.out), waits;
    for (const ExpectedScreen& s : all) {
        if (s.why == "key") waits.push_back(s);
    }
    return waits;
}

struct CellLook {
    char32_t glyph;
    int foreground, background;
    bool bold, blink, reverse;
};

CellLook expectedLook(const ExpectedScreen& s, int r, int c, Look look) {
    uint8_t a = s.attributes[r][c];
    int fg = a & 15, bg = (a >> 4) & 7;
    bool blink = (a & 0x80) != 0;
    switch (look) {
        case Look::sixteen: return {s.glyphs[r][c], ansiOf[fg], ansiOf[bg], false, blink, false};
        case Look::eight: return {s.glyphs[r][c], ansiOf[fg & 7], ansiOf[bg], (fg & 8) != 0, blink, false};
        case Look::mono: break;
    }
    return {fg == bg ? U' ' : s.glyphs[r][c], -1, -1, (fg & 8) != 0, blink, bg != 0};
}

std::string describe(const CellLook& l) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "U+%04X fg %d bg %d%s%s%s", static_cast<unsigned>(l.glyph), l.foreground,
                  l.background, l.bold ? " bold" : "", l.blink ? " blink" : "", l.reverse ? " reverse" : "");
    return buf;
}

// The first cell where the terminal differs from the expected screen, or "" when none does.
std::string firstDifference(const TerminalOracle& oracle, const ExpectedScreen& s, Look look) {
    if (oracle.rows() < pageRows || oracle.columns() < pageColumns) return "terminal too small";
    for (int r = 0; r < pageRows; ++r) {
        for (int c = 0; c < pageColumns; ++c) {
            CellLook want = expectedLook(s, r, c, look);
            OracleCell got = oracle.cell(r, c);
            CellLook have{got.glyph, got.foreground, got.background, got.bold, got.blink, got.reverse};
            if (want.glyph != have.glyph || want.foreground != have.foreground || want.background != have.background ||
                want.bold != have.bold || want.blink != have.blink || want.reverse != have.reverse) {
                return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": want " +
                       describe(want) + ", have " + describe(have);
            }
        }
    }
    return "";
}

// The program in a pty of its own; the parent keeps the slave open to read its modes.
class PtyProgram {
public:
    PtyProgram(const std::vector<std::string>& args, const Environment& env, int rows = pageRows,
               int columns = pageColumns, bool stderrToPipe = false)
        : oracle(rows, columns) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(columns);
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        tcgetattr(slave_, &modesBefore);
        int errPipe[2] = {-1, -1};
        if (stderrToPipe) {
            EXPECT_EQ(pipe(errPipe), 0);
        }
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(stderrToPipe ? errPipe[1] : slave_, 2);
            close(master_);
            execProgram(args, env);
        }
        if (stderrToPipe) {
            close(errPipe[1]);
            errFd_ = errPipe[0];
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~PtyProgram() {
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        close(master_);
        close(slave_);
        if (errFd_ >= 0) close(errFd_);
    }

    // Reads the program's output into the oracle until done() holds; false after the bound.
    bool waitFor(const std::function<bool()>& done) {
        auto deadline = Clock::now() + failureBound;
        while (true) {
            pump(0);
            if (done()) return true;
            if (Clock::now() > deadline) return false;
            pump(20);
            reap();
        }
    }

    ::testing::AssertionResult waitForScreen(const ExpectedScreen& s, Look look) {
        if (waitFor([&] { return firstDifference(oracle, s, look).empty(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << firstDifference(oracle, s, look) << "\nterminal shows:\n"
                                             << oracle.screenText();
    }

    void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    void resize(int rows, int columns) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(columns);
        pump(0);
        oracle.resize(rows, columns);
        ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
    }

    bool running() {
        reap();
        return !exited_;
    }
    // Waits for the end of the program and for the terminal to be handed back.
    bool waitForEnd() {
        return waitFor([&] { return !running() && oracle.cursorVisible() && !oracle.alternateScreen(); });
    }
    int status() const { return status_; }
    pid_t pid() const { return pid_; }
    std::string errors() { return errFd_ >= 0 ? readAll(errFd_) : ""; }

    struct termios modesNow() const {
        struct termios t {};
        tcgetattr(slave_, &t);
        return t;
    }

    TerminalOracle oracle;
    struct termios modesBefore {};

private:
    void pump(int timeoutMs) {
        struct pollfd p {master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return;
        char buf[8192];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) oracle.feed(std::string(buf, static_cast<size_t>(n)));
    }
    void reap() {
        if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    }

    int master_ = -1;
    int slave_ = -1;
    int errFd_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool exited_ = false;
};

bool sameModes(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

const char* const escKey = "\x1B";
const char* const xtermF1 = "\x1BOP";
const char* const linuxF1 = "\x1B[[A";

struct TerminalKind {
    const char* term;
    Look look;
    const char* f1;
};
void PrintTo(const TerminalKind& kind, std::ostream* os) { *os << kind.term; }

}  // namespace

class TerminalRun : public ::testing::TestWithParam<TerminalKind> {};

// Start screen, overview, help and back, a detail screen and back, beeps for a wrong key
// and for Ctrl+C, and Esc ending the run with the terminal as it was.
TEST_P(TerminalRun, AWholeRunMatchesTheSimulatedPcsScreens) {
    const TerminalKind& kind = GetParam();
    std::vector<ExpectedScreen> expected = screensFor("Space,F1,Esc,a,Esc");
    ASSERT_EQ(expected.size(), 6u);
    PtyProgram p({}, baseEnvironment(kind.term));
    EXPECT_TRUE(p.waitForScreen(expected[0], kind.look)) << "start screen";
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], kind.look)) << "overview";
    p.type(kind.f1);
    EXPECT_TRUE(p.waitForScreen(expected[2], kind.look)) << "help";
    p.type(escKey);
    EXPECT_TRUE(p.waitForScreen(expected[3], kind.look)) << "overview after help";
    p.type("a");
    EXPECT_TRUE(p.waitForScreen(expected[4], kind.look)) << "detail screen";
    p.type(escKey);
    EXPECT_TRUE(p.waitForScreen(expected[5], kind.look)) << "overview after the detail screen";

    EXPECT_EQ(p.oracle.bells(), 0);
    p.type("z");
    EXPECT_TRUE(p.waitFor([&] { return p.oracle.bells() == 1; })) << "a wrong key beeps";
    p.type("\x03");
    EXPECT_TRUE(p.waitFor([&] { return p.oracle.bells() == 2; })) << "Ctrl+C beeps";
    EXPECT_TRUE(p.running()) << "Ctrl+C does not end the program";
    EXPECT_TRUE(p.waitForScreen(expected[5], kind.look)) << "a beep leaves the overview as it is";

    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
    EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow())) << "terminal modes restored";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalRun,
                         ::testing::Values(TerminalKind{"xterm-256color", Look::sixteen, xtermF1},
                                           TerminalKind{"linux", Look::eight, linuxF1},
                                           TerminalKind{"xterm-color", Look::eight, xtermF1}),
                         [](const ::testing::TestParamInfo<TerminalKind>& param) {
                             std::string n = param.param.term;
                             for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST(TerminalProgram, ExplicitCellsOfTheOverviewInSixteenColours) {
    PtyProgram p({}, baseEnvironment("xterm-256color"));
    ASSERT_TRUE(p.waitFor([&] { return p.oracle.screenText().find("Druk op een willekeurige toets") != std::string::npos; }));
    p.type(" ");
    ASSERT_TRUE(p.waitFor([&] { return p.oracle.screenText().find("[Esc] Einde") != std::string::npos; }));
    // The key-hint bar on row 23: black on light grey.
    OracleCell hint = p.oracle.cell(22, 40);
    EXPECT_EQ(hint.foreground, 0);
    EXPECT_EQ(hint.background, 7);
    // The work area: light grey on black, not the terminal's default colours.
    OracleCell work = p.oracle.cell(15, 70);
    EXPECT_EQ(work.glyph, U' ');
    EXPECT_EQ(work.foreground, 7);
    EXPECT_EQ(work.background, 0);
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
}

TEST(TerminalProgram, NoColorGivesAReadableMonochromeScreen) {
    std::vector<ExpectedScreen> expected = screensFor("Space");
    ASSERT_EQ(expected.size(), 2u);
    Environment env = baseEnvironment("xterm-256color");
    env["NO_COLOR"] = "1";
    PtyProgram p({}, env);
    EXPECT_TRUE(p.waitForScreen(expected[0], Look::mono));
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::mono));
    EXPECT_TRUE(p.oracle.cell(22, 40).reverse) << "the key-hint bar stands out";
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
}

TEST(TerminalProgram, MonochromeAdapterOnAColourTerminal) {
    std::vector<ExpectedScreen> expected = screensFor("Space", {"--mono"});
    ASSERT_EQ(expected.size(), 2u);
    PtyProgram p({"--mono"}, baseEnvironment("xterm-256color"));
    EXPECT_TRUE(p.waitForScreen(expected[0], Look::mono));
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::mono));
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
}

TEST(TerminalProgram, TooSmallTerminalShowsTheSizeNeededAndRecovers) {
    std::vector<ExpectedScreen> expected = screensFor("Space");
    PtyProgram p({}, baseEnvironment("xterm-256color"));
    ASSERT_TRUE(p.waitForScreen(expected[0], Look::sixteen));
    p.resize(20, 60);
    auto says = [&](const char* text) { return p.oracle.screenText().find(text) != std::string::npos; };
    EXPECT_TRUE(p.waitFor([&] { return says("te klein") && says("80") && says("25"); })) << p.oracle.screenText();
    p.type(" ");  // not seen by the program while it cannot be shown
    p.resize(25, 80);
    EXPECT_TRUE(p.waitForScreen(expected[0], Look::sixteen)) << "the start screen again";
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::sixteen));
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
}

TEST(TerminalProgram, EscEndsTheProgramWhileTheTerminalIsTooSmall) {
    PtyProgram p({}, baseEnvironment("xterm-256color"), 20, 70);
    EXPECT_TRUE(p.waitFor([&] { return p.oracle.screenText().find("te klein") != std::string::npos; }));
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
    EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow()));
}

TEST(TerminalProgram, SignalsFromOutsideRestoreTheTerminalFirst) {
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    for (int sig : signals) {
        PtyProgram p({}, baseEnvironment("xterm-256color"));
        ASSERT_TRUE(p.waitFor([&] { return p.oracle.alternateScreen() && !p.oracle.cursorVisible() &&
                                           p.oracle.screenText().find("SLINGERPOTVAST") != std::string::npos; }));
        kill(p.pid(), sig);
        ASSERT_TRUE(p.waitForEnd()) << strsignal(sig);
        EXPECT_TRUE(WIFSIGNALED(p.status()) && WTERMSIG(p.status()) == sig) << strsignal(sig);
        EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow())) << strsignal(sig);
    }
}

TEST(TerminalProgram, EnvironmentStringsWithEscapeSequencesShowAsGlyphs) {
    // A program whose environment would clear the screen and recolour it if it reached the terminal.
    ImageBuilder b;
    b.startChain(0x0255);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x0A, 0x0100});
    b.program({{"EVIL=\x1B[2J\x1B[31m\x1B]0;x\x0E\x9B" "1m"}, "C:\\EVIL.COM", " \x1B[H", 0, 0x0040});
    b.lastProgram({{"PATH=C:\\"}, "C:\\SLINGER.COM", "", 0, 0});
    std::string file = ::testing::TempDir() + "slinger_escape_image.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.image().data()), static_cast<std::streamsize>(b.image().size()));
    }
    std::vector<ExpectedScreen> expected = screensFor("Space,a", {"--image", file});
    ASSERT_EQ(expected.size(), 3u);
    PtyProgram p({"--image", file}, baseEnvironment("xterm-256color"));
    EXPECT_TRUE(p.waitForScreen(expected[0], Look::sixteen));
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::sixteen));
    p.type("a");
    EXPECT_TRUE(p.waitForScreen(expected[2], Look::sixteen));
    EXPECT_NE(p.oracle.screenText().find("EVIL=←[2J←[31m←]0;x♫¢1m"), std::string::npos) << p.oracle.screenText();
    EXPECT_EQ(p.oracle.bells(), 0);
    p.type(escKey);
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    std::remove(file.c_str());
}

TEST(TerminalProgram, RefusesToRunWithoutATerminal) {
    Captured c = runWithoutTerminal({});
    EXPECT_TRUE(exitedWith(c.status, 1));
    EXPECT_NE(c.err.find("--screens"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("--list"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");
}

TEST(TerminalProgram, RefusesUnusableTerminalsAndLocales) {
    struct Case {
        const char* what;
        Environment env;
        const char* message;
    };
    Environment cLocale = baseEnvironment("xterm-256color");
    cLocale["LC_ALL"] = "C";
    Environment latin1 = baseEnvironment("xterm-256color");
    latin1["LC_ALL"] = "de_DE.ISO-8859-1";
    Environment noTerm = baseEnvironment("xterm-256color");
    noTerm.erase("TERM");
    const Case cases[] = {
        {"unknown TERM", baseEnvironment("no-such-terminal"), "no-such-terminal"},
        {"TERM without cursor addressing", baseEnvironment("dumb"), "cannot position the cursor"},
        {"no TERM", noTerm, "TERM"},
        {"the C locale", cLocale, "not UTF-8"},
        {"a Latin-1 locale, installed or not", latin1, "not UTF-8"},
    };
    for (const Case& c : cases) {
        PtyProgram p({}, c.env, pageRows, pageColumns, true);
        ASSERT_TRUE(p.waitFor([&] { return !p.running(); })) << c.what;
        EXPECT_TRUE(exitedWith(p.status(), 1)) << c.what;
        std::string err = p.errors();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow())) << c.what;
        EXPECT_FALSE(p.oracle.alternateScreen()) << c.what;
    }
}

TEST(TerminalProgram, AUtf8LocaleThatIsNotInstalledStillCounts) {
    Environment env = baseEnvironment("xterm-256color");
    env["LC_ALL"] = "nl_NL.UTF-8";
    PtyProgram p({}, env);
    ASSERT_TRUE(p.waitFor([&] { return p.oracle.screenText().find("SLINGERPOTVAST") != std::string::npos; }))
        << p.oracle.screenText();
    p.type(" ");
    ASSERT_TRUE(p.waitFor([&] { return p.oracle.screenText().find("[Esc] Einde") != std::string::npos; }));
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
}
