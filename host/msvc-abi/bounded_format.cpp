// snprintf and vsnprintf for the Microsoft-ABI module build, with C99's
// behaviour: the text is cut to the buffer and always terminated, and the
// result is the length of the whole text. msvcrt.dll's own _vsnprintf
// leaves a text that fills the buffer without its terminator (and returns
// -1), and older systems' msvcrt.dll has no C99 snprintf at all.
#include <cstdarg>
#include <cstdio>

extern "C" {
// msvcrt.dll's: the length the text would have; at most count characters
// written, without a terminator when the text does not fit.
int _vscprintf(const char *format, va_list args);
int _vsnprintf(char *buffer, size_t count, const char *format, va_list args);

int vsnprintf(char *buffer, size_t size, const char *format, va_list args) {
    va_list counting;
    va_copy(counting, args);
    const int length = _vscprintf(format, counting);
    va_end(counting);
    if (buffer == nullptr || size == 0) return length;
    if (length < 0) {
        buffer[0] = '\0';
        return length;
    }
    // At most size - 1 characters, then the terminator after what fits.
    _vsnprintf(buffer, size - 1, format, args);
    const size_t kept = static_cast<size_t>(length) < size - 1 ? static_cast<size_t>(length) : size - 1;
    buffer[kept] = '\0';
    return length;
}

int snprintf(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}
}
