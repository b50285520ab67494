#pragma once
// Where QEMU's QMP socket is, as --qmp names it: a Unix socket path, unix:PATH, or
// tcp:HOST:PORT, as QEMU's -qmp unix:PATH,server=on,wait=off or
// -qmp tcp:HOST:PORT,server=on,wait=off opens it.
#include <optional>
#include <string>

struct QmpAddress {
    enum class Kind { unixSocket, tcp };
    Kind kind = Kind::unixSocket;
    std::string path;  // unixSocket
    std::string host;  // tcp: a name or an address, IPv6 without its brackets
    std::string port;  // tcp: 1..65535 in decimal
};

// nullopt with why in error: an empty path, a tcp address without host or port.
std::optional<QmpAddress> parseQmpAddress(const std::string& text, std::string& error);
