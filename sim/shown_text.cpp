// Outside text in messages: escaped and cut, so that a binary file or a
// line of a hundred kilobytes gives a message that fits on a terminal and
// leaves it as it was.
#include <cstdio>

#include "internal.h"

namespace sim {

namespace {

// The length of the UTF-8 character at i (2 to 4 bytes), or 0 when the
// bytes there are not one.
size_t utf8Length(const std::string &s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string shownText(const std::string &text, size_t maxBytes) {
    std::string out;
    size_t i = 0;
    for (; i < text.size() && i < maxBytes;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += text[i++];
            continue;
        }
        if (const size_t length = c >= 0x80 ? utf8Length(text, i) : 0; length != 0) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
        ++i;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace sim
