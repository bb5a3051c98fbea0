/*
 * Builds the modeless, self-deleting properties dialog for shell namespace items. itemOf turns
 * each absolute id list into an Item with its host path, shell path, icon and type.
 * PropertiesDialog lays out a drive page for a single drive item and a file page for everything
 * else. The file page stats the selected items itself and hands the folders among them to a
 * detached worker thread, which walks them with countTree and posts running totals to showCounts
 * through queued calls. Worker and dialog share a CountState whose mutex-guarded stopped flag the
 * dialog sets on destruction or application quit, and after that no totals are queued.
 */
#include "platform/ui/shellwindows/PropertiesWindow.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/DetailsFormat.h"
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/SystemImageList.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace shellwindows {

namespace {

using shellns::IdList;

// From 1024 bytes on, the rounded capacity comes first and the exact German-grouped count follows
// in brackets, so 2048 ends in "(2.048 Bytes)".
QString bytesText(std::uint64_t bytes) {
    const QString exact = QLocale(QLocale::German).toString(static_cast<qulonglong>(bytes));
    if (bytes < 1024)
        return exact + QStringLiteral(" Bytes");
    return shellns::formatCapacity(bytes) + QStringLiteral(" (") + exact +
           QStringLiteral(" Bytes)");
}

QString timeText(const struct statx_timestamp& t) {
    // The statx buffer starts zeroed, so a time it did not fill is all zero and reads as unknown.
    if (t.tv_sec == 0 && t.tv_nsec == 0)
        return QStringLiteral("Unbekannt");
    // Only whole seconds are shown, and the nanoseconds are dropped.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(t.tv_sec);
    return QLocale(QLocale::German).toString(when, QStringLiteral("dddd, d. MMMM yyyy, hh:mm:ss"));
}

// Only "Datei" changes with the number, because "Ordner" is the same in singular and plural.
QString countText(std::uint64_t files, std::uint64_t folders) {
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QLocale(QLocale::German).toString(static_cast<qulonglong>(files)))
        .arg(files == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"))
        .arg(QLocale(QLocale::German).toString(static_cast<qulonglong>(folders)))
        .arg(QStringLiteral("Ordner"));
}

// The file system type of the mount that holds a host path (mountinfo).
QString fileSystemOf(const QByteArray& hostPath) {
    // In each mountinfo line the fifth field is the mount point, and the field after a lone "-"
    // separator is the file system type.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Unbekannt");
    QByteArray best, type;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Lines that are too short, or have no type after the separator, are skipped.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        // Mount points escape blanks as \040 and the like.
        QByteArray point = fields[4];
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\134", "\\");
        // Root holds every path. Any other mount point must equal the path or end at a slash
        // boundary inside it, so /home does not match /homework.
        const bool holds = point == "/" || hostPath == point || hostPath.startsWith(point + '/');
        // The longest matching mount point wins, and on equal length the later line wins, which is
        // a mount stacked over an earlier one. For /home/a with mounts / and /home, the type of
        // /home is used.
        if (holds && point.size() >= best.size()) {
            best = point;
            type = fields[dash + 1];
        }
    }
    return type.isEmpty() ? QStringLiteral("Unbekannt") : QString::fromUtf8(type);
}

// Counts files, folders and bytes below host paths on a worker thread, and
// hands the figures to the window now and then; links are not followed.
struct CountState {
    // The worker reads stopped under this lock before every post, and the dialog's destructor and
    // quit handler set it under the same lock.
    std::mutex mutex;
    bool stopped = false; // set by the window when it goes; no report after that
};

struct Counts {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t bytes = 0;
    // Set only on the final report, so showCounts drops the trailing ellipsis.
    bool done = false;
};

// Takes ownership of dirFd: fdopendir adopts it and closedir releases it, or it is closed directly
// when fdopendir fails. report runs after every entry, and a false return stops this level. Since
// stopped stays set, each enclosing level also stops at its next report.
void countTree(int dirFd, Counts& counts, const std::function<bool(const Counts&)>& report) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        struct stat st;
        // Entries are examined without following links, so a symbolic link counts as a file of the
        // link's own size and never leads into another tree.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++counts.folders;
            const int sub =
                ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                countTree(sub, counts, report);
        } else {
            ++counts.files;
            // st_size is the logical size, so a sparse file counts its full length rather than its
            // disk use.
            counts.bytes += static_cast<std::uint64_t>(st.st_size);
        }
        if (!report(counts))
            break;
    }
    ::closedir(dir);
}

