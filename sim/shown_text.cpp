// Outside text in messages: escaped and cut, so that a binary file or a
// line of a hundred kilobytes gives a message that fits on a terminal and
// leaves it as it was; and the hint for a mistyped name.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "internal.h"

namespace sim {

namespace {

// The length of the printable UTF-8 character at i (2 to 4 bytes), or 0
// when the bytes there are not one: not well formed (overlong, a
// surrogate, beyond U+10FFFF), a control character (U+0080 to U+009F), or
// one that turns the direction of the text (U+202A to U+202E, U+2066 to
// U+2069), which would make a message read other than it is.
size_t utf8Length(const std::string &s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned long code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = code << 6 | (byte(i + k) & 0x3F);
    const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code <= 0x9F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) return 0;
    return length;
}

size_t editDistance(const std::string &a, const std::string &b) {
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearestName(const std::string &word, const std::vector<std::string> &known) {
    constexpr size_t kNear = 2;  // letters changed, added or left out
    std::string best;
    size_t bestDistance = kNear + 1;
    for (const std::string &name : known) {
        size_t d = editDistance(word, name);
        // "--plotfile" for "--plot", "--scen" for "--scenariox"
        const size_t shorter = std::min(word.size(), name.size());
        if (d > kNear && shorter >= 6 && editDistance(word.substr(0, shorter), name.substr(0, shorter)) == 0) d = kNear;
        if (d < bestDistance) best = name, bestDistance = d;
    }
    return best;
}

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
