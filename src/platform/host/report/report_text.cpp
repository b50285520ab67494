#include "platform/host/report/report_text.h"

#include <cstdio>

std::string hexWord(uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string hexByte(uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string farPointerText(SegmentOffset address) { return hexWord(address.segment) + ":" + hexWord(address.offset); }

std::string linearHex(uint32_t linear) {
    char text[16];
    std::snprintf(text, sizeof text, "%06Xh", static_cast<unsigned>(linear));
    return text;
}

std::string groupedBytes(uint32_t bytes) {
    std::string digits = std::to_string(bytes);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