// Draws a disc of used against free space. Qt measures angles in sixteenths of a degree, so 5760
// is a full turn and 90 * 16 starts both slices at twelve o'clock.
class PieChart : public QWidget {
public:
    PieChart(std::uint64_t used, std::uint64_t total, QWidget* parent)
        : QWidget(parent), m_used(used), m_total(total) {
        setFixedSize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        ui::guardedDeferred([&] {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(10, 5, 100, 60);
            // The used share of the turn: 30 of 120 bytes gives 1440, a quarter. A zero total
            // draws the whole disc as free.
            const int usedAngle = m_total ? static_cast<int>(5760.0 * static_cast<double>(m_used) /
                                                             static_cast<double>(m_total))
                                          : 0;
            painter.setPen(Qt::black);
            painter.setBrush(QColor(255, 0, 255)); // free
            // The free slice runs counter-clockwise and the used one clockwise from the same
            // start, so together they cover the disc.
            painter.drawPie(box, 90 * 16, 5760 - usedAngle);
            painter.setBrush(QColor(0, 0, 255)); // used
            painter.drawPie(box, 90 * 16, -usedAngle);
        });
    }

private:
    std::uint64_t m_used, m_total;
};

// A coloured square that matches a pie slice, placed beside the drive's used and free rows.
QLabel* swatch(const QColor& colour) {
    auto* label = new QLabel;
    label->setFixedSize(14, 14);
    label->setStyleSheet(
        QStringLiteral("background:%1; border:1px solid black;").arg(colour.name()));
    return label;
}

QFrame* line() {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// One item as the window shows it.
struct Item {
    QByteArray host; // empty for virtual items
    QString windowsPath;
    QString name;
    QString type;
    QIcon icon;
    bool folder = false;
    bool link = false;
    int drive = -1; // a drive item
};

// Owns the items it shows and keeps the count state alive for the worker through m_state; the
// worker's totals reach the widgets only through showCounts.
class PropertiesDialog : public QDialog {
public:
    PropertiesDialog(QWidget* parent, std::vector<Item> items)
        : QDialog(parent), m_items(std::move(items)), m_state(std::make_shared<CountState>()) {
        // Closing deletes the dialog, and the destructor then stops the worker's reports.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(m_items.size() == 1
                           ? QStringLiteral("Eigenschaften von ") + m_items.front().name
                           : QStringLiteral("Eigenschaften"));
        auto* tabs = new QTabWidget;
        auto* general = new QWidget;
        m_form = new QFormLayout(general);
        m_form->setLabelAlignment(Qt::AlignLeft);
        tabs->addTab(general, QStringLiteral("Allgemein"));
        auto* buttons = new QDialogButtonBox;
        QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
        m_apply = buttons->addButton(QStringLiteral("Ü&bernehmen"), QDialogButtonBox::ApplyRole);
        m_apply->setEnabled(false);
        ok->setDefault(true);
        // OK closes only when every attribute change succeeded. After a failure the window stays
        // open behind the warning so the user can retry.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            ui::guarded([&] {
                if (applyAttributes())
                    accept();
            });
        });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
        connect(m_apply, &QPushButton::clicked, this,
                [this] { ui::guarded([&] { applyAttributes(); }); });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tabs);
        layout->addWidget(buttons);
        // Several items go to the file page even when drives are among them.
        if (m_items.size() == 1 && m_items.front().drive >= 0)
            buildDrive(m_items.front());
        else
            buildFiles();
        setMinimumWidth(380);
        // A window still open when the program ends gets no counts after that.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [state = m_state] {
            std::lock_guard lock(state->mutex);
            state->stopped = true;
        });
    }

    // Because stopped is set under the lock, no post is in progress and none follows once the
    // dialog is gone.
    ~PropertiesDialog() override {
        std::lock_guard lock(m_state->mutex);
        m_state->stopped = true;
    }

    // The worker counts only what lies below folders, so the top-level figures from buildFiles are
    // added here; the ellipsis marks running totals.
    void showCounts(const Counts& counts) {
        if (m_size)
            m_size->setText(bytesText(counts.bytes + m_topBytes));
        if (m_content)
            m_content->setText(countText(counts.files + m_topFiles, counts.folders + m_topFolders) +
                               (counts.done ? QString() : QStringLiteral(" …")));
    }

