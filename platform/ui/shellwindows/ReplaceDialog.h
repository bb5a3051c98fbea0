#pragma once
// The question before a file is replaced: both files side by side with their
// icon, size and date; "Ja", "Ja, alle", "Nein", "Nein, alle", "Beide
// behalten", "Abbrechen". Merging folders asks with the same window.

#include "platform/fileops/OperationWindows.h"

#include <QDialog>

namespace shellwindows {

class ReplaceDialog : public QDialog {
public:
    // `merge`: the folder question ("Ja", "Ja, alle", "Nein", "Abbrechen").
    ReplaceDialog(QWidget* parent, const fileops::FileFacts& existing,
                  const fileops::FileFacts& incoming, bool merge = false);
    // Shows the window modally and returns the answer ("Abbrechen" when closed).
    fileops::ReplaceAnswer ask();

    // The size as the details show it ("12 KB", "1,5 MB") and the date ("dd.MM.yyyy hh:mm").
    static QString sizeText(std::uint64_t size);
    static QString dateText(const QDateTime& date);
};

} // namespace shellwindows
