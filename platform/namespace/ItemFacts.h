#pragma once
// Facts about single items that both the details texts and the order of
// items are made from (private to the namespace).

#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"

#include <QString>
#include <cstdint>

namespace shellns {

inline int sign(std::int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
template <class T> int order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The virtual folders first, then drives, files and trash entries.
int kindRank(ItemKind kind);
// Texts ignoring case: -1, 0 or 1.
int compareTexts(const QString& a, const QString& b);

// A drive's figures, read once per drive while a DriveFiguresScope is open.
DriveFigures driveFigures(int drive);
QString driveTypeText(int drive);
// The text of a details column of a file or folder.
QString fileDetail(const FileItemData& f, int column);
QByteArrayView baseName(QByteArrayView path);

} // namespace shellns
