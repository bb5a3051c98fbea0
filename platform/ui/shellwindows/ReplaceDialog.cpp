/*
 * Asks how to resolve a name clash during a copy or move. For a file it shows the existing and the
 * incoming file with icon, size and date; for a folder merge it shows only an explanation. Each
 * answer button ends exec with 100 plus the answer's value, and ask turns that code back into a
 * ReplaceAnswer, mapping any other close to Cancel. sizeText is also used by the progress window
 * for its speed text.
 */
#include "platform/ui/shellwindows/ReplaceDialog.h"

#include "platform/ui/Guard.h"

#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace shellwindows {

using fileops::FileFacts;
using fileops::ReplaceAnswer;

namespace {

QLabel* iconOf(const FileFacts& file, QWidget* parent) {
    auto* label = new QLabel(parent);
    // One icon provider serves every call.
    static QFileIconProvider provider;
    // Folders get the generic folder icon, and a file's icon is looked up from its host path.
    const QIcon icon = file.isFolder ? provider.icon(QFileIconProvider::Folder)
                                     : provider.icon(QFileInfo(QFile::decodeName(file.hostPath)));
    label->setPixmap(icon.pixmap(32, 32));
    return label;
}

QLabel* factsOf(const FileFacts& file, QWidget* parent) {
    // Folders get no size line, only the date.
    QString text =
        file.isFolder ? QString() : ReplaceDialog::sizeText(file.size) + QLatin1Char('\n');
    text += QStringLiteral("Geändert am: ") + ReplaceDialog::dateText(file.modified);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString ReplaceDialog::sizeText(std::uint64_t size) {
    if (size < 1024)
        return QStringLiteral("%1 Bytes").arg(size);
    // "KB" as the details columns write it, one decimal with a comma.
    const char* units[] = {"KB", "MB", "GB", "TB"};
    // Divides until the value is below 1024 or the unit is TB. 1572864 bytes is 1536 KB and then
    // "1,5 MB"; larger sizes stay in TB, such as "5120,0 TB".
    double value = double(size) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    return QLocale(QLocale::German, QLocale::Germany).toString(value, 'f', 1) + QLatin1Char(' ') +
           QLatin1String(units[unit]);
}

QString ReplaceDialog::dateText(const QDateTime& date) {
    // Shown in local time, without seconds.
    return date.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

ReplaceDialog::ReplaceDialog(QWidget* parent, const FileFacts& existing, const FileFacts& incoming,
                             bool merge)
    : QDialog(parent) {
    setWindowTitle(merge ? QStringLiteral("Ordner ersetzen bestätigen")
                         : QStringLiteral("Ersetzen von Dateien bestätigen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    const QString intro =
        merge
            ? QStringLiteral(
                  "Dieser Ordner enthält bereits einen Ordner namens \"%1\".\n\n"
                  "Wenn Dateien im vorhandenen Ordner denselben Namen haben wie Dateien im Ordner, "
                  "den Sie verschieben oder kopieren, werden Sie gefragt, ob sie ersetzt werden "
                  "sollen. Möchten Sie den Ordner trotzdem verschieben oder kopieren?")
            : QStringLiteral("Dieser Ordner enthält bereits eine Datei namens \"%1\".");
    auto* title = new QLabel(intro.arg(existing.name), this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
    // The merge text explains the case on its own, so only file clashes show the two files.
    if (!merge) {
        auto* grid = new QGridLayout;
        auto* first = new QLabel(QStringLiteral("Möchten Sie die vorhandene Datei"), this);
        auto* second = new QLabel(QStringLiteral("durch diese Datei ersetzen?"), this);
        grid->addWidget(first, 0, 0, 1, 2);
        grid->addWidget(iconOf(existing, this), 1, 0, Qt::AlignTop);
        grid->addWidget(factsOf(existing, this), 1, 1);
        grid->addWidget(second, 2, 0, 1, 2);
        grid->addWidget(iconOf(incoming, this), 3, 0, Qt::AlignTop);
        grid->addWidget(factsOf(incoming, this), 3, 1);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
    }
    auto* buttons = new QDialogButtonBox(this);
    struct Choice {
        const char* text;
        ReplaceAnswer answer;
        bool inMerge;
    };
    // "Nein, alle" and "Beide behalten" are left out when merging folders.
    const Choice choices[] = {{"&Ja", ReplaceAnswer::Yes, true},
                              {"Ja, &alle", ReplaceAnswer::YesToAll, true},
                              {"&Nein", ReplaceAnswer::No, true},
                              {"N&ein, alle", ReplaceAnswer::NoToAll, false},
                              {"&Beide behalten", ReplaceAnswer::KeepBoth, false},
                              {"Abbrechen", ReplaceAnswer::Cancel, true}};
    for (const Choice& c : choices) {
        if (merge && !c.inMerge)
            continue;
        QPushButton* button =
            buttons->addButton(QString::fromUtf8(c.text), QDialogButtonBox::ActionRole);
        // The offset of 100 keeps answers from matching the 0 and 1 that exec returns for reject
        // and accept.
        const int code = 100 + int(c.answer);
        connect(button, &QPushButton::clicked, this,
                [this, code] { ui::guarded([this, code] { done(code); }); });
        if (c.answer == ReplaceAnswer::Yes) { // confirms what the user asked for: Enter
            button->setDefault(true);
            button->setAutoDefault(true);
            button->setFocus();
        }
    }
    layout->addWidget(buttons);
}

// Blocks in a nested event loop until a button is pressed or the window closes.
ReplaceAnswer ReplaceDialog::ask() {
    const int code = exec();
    // Escape or the close button end exec with 0, which is below 100 and counts as Cancel.
    if (code < 100 || code > 100 + int(ReplaceAnswer::Cancel))
        return ReplaceAnswer::Cancel; // closed without an answer
    return ReplaceAnswer(code - 100);
}

} // namespace shellwindows
