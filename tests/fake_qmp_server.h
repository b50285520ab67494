#pragma once
// A QMP server for the --qmp tests: a thread on a temporary Unix socket that greets as
// QEMU does and answers one client's commands line by line, with their ids. It keeps a
// guest's run state (stop, cont), writes its memory for memsave (noting the file's mode),
// and records every command in order. A test changes how it answers one command, or
// how it greets, to play a bad peer.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host/pc/image_builder.h"

// A DOS machine with a shell and two TSRs; the server pads it as memsave would write it.
inline std::vector<uint8_t> fakeGuestMemory() {
    ImageBuilder b;
    b.startChain(0x0253);
    b.dosBlock(0x0100);
    b.program({{"COMSPEC=A:\\COMMAND.COM"}, std::nullopt, "", 0x000A, 0x0100});
    b.program({{"PATH=A:\\"}, "A:\\TSR\\ALPHA.COM", " een twee", 0, 0x0040});
    b.lastProgram({{"PATH=A:\\"}, "A:\\TSR\\BETA.COM", " drie", 0, 0});
    return b.image();
}

class FakeQmpServer {
public:
    using Json = nlohmann::json;
    // What the server sends for a command instead of its own reply: raw text (a line,
    // nothing, something that is not JSON), or a close of the connection.
    struct Answer {
        std::string text;
        bool close = false;
        std::chrono::milliseconds delay{0};  // before the text
        bool endless = false;                // then bytes without a newline until the client sends or goes
        std::chrono::milliseconds trickle{0};  // endless: this long between pieces (0: as fast as it goes)
        std::string piece{};                 // endless: sent over and over instead (whole lines, say)
    };
    using Script = std::function<std::optional<Answer>(const Json& command, FakeQmpServer& server)>;

    static constexpr const char* qemuGreeting =
        R"({"QMP": {"version": {"qemu": {"micro": 22, "minor": 2, "major": 7}, "package": ""}, "capabilities": ["oob"]}})";

    struct Options {
        bool listen = true;    // false: the socket is bound and closed (connection refused)
        bool accept = true;    // false: listens and never accepts (a client already holds QEMU)
        bool queueFull = false;  // with accept false: clients wait in all the queue's places
        std::optional<std::string> greeting = std::string(qemuGreeting);  // nullopt: says nothing
        std::string status = "running";
        bool running = true;
        Json cpus = Json::array({Json{{"cpu-index", 0}, {"qom-path", "/machine/unattached/device[0]"}}});
        std::vector<uint8_t> memory;  // what memsave writes (padded with 00h to its size)
        Script script;                // nullopt from it: the server's own reply
    };

    FakeQmpServer(const std::string& folder, Options options, const std::string& name = "qmp.sock")
        : options_(std::move(options)) {
        path_ = folder + "/" + name;
        running_ = options_.running;
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path_.c_str());
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where);
        if (!options_.listen) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        ::listen(listener_, options_.queueFull ? 0 : 4);
        if (options_.accept) thread_ = std::thread([this] { serve(); });
        while (options_.queueFull && waiting_.size() < maxWaiting) {
            int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            waiting_.push_back(c);
            if (::connect(c, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) break;
        }
    }
    ~FakeQmpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        for (int c : waiting_) ::close(c);
        ::unlink(path_.c_str());
    }
    FakeQmpServer(const FakeQmpServer&) = delete;
    FakeQmpServer& operator=(const FakeQmpServer&) = delete;

    const std::string& path() const { return path_; }
    // Waits for the client to go (bounded), then: the commands' names in order.
    std::vector<std::string> commands() {
        finish();
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    std::vector<Json> received() {
        finish();
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool guestRunning() {
        finish();
        return running_;
    }
    // The mode of memsave's file when it was written (-1: never written).
    int memsaveFileMode() {
        finish();
        return memsaveMode_;
    }
    bool sawCommand(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& c : commands_) {
            if (c == name) return true;
        }
        return false;
    }
    static constexpr uint32_t memsaveBytes = 0x110000;

private:
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

    bool sendText(int fd, const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    Json ownReply(const Json& command) {
        std::string name = command.value("execute", "");
        if (name == "query-status") return Json{{"return", {{"status", running_ ? "running" : options_.status}, {"running", running_.load()}}}};
        if (name == "query-cpus-fast") return Json{{"return", options_.cpus}};
        if (name == "stop") running_ = false;
        if (name == "cont") running_ = true;
        if (name == "memsave") {
            std::string file = command["arguments"].value("filename", "");
            struct stat info {};
            if (::stat(file.c_str(), &info) == 0) memsaveMode_ = static_cast<int>(info.st_mode & 07777);
            std::vector<uint8_t> bytes = options_.memory;
            bytes.resize(command["arguments"].value("size", 0u), 0);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        return Json{{"return", Json::object()}};
    }

    // Sends bytes without a newline until the client sends something (then ends the
    // line, and reads on) or goes. False when it has gone.
    bool sendEndless(int fd, std::chrono::milliseconds trickle, std::string piece) {
        if (piece.empty()) piece.assign(trickle.count() > 0 ? 1 : 64 * 1024, 'x');
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) return sendText(fd, "\r\n");
            if (!sendText(fd, piece)) return false;
            if (trickle.count() > 0) std::this_thread::sleep_for(trickle);
        }
        return false;
    }

    void serve() {
        int client = -1;
        while (!stop_ && client < 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (client < 0) return;
        if (options_.greeting) sendText(client, *options_.greeting + "\r\n");
        std::string buffer;
        char piece[4096];
        bool open = true;
        while (open && !stop_) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(client, piece, sizeof piece, 0);
            if (n <= 0) break;
            buffer.append(piece, static_cast<size_t>(n));
            for (size_t end; open && (end = buffer.find('\n')) != std::string::npos;) {
                Json command = Json::parse(buffer.substr(0, end), nullptr, false);
                buffer.erase(0, end + 1);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    commands_.push_back(command.value("execute", "?"));
                    received_.push_back(command);
                }
                std::optional<Answer> answer = options_.script ? options_.script(command, *this) : std::nullopt;
                if (!answer) {
                    Json reply = ownReply(command);
                    if (command.contains("id")) reply["id"] = command["id"];
                    // QEMU announces a stop before it answers.
                    if (command.value("execute", "") == "stop") {
                        sendText(client, R"({"event": "STOP", "timestamp": {"seconds": 1, "microseconds": 2}})" "\r\n");
                    }
                    open = sendText(client, reply.dump() + "\r\n");
                    continue;
                }
                std::this_thread::sleep_for(answer->delay);
                if (answer->close) {
                    open = false;
                    break;
                }
                open = sendText(client, answer->text);
                if (open && answer->endless) open = sendEndless(client, answer->trickle, answer->piece);
            }
        }
        ::close(client);
    }

    Options options_;
    std::string path_;
    int listener_ = -1;
    static constexpr size_t maxWaiting = 16;
    std::vector<int> waiting_;  // clients filling the queue
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<Json> received_;
    int memsaveMode_ = -1;
};
