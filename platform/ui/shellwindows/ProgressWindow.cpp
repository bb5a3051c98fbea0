/*
 * Shows the progress of one file operation in an application-modal dialog. The owner builds it
 * from a first snapshot and then feeds later snapshots to update. Each snapshot becomes a caption
 * line, a bar position from progressPermille and a detail line from speedText and timeLeftText.
 * The Abbrechen button, Escape and the title bar's close button all reach cancel. Cancel disables
 * the button, shows that cancelling is under way and calls the callback given at construction, and
 * nothing here closes the window.
 */
#include "platform/ui/shellwindows/ProgressWindow.h"

#include "platform/ui/Guard.h"
#include "platform/ui/shellwindows/ReplaceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace shellwindows {

using fileops::OperationKind;
using fileops::ProgressSnapshot;

// Delete and Trash share one caption, and a value the switch does not name gets an empty string.
QString operationCaption(OperationKind kind) {
    switch (kind) {
    case OperationKind::Copy:
        return QStringLiteral("Kopieren");
    case OperationKind::Move:
        return QStringLiteral("Verschieben");
    case OperationKind::Delete:
    case OperationKind::Trash:
        return QStringLiteral("Löschen");
    case OperationKind::Rename:
        return QStringLiteral("Umbenennen");
    }
    return {};
}

// Speed uses the replace dialog's size units, so 1572864 bytes per second gives "1,5 MB/s". A
// speed of zero or less yields an empty text, and update then leaves that part out.
QString speedText(const ProgressSnapshot& s) {
    if (s.bytesPerSecond <= 0)
        return {};
    return ReplaceDialog::sizeText(std::uint64_t(s.bytesPerSecond)) + QStringLiteral("/s");
}

// A negative estimate means none is known, and the counting notice shows only while items are
// still being counted.
QString timeLeftText(const ProgressSnapshot& s) {
    if (s.secondsLeft < 0)
        return s.counting ? QStringLiteral("Elemente werden gezählt...") : QString();
    // Seconds are rounded up first. 0.3 becomes 1 and reads "1 Sekunde", and 89.2 becomes 90,
    // which is 1.5 minutes and rounds to "2 Minuten". 3725 is 1 hour and 125 seconds, shown as "1
    // Std. 2 Min.".
    const double seconds = std::ceil(s.secondsLeft);
    if (seconds < 60) {
        // An estimate of exactly 0 still reads as 1 second.
        const int n = std::max(1, int(seconds));
        return n == 1 ? QStringLiteral("Noch etwa 1 Sekunde")
                      : QStringLiteral("Noch etwa %1 Sekunden").arg(n);
    }
    if (seconds < 3600) {
        const int minutes = int(std::round(seconds / 60));
        return minutes == 1 ? QStringLiteral("Noch etwa 1 Minute")
                            : QStringLiteral("Noch etwa %1 Minuten").arg(minutes);
    }
    const int hours = int(seconds / 3600), minutes = int(std::fmod(seconds, 3600) / 60);
    return QStringLiteral("Noch etwa %1 Std. %2 Min.").arg(hours).arg(minutes);
}

// Returns -1 for a busy bar while counting with no items known yet, or while counting with an
// empty total; a finished empty operation shows 0.
int progressPermille(const ProgressSnapshot& s) {
    if (s.counting && s.itemsTotal == 0)
        return -1;
    // Every item weighs as much as 4 KB, so many small files move the bar too.
    constexpr double kItemWeight = 4096;
    const double total = double(s.bytesTotal) + kItemWeight * double(s.itemsTotal);
    if (total <= 0)
        return s.counting ? -1 : 0;
    // For 8192 total bytes in 2 items, total is 8192 + 2·4096 = 16384. After 4096 bytes and 1
    // item, done is 8192, which gives 500.
    const double done = double(s.bytesDone) + kItemWeight * double(s.itemsDone);
    // Clamping keeps the result in 0..1000 even if done runs ahead of the total.
    return int(std::clamp(done / total, 0.0, 1.0) * 1000);
}

ProgressWindow::ProgressWindow(QWidget* parent, const ProgressSnapshot& snapshot,
                               std::function<void()> cancel)
    : QDialog(parent), m_cancel(std::move(cancel)) {
    setWindowTitle(operationCaption(snapshot.kind));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_file = new QLabel(this);
    m_file->setTextFormat(Qt::PlainText);
    m_file->setMinimumWidth(380);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_details = new QLabel(this);
    m_details->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(m_file);
    layout->addWidget(m_bar);
    layout->addWidget(m_details);
    layout->addWidget(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { this->cancel(); }); });
    // Fills the labels and bar from the first snapshot before the window is ever shown.
    update(snapshot);
}

void ProgressWindow::update(const ProgressSnapshot& s) {
    m_file->setText(s.currentFile.isEmpty()
                        ? operationCaption(s.kind) + QStringLiteral("...")
                        : operationCaption(s.kind) + QStringLiteral(": ") + s.currentFile);
    const int permille = progressPermille(s);
    if (permille < 0) {
        m_bar->setRange(0, 0); // still counting: a busy bar
    } else {
        m_bar->setRange(0, 1000);
        m_bar->setValue(permille);
    }
    // Item counts appear only once counting is over, because the total is not final before that.
    QStringList details;
    if (s.itemsTotal > 0 && !s.counting)
        details << QStringLiteral("%1 von %2 Elementen").arg(s.itemsDone).arg(s.itemsTotal);
    if (const QString speed = speedText(s); !speed.isEmpty())
        details << speed;
    if (const QString left = timeLeftText(s); !left.isEmpty())
        details << left;
    m_details->setText(details.join(QStringLiteral(" – ")));
}

// Only disables the button, changes the text and calls the callback; the dialog itself stays open.
void ProgressWindow::cancel() {
    m_cancelButton->setEnabled(false);
    m_file->setText(QStringLiteral("Wird abgebrochen..."));
    if (m_cancel)
        m_cancel();
}

// Because QDialog::reject is not called, Escape and the close button do not hide the dialog and
// only request cancellation.
void ProgressWindow::reject() {
    ui::guarded([this] { cancel(); });
}

} // namespace shellwindows
