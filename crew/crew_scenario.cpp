// The crew's scenario lines: one "UMMUCREW role-name-age-pulse-weight" line
// per member aboard, written after the host's own state lines and offered
// back, line by line, before the host's parser sees them.
#include <cstring>

#include "crew_manager.h"
#include "crew_text.h"

namespace {

constexpr char kCrewKey[] = "UMMUCREW";
constexpr size_t kCrewKeyChars = sizeof kCrewKey - 1;
// A member on his way to this rover by transfer; not "UMMUCREW" in its
// first 8 characters, so that no reader takes it for a member aboard.
constexpr char kTransferKey[] = "UMMUTRANSFER";
constexpr size_t kTransferKeyChars = sizeof kTransferKey - 1;

constexpr size_t kValueBytes = 300;   // every value fits: 4 + 1 + 25 + 3 numbers
constexpr size_t kTokenChars = 399;   // of a line's value, the most that is read
constexpr size_t kNumberChars = 5;    // window of each number field
constexpr char kSeparator = '-';
constexpr int32_t kMinLoadedPulse = 1;  // per minute: a dead member (pulse 0) is not restored

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Appends to a value text of kValueBytes, never past its end.
struct ValueText {
    char text[kValueBytes];
    size_t used = 0;

    void append(char c) {
        if (used + 1 < sizeof text) text[used++] = c;
        text[used] = '\0';
    }
    void append(const char *s, size_t maxChars) {
        size_t n = crew_text::boundedLength(s, maxChars);
        for (size_t i = 0; i < n; ++i) append(s[i]);
    }
    void appendInt(int32_t value) {
        char digits[12];
        size_t n = 0;
        // Through int64 so that the lowest int32 negates safely.
        int64_t v = value;
        bool negative = v < 0;
        if (negative) v = -v;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < sizeof digits);
        if (negative) append('-');
        while (n > 0) append(digits[--n]);
    }
};

// Whole kilograms, the fraction dropped; stored weights are always 5..300,
// the guard only keeps the conversion defined.
int32_t wholeKilograms(double weight) {
    if (!(weight > -2147483648.0 && weight < 2147483648.0)) return 0;
    return static_cast<int32_t>(weight);
}

