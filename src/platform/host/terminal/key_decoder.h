#pragma once
// Turns the bytes a terminal sends into PC key words (scan code << 8 | character), as
// INT 16h would give them: printable characters and CP437 letters typed in UTF-8, the
// control keys, and the escape sequences of xterm, the Linux console, tmux, screen and
// rxvt for the function, cursor and editing keys. Unknown sequences are swallowed whole.
//
// A lone ESC cannot be told from the start of a sequence until the escape delay has
// passed; the caller keeps the clock and calls timeout() when it has.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/pc/utf8.h"

class KeyDecoder {
public:
    // Sequences of this terminal (from its terminfo entry) with the key word each stands for;
    // they take precedence over the built-in reading of the same sequence.
    using SequenceTable = std::map<std::string, uint16_t>;

    KeyDecoder() = default;
    explicit KeyDecoder(SequenceTable terminalKeys) : terminalKeys_(std::move(terminalKeys)) {}

    // Decodes bytes read from the terminal; keys are appended to keys in typed order.
    void feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys);
    void feed(const std::string& bytes, std::vector<uint16_t>& keys) {
        feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
    }
    // True while an escape sequence or a UTF-8 character is incomplete.
    bool pending() const { return state_ != State::ground; }
    // The escape delay has passed without more bytes: a lone ESC is the Esc key, ESC and
    // one character an Alt key, anything else incomplete is dropped.
    void timeout(std::vector<uint16_t>& keys);

private:
    enum class State { ground, escape, csi, ss3, linuxFunction, utf8 };

    void ground(uint8_t byte, std::vector<uint16_t>& keys);
    void escape(uint8_t byte, std::vector<uint16_t>& keys);
    void sequence(uint8_t byte, std::vector<uint16_t>& keys);
    void utf8(uint8_t byte, std::vector<uint16_t>& keys);
    void finish(std::vector<uint16_t>& keys);
    void reset();

    SequenceTable terminalKeys_;
    State state_ = State::ground;
    std::string sequence_;      // bytes of the escape sequence so far, ESC included
    bool overlong_ = false;     // more parameter bytes than any key has; swallowed
    Utf8Decoder utf8_;          // a character typed in UTF-8, byte by byte
};
