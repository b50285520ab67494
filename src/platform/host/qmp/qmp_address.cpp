#include "platform/host/qmp/qmp_address.h"

#include <cctype>

namespace {

constexpr const char* unixPrefix = "unix:";
constexpr const char* tcpPrefix = "tcp:";
constexpr unsigned long highestPort = 65535;

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    unsigned long port = std::stoul(text);
    return port >= 1 && port <= highestPort;
}

}  // namespace

std::optional<QmpAddress> parseQmpAddress(const std::string& text, std::string& error) {
    QmpAddress address;
    if (!startsWith(text, tcpPrefix)) {
        address.path = startsWith(text, unixPrefix) ? text.substr(std::char_traits<char>::length(unixPrefix)) : text;
        if (address.path.empty()) {
            error = "no socket path";
            return std::nullopt;
        }
        return address;
    }
    address.kind = QmpAddress::Kind::tcp;
    std::string rest = text.substr(std::char_traits<char>::length(tcpPrefix));
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        error = "tcp: wants HOST:PORT";
        return std::nullopt;
    }
    address.host = rest.substr(0, colon);
    address.port = rest.substr(colon + 1);
    if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
        address.host = address.host.substr(1, address.host.size() - 2);
    }
    if (address.host.empty()) {
        error = "tcp: wants a host before the port";
        return std::nullopt;
    }
    if (!isPort(address.port)) {
        error = "tcp: wants a port from 1 to 65535 after the host";
        return std::nullopt;
    }
    return address;
}
