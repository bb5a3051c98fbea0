#pragma once
// Matching of file names against masks with "*" (any run of characters) and
// "?" (exactly one character), ignoring letter case.

#include <QString>

namespace kernel {

bool wildcardMatch(QStringView name, QStringView mask);
bool hasWildcards(QStringView text);

} // namespace kernel
