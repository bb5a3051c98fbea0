/*
 * Builds and holds the process-wide drive table. current() creates it once under the mutex, from
 * VELMORA_DRIVES through fromText or, failing that, from /proc/self/mountinfo through fromSystem.
 * install and rescanMounts swap in a whole new snapshot, and readers holding the old shared_ptr
 * keep using it. locate maps a host path to a drive by matching each drive's root and its
 * canonical root.
 */
#include "platform/kernel/DriveTable.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kernel {

namespace {
std::mutex g_tableMutex;
std::shared_ptr<const DriveTable> g_table;

// Empty when realpath fails or the result equals the root, so canonicalRoot is filled only when
// links make the two differ.
QByteArray canonicalOf(const QByteArray& root) {
    char* resolved = ::realpath(root.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray result(resolved);
    std::free(resolved);
    return result == root ? QByteArray() : result;
}

bool isBelow(const QByteArray& path, const QByteArray& root) {
    if (root == "/")
        return path.startsWith('/');
    // The '/' after the prefix keeps "/mnt/usb2" from falling under "/mnt/usb". at() is reached
    // only when path is longer than root.
    return path == root || (path.startsWith(root) && path.at(root.size()) == '/');
}

// Mount points listed in mountinfo, with its octal escapes undone.
std::vector<QByteArray> mountPoints(const QByteArray& mountInfo) {
    std::vector<QByteArray> points;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray& raw = fields[4];
        QByteArray point;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // Undoes mountinfo escapes such as "\040", which becomes a space (0x20). A backslash
            // without three octal digits after it, or with a value of 256 or more, is copied as it
            // is.
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                bool ok = false;
                const int value = raw.mid(i + 1, 3).toInt(&ok, 8);
                if (ok && value < 256) {
                    point.append(static_cast<char>(value));
                    i += 3;
                    continue;
                }
            }
            point.append(raw[i]);
        }
        points.push_back(point);
    }
    return points;
}
} // namespace

// Example: "/a//b/./c/../d/" gives "/a/b/d". ".." at the root stays at the root, and an empty
// result becomes "/".
QByteArray cleanHostPath(const QByteArray& path) {
    std::vector<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    QByteArray result;
    for (const QByteArray& part : parts)
        result += '/' + part;
    return result.isEmpty() ? QByteArray("/") : result;
}

QByteArray joinHostPath(const QByteArray& dir, QByteArrayView name) {
    QByteArray result = dir;
    if (!result.endsWith('/'))
        result += '/';
    result += name;
    return result;
}

std::shared_ptr<const DriveTable> DriveTable::current() {
    std::lock_guard lock(g_tableMutex);
    if (!g_table) {
        const QString text = qEnvironmentVariable("VELMORA_DRIVES");
        std::optional<DriveTable> table;
        // A malformed or empty VELMORA_DRIVES falls back to the system table. When mountinfo
        // cannot be read, the text stays empty and the table holds only C: as "/".
        if (!text.isEmpty())
            table = fromText(text);
        if (!table) {
            QFile info(QStringLiteral("/proc/self/mountinfo"));
            QByteArray text;
            if (info.open(QIODevice::ReadOnly))
                text = info.readAll();
            table = fromSystem(nullptr, text);
        }
        g_table = std::make_shared<const DriveTable>(std::move(*table));
    }
    return g_table;
}

void DriveTable::install(std::shared_ptr<const DriveTable> table) {
    std::lock_guard lock(g_tableMutex);
    g_table = std::move(table);
}

void DriveTable::setDrive(int index, const QByteArray& root) {
    // The index is not range-checked: fromText and fromSystem only pass 0..25.
    Drive& d = m_drives[index];
    d.root = cleanHostPath(root);
    d.canonicalRoot = canonicalOf(d.root);
    d.present = true;
}

