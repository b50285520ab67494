#pragma once
// Messages on standard error, in one style: "slingerpotvast: WHAT: WHY". Names and
// arguments from outside are quoted with their control bytes escaped, so a file name
// cannot send a sequence to the terminal through a message.
#include <string>

constexpr const char* programName = "slingerpotvast";

// 'text' with bytes 00h..1Fh, 7Fh, UTF-8-encoded C1 controls and bytes that are not
// UTF-8 written as \e, \n, \t, ... or \xNN; a backslash and a quote are escaped too.
std::string quoted(const std::string& text);

// The line for a usage error and the hint that follows it.
std::string usageErrorText(const std::string& what);
