#pragma once
// QMP itself over a QmpSocket: the greeting, capabilities negotiation, and one command
// at a time, each with an id of its own. Events are skipped, and so are late replies to
// a command whose reply did not come in time. Every reply is bounded in time and size.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/host/qmp/qmp_socket.h"

constexpr std::chrono::milliseconds qmpTimeout{5000};

class QmpClient {
public:
    enum class Outcome {
        done,     // "return": in result
        refused,  // QMP's "error": its "desc" in error
        failed,   // no usable reply: timed out, too long, not JSON, connection closed, interrupted
    };

    explicit QmpClient(QmpSocket& socket) : socket_(socket) {}

    // Reads the greeting and sends qmp_capabilities; false with why.
    bool open(std::string& error);
    // Sends the command (arguments: an object, or null for none) and waits for its reply.
    Outcome execute(const std::string& name, const nlohmann::json& arguments, nlohmann::json& result,
                    std::string& error);
    bool lost() const { return socket_.lost(); }

private:
    enum class Got { message, timedOut, closed, tooLong, notJson, interrupted, failed };
    // The next line before deadline that is not an event, as a JSON object; otherwise why
    // in error ("what" names what was awaited).
    Got readMessage(const std::string& what, std::chrono::steady_clock::time_point deadline,
                    nlohmann::json& message, std::string& error);

    QmpSocket& socket_;
    unsigned id_ = 0;
};
