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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fake_qmp_server.h"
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

const std::string programBinary = SLINGER_BINARY;

[[noreturn]] void execProgram(const std::vector<std::string>& args, const Environment& env,
                              const std::string& binary = programBinary) {
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(binary.c_str()));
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

// How the terminal's glyphs must match the page's: the same, or, in a locale that is not
// UTF-8, ASCII as it is, the lines, shades and blocks as the line-drawing set's glyphs,
// and every other glyph as some ASCII character.
enum class Glyphs { same, withoutUtf8 };

bool isLineOrBlock(char32_t g) { return g >= 0x2500 && g <= 0x259F; }

bool glyphsMatch(char32_t want, char32_t have, Glyphs rule) {
    if (rule == Glyphs::same || want < 0x80) return want == have;
    if (isLineOrBlock(want)) return isLineOrBlock(have) || (have > U' ' && have < 0x7F);
    return have >= U' ' && have < 0x7F;
}

// The page rows from firstRow on, on as many terminal rows as a page has or the terminal shows.
struct View {
    int firstRow = 0;
    int rows = pageRows;
    Glyphs glyphs = Glyphs::same;
};

// The first cell where the terminal differs from the expected screen, or "" when none does.
std::string firstDifference(const TerminalOracle& oracle, const ExpectedScreen& s, Look look, View view = {}) {
    if (oracle.rows() < view.rows || oracle.columns() < pageColumns) return "terminal too small";
    for (int t = 0; t < view.rows; ++t) {
        int r = view.firstRow + t;
        for (int c = 0; c < pageColumns; ++c) {
            CellLook want = expectedLook(s, r, c, look);
            OracleCell got = oracle.cell(t, c);
            CellLook have{got.glyph, got.foreground, got.background, got.bold, got.blink, got.reverse};
            if (!glyphsMatch(want.glyph, have.glyph, view.glyphs) || want.foreground != have.foreground ||
                want.background != have.background || want.bold != have.bold || want.blink != have.blink ||
                want.reverse != have.reverse) {
                return "page row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": want " +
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
               int columns = pageColumns, bool stderrToPipe = false, const std::string& binary = programBinary)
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
            execProgram(args, env, binary);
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

    ::testing::AssertionResult waitForScreen(const ExpectedScreen& s, Look look, View view = {}) {
        if (waitFor([&] { return firstDifference(oracle, s, look, view).empty(); })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << firstDifference(oracle, s, look, view) << "\nterminal shows:\n"
                                             << oracle.screenText();
    }
    ::testing::AssertionResult waitForText(const std::string& text) {
        if (waitFor([&] { return oracle.screenText().find(text) != std::string::npos; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no \"" << text << "\"; terminal shows:\n" << oracle.screenText();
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
    // Waits until the program has stopped (job control).
    bool waitForStop() {
        return waitFor([&] {
            int status = 0;
            return waitpid(pid_, &status, WUNTRACED | WNOHANG) == pid_ && WIFSTOPPED(status);
        });
    }
    // Waits for the end of the program and for the terminal to be handed back.
    bool waitForEnd() {
        return waitFor([&] { return !running() && oracle.cursorVisible() && !oracle.alternateScreen(); });
    }
    int status() const { return status_; }
    pid_t pid() const { return pid_; }
    std::string errors() { return errFd_ >= 0 ? readAll(errFd_) : ""; }

    void setModes(const struct termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }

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

// Start screen, overview, help and back, a detail screen and back, a beep for a wrong key,
// and Esc ending the run with the terminal as it was.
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
    EXPECT_TRUE(p.waitFor([&] { return says("te klein") && says("80") && says("24 regels"); })) << p.oracle.screenText();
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
    const int signals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2,
                           SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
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

TEST(TerminalProgram, RefusesUnusableTerminals) {
    struct Case {
        const char* what;
        Environment env;
        const char* message;
    };
    Environment noTerm = baseEnvironment("xterm-256color");
    noTerm.erase("TERM");
    const Case cases[] = {
        {"unknown TERM", baseEnvironment("no-such-terminal"), "no-such-terminal"},
        {"TERM without cursor addressing", baseEnvironment("dumb"), "cannot position the cursor"},
        {"no TERM", noTerm, "TERM"},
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

namespace {

std::string writeImage(const ImageBuilder& b, const char* name) {
    std::string file = ::testing::TempDir() + name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.image().data()), static_cast<std::streamsize>(b.image().size()));
    return file;
}

// An interactive bash with job control in the pty, as a user's shell; the program is
// started by typing its command line.
struct PtyShell : PtyProgram {
    explicit PtyShell(const Environment& env) : PtyProgram({"--norc", "--noprofile", "-i"}, withPrompt(env), pageRows, pageColumns, false, "/bin/bash") {}
    static Environment withPrompt(Environment env) {
        env["PS1"] = "$ ";
        env["HISTFILE"] = "/dev/null";
        return env;
    }
    // Runs a command and waits for the prompt after it; "" and the screen when it never came.
    std::string exitStatusOfLastCommand() {
        type("echo \"status=$?.\"\r");
        if (!waitFor([&] { return oracle.screenText().find("status=") != std::string::npos &&
                                  oracle.screenText().find(".\n") != std::string::npos; })) return "";
        std::string screen = oracle.screenText();
        size_t at = screen.rfind("status=");
        return screen.substr(at + 7, screen.find('.', at) - at - 7);
    }
};

}  // namespace

// The default size of most terminals: rows 1..24 shown, and row 25, empty on every
// screen of the program, left out.
TEST(TerminalProgram, EightyByTwentyFourShowsRowsOneToTwentyFour) {
    std::vector<ExpectedScreen> expected = screensFor("Space,F1,Esc,a");
    ASSERT_EQ(expected.size(), 5u);
    PtyProgram p({}, baseEnvironment("xterm-256color"), 24, 80);
    View top{0, 24, Glyphs::same};
    const char* what[] = {"start screen", "overview", "help", "overview again", "detail screen"};
    const char* keys[] = {" ", xtermF1, escKey, "a"};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(p.waitForScreen(expected[i], Look::sixteen, top)) << what[i];
        if (i < 4) p.type(keys[i]);
    }
    p.type(escKey);
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
}

// Text that memory puts on row 25 is not lost on 24 rows: the terminal shows rows 2..25.
TEST(TerminalProgram, RowTwentyFiveIsShownWhenItHoldsSomething) {
    ImageBuilder b;
    b.startChain(0x0255);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=C:\\COMMAND.COM"}, std::nullopt, "", 0x0A, 0x0100});
    // Fourteen cursor-down codes take the string from row 11 to row 25.
    b.program({{"DOWN=" + std::string(14, '\x1F') + "ON ROW 25"}, "C:\\DOWN.COM", "", 0, 0x0040});
    b.lastProgram({{"PATH=C:\\"}, "C:\\SLINGER.COM", "", 0, 0});
    std::string file = writeImage(b, "slinger_row25_image.bin");
    std::vector<ExpectedScreen> expected = screensFor("Space,a,Esc", {"--image", file});
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_NE(expected[2].glyphs[24].find(U"ON ROW 25"), std::u32string::npos);
    PtyProgram p({"--image", file}, baseEnvironment("xterm-256color"), 24, 80);
    EXPECT_TRUE(p.waitForScreen(expected[0], Look::sixteen, {0, 24, Glyphs::same}));
    p.type(" ");
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::sixteen, {0, 24, Glyphs::same}));
    p.type("a");
    EXPECT_TRUE(p.waitForScreen(expected[2], Look::sixteen, {1, 24, Glyphs::same})) << "rows 2..25";
    p.type(escKey);
    EXPECT_TRUE(p.waitForScreen(expected[3], Look::sixteen, {1, 24, Glyphs::same})) << "row 25 still holds the text";
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    std::remove(file.c_str());
}

// LANG=C and a Latin-1 locale: the same screens in the same colours, the lines and the
// shade through the terminal's line-drawing set, the rest in ASCII or the locale's own set.
TEST(TerminalProgram, LocalesWithoutUtf8DrawTheSameScreens) {
    std::vector<ExpectedScreen> expected = screensFor("Space,F1");
    ASSERT_EQ(expected.size(), 3u);
    for (const char* locale : {"C", "POSIX", "de_DE.ISO-8859-1"}) {
        for (const char* term : {"xterm-256color", "linux"}) {
            Environment env = baseEnvironment(term);
            env["LC_ALL"] = locale;
            Look look = std::string(term) == "linux" ? Look::eight : Look::sixteen;
            View plain{0, pageRows, Glyphs::withoutUtf8};
            PtyProgram p({}, env);
            EXPECT_TRUE(p.waitForScreen(expected[0], look, plain)) << locale << " " << term;
            // The title box's corner and border, and the shade bands.
            EXPECT_EQ(p.oracle.cell(6, 14).glyph, U'┌') << locale << " " << term;
            EXPECT_EQ(p.oracle.cell(6, 20).glyph, U'─') << locale << " " << term;
            EXPECT_EQ(p.oracle.cell(1, 0).glyph, U'▒') << locale << " " << term;
            p.type(" ");
            EXPECT_TRUE(p.waitForScreen(expected[1], look, plain)) << locale << " " << term;
            p.type(term == std::string("linux") ? linuxF1 : xtermF1);
            EXPECT_TRUE(p.waitForScreen(expected[2], look, plain)) << locale << " " << term;
            EXPECT_NE(p.oracle.screenText().find("Nadere gegevens over een van de"), std::string::npos)
                << locale << " " << term << ": é as e\n" << p.oracle.screenText();
            p.type(escKey);
            p.type(escKey);
            ASSERT_TRUE(p.waitForEnd()) << locale << " " << term;
            EXPECT_TRUE(exitedWith(p.status(), 0)) << locale << " " << term;
        }
    }
}

// The shell's stop (Ctrl+Z) and fg: the terminal handed back while stopped, then raw mode
// and the whole screen again, and keys act at once.
TEST(TerminalProgram, StopsAndContinuesUnderAShellWithJobControl) {
    std::vector<ExpectedScreen> expected = screensFor("Space,a");
    ASSERT_EQ(expected.size(), 3u);
    PtyShell shell(baseEnvironment("xterm-256color"));
    ASSERT_TRUE(shell.waitForText("$"));
    shell.type(programBinary + "\r");
    ASSERT_TRUE(shell.waitForScreen(expected[0], Look::sixteen));
    shell.type(" ");
    ASSERT_TRUE(shell.waitForScreen(expected[1], Look::sixteen));
    shell.type("\x1A");  // Ctrl+Z
    EXPECT_TRUE(shell.waitFor([&] {
        return !shell.oracle.alternateScreen() && shell.oracle.cursorVisible() &&
               shell.oracle.screenText().find("Stopped") != std::string::npos;
    })) << shell.oracle.screenText();
    shell.type("fg\r");
    EXPECT_TRUE(shell.waitForScreen(expected[1], Look::sixteen)) << "the overview again, whole";
    EXPECT_TRUE(shell.oracle.alternateScreen());
    EXPECT_FALSE(shell.oracle.cursorVisible());
    shell.type("a");  // no Enter: raw mode is back
    EXPECT_TRUE(shell.waitForScreen(expected[2], Look::sixteen));
    shell.type(escKey);
    shell.type(escKey);
    EXPECT_TRUE(shell.waitFor([&] { return !shell.oracle.alternateScreen(); }));
    EXPECT_EQ(shell.exitStatusOfLastCommand(), "0");
}

// A stop no handler sees (SIGSTOP), with the modes changed meanwhile as a shell may:
// on SIGCONT raw mode and the screen come back.
TEST(TerminalProgram, AContinueAfterSigstopTakesRawModeBackAndRepaints) {
    std::vector<ExpectedScreen> expected = screensFor("Space,a");
    PtyProgram p({}, baseEnvironment("xterm-256color"));
    ASSERT_TRUE(p.waitForScreen(expected[0], Look::sixteen));
    p.type(" ");
    ASSERT_TRUE(p.waitForScreen(expected[1], Look::sixteen));
    kill(p.pid(), SIGSTOP);
    ASSERT_TRUE(p.waitForStop());
    p.setModes(p.modesBefore);
    p.oracle.feed("\x1B[2J");  // what a shell's output would have left
    kill(p.pid(), SIGCONT);
    EXPECT_TRUE(p.waitForScreen(expected[1], Look::sixteen));
    EXPECT_FALSE(sameModes(p.modesBefore, p.modesNow())) << "raw again";
    p.type("a");
    EXPECT_TRUE(p.waitForScreen(expected[2], Look::sixteen));
    p.type(escKey);
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_TRUE(exitedWith(p.status(), 0));
}

// Ctrl+C ends the run at once, on any screen and in the five-second waits, as SIGINT:
// the terminal as it was, and the shell reports 130.
TEST(TerminalProgram, CtrlCEndsTheRunAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* text;  // on the screen when Ctrl+C is typed
        const char* keys;  // typed before it
    };
    const Case cases[] = {
        {"overview", {}, "[Esc] Einde", " "},
        {"too-many-programs wait", {"--machine", "crowded"}, "te groot", " "},
        {"chain-error wait", {"--machine", "broken"}, "MCB-ketting", " "},
    };
    for (const Case& c : cases) {
        PtyProgram p(c.args, baseEnvironment("xterm-256color"));
        ASSERT_TRUE(p.waitForText("SLINGERPOTVAST")) << c.what;
        p.type(c.keys);
        ASSERT_TRUE(p.waitForText(c.text)) << c.what;
        auto typed = Clock::now();
        p.type("\x03");
        ASSERT_TRUE(p.waitForEnd()) << c.what;
        EXPECT_LT(Clock::now() - typed, std::chrono::seconds(2)) << c.what << ": at once, not after the wait";
        EXPECT_TRUE(WIFSIGNALED(p.status()) && WTERMSIG(p.status()) == SIGINT) << c.what;
        EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow())) << c.what;
    }
    PtyShell shell(baseEnvironment("xterm-256color"));
    ASSERT_TRUE(shell.waitForText("$"));
    shell.type(programBinary + "\r");
    ASSERT_TRUE(shell.waitForText("SLINGERPOTVAST"));
    shell.type("\x03");
    EXPECT_TRUE(shell.waitFor([&] { return !shell.oracle.alternateScreen(); }));
    EXPECT_EQ(shell.exitStatusOfLastCommand(), "130");
}

// The text of the last screen of --screens: its rows down to the last one with text.
std::string lastScreenText(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--screens", "--keys", "Space"});
    std::string out = runWithoutTerminal(all).out;
    std::string text = out.substr(out.find('\n', out.rfind("--- screen ")) + 1);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.empty() ? text : text + "\n";
}

// What the DOS screen still holds at the end stays readable: after the alternate screen,
// it is printed as text (the chain-error lines, and what else stood there); without one
// (the Linux console) it stays as it is, the cursor below it. A run stopped short exits 3;
// Esc leaves nothing behind.
TEST(TerminalProgram, WhatTheDosScreenHoldsAtTheEndStays) {
    // Monochrome: the start mode is the program's own, so no mode set at the end clears the page.
    const std::vector<std::string> broken = {"--machine", "broken", "--mono"};
    const std::string chainError = lastScreenText(broken);
    ASSERT_EQ(chainError.rfind("Fout in MCB-ketting.", 0), 0u) << chainError;
    ASSERT_NE(chainError.find("\nGeheugenindeling kan niet gereconstrueerd worden.\n"), std::string::npos) << chainError;
    struct Case {
        const char* what;
        const char* term;
        std::vector<std::string> args;
        const char* keys;
        int status;
        std::string left;  // the screen after the run, rows with trailing blanks dropped
        int cursorRow;
    };
    const Case cases[] = {
        {"chain error, alternate screen", "xterm-256color", broken, " ", 3, chainError, 11},
        // The key-hint bar on row 23 shows too, as an empty bar.
        {"chain error, no alternate screen", "linux", broken, " ", 3, chainError, 23},
        {"too many programs", "xterm-256color", {"--machine", "crowded"}, " ", 3, "", 0},
        {"Esc, alternate screen", "xterm-256color", {}, " \x1B", 0, "", 0},
        {"Esc, no alternate screen", "linux", {}, " \x1B", 0, "", 0},
    };
    for (const Case& c : cases) {
        PtyProgram p(c.args, baseEnvironment(c.term));
        ASSERT_TRUE(p.waitForText("SLINGERPOTVAST")) << c.what;
        p.type(c.keys);
        ASSERT_TRUE(p.waitForEnd()) << c.what;
        EXPECT_TRUE(exitedWith(p.status(), c.status)) << c.what;
        std::string screen = p.oracle.screenText();
        while (!screen.empty() && screen.back() == '\n') screen.pop_back();
        EXPECT_EQ(screen + (screen.empty() ? "" : "\n"), c.left) << c.what;
        EXPECT_EQ(p.oracle.cursorRow(), c.cursorRow) << c.what;
        EXPECT_EQ(p.oracle.cursorColumn(), 0) << c.what;
    }
}

// An arrow key whose bytes arrive 50 ms apart (a slow link) is still the arrow key; a
// short ESCDELAY takes the lone ESC as Esc, as the old 25 ms did: back to the overview,
// a beep for '[', and 'A' opens the first program.
TEST(TerminalProgram, AnArrowKeySplitOverASlowLinkStaysOneKey) {
    std::vector<ExpectedScreen> expected = screensFor("Space,b");
    std::vector<ExpectedScreen> first = screensFor("Space,a");
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(first.size(), 3u);
    for (const char* delay : {"", "10"}) {
        Environment env = baseEnvironment("xterm-256color");
        if (*delay != '\0') env["ESCDELAY"] = delay;
        PtyProgram p({}, env);
        ASSERT_TRUE(p.waitForScreen(expected[0], Look::sixteen));
        p.type(" ");
        ASSERT_TRUE(p.waitForScreen(expected[1], Look::sixteen));
        p.type("b");
        ASSERT_TRUE(p.waitForScreen(expected[2], Look::sixteen));
        p.type("\x1B");
        usleep(50000);  // the 25 ms of before took the ESC alone after 40 ms
        p.type("[A");
        EXPECT_TRUE(p.waitFor([&] { return p.oracle.bells() == 1; })) << "ESCDELAY " << delay;
        EXPECT_TRUE(p.waitForScreen(*delay == '\0' ? expected[2] : first[2], Look::sixteen)) << "ESCDELAY " << delay;
        p.type(escKey);
        p.type(escKey);
        ASSERT_TRUE(p.waitForEnd());
    }
}

// Without an alternate screen (the Linux console), what the terminal showed before the
// program is scrolled up into the terminal's history, not wiped.
TEST(TerminalProgram, WithoutAnAlternateScreenTheScreenOfBeforeGoesIntoTheHistory) {
    PtyProgram p({}, baseEnvironment("linux"));
    p.oracle.feed("what the shell showed before\r\n$ slingerpotvast\r\n");
    ASSERT_TRUE(p.waitForText("SLINGERPOTVAST"));
    const std::vector<std::string>& history = p.oracle.history();
    EXPECT_NE(std::find(history.begin(), history.end(), "what the shell showed before"), history.end());
    EXPECT_NE(std::find(history.begin(), history.end(), "$ slingerpotvast"), history.end());
    p.type(" ");
    p.type(escKey);
    ASSERT_TRUE(p.waitForEnd());
}

// --qmp in the terminal, against the fake QMP server of the --qmp tests: the screens of
// --image on the same memory, and the guest running on afterwards.
TEST(TerminalProgram, ARunningQemuGuestInTheTerminal) {
    std::vector<uint8_t> memory = fakeGuestMemory();
    memory.resize(FakeQmpServer::memsaveBytes, 0);
    std::string file = ::testing::TempDir() + "slinger_qmp_image.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
    }
    std::vector<ExpectedScreen> expected = screensFor("Space,a,Esc", {"--image", file});
    ASSERT_EQ(expected.size(), 4u);
    FakeQmpServer::Options guest;
    guest.memory = fakeGuestMemory();
    char folder[] = "/tmp/slinger-pty-qmp-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    {
        FakeQmpServer server(folder, guest);
        PtyProgram p({"--qmp", server.path()}, baseEnvironment("xterm-256color"));
        EXPECT_TRUE(p.waitForScreen(expected[0], Look::sixteen)) << "start screen";
        p.type(" ");
        EXPECT_TRUE(p.waitForScreen(expected[1], Look::sixteen)) << "overview";
        p.type("a");
        EXPECT_TRUE(p.waitForScreen(expected[2], Look::sixteen)) << "detail screen";
        p.type(escKey);
        EXPECT_TRUE(p.waitForScreen(expected[3], Look::sixteen)) << "overview again";
        p.type(escKey);
        ASSERT_TRUE(p.waitForEnd());
        EXPECT_TRUE(exitedWith(p.status(), 0));
        EXPECT_TRUE(sameModes(p.modesBefore, p.modesNow()));
        EXPECT_EQ(server.commands(), (std::vector<std::string>{"qmp_capabilities", "query-status", "query-cpus-fast",
                                                               "stop", "memsave", "cont"}));
        EXPECT_TRUE(server.guestRunning());
    }
    rmdir(folder);
    std::remove(file.c_str());
}
