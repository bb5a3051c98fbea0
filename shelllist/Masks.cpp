#include "shelllist/Masks.h"

#include "platform/kernel/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cstring>

namespace {

using State = TMask::TMaskState;
using Kind = TMask::TMaskStateKind;

inline unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline unsigned char byteAt(QByteArrayView text, qsizetype pos) {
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

inline int characterLengthAt(QByteArrayView text, qsizetype pos) {
    if (byteAt(text, pos) < 0x80)
        return 1;
    char32_t codePoint;
    const int length = kernel::detail::decodeUtf8(text, pos, codePoint);
    return length > 1 ? length : 1;
}

// `length` is that of the character at pos, 0 at the end of the name.
inline bool accepts(const State& state, QByteArrayView name, qsizetype pos, int length) {
    if (length == 0) // only the end state accepts the end of the name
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

[[noreturn]] void maskError(QByteArrayView mask, qsizetype index) {
    throw rtl::EGeneralError(QStringLiteral("'") + kernel::ansiToWide(mask) +
                             QStringLiteral("' ist eine ungültige Maske für (") +
                             QString::number(index + 1) + QStringLiteral(")"));
}

class Compiler {
public:
    Compiler(QByteArrayView mask, std::vector<State>& states) : m_mask(mask), m_states(states) {}

    void run() {
        const qsizetype n = m_mask.size();
        qsizetype i = 0;
        while (i < n) {
            const unsigned char c = byteAt(m_mask, i);
            if (c == '*') {
                m_skip = true;
                ++i;
            } else if (c == '?') {
                // Directly after "*" a "?" adds nothing: "*?" means "*".
                if (!m_skip)
                    finish(add(Kind::AnyChar), i);
                ++i;
            } else if (c == '[') {
                i = readSet(i);
            } else {
                const int length = characterLengthAt(m_mask, i);
                State& state = add(length > 1 ? Kind::MultiByteLiteral : Kind::Literal);
                if (length > 1) {
                    state.multiByteLength = static_cast<unsigned char>(length);
                    std::memcpy(state.multiByte, m_mask.data() + i,
                                static_cast<std::size_t>(length));
                } else {
                    state.literal = upperAscii(c);
                }
                finish(state, i);
                i += length;
            }
        }
        finish(add(Kind::Literal), n); // the end of the name
    }

private:
    // Reads the set starting with the "[" at `open`; returns the index after its "]".
    qsizetype readSet(qsizetype open) {
        const qsizetype n = m_mask.size();
        State& state = add(Kind::Set);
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
            const int length = characterLengthAt(m_mask, i);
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
                const int endLength = characterLengthAt(m_mask, i + 1);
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
        finish(state, i);
        return i + 1;
    }

    // States are made in place (the list is reused across calls of MatchesMask).
    State& add(Kind kind) {
        State& state = m_states.emplace_back();
        state.kind = kind;
        return state;
    }

    // The state made last takes the pending skip flag; `index` is where the
    // mask error of one wildcard state too many points.
    void finish(State& state, qsizetype index) {
        state.skip = m_skip;
        m_skip = false;
        if (state.skip && ++m_wildcards > TMask::kMaxWildcardStates)
            maskError(m_mask, index);
    }

    QByteArrayView m_mask;
    std::vector<State>& m_states;
    bool m_skip = false;
    int m_wildcards = 0;
};

} // namespace

namespace masks {
int characterLength(QByteArrayView text, qsizetype pos) {
    return characterLengthAt(text, pos);
}
bool acceptsCharacter(const State& state, QByteArrayView name, qsizetype pos, int length) {
    return accepts(state, name, pos, length);
}
} // namespace masks

TMask::TMask(QByteArrayView mask) {
    Compiler(untilZero(mask), m_states).run();
}

namespace {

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
bool matchStates(const State* states, QByteArrayView name) {
    // The name ends at its first zero byte, found on the way: the walk never
    // passes a byte it has not looked at (resume points lie behind it).
    qsizetype size = name.size();
    const auto lengthAt = [&](qsizetype pos) {
        if (pos >= size)
            return 0;
        const unsigned char byte = byteAt(name, pos);
        if (byte == 0) {
            size = pos;
            return 0;
        }
        return byte < 0x80 ? 1 : characterLengthAt(name, pos);
    };
    std::size_t s = 0;
    qsizetype pos = 0;
    bool haveResume = false;
    std::size_t resumeState = 0;
    qsizetype resumePos = 0;
    for (;;) {
        const State& state = states[s];
        int length = lengthAt(pos);
        if (state.skip) {
            if (state.kind == Kind::Literal && state.literal != 0) {
                // The common case, a literal after "*": a tight search for it.
                while (length != 0 &&
                       !(length == 1 && upperAscii(byteAt(name, pos)) == state.literal)) {
                    pos += length;
                    length = lengthAt(pos);
                }
            }
            while (length != 0 && !accepts(state, name, pos, length)) {
                pos += length;
                length = lengthAt(pos);
            }
            haveResume = pos < size;
            resumeState = s;
            resumePos = pos + length;
        }
        if (accepts(state, name, pos, length)) {
            if (length == 0) // the end state accepted the end of the name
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

} // namespace

bool TMask::Matches(QByteArrayView name) const {
    return matchStates(m_states.data(), name);
}

bool MatchesMask(QByteArrayView name, QByteArrayView mask) {
    // As TMask(mask).Matches(name). Callers run one mask over many names
    // (marking walks a folder's items), so the states of the last mask
    // compiled on this thread are kept: the same mask text again compiles
    // nothing, and another one reuses the list without allocating.
    struct Kept {
        std::vector<State> states;
        QByteArray text;
        bool valid = false;
    };
    thread_local Kept kept;
    // The mask up to its first zero byte, compared with the kept one on the way.
    const char* const bytes = mask.data();
    const qsizetype keptSize = kept.text.size();
    bool same = kept.valid;
    qsizetype size = 0;
    for (; size < mask.size() && bytes[size] != 0; ++size)
        same = same && size < keptSize && bytes[size] == kept.text.constData()[size];
    if (!same || size != keptSize) {
        kept.valid = false;
        kept.states.clear();
        Compiler(mask.first(size), kept.states).run(); // a malformed mask leaves nothing kept
        kept.text = mask.first(size).toByteArray();
        kept.valid = true;
    }
    return matchStates(kept.states.data(), name);
}