private:
    void addRow(const QString& label, QWidget* field) { m_form->addRow(label, field); }
    QLabel* addText(const QString& label, const QString& text) {
        auto* value = new QLabel(text);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addRow(label, value);
        return value;
    }
    // Puts the icon and name at the head of the page, followed by a separator line.
    void addHeader(const QIcon& icon, const QString& text) {
        auto* picture = new QLabel;
        picture->setPixmap(icon.pixmap(32, 32));
        auto* name = new QLabel(text);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_form->addRow(picture, name);
        m_form->addRow(line());
    }

    // Order matters here: m_size, m_content and the m_top figures must be set before the first
    // showCounts, and the worker starts last.
    void buildFiles() {
        const Item& first = m_items.front();
        std::vector<QByteArray> folders;
        bool sameType = true, sameFolder = true;
        for (const Item& item : m_items) {
            sameType &= item.type == first.type;
            // section with 0..-2 drops the last backslash component, so C:\Users\a.txt compares as
            // C:\Users.
            sameFolder &= item.windowsPath.section(QLatin1Char('\\'), 0, -2) ==
                          first.windowsPath.section(QLatin1Char('\\'), 0, -2);
        }
        if (m_items.size() == 1) {
            addHeader(first.icon, first.name);
        } else {
            std::uint64_t files = 0, dirs = 0;
            for (const Item& item : m_items)
                (item.folder ? dirs : files) += 1;
            addHeader(first.icon, countText(files, dirs));
        }
        addText(QStringLiteral("Typ:"), sameType ? first.type : QStringLiteral("Mehrere Typen"));
        QString folder = first.windowsPath.section(QLatin1Char('\\'), 0, -2);
        // A file at a drive root leaves just "C:", which gets its backslash back to read "C:\".
        if (folder.size() == 2 && folder.endsWith(QLatin1Char(':')))
            folder += QLatin1Char('\\'); // a drive's root
        addText(QStringLiteral("Ort:"),
                sameFolder ? (m_items.size() == 1 ? folder : QStringLiteral("Alle in ") + folder)
                           : QStringLiteral("Verschiedene Ordner"));
        m_size = addText(QStringLiteral("Größe:"), QString());
        bool anyFolder = false;
        for (const Item& item : m_items) {
            struct stat st;
            // Virtual items, and items that no longer exist, are left out of all figures.
            if (item.host.isEmpty() || ::lstat(item.host.constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                anyFolder = true;
                folders.push_back(item.host);
                // A single selected folder is not counted in its own content; among several items,
                // each selected folder counts as one.
                if (m_items.size() > 1)
                    ++m_topFolders;
            } else {
                // Selected files add their own count and size here, because the worker only walks
                // folders.
                ++m_topFiles;
                m_topBytes += static_cast<std::uint64_t>(st.st_size);
            }
        }
        // m_content stays null for a single file, so showCounts then sets only the size.
        if (anyFolder || m_items.size() > 1)
            m_content = addText(QStringLiteral("Inhalt:"), QString());
        m_form->addRow(line());
        if (m_items.size() == 1 && !first.host.isEmpty()) {
            struct statx sx = {};
            // Birth time is requested, but the mask tells whether the file system actually
            // supplied it.
            if (::statx(AT_FDCWD, first.host.constData(), AT_SYMLINK_NOFOLLOW,
                        STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
                addText(QStringLiteral("Erstellt:"), (sx.stx_mask & STATX_BTIME)
                                                         ? timeText(sx.stx_btime)
                                                         : QStringLiteral("Unbekannt"));
                addText(QStringLiteral("Geändert:"), timeText(sx.stx_mtime));
                addText(QStringLiteral("Letzter Zugriff:"), timeText(sx.stx_atime));
                m_form->addRow(line());
            }
        }
        buildAttributes();
        // Shows the top-level figures at once, before any worker report.
        showCounts({});
        startCounting(std::move(folders));
    }

    // Read-only means the owner's write bit is clear, and hidden means the name starts with a dot.
    // Each box is tristate only when the items differ, and its starting state is kept in the
    // "initial" property so applyAttributes can compare against it.
    void buildAttributes() {
        int readOnly = 0, hidden = 0, known = 0;
        for (const Item& item : m_items) {
            struct stat st;
            if (item.host.isEmpty() || ::lstat(item.host.constData(), &st) != 0)
                continue;
            ++known;
            readOnly += !(st.st_mode & S_IWUSR);
            hidden += item.host.mid(item.host.lastIndexOf('/') + 1).startsWith('.');
        }
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        m_readOnly = new QCheckBox(QStringLiteral("&Schreibgeschützt"));
        m_hidden = new QCheckBox(QStringLiteral("&Versteckt"));
        for (auto [check, count] : {std::pair{m_readOnly, readOnly}, std::pair{m_hidden, hidden}}) {
            check->setTristate(count > 0 && count < known);
            check->setCheckState(count == 0       ? Qt::Unchecked
                                 : count == known ? Qt::Checked
                                                  : Qt::PartiallyChecked);
            check->setProperty("initial", int(check->checkState()));
            // With no host path among the items there is nothing to change, so both boxes are
            // disabled.
            check->setEnabled(known > 0);
            // Any state change enables Übernehmen, even a change back to the starting state.
            connect(check, &QCheckBox::stateChanged, this, [this] { m_apply->setEnabled(true); });
            row->addWidget(check);
        }
        row->addStretch();
        addRow(QStringLiteral("Attribute:"), box);
    }

    // Applies the changed attributes; false (the window stays) when one failed.
    bool applyAttributes() {
        // The drive page builds no check boxes, so there is nothing to apply.
        if (!m_readOnly)
            return true;
        // A partially checked box means each item keeps its own state. Otherwise only a state that
        // differs from the starting one is applied.
        const auto changed = [](QCheckBox* check) {
            return check->checkState() != Qt::PartiallyChecked &&
                   check->checkState() != check->property("initial").toInt();
        };
        QStringList failures;
        for (Item& item : m_items) {
            if (item.host.isEmpty())
                continue;
            if (changed(m_readOnly)) {
                struct stat st;
                // Links are skipped because chmod would change their target instead.
                if (::lstat(item.host.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
                    mode_t mode = st.st_mode & 07777;
                    // Setting read-only clears write for owner, group and others, while clearing
                    // it restores only the owner's write bit. For example, 0664 becomes 0444, and
                    // 0444 becomes 0644.
                    mode = m_readOnly->isChecked() ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)
                                                   : mode | S_IWUSR;
                    if (::chmod(item.host.constData(), mode) != 0)
                        failures.append(item.name + QStringLiteral(": ") +
                                        QString::fromLocal8Bit(std::strerror(errno)));
                }
            }
            if (changed(m_hidden)) {
                const qsizetype slash = item.host.lastIndexOf('/');
                const QByteArray folder = item.host.left(slash);
                QByteArray name = item.host.mid(slash + 1);
                const bool hide = m_hidden->isChecked();
                // An item already in the wanted state is left alone.
                if (hide == name.startsWith('.'))
                    continue;
                QByteArray newName = hide ? '.' + name : name;
                // Unhiding strips every leading dot, so "..a" becomes "a". A name made only of
                // dots ends up empty and is reported with the name-clash text, without a rename.
                while (!hide && newName.startsWith('.'))
                    newName.remove(0, 1);
                const QByteArray target = kernel::joinHostPath(folder, newName);
                // Hiding renames the file: never over another one.
                if (newName.isEmpty() || ::renameat2(AT_FDCWD, item.host.constData(), AT_FDCWD,
                                                     target.constData(), RENAME_NOREPLACE) != 0) {
                    failures.append(
                        item.name + QStringLiteral(": ") +
                        (newName.isEmpty() || errno == EEXIST
                             ? QStringLiteral("Eine Datei dieses Namens ist bereits vorhanden.")
                             : QString::fromLocal8Bit(std::strerror(errno))));
                    continue;
                }
                // The item keeps its new path, so later applies act on the renamed file.
                item.host = target;
            }
        }
        // New starting states are taken even after failures, so the next apply acts only on
        // further changes.
        for (QCheckBox* check : {m_readOnly, m_hidden})
            check->setProperty("initial", int(check->checkState()));
        m_apply->setEnabled(false);
        if (!failures.isEmpty()) {
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("Die Attribute konnten nicht übernommen werden:\n") +
                    failures.join(QLatin1Char('\n')));
            return false;
        }
        return true;
    }

    // With no folders the totals are already final, and no thread is started.
    void startCounting(std::vector<QByteArray> folders) {
        if (folders.empty()) {
            Counts done;
            done.done = true;
            showCounts(done);
            return;
        }
        std::shared_ptr<CountState> state = m_state;
        PropertiesDialog* window = this;
        // The detached worker holds its own reference to the state, so the state outlives the
        // dialog. window is touched only through calls queued to the GUI thread while stopped is
        // false.
        std::thread([state, window, folders = std::move(folders)] {
            Counts counts;
            auto last = std::chrono::steady_clock::now();
            const auto post = [&](const Counts& figures) {
                // The lock stays held while the call is queued, so the destructor cannot run
                // between the check and the queueing.
                std::lock_guard lock(state->mutex);
                if (state->stopped)
                    return false;
                QMetaObject::invokeMethod(
                    window, [window, figures] { window->showCounts(figures); },
                    Qt::QueuedConnection);
                return true;
            };
            // Posts at most every 100 ms. Between posts only the stop flag is checked, which still
            // lets countTree stop promptly.
            const auto report = [&](const Counts& figures) {
                const auto now = std::chrono::steady_clock::now();
                if (now - last < std::chrono::milliseconds(100)) {
                    std::lock_guard lock(state->mutex);
                    return !state->stopped;
                }
                last = now;
                return post(figures);
            };
            for (const QByteArray& folder : folders) {
                // A top folder that cannot be opened, or has become a link, is skipped.
                const int fd =
                    ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0)
                    countTree(fd, counts, report);
            }
            counts.done = true;
            // The final post carries done and is not throttled; it is skipped only when the window
            // is gone.
            post(counts);
        }).detach();
    }

    // The drive page shows type, file system, used and free space, capacity and a pie, and has no
    // attributes and no counting.
    void buildDrive(const Item& item) {
        addHeader(item.icon, item.name);
        addText(QStringLiteral("Typ:"), item.type);
        addText(QStringLiteral("Dateisystem:"), fileSystemOf(item.host));
        m_form->addRow(line());
        struct statvfs vfs = {};
        std::uint64_t total = 0, free = 0;
        if (::statvfs(item.host.constData(), &vfs) == 0) {
            // f_bavail counts the blocks an unprivileged user may still use, so blocks reserved
            // for root count as used. If statvfs fails, all figures stay zero and the pie is all
            // free.
            total = std::uint64_t(vfs.f_blocks) * vfs.f_frsize;
            free = std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
        }
        const std::uint64_t used = total > free ? total - free : 0;
        auto usedRow = new QWidget;
        auto* usedLayout = new QHBoxLayout(usedRow);
        usedLayout->setContentsMargins(0, 0, 0, 0);
        usedLayout->addWidget(swatch(QColor(0, 0, 255)));
        usedLayout->addWidget(new QLabel(QStringLiteral("Belegter Speicher:")));
        m_form->addRow(usedRow, new QLabel(bytesText(used)));
        auto freeRow = new QWidget;
        auto* freeLayout = new QHBoxLayout(freeRow);
        freeLayout->setContentsMargins(0, 0, 0, 0);
        freeLayout->addWidget(swatch(QColor(255, 0, 255)));
        freeLayout->addWidget(new QLabel(QStringLiteral("Freier Speicher:")));
        m_form->addRow(freeRow, new QLabel(bytesText(free)));
        m_form->addRow(line());
        addText(QStringLiteral("Speicherkapazität:"), bytesText(total));
        auto* pie = new QWidget;
        auto* pieLayout = new QVBoxLayout(pie);
        auto* chart = new PieChart(used, total, pie);
        pieLayout->addWidget(chart, 0, Qt::AlignHCenter);
        // drive is a zero-based letter index, so 2 gives "Laufwerk C:".
        auto* caption = new QLabel(QStringLiteral("Laufwerk %1:").arg(QChar('A' + item.drive)));
        pieLayout->addWidget(caption, 0, Qt::AlignHCenter);
        m_form->addRow(pie);
    }

    std::vector<Item> m_items;
    std::shared_ptr<CountState> m_state;
    QFormLayout* m_form = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_content = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_hidden = nullptr;
    std::uint64_t m_topFiles = 0, m_topFolders = 0, m_topBytes = 0;
};