std::optional<DriveTable> DriveTable::fromText(const QString& text) {
    DriveTable table;
    table.m_fromEnvironment = true;
    bool any = false;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Each entry must be a letter, '=', then an absolute root. One bad entry rejects the whole
        // text, and a later entry for the same letter overwrites an earlier one.
        if (eq != 1 || entry.size() < 3)
            return std::nullopt;
        const QChar letter = entry[0].toUpper();
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            return std::nullopt;
        const QByteArray root = entry.mid(2).toLocal8Bit();
        if (!root.startsWith('/'))
            return std::nullopt;
        table.setDrive(letter.unicode() - 'A', root);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return table;
}

DriveTable DriveTable::fromSystem(const DriveTable* previous, const QByteArray& mountInfo) {
    DriveTable table;
    if (previous) {
        // The old letters are copied and marked absent. A vanished mount keeps its root, so no new
        // mount takes its letter, while drive() hides it. C: is set present again just below.
        table.m_drives = previous->m_drives;
        for (Drive& d : table.m_drives)
            d.present = false;
    }
    table.setDrive(2, "/");

    std::vector<QByteArray> media;
    for (const QByteArray& point : mountPoints(mountInfo)) {
        const QByteArray clean = cleanHostPath(point);
        for (const char* base : {"/media", "/run/media", "/mnt"}) {
            if (clean.startsWith(QByteArray(base) + '/')) {
                media.push_back(clean);
                break;
            }
        }
    }
    // Sorting gives the new mounts of one scan their letters in path order, and unique drops a
    // mount point listed twice.
    std::sort(media.begin(), media.end());
    media.erase(std::unique(media.begin(), media.end()), media.end());

    for (const QByteArray& point : media) {
        int letter = -1;
        // A root that already had a letter, even an absent one, gets it back. Otherwise it takes
        // the first letter from D: whose root is empty. With no free letter left the mount gets no
        // drive. A: and B: are never given out.
        for (int i = 3; i < kLetters; ++i) {
            if (table.m_drives[i].root == point) {
                letter = i;
                break;
            }
        }
        for (int i = 3; letter < 0 && i < kLetters; ++i) {
            if (table.m_drives[i].root.isEmpty())
                letter = i;
        }
        if (letter >= 0)
            table.setDrive(letter, point);
    }
    return table;
}

void DriveTable::rescanMounts() {
    const std::shared_ptr<const DriveTable> old = current();
    // A table from the environment is never rescanned, and an unreadable mountinfo keeps the table
    // in force.
    if (old->isFromEnvironment())
        return;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return;
    install(std::make_shared<const DriveTable>(fromSystem(old.get(), info.readAll())));
}

const DriveTable::Drive* DriveTable::drive(int index) const {
    if (index < 0 || index >= kLetters || !m_drives[index].present)
        return nullptr;
    return &m_drives[index];
}

const DriveTable::Drive* DriveTable::driveByLetter(QChar letter) const {
    const char16_t up = letter.toUpper().unicode();
    if (up < 'A' || up > 'Z')
        return nullptr;
    return drive(up - 'A');
}

std::optional<DriveTable::Location> DriveTable::locate(const QByteArray& hostPath) const {
    Location best;
    qsizetype bestLength = -1;
    for (int i = 0; i < kLetters; ++i) {
        const Drive& d = m_drives[i];
        if (!d.present)
            continue;
        for (const QByteArray* root : {&d.root, &d.canonicalRoot}) {
            // Only a strictly longer root replaces the current best, so on equal lengths the lower
            // letter wins. Example: C: "/" and D: "/media/usb" with "/media/usb/x" give D: with
            // rest "x".
            if (root->isEmpty() || !isBelow(hostPath, *root) || root->size() <= bestLength)
                continue;
            bestLength = root->size();
            best.drive = i;
            best.rest = *root == "/" ? hostPath.mid(1) : hostPath.mid(root->size() + 1);
        }
    }
    if (best.drive < 0)
        return std::nullopt;
    return best;
}

} // namespace kernel