// Reads a number the way the standard text-to-integer conversion does
// (leading white space, one sign, digits up to the first non-digit, 0
// without digits), from at most kNumberChars characters, ending at a
// separator.
int32_t readNumber(const char *field) {
    size_t end = 0;
    while (end < kNumberChars && field[end] != '\0' && field[end] != kSeparator) ++end;
    size_t i = 0;
    while (i < end && isSpace(field[i])) ++i;
    bool negative = false;
    if (i < end && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int32_t value = 0;  // at most five digits: no overflow
    while (i < end && field[i] >= '0' && field[i] <= '9') value = value * 10 + (field[i++] - '0');
    return negative ? -value : value;
}

// Writes one line of the key and the member's value, role-name-age-pulse-
// weight, with every space written as "_" (names of several words stay one
// token).
template <size_t N>
void writeMemberLine(FILEHANDLE scenario, const char (&keyText)[N], const CrewMember &m) {
    char key[N];
    std::memcpy(key, keyText, sizeof key);  // the host's writer takes mutable texts
    ValueText value;
    value.text[0] = '\0';
    value.append(m.role, CrewManager::kMaxRoleChars);
    value.append(kSeparator);
    value.append(m.name, CrewManager::kMaxNameChars);
    value.append(kSeparator);
    value.appendInt(m.age);
    value.append(kSeparator);
    value.appendInt(m.pulse);
    value.append(kSeparator);
    value.appendInt(wholeKilograms(m.weight));
    for (size_t c = 0; c < value.used; ++c)
        if (value.text[c] == ' ') value.text[c] = '_';
    oapiWriteScenario_string(scenario, key, value.text);
}

// Whether the line begins with the key, letters in any case. Only the
// key's characters are compared; a shorter line stops at its end.
template <size_t N>
bool hasKey(const char *line, const char (&key)[N]) {
    for (size_t i = 0; i + 1 < N; ++i)
        if (crew_text::lowerAscii(line[i]) != crew_text::lowerAscii(key[i])) return false;
    return true;
}

// Reads the value that follows a key (role-name-age-pulse-weight, its first
// word after white space, at most 399 characters) into m. False, with m
// zeroed, when a field is missing or out of range.
bool readMemberValue(const char *p, CrewMember &m) {
    while (isSpace(*p)) ++p;
    char token[kTokenChars + 1];
    size_t tokenLength = 0;
    while (tokenLength < kTokenChars && p[tokenLength] != '\0' && !isSpace(p[tokenLength])) {
        token[tokenLength] = p[tokenLength];
        ++tokenLength;
    }
    token[tokenLength] = '\0';

    std::memset(&m, 0, sizeof m);
    bool ok = false;
    do {
        if (token[0] != kSeparator) {
            size_t n = 0;
            while (n < static_cast<size_t>(CrewManager::kMaxRoleChars) && token[n] != '\0' && token[n] != kSeparator) {
                m.role[n] = token[n];
                ++n;
            }
            m.role[n] = '\0';
        }

        const char *nameStart = std::strchr(token, kSeparator);
        if (nameStart == nullptr) break;
        ++nameStart;
        size_t n = 0;
        while (n < static_cast<size_t>(CrewManager::kMaxNameChars) && nameStart[n] != '\0' &&
               nameStart[n] != kSeparator) {
            m.name[n] = nameStart[n] == '_' ? ' ' : nameStart[n];
            ++n;
        }
        m.name[n] = '\0';
        CrewManager::sanitizeName(m.name);
        if (n == 0) break;

        const char *ageField = std::strchr(nameStart, kSeparator);
        if (ageField == nullptr) break;
        m.age = readNumber(++ageField);
        if (m.age < CrewManager::kMinAge || m.age > CrewManager::kMaxAge) break;

        const char *pulseField = std::strchr(ageField, kSeparator);
        if (pulseField == nullptr) break;
        m.pulse = readNumber(++pulseField);
        if (m.pulse < kMinLoadedPulse || m.pulse > CrewManager::kMaxPulse) break;

        const char *weightField = std::strchr(pulseField, kSeparator);
        if (weightField == nullptr) break;
        const int32_t weight = readNumber(++weightField);
        if (weight < CrewManager::kMinWeight || weight > CrewManager::kMaxWeight) break;
        m.weight = static_cast<double>(weight);
        ok = true;
    } while (false);

    if (!ok) std::memset(&m, 0, sizeof m);
    return ok;
}

}  // namespace

int32_t CrewManager::saveLines(FILEHANDLE scenario) const {
    if (!ready() || scenario == nullptr) return 0;
    for (int32_t i = 0; i < crewCount; ++i) writeMemberLine(scenario, kCrewKey, roster[i]);
    CrewMember onItsWay;
    const bool inFlight = memberOnItsWay(onItsWay);
    if (inFlight) writeMemberLine(scenario, kTransferKey, onItsWay);
    return crewCount > 0 || inFlight ? 1 : 0;
}

int32_t CrewManager::loadLine(const char *line) {
    if (!ready() || line == nullptr) return 0;
    AirlockLink *l = link();

    // The first line of the rover's block replaces the crew its set-up
    // added, even when the block holds no crew line.
    if (loadedLineCount == -1) {
        changeEmptyMass(-crewWeightTotal);
        crewWeightTotal = 0.0;
        std::memset(roster, 0, sizeof roster);
        crewCount = 0;
        loadedLineCount = 0;
        std::memset(&arriving, 0, sizeof arriving);
        arrivingCount = 0;
        carrierCheck = 1;  // a transfer crew vessel it brings back is settled at the first arrival
        l->setFreeSeats(maxSeats);
        l->setAuxValue(0);
    }

    // A member on his way here waits for a seat: the seat limit does not
    // refuse him, one such line a rover.
    if (hasKey(line, kTransferKey) && isSpace(line[kTransferKeyChars])) {
        if (arrivingCount > 0 || !readMemberValue(line + kTransferKeyChars, arriving)) return 0;
        arrivingCount = 1;
        publishSeats(false);
        return 1;
    }
    if (crewCount >= maxSeats) return 0;
    if (!hasKey(line, kCrewKey)) return 0;

    const int32_t i = crewCount;
    CrewMember &slot = roster[i];
    if (!readMemberValue(line + kCrewKeyChars, slot)) return 0;
    crewCount = i + 1;
    ++loadedLineCount;
    crewWeightTotal += slot.weight;
    changeEmptyMass(slot.weight);
    publishSeats(false);
    return 1;
}
