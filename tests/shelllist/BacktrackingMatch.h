#pragma once
// The matcher of the wildcard masks as a plain backtracking search, kept by the
// tests and the fuzzer to hold the real matcher against.

#include "shelllist/Masks.h"

#include <vector>

namespace testing_masks {

// The matcher as a plain backtracking search: every state with a skip flag
// leaves a resume point on a stack, and a failed attempt goes back to the most
// recent one. Exponential on some masks, but plainly right; the matcher under
// test keeps only the latest resume point and must answer the same.
inline bool backtrackingMatches(const TMask& mask, QByteArrayView text) {
    // A name ends at its first zero byte.
    const qsizetype zero = text.indexOf('\0');
    const QByteArrayView name = zero < 0 ? text : text.first(zero);
    const std::vector<TMask::TMaskState>& states = mask.States();
    const auto length = [&](qsizetype pos) {
        return pos < name.size() ? masks::characterLength(name, pos) : 0;
    };
    struct Resume {
        qsizetype pos;
        std::size_t state;
    };
    std::vector<Resume> resumes;
    qsizetype pos = 0;
    std::size_t s = 0;
    for (;;) {
        bool failed = false;
        for (; s < states.size(); ++s) {
            const TMask::TMaskState& state = states[s];
            if (state.skip) {
                while (pos < name.size() && !masks::acceptsCharacter(state, name, pos, length(pos)))
                    pos += length(pos);
                if (pos < name.size())
                    resumes.push_back({pos + length(pos), s});
            }
            if (!masks::acceptsCharacter(state, name, pos, length(pos))) {
                failed = true;
                break;
            }
            pos += length(pos);
        }
        if (!failed)
            return true;
        if (resumes.empty())
            return false;
        pos = resumes.back().pos;
        s = resumes.back().state;
        resumes.pop_back();
    }
}

} // namespace testing_masks
