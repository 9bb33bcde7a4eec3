// Bounded text helpers of the crew subsystem (internal to crew/).
//
// Texts reach the crew code from callers and scenario files with no promise
// about their length, so every helper here reads at most a stated number of
// characters and every copy is bounded by its destination. None allocates.
#pragma once

#include <cstddef>

namespace crew_text {

// Length of text, reading no further than max characters: a result of max
// means "max or longer".
inline size_t boundedLength(const char *text, size_t max) {
    size_t n = 0;
    while (n < max && text[n] != '\0') ++n;
    return n;
}

// Copies at most maxChars characters of src, stopping at its end, and
// always terminates; dst has dstSize bytes (at least 1).
inline void copyBounded(char *dst, size_t dstSize, const char *src, size_t maxChars) {
    if (maxChars > dstSize - 1) maxChars = dstSize - 1;
    size_t n = boundedLength(src, maxChars);
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = '\0';
}

// ASCII only, whatever the C locale says: names and keys are 8-bit texts
// whose bytes above 127 carry no letter case.
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Equal over the whole text, ASCII letters without regard to case; reads no
// more than max characters of either text.
inline bool equalIgnoringCase(const char *a, const char *b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// prefix followed by text, at most maxChars characters in all (and never
// more than dst holds), always terminated. A missing text counts as empty.
inline void joinBounded(char *dst, size_t dstSize, const char *prefix, const char *text,
                        size_t maxChars) {
    if (maxChars > dstSize - 1) maxChars = dstSize - 1;
    size_t n = 0;
    for (const char *p = prefix; p != nullptr && *p != '\0' && n < maxChars; ++p) dst[n++] = *p;
    for (const char *p = text; p != nullptr && *p != '\0' && n < maxChars; ++p) dst[n++] = *p;
    dst[n] = '\0';
}

// Every occurrence of from becomes to, up to the terminator.
inline void replaceChar(char *text, char from, char to) {
    for (; *text != '\0'; ++text)
        if (*text == from) *text = to;
}

// True when text begins with prefix (exact letter case).
// The prefix is a literal: its length is known here, so the comparison is
// unrolled (the arrival scan makes it for every vessel in the simulation). It
// stops at the first character that differs, the text's end included.
template <size_t N>
inline bool startsWith(const char *text, const char (&prefix)[N]) {
    for (size_t i = 0; i + 1 < N; ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// A number read from another vessel, cut toward zero to an int. Values
// beyond the int range give its nearest end and NaN gives 0, since the
// plain conversion of those is undefined.
inline int truncToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace crew_text
