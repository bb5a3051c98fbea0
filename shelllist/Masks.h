#pragma once
// File-name wildcard masks, as the marking commands use them: "*" stands for
// any run of characters, "?" for one character, "[...]" for one character of
// a set ("a-z" a range, "!" directly after "[" the complement). Letters
// compare ignoring case, ASCII letters only.
//
// Masks and names are 8-bit text of the system code page, UTF-8: a valid
// UTF-8 sequence of 2 to 4 bytes is one character (one literal state of the
// mask, one character for "?"), a byte that is not valid UTF-8 is one
// character by itself, and a set leaves multi-byte characters out. The texts
// end at their first zero byte, as the 8-bit interfaces they come from do.
//
// A malformed mask raises rtl::EGeneralError "'<mask>' ist eine ungültige
// Maske für (<position>)", the position counting bytes from 1.

#include <QByteArray>
#include <QByteArrayView>
#include <bitset>
#include <vector>

class TMask {
public:
    enum class TMaskStateKind { Literal, AnyChar, Set, MultiByteLiteral };

    // One state of a compiled mask; the last is always the literal 0, the end
    // of the name.
    struct TMaskState {
        bool skip = false; // one or more "*" came directly before it
        TMaskStateKind kind = TMaskStateKind::Literal;
        unsigned char literal = 0; // upper-cased (ASCII letters only)
        bool negate = false;       // a set that began with "!"
        std::bitset<256> set;      // members, upper-cased
        unsigned char multiByte[4] = {0, 0, 0, 0};
        unsigned char multiByteLength = 0; // 2 to 4 for a multi-byte literal
    };

    // The most states a mask may hold that take a "*" (the end state included).
    static constexpr int kMaxWildcardStates = 30;

    // Compiles the mask; raises the mask error when it is malformed.
    explicit TMask(QByteArrayView mask);

    bool Matches(QByteArrayView name) const;

    const std::vector<TMaskState>& States() const { return m_states; }

private:
    std::vector<TMaskState> m_states;
};

// Compiles the mask and matches the name once. The states of the last mask
// compiled on the calling thread are kept, so a run of calls with one mask
// compiles it once.
bool MatchesMask(QByteArrayView name, QByteArrayView mask);

namespace masks {
// The length of the character starting at text[pos] (pos < text.size()): the
// length of a valid UTF-8 sequence there, else 1.
int characterLength(QByteArrayView text, qsizetype pos);
// Whether the state accepts the character of `name` at pos, `length` bytes
// long; a length of 0 stands for the end of the name.
bool acceptsCharacter(const TMask::TMaskState& state, QByteArrayView name, qsizetype pos,
                      int length);
} // namespace masks
