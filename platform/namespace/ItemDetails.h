#pragma once
// What the namespace answers about one item from its bytes alone: names,
// attributes, the details columns and their texts (the order of items is in
// ItemOrder.h).

#include "platform/namespace/Items.h"
#include "platform/namespace/ShellTypes.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace shellns {

enum class ColumnSet { FileSystem, Computer, Trash, Network };

struct ColumnDef {
    const char16_t* caption;
    int format;
    int widthChars;
};

int columnCount(ColumnSet set);
const ColumnDef* columnDef(ColumnSet set, int column);

// Single items (the first item of the span).
QString itemDisplayName(IdListSpan item);
// The name by which the item is parsed in its folder ("C:\" for a drive).
QString itemParsingName(IdListSpan item);
DWORD itemAttributes(IdListSpan item, bool parentWritable);
QString itemDetailText(IdListSpan item, int column);

QString virtualItemName(ItemKind kind);
QString driveDisplayName(int drive);

// A drive's total and free space in bytes (both 0 when they cannot be read).
struct DriveFigures {
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

// While a scope is alive on a thread, the drives' figures (the computer
// folder's "Gesamtgröße" and "Freier Speicher": compare and details texts) are
// read from the file system once per drive, at the first question, and then
// answered from that reading. A sort by those columns opens one around itself,
// so that a drive filling up during the sort cannot make the order
// inconsistent, and each drive is asked once instead of at every comparison.
// Scopes nest: an inner one uses the figures of the outermost.
class DriveFiguresScope {
public:
    DriveFiguresScope();
    ~DriveFiguresScope();
    DriveFiguresScope(const DriveFiguresScope&) = delete;
    DriveFiguresScope& operator=(const DriveFiguresScope&) = delete;
};

// Tests replace how a drive's figures are read from the file system (an empty
// function: the real reading again).
void setDriveFiguresReaderForTesting(std::function<DriveFigures(int drive)> reader);

} // namespace shellns