// An id list with no items yields a default Item with no name and no host path.
Item itemOf(const IdList& absolute) {
    Item item;
    const auto items = shellns::idListItems(absolute.view());
    if (!items || items->empty())
        return item;
    const shellns::IdListSpan last = items->back();
    item.name = shellns::itemDisplayName(last);
    item.host = shellns::hostPathOfIdList(absolute.view()).value_or(QByteArray());
    shellns::SHGetPathFromIDListW(absolute.view(), &item.windowsPath);
    auto& icons = shellns::SystemImageList::instance();
    item.icon = QIcon(icons.image(icons.itemIconIndex(absolute.view(), false), 32));
    // Drive items count as folders, and their type is detail text 1 of the item.
    if (const std::optional<int> drive = shellns::decodeDriveItem(last)) {
        item.drive = *drive;
        item.folder = true;
        item.type = shellns::itemDetailText(last, 1);
        return item;
    }
    if (const auto file = shellns::decodeFileLike(last)) {
        item.folder = file->isFolder();
        item.link = file->isLink();
        item.type = shellns::fileTypeText(file->hostName, item.folder, item.link);
    } else {
        item.folder = true;
        item.type = QStringLiteral("Systemordner");
    }
    return item;
}

} // namespace

// Every id list gives one Item, even an empty one, so nullptr comes only from an empty list.
QDialog* makePropertiesWindow(QWidget* parent, const std::vector<shellns::IdList>& absoluteItems) {
    std::vector<Item> items;
    for (const IdList& absolute : absoluteItems)
        items.push_back(itemOf(absolute));
    if (items.empty())
        return nullptr;
    return new PropertiesDialog(parent, std::move(items));
}

bool showPropertiesWindow(kernel::HWND owner, std::vector<shellns::IdList> absoluteItems) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets are made only on the GUI thread of a widget application. Anywhere else the call
    // reports failure and makes no window.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    // The owner's object becomes the parent when it is a widget, otherwise the active window does;
    // in both cases its top-level window is used.
    QWidget* parent = qobject_cast<QWidget*>(owner.object());
    if (!parent)
        parent = QApplication::activeWindow();
    QDialog* window = makePropertiesWindow(parent ? parent->window() : nullptr, absoluteItems);
    if (!window)
        return false;
    // Shown modeless and brought to the front, and the dialog deletes itself when closed.
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace shellwindows
