// The wildcard matcher behind MatchPattern_zk.
#include "pattern.h"

#include <cstddef>
#include <cstdint>

#include "exports/export_entry.h"
#include "helpers/ascii.h"

namespace tessaly::pattern {
namespace {

// Past the "]" that closes the class at q, or at the pattern's end when none does.
const char* skipClass(const char* q) {
    while (*q != '\0' && *q != ']') ++q;
    return *q == ']' ? q + 1 : q;
}

// Whether the class whose first item is at q accepts character; returns the pattern position
// after the class, or null.
const char* acceptClass(const char* q, char character) {
    const auto u = static_cast<std::int8_t>(upperAscii(character));
    std::int8_t previous = 0;  // the low end of a range at the start of the class
    for (;;) {
        const char c = *q;
        if (c == '\0' || c == ']') return nullptr;  // no item accepted
        if (c == '-') {
            const char end = q[1];
            if (end == '\0' || end == ']') return nullptr;
            if (previous <= u && u <= static_cast<std::int8_t>(end)) return skipClass(q + 1);
            previous = static_cast<std::int8_t>(end);
            ++q;  // the range's end is read next as an item of its own
            continue;
        }
        previous = static_cast<std::int8_t>(c);
        ++q;
        if (u == static_cast<std::int8_t>(c)) return skipClass(q);
    }
}

// Whether the one-character element at p (not "*", not the end) accepts character, which
// is not the text's end; returns the pattern position after the element, or null.
const char* acceptElement(const char* p, char character) {
    switch (*p) {
        case '?':
            return p + 1;
        case '[':
            return acceptClass(p + 1, character);
        default:
            return upperAscii(character) == *p || lowerAscii(character) == *p ? p + 1 : nullptr;
    }
}

// Where the elements after the pattern's last star begin (the pattern itself when it has
// none), and how many there are. Elements are read as the matcher reads them: a "*" inside a
// class is one of its items, not a star.
struct Tail {
    const char* start;
    std::size_t elements;
};

Tail tailOf(const char* pattern) {
    Tail tail{pattern, 0};
    for (const char* q = pattern; *q != '\0';) {
        if (*q == '*') {
            while (*q == '*') ++q;
            tail = {q, 0};
            continue;
        }
        q = *q == '[' ? skipClass(q + 1) : q + 1;
        ++tail.elements;
    }
    return tail;
}

// The text's length, four characters a step, each read only once the one before it is known
// not to end the text. A plain one-character loop GCC turns into a call of the C runtime's
// strlen, and the DLL's runtime is the host's: under Wine that strlen took some 40 times as
// long as glibc's on a 100 KB text, so the same export's speed would depend on the process it
// is loaded into. This loop is the same in every build (21 us there on our Xeon, DLLs alike).
std::size_t lengthOf(const char* text) {
    for (std::size_t n = 0;; n += 4) {
        if (text[n] == '\0') return n;
        if (text[n + 1] == '\0') return n + 1;
        if (text[n + 2] == '\0') return n + 2;
        if (text[n + 3] == '\0') return n + 3;
    }
}

// Whether the text ends in characters the tail's elements accept one by one. Once the last
// star is reached it can take every character but the tail's, so this alone decides: one
// pass over the text in place of a retry of the tail at every character the star could take.
bool endsInTail(const char* t, const Tail& tail) {
    const std::size_t length = lengthOf(t);
    if (length < tail.elements) return false;
    t += length - tail.elements;
    for (const char* p = tail.start; *t != '\0'; ++t)
        if ((p = acceptElement(p, *t)) == nullptr) return false;
    return true;
}

}  // namespace

bool matches(const char* text, const char* pattern) {
    const char* t = text ? text : "";
    const char* p = pattern ? pattern : "";
    const Tail tail = tailOf(p);
    const char* afterStar = nullptr;  // pattern position after the last star seen
    const char* starText = nullptr;   // where that star's run currently ends in the text
    for (;;) {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (p == tail.start) return endsInTail(t, tail);
            afterStar = p;
            starText = t;
            continue;
        }
        if (*p == '\0') {
            if (*t == '\0') return true;
        } else if (*t != '\0') {
            if (const char* next = acceptElement(p, *t)) {
                p = next;
                ++t;
                continue;
            }
        }
        // A mismatch: let the last star take one more character, if there is one.
        if (afterStar == nullptr || *starText == '\0') return false;
        t = ++starText;
        p = afterStar;
    }
}

}  // namespace tessaly::pattern

TESSALY_EXPORT std::int32_t TESSALY_API MatchPattern_zk(const char* text, const char* pattern) {
    return tessaly::pattern::matches(text, pattern) ? 1 : 0;
}
