#include "shelllist/Masks.h"

#include "platform/kernel/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cstring>

namespace {

using State = TMask::TMaskState;
using Kind = TMask::TMaskStateKind;

unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

unsigned char byteAt(QByteArrayView text, qsizetype pos) {
    return static_cast<unsigned char>(text[pos]);
}

// The text up to its first zero byte.
QByteArrayView untilZero(QByteArrayView text) {
    if (text.isEmpty())
        return text;
    if (const void* zero = std::memchr(text.data(), 0, static_cast<std::size_t>(text.size())))
        return text.first(static_cast<const char*>(zero) - text.data());
    return text;
}

[[noreturn]] void maskError(QByteArrayView mask, qsizetype index) {
    throw rtl::EGeneralError(QStringLiteral("'") + kernel::ansiToWide(mask) +
                             QStringLiteral("' ist eine ungültige Maske für (") +
                             QString::number(index + 1) + QStringLiteral(")"));
}

class Compiler {
public:
    explicit Compiler(QByteArrayView mask) : m_mask(mask) {}

    std::vector<State> run() {
        const qsizetype n = m_mask.size();
        qsizetype i = 0;
        while (i < n) {
            const unsigned char c = byteAt(m_mask, i);
            if (c == '*') {
                m_skip = true;
                ++i;
            } else if (c == '?') {
                // Directly after "*" a "?" adds nothing: "*?" means "*".
                if (!m_skip) {
                    State state;
                    state.kind = Kind::AnyChar;
                    add(state, i);
                }
                ++i;
            } else if (c == '[') {
                i = readSet(i);
            } else {
                State state;
                const int length = masks::characterLength(m_mask, i);
                if (length > 1) {
                    state.kind = Kind::MultiByteLiteral;
                    state.multiByteLength = static_cast<unsigned char>(length);
                    std::memcpy(state.multiByte, m_mask.data() + i,
                                static_cast<std::size_t>(length));
                } else {
                    state.literal = upperAscii(c);
                }
                add(state, i);
                i += length;
            }
        }
        add(State{}, n); // the end of the name
        return std::move(m_states);
    }

private:
    // Reads the set starting with the "[" at `open`; returns the index after its "]".
    qsizetype readSet(qsizetype open) {
        const qsizetype n = m_mask.size();
        State state;
        state.kind = Kind::Set;
        qsizetype i = open + 1;
        if (i < n && m_mask[i] == '!') {
            state.negate = true;
            ++i;
        }
        bool havePrevious = false;
        unsigned char previous = 0;
        for (;;) {
            if (i >= n)
                maskError(m_mask, i); // never closed
            const unsigned char c = byteAt(m_mask, i);
            if (c == ']')
                break;
            const int length = masks::characterLength(m_mask, i);
            if (length > 1) {
                // Multi-byte characters are left out of sets; nor can one
                // start a range.
                havePrevious = false;
                i += length;
                continue;
            }
            if (c == '-' && !(i + 1 < n && m_mask[i + 1] == ']')) {
                if (!havePrevious)
                    maskError(m_mask, i);
                if (i + 1 >= n)
                    maskError(m_mask, i + 1);
                const int endLength = masks::characterLength(m_mask, i + 1);
                if (endLength > 1) { // a range up to a multi-byte character adds nothing
                    i += 1 + endLength;
                    continue;
                }
                // Both ends compare upper-cased, so "a-z", "A-Z" and "a-Z" are alike.
                const unsigned char last = upperAscii(byteAt(m_mask, i + 1));
                for (unsigned member = previous; member <= last; ++member)
                    state.set.set(upperAscii(static_cast<unsigned char>(member)));
                previous = last;
                i += 2;
                continue;
            }
            // Any other character, "-" just before the "]" included, is a member.
            previous = upperAscii(c);
            havePrevious = true;
            state.set.set(previous);
            ++i;
        }
        if (state.set.none())
            maskError(m_mask, i); // "[]", "[!]", or only multi-byte members
        add(state, i);
        return i + 1;
    }

    void add(State state, qsizetype index) {
        state.skip = m_skip;
        m_skip = false;
        if (state.skip && ++m_wildcards > TMask::kMaxWildcardStates)
            maskError(m_mask, index);
        m_states.push_back(state);
    }

    QByteArrayView m_mask;
    std::vector<State> m_states;
    bool m_skip = false;
    int m_wildcards = 0;
};

} // namespace

namespace masks {

int characterLength(QByteArrayView text, qsizetype pos) {
    if (byteAt(text, pos) < 0x80)
        return 1;
    char32_t codePoint;
    const int length = kernel::detail::decodeUtf8(text, pos, codePoint);
    return length > 1 ? length : 1;
}

bool acceptsCharacter(const State& state, QByteArrayView name, qsizetype pos, int length) {
    if (pos >= name.size()) // only the end state accepts the end of the name
        return state.kind == Kind::Literal && state.literal == 0;
    switch (state.kind) {
    case Kind::Literal:
        return length == 1 && state.literal != 0 && upperAscii(byteAt(name, pos)) == state.literal;
    case Kind::AnyChar:
        return true;
    case Kind::Set: // a multi-byte character is never a member
        return (length == 1 && state.set.test(upperAscii(byteAt(name, pos)))) != state.negate;
    case Kind::MultiByteLiteral:
        return length == state.multiByteLength &&
               std::memcmp(name.data() + pos, state.multiByte, static_cast<std::size_t>(length)) ==
                   0;
    }
    return false;
}

} // namespace masks

TMask::TMask(QByteArrayView mask) : m_states(Compiler(untilZero(mask)).run()) {}

// Matching keeps one resume point only, that of the latest state with a skip
// flag, where a full backtracking search would keep one for every such state.
// Both give the same answers, because every state other than the end state
// accepts exactly one character (a "?" directly after "*" is dropped when
// compiling, so no state both skips and accepts "anything"): the states
// between two skip states form a block of fixed width, and a block is placed
// at the leftmost position where it fits. Placing the earlier blocks
// leftmost reaches the latest skip state at the earliest position any
// placement could; from there its skip moves over any characters, so every
// position an earlier resume point could bring it to is also tried by its
// own resume point. Going back to an earlier point cannot find a match the
// latest one misses. Each resume moves the latest point on by one
// character, so a name of n characters and a mask of m states cost at most
// n * m steps, never the exponential cost of trying every combination.
bool TMask::Matches(QByteArrayView text) const {
    const QByteArrayView name = untilZero(text);
    const qsizetype size = name.size();
    const State* const states = m_states.data();
    std::size_t s = 0;
    qsizetype pos = 0;
    bool haveResume = false;
    std::size_t resumeState = 0;
    qsizetype resumePos = 0;
    for (;;) {
        const State& state = states[s];
        int length = pos < size ? masks::characterLength(name, pos) : 0;
        if (state.skip) {
            while (pos < size && !masks::acceptsCharacter(state, name, pos, length)) {
                pos += length;
                length = pos < size ? masks::characterLength(name, pos) : 0;
            }
            haveResume = pos < size;
            resumeState = s;
            resumePos = pos + length;
        }
        if (masks::acceptsCharacter(state, name, pos, length)) {
            if (pos >= size) // the end state accepted the end of the name
                return true;
            pos += length;
            ++s;
            continue;
        }
        if (!haveResume)
            return false;
        s = resumeState;
        pos = resumePos;
        haveResume = false;
    }
}

bool MatchesMask(QByteArrayView name, QByteArrayView mask) {
    return TMask(mask).Matches(name);
}
