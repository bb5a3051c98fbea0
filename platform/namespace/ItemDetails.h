#pragma once
// What the namespace answers about one item from its bytes alone: names,
// attributes, the details columns and their texts, and the order of items.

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

// The namespace's order of single items by a column: kinds in a fixed order,
// folders before files, then the column, then the name; 0 only for the same
// item. None when an item is malformed.
std::optional<int> compareItems(IdListSpan a, IdListSpan b, int column);
// A key whose byte order is exactly the order compareItems gives for `column`,
// for file items and the columns that sort by name, size or date (0, 1, 3);
// none for other items and columns.
std::optional<QByteArray> itemSortKey(IdListSpan item, int column);
// The same key appended to `out`; false (and nothing appended) when there is none.
bool appendItemSortKey(QByteArray& out, IdListSpan item, int column);

// The same for id lists of any depth, level by level.
std::optional<int> compareIdLists(IdListSpan a, IdListSpan b, int column);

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
