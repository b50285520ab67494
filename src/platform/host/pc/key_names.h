#pragma once
// PC keys by name, as the command line's --keys list gives them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/pc/pc_keyboard.h"

namespace keys {

// One key name: "a", "Space", "F1", "Shift+F1", "Ctrl+C", "Alt+X", "0x1B", ... Names of
// more than one character match in any case ("esc", "f1", "ctrl+c").
std::optional<uint16_t> parseKeyName(const std::string& name);
// The accepted forms, for a message about an unknown name.
std::string acceptedKeyNames();
// A comma-separated list; on failure names the bad key in error.
std::optional<std::vector<uint16_t>> parseKeyList(const std::string& list, std::string& error);

}  // namespace keys
