// The Microsoft-ABI build's snprintf (host/msvc-abi/bounded_format.cpp), run
// under Wine over the system's msvcrt.dll: a text cut to its buffer is
// always terminated, as the module's bounded copies rely on, and the result
// is the whole text's length. (msvcrt.dll's own _vsnprintf leaves a text that
// fills the buffer unterminated.) Built with -fno-builtin, so that every
// call reaches the function and none is folded by the compiler.
#include <cstdio>
#include <cstring>

extern "C" {
int printf(const char *format, ...);
void exit(int code);
int _fltused = 0;
}

namespace {

struct Case {
    size_t size;  // bytes given, terminator included
    const char *text;
    int number;
    const char *expected;
    int result;
};

// "%s:%i" of each text and number.
const Case kCases[] = {
    {32, "abcdefghij", 7, "abcdefghij:7", 12},  // room to spare
    {13, "abcdefghij", 7, "abcdefghij:7", 12},  // exactly fits
    {12, "abcdefghij", 7, "abcdefghij:", 12},   // one short: msvcrt.dll leaves it unterminated
    {8, "abcdefghij", 7, "abcdefg", 12},        // cut inside the text
    {1, "abcdefghij", 7, "", 12},               // room for the terminator only
    {16, "", -5, ":-5", 3},
};

constexpr char kCanary = '#';

}  // namespace

extern "C" void mainCRTStartup() {
    int failures = 0;
    for (const Case &c : kCases) {
        char buffer[40];
        std::memset(buffer, kCanary, sizeof buffer);
        const int result = std::snprintf(buffer, c.size, "%s:%i", c.text, c.number);
        const void *end = std::memchr(buffer, '\0', c.size);
        bool ok = result == c.result && end != nullptr && std::strcmp(buffer, c.expected) == 0;
        for (size_t i = c.size; i < sizeof buffer; ++i) ok = ok && buffer[i] == kCanary;
        if (!ok) {
            ++failures;
            printf("FAIL size %u: result %d (expected %d), text %s \"%.*s\" (expected \"%s\")\n",
                   static_cast<unsigned>(c.size), result, c.result, end != nullptr ? "terminated" : "UNTERMINATED",
                   static_cast<int>(c.size), buffer, c.expected);
        }
    }
    // No room at all: nothing written, the length still given.
    char untouched[4] = {kCanary, kCanary, kCanary, kCanary};
    const int result = std::snprintf(untouched, 0, "%s", "abc");
    if (result != 3 || untouched[0] != kCanary) {
        ++failures;
        printf("FAIL size 0: result %d, first byte %d\n", result, untouched[0]);
    }
    printf("bounded format: %d of %u cases failed\n", failures, static_cast<unsigned>(sizeof kCases / sizeof kCases[0] + 1));
    exit(failures == 0 ? 0 : 1);
}
