// slingerpotvast --qmp against a fake QMP server (fake_qmp_server.h): the exchange and
// its order, the guest let go on after every way the read can end, each bad peer with
// its message and status 1 within the time bound, and the signals that come while the
// guest is stopped.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "command_runner.h"
#include "fake_qmp_server.h"
#include "platform/host/pc/simulated_pc.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Answer = FakeQmpServer::Answer;
using std::chrono::milliseconds;

constexpr auto replyBound = std::chrono::seconds(5);  // the program's bound on every reply
constexpr auto slack = std::chrono::milliseconds(2500);
constexpr uid_t nobody = 65534;
const std::vector<std::string> runningExchange = {"qmp_capabilities", "query-status", "query-cpus-fast",
                                                  "stop", "memsave", "cont"};

struct Finished {
    int status = -1;  // exit status, or 128 + the signal
    std::string out, err;
    Clock::duration took{};
};

// The program with TMPDIR set to a folder of its own; during(pid) runs while it does.
Finished runProgram(CommandDir& dir, const std::vector<std::string>& args, const std::string& temporary,
               std::function<void(pid_t)> during = {}, bool asNobody = false) {
    std::string outFile = dir.file("run.out"), errFile = dir.file("run.err");
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (asNobody && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
        std::vector<std::string> env = {"TMPDIR=" + temporary, "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
        std::vector<char*> argv = {const_cast<char*>(SLINGER_BINARY)}, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(SLINGER_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    if (during) during(pid);
    int raw = 0;
    waitpid(pid, &raw, 0);
    Finished r;
    r.took = Clock::now() - start;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
    r.out = slurpFile(outFile);
    r.err = slurpFile(errFile);
    return r;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return names;
}

class QmpCommand : public ::testing::Test {
public:
    QmpCommand() : temporary_(dir_.path() + "/tmp") { ::mkdir(temporary_.c_str(), 0700); }
    ~QmpCommand() override { ::rmdir(temporary_.c_str()); }

    FakeQmpServer::Options guest() {
        FakeQmpServer::Options o;
        o.memory = fakeGuestMemory();
        return o;
    }
    Finished run(FakeQmpServer& server, std::vector<std::string> args, std::function<void(pid_t)> during = {}) {
        args.insert(args.begin(), {"--qmp", server.path()});
        return runProgram(dir_, args, temporary_, std::move(during));
    }

    CommandDir dir_;
    std::string temporary_;
};

// A script that answers one command with the given answer and leaves the rest to the server.
FakeQmpServer::Script answering(const std::string& name, Answer answer) {
    return [=](const Json& command, FakeQmpServer&) -> std::optional<Answer> {
        if (command.value("execute", "") != name) return std::nullopt;
        Answer a = answer;
        if (!a.text.empty() && a.text.front() == '{' && command.contains("id")) {
            Json reply = Json::parse(a.text, nullptr, false);
            if (!reply.is_discarded()) a.text = (reply["id"] = command["id"], reply.dump()) + "\r\n";
        }
        return a;
    };
}

Answer qmpError(const std::string& desc) {
    return {Json{{"error", {{"class", "GenericError"}, {"desc", desc}}}}.dump()};
}

TEST_F(QmpCommand, OneSnapshotOfARunningGuestListsWhatItsMemoryHolds) {
    FakeQmpServer server(dir_.path(), guest());
    Finished r = run(server, {"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server.commands(), runningExchange);
    // memsave: linear memory through CPU 0, the whole first megabyte and the HMA, into a
    // file of this user's alone under a name of mkstemp's, gone afterwards.
    Json memsave = server.received()[4]["arguments"];
    EXPECT_EQ(memsave["val"], 0);
    EXPECT_EQ(memsave["size"], 0x110000);
    EXPECT_EQ(memsave["cpu-index"], 0);
    std::string file = memsave["filename"];
    EXPECT_EQ(file.rfind(temporary_ + "/slingerpotvast-memsave-", 0), 0u) << file;
    EXPECT_EQ(server.memsaveFileMode(), 0600);
    EXPECT_TRUE(filesIn(temporary_).empty());
    EXPECT_TRUE(server.guestRunning());
    // The same listing as --image on the same memory.
    std::vector<uint8_t> memory = fakeGuestMemory();
    memory.resize(FakeQmpServer::memsaveBytes, 0);
    Outcome fromFile = dir_.run("--list --image " + dir_.write("same.bin", memory));
    EXPECT_EQ(r.out, fromFile.out);
    EXPECT_NE(r.out.find("A:\\TSR\\BETA.COM"), std::string::npos);

    // Every mode of --image: --json, --screens with --keys.
    FakeQmpServer again(dir_.path(), guest(), "again.sock");
    Finished json = run(again, {"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    Json document = Json::parse(json.out);
    EXPECT_EQ(document["source"]["kind"], "qmp");
    EXPECT_EQ(document["source"]["address"], again.path());
    EXPECT_EQ(document["source"]["statusBefore"], "running");
    EXPECT_GT(document["source"]["stoppedMilliseconds"].get<double>(), 0.0);
    EXPECT_EQ(document["image"]["view"], "linear");  // memsave through CPU 0
    EXPECT_EQ(document["image"]["format"], "raw");
    EXPECT_EQ(document["image"]["bytes"], SimulatedPc::addressLimit);  // memsave's 110000h, to the last address
    EXPECT_EQ(document["listOfLists"]["from"], "searched");
    EXPECT_EQ(document["programs"].size(), 2u);

    FakeQmpServer third(dir_.path(), guest(), "third.sock");
    Finished screens = run(third, {"--screens", "--keys", "Space,b,Esc,Esc"});
    ASSERT_EQ(screens.status, 0) << screens.err;
    EXPECT_NE(screens.out.find("drie"), std::string::npos) << "BETA's detail screen with its tail";
    EXPECT_TRUE(third.guestRunning());
}

TEST_F(QmpCommand, AGuestThatDoesNotRunIsReadAsItIsAndLeftSo) {
    for (const char* status : {"paused", "prelaunch"}) {
        FakeQmpServer::Options o = guest();
        o.running = false;
        o.status = status;
        FakeQmpServer server(dir_.path(), o);
        Finished r = run(server, {"--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(server.commands(),
                  (std::vector<std::string>{"qmp_capabilities", "query-status", "query-cpus-fast", "memsave"}));
        EXPECT_FALSE(server.guestRunning()) << status;
        Json source = Json::parse(r.out)["source"];
        EXPECT_EQ(source["statusBefore"], status);
        EXPECT_TRUE(source["stoppedMilliseconds"].is_null());
    }
}

// Once the guest is stopped, it runs again whatever the read gives; when it cannot be let
// go on, the message says that it may need cont.
TEST_F(QmpCommand, TheGuestRunsAgainAfterEveryFailureOfTheRead) {
    const struct {
        const char* what;
        const char* command;
        Answer answer;
        std::vector<std::string> exchange;
        bool runsAfter;
        std::vector<std::string> said;
    } cases[] = {
        {"memsave refused", "memsave", qmpError("Could not open '/x': No such file or directory"), runningExchange,
         true, {"QEMU refused 'memsave': Could not open '/x': No such file or directory", "the guest runs again"}},
        {"memsave's reply never ends", "memsave", {"{\"return\": ", false, milliseconds(0), true}, runningExchange,
         true, {"reply to 'memsave' is longer than 1 MB", "the guest runs again"}},
        {"no reply to stop", "stop", {"", false, milliseconds(5500)}, {"qmp_capabilities", "query-status",
         "query-cpus-fast", "stop", "cont"}, true, {"no reply to 'stop' within 5 s", "the guest runs again"}},
        {"connection lost during memsave", "memsave", {"", true}, runningExchange, false,
         {"closed the connection before its reply to 'memsave'", "may still be stopped: give it 'cont'"}},
        {"cont refused", "cont", qmpError("Resetting the Virtual Machine is required"), runningExchange, false,
         {"QEMU refused 'cont': Resetting the Virtual Machine is required", "may still be stopped"}},
    };
    for (const auto& c : cases) {
        FakeQmpServer::Options o = guest();
        o.script = answering(c.command, c.answer);
        FakeQmpServer server(dir_.path(), o);
        Finished r = run(server, {"--list"});
        EXPECT_EQ(r.status, 1) << c.what << r.out;
        for (const std::string& text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_LT(r.took, replyBound * 2 + slack) << c.what;
        std::vector<std::string> commands = server.commands();
        // A connection lost before cont: cont cannot be sent.
        std::vector<std::string> expected = c.exchange;
        if (!c.runsAfter && std::string(c.command) == "memsave") expected.pop_back();
        EXPECT_EQ(commands, expected) << c.what;
        if (c.runsAfter) {
            EXPECT_TRUE(server.guestRunning()) << c.what;
        }
        EXPECT_TRUE(filesIn(temporary_).empty()) << c.what;
    }
}

struct BadPeer {
    const char* what;
    std::function<void(FakeQmpServer::Options&)> set;
    std::string said;
};

// Each peer: status 1 within the bound, the message after the address, no control
// character of the peer's on the terminal, the guest never stopped, no file left.
void checkBadPeers(QmpCommand& test, const std::vector<BadPeer>& peers) {
    for (const BadPeer& c : peers) {
        FakeQmpServer::Options o = test.guest();
        c.set(o);
        FakeQmpServer server(test.dir_.path(), o);
        Finished r = test.run(server, {"--list"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err.rfind("slingerpotvast: '" + server.path() + "': ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << c.what << ": a control character from the peer";
        EXPECT_LT(r.took, replyBound + slack) << c.what;
        for (const std::string& name : server.commands()) EXPECT_NE(name, "stop") << c.what;
        EXPECT_TRUE(filesIn(test.temporary_).empty()) << c.what;
    }
}

TEST_F(QmpCommand, EachBadPeerGivesItsMessageAndStatus1) {
    checkBadPeers(*this, {
        {"refused", [](auto& o) { o.listen = false; }, "connection refused: nothing listens on the socket"},
        {"not JSON", [](auto& o) { o.greeting = "SSH-2.0-OpenSSH_9.2"; }, "not a QMP socket: its greeting is not JSON"},
        {"JSON, not QMP", [](auto& o) { o.greeting = R"({"hello": 1})"; },
         "not a QMP socket: its greeting has no \"QMP\" object"},
        {"a greeting that never ends", [](auto& o) { o.greeting = std::string(2 * 1024 * 1024, ' '); },
         "the greeting is longer than 1 MB"},
        {"QMP error", [](auto& o) { o.script = answering("query-status", qmpError("Not \x1B[2Jhere")); },
         "QEMU refused 'query-status': Not \\x1B[2Jhere"},
        {"no CPU 0", [](auto& o) { o.cpus = Json::array({Json{{"cpu-index", 1}}, Json{{"cpu-index", 2}}}); },
         "the guest has no CPU 0, through which memory is read as the CPU sees it (its CPUs: 1, 2)"},
        {"a reply that is not JSON", [](auto& o) { o.script = answering("query-status", {"<html>\r\n"}); },
         "the reply to 'query-status' is not a JSON object"},
        {"closed after the greeting", [](auto& o) { o.script = answering("qmp_capabilities", {"", true}); },
         "QEMU closed the connection before its reply to 'qmp_capabilities'"},
    });
}

// What QEMU 7.2 does to a client while another holds the socket: it takes the
// connection (or, with its one place in the queue taken, refuses it for now) and says
// nothing until the first has gone.
TEST_F(QmpCommand, HeldAndSilentPeersEndAtTheBound) {
    checkBadPeers(*this, {
        {"held by another client", [](auto& o) { o.accept = false; },
         "connected, but no QMP greeting within 5 s: QEMU serves one client at a time on a QMP socket"},
        {"held, and its queue full", [](auto& o) { o.accept = false, o.queueFull = true; },
         "the socket's queue of waiting clients stays full: other clients hold it"},
    });
}

TEST_F(QmpCommand, PeersThatGoQuietEndAtTheBound) {
    checkBadPeers(*this, {
        {"silent", [](auto& o) { o.greeting = std::nullopt; }, "no QMP greeting within 5 s"},
        {"a reply that trickles and never ends",
         [](auto& o) { o.script = answering("query-status", {"{", false, milliseconds(0), true, milliseconds(100)}); },
         "no reply to 'query-status' within 5 s"},
        {"events and replies to other commands without end",
         [](auto& o) {
             Answer chatter{"", false, milliseconds(0), true, milliseconds(10),
                            "{\"event\": \"RTC_CHANGE\", \"data\": {\"offset\": 0}}\r\n{\"return\": {}, \"id\": 999}\r\n"};
             o.script = answering("query-status", chatter);
         },
         "no reply to 'query-status' within 5 s"},
    });
}

TEST_F(QmpCommand, AddressesThatLeadNowhere) {
    std::string file = dir_.write("plain.bin", {1, 2, 3});
    const struct {
        std::string address;
        std::string said;
    } cases[] = {
        {dir_.path() + "/none.sock", "no such socket; QEMU opens one with -qmp unix:PATH,server=on,wait=off"},
        {"unix:" + dir_.path() + "/none.sock", "no such socket"},
        {file, "is not a socket"},
        {dir_.path(), "is a directory, not a socket"},
        {"tcp:127.0.0.1:1", "connection refused: nothing listens on port 1 of 127.0.0.1"},
        {"tcp:nosuchhost.invalid:4444", "cannot find host nosuchhost.invalid"},
    };
    for (const auto& c : cases) {
        Finished r = runProgram(dir_, {"--qmp", c.address, "--list"}, temporary_);
        EXPECT_EQ(r.status, 1) << c.address;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.address << ": " << r.err;
        EXPECT_LT(r.took, replyBound + slack) << c.address;
    }
}

TEST_F(QmpCommand, ASocketThisUserMayNotOpen) {
    // As root the socket's mode is no bar: the program runs as nobody then.
    bool root = ::geteuid() == 0;
    FakeQmpServer server(dir_.path(), guest());
    ::chmod(server.path().c_str(), root ? 0700 : 0);
    if (root) ::chmod(dir_.path().c_str(), 0755);
    Finished r = runProgram(dir_, {"--qmp", server.path(), "--list"}, "/tmp", {}, root);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("permission denied: this user may not connect to the socket"), std::string::npos) << r.err;
}

TEST_F(QmpCommand, UsageErrorsOfTheAddress) {
    const struct {
        std::string args;
        std::string said;
    } cases[] = {
        {"--qmp tcp:4444", "invalid --qmp value 'tcp:4444': tcp: wants HOST:PORT"},
        {"--qmp tcp:localhost:0", "tcp: wants a port from 1 to 65535"},
        {"--qmp tcp::4444", "tcp: wants a host before the port"},
        {"--qmp unix:", "no socket path"},
        {"--qmp /tmp/a.sock --image x.bin", "--qmp and --image exclude each other"},
        {"--qmp /tmp/a.sock --machine demo", "--qmp and --machine exclude each other"},
    };
    for (const auto& c : cases) {
        Outcome o = dir_.run(c.args);
        EXPECT_EQ(o.status, 2) << c.args;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.args << ": " << o.err;
    }
}

// SIGINT, SIGTERM and SIGHUP while the guest is stopped: cont first, then the signal
// ends the program as it would have, and the temporary file is gone.
TEST_F(QmpCommand, ASignalWhileTheGuestIsStoppedWaitsUntilItRunsAgain) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        FakeQmpServer::Options o = guest();
        // memsave answered after a pause, long enough for the signal to come meanwhile.
        o.script = [](const Json& command, FakeQmpServer&) -> std::optional<Answer> {
            if (command.value("execute", "") == "memsave") std::this_thread::sleep_for(milliseconds(600));
            return std::nullopt;
        };
        FakeQmpServer server(dir_.path(), o);
        Finished r = run(server, {"--list"}, [&](pid_t pid) {
            for (auto until = Clock::now() + replyBound; !server.sawCommand("memsave") && Clock::now() < until;) {
                std::this_thread::sleep_for(milliseconds(5));
            }
            kill(pid, sig);
        });
        EXPECT_EQ(r.status, 128 + sig) << strsignal(sig) << ": " << r.err;
        EXPECT_EQ(server.commands(), runningExchange) << strsignal(sig);
        EXPECT_TRUE(server.guestRunning()) << strsignal(sig);
        EXPECT_TRUE(filesIn(temporary_).empty()) << strsignal(sig);
    }
}

// Before the guest is stopped a signal ends the wait at once.
TEST_F(QmpCommand, ASignalWhileWaitingForTheGreetingEndsTheProgramAtOnce) {
    FakeQmpServer::Options o = guest();
    o.greeting = std::nullopt;
    FakeQmpServer server(dir_.path(), o);
    Finished r = run(server, {"--list"}, [](pid_t pid) {
        std::this_thread::sleep_for(milliseconds(300));
        kill(pid, SIGINT);
    });
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_LT(r.took, std::chrono::seconds(2));
}

}  // namespace
