#include "platform/host/qmp/qmp_client.h"

#include <cstdio>

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string seconds(std::chrono::milliseconds time) { return std::to_string(time.count() / 1000) + " s"; }

// A text from the peer with its control characters (C0, DEL, C1) written as \xNN, so
// that it cannot send a sequence to the terminal through a message. JSON gives UTF-8.
std::string peerText(const std::string& text) {
    constexpr unsigned char c1Lead = 0xC2, lastC1 = 0x9F, firstC1 = 0x80, del = 0x7F, space = 0x20;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        char hex[5];
        if (b < space || b == del) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else if (b == c1Lead && next >= firstC1 && next <= lastC1) {
            std::snprintf(hex, sizeof hex, "\\x%02X", next);
            out += hex;
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace

QmpClient::Got QmpClient::readMessage(const std::string& what, Clock::time_point deadline, Json& message,
                                      std::string& error) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::string line;
        std::string why;
        switch (socket_.readLine(line, std::max(left, std::chrono::milliseconds(0)), why)) {
        case QmpSocket::Read::line: break;
        case QmpSocket::Read::timedOut:
            error = "no " + what + " within " + seconds(qmpTimeout);
            return Got::timedOut;
        case QmpSocket::Read::closed:
            error = "QEMU closed the connection before its " + what;
            return Got::closed;
        case QmpSocket::Read::tooLong:
            error = "the " + what + " is longer than " + std::to_string(maxLineBytes / (1024 * 1024)) +
                    " MB, far more than QMP sends; gave up";
            return Got::tooLong;
        case QmpSocket::Read::interrupted:
            error = "interrupted";
            return Got::interrupted;
        case QmpSocket::Read::failed:
            error = "the connection failed before the " + what + ": " + why;
            return Got::failed;
        }
        if (line.empty()) continue;
        message = Json::parse(line, nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            error = "the " + what + " is not a JSON object";
            return Got::notJson;
        }
        if (!message.contains("event")) return Got::message;
    }
}

bool QmpClient::open(std::string& error) {
    Json greeting;
    switch (readMessage("greeting", Clock::now() + qmpTimeout, greeting, error)) {
    case Got::message: break;
    case Got::timedOut:
        // What QEMU does to a second client: it takes the connection and says nothing
        // until the client before it has gone.
        error = "connected, but no QMP greeting within " + seconds(qmpTimeout) +
                ": QEMU serves one client at a time on a QMP socket and keeps the next one waiting "
                "without a word, so another client probably holds this one (give QEMU a -qmp socket "
                "of its own for this program); or it is not a QMP socket";
        return false;
    case Got::closed: error = "closed the connection without a QMP greeting: not a QMP socket"; return false;
    case Got::notJson: error = "not a QMP socket: its greeting is not JSON"; return false;
    default: return false;
    }
    if (!greeting.contains("QMP") || !greeting["QMP"].is_object()) {
        error = "not a QMP socket: its greeting has no \"QMP\" object";
        return false;
    }
    Json result;
    return execute("qmp_capabilities", nullptr, result, error) == Outcome::done;
}

QmpClient::Outcome QmpClient::execute(const std::string& name, const Json& arguments, Json& result,
                                      std::string& error) {
    unsigned id = ++id_;
    Json command{{"execute", name}, {"id", id}};
    if (!arguments.is_null()) command["arguments"] = arguments;
    std::string text;
    try {
        text = command.dump() + "\n";
    } catch (const Json::type_error&) {  // a file name that is not UTF-8
        error = "'" + name + "' cannot be sent: an argument is not UTF-8";
        return Outcome::failed;
    }
    std::string why;
    if (!socket_.send(text, qmpTimeout, why)) {
        error = "cannot send '" + name + "': " + why;
        return Outcome::failed;
    }
    std::string what = "reply to '" + name + "'";
    Clock::time_point deadline = Clock::now() + qmpTimeout;
    for (;;) {
        Json reply;
        if (readMessage(what, deadline, reply, error) != Got::message) return Outcome::failed;
        // A reply with another id answers an earlier command that ran out of time.
        if (reply.contains("id") && reply["id"] != id) continue;
        if (reply.contains("return")) {
            result = reply["return"];
            return Outcome::done;
        }
        if (reply.contains("error") && reply["error"].is_object()) {
            const Json& e = reply["error"];
            std::string desc = e.contains("desc") && e["desc"].is_string() ? e["desc"].get<std::string>() : e.dump();
            error = "QEMU refused '" + name + "': " + peerText(desc);
            return Outcome::refused;
        }
        error = "the " + what + " is neither a return nor an error";
        return Outcome::failed;
    }
}
