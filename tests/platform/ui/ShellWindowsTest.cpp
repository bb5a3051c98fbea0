// The windows of file operations: their German texts, buttons and default
// buttons, the answers each button gives, and the progress window's cancel.

#include "platform/ui/shellwindows/ShellWindows.h"
#include "platform/ui/shellwindows/ProgressWindow.h"
#include "platform/ui/shellwindows/ReplaceDialog.h"

#include "support/ModalResponder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace shellwindows;
using namespace fileops;

namespace {

// Collects the texts of the push buttons in findChildren order, mnemonic ampersands included. The
// tests compare this order with the expected layout.
QStringList buttonTexts(QWidget* window) {
    QStringList texts;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        texts << b->text();
    return texts;
}

// Finds the first button whose text matches exactly, ampersand included. Callers click the result
// without checking it, so the text must be right.
QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Joins the texts of all labels, so a phrase can be found no matter which label shows it.
QString allText(QWidget* window) {
    QStringList texts;
    for (QLabel* l : window->findChildren<QLabel*>())
        texts << l->text();
    return texts.join('\n');
}

// Uses a fixed change time, so the dialog's formatted time is known in advance. The size is given
// in bytes.
FileFacts facts(const char* name, std::uint64_t size) {
    FileFacts f;
    f.name = QString::fromUtf8(name);
    f.size = size;
    f.modified = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
    return f;
}

TEST(ReplaceQuestion, ShowsBothFilesAndEachButtonGivesItsAnswer) {
    const struct {
        const char* button;
        ReplaceAnswer answer;
    } rows[] = {{"&Ja", ReplaceAnswer::Yes},
                {"Ja, &alle", ReplaceAnswer::YesToAll},
                {"&Nein", ReplaceAnswer::No},
                {"N&ein, alle", ReplaceAnswer::NoToAll},
                {"&Beide behalten", ReplaceAnswer::KeepBoth},
                {"Abbrechen", ReplaceAnswer::Cancel}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // The expected size texts use 1024-based units with a German decimal comma. 2048 bytes
        // gives "2,0 KB", and 1536·1024 = 1572864 bytes gives "1,5 MB".
        ReplaceDialog dialog(nullptr, facts("bericht.txt", 2048),
                             facts("bericht.txt", 1536 * 1024));
        EXPECT_EQ(buttonTexts(&dialog), (QStringList{"&Ja", "Ja, &alle", "&Nein", "N&ein, alle",
                                                     "&Beide behalten", "Abbrechen"}));
        EXPECT_TRUE(button(&dialog, "&Ja")->isDefault());
        const QString text = allText(&dialog);
        EXPECT_TRUE(
            text.contains("Dieser Ordner enthält bereits eine Datei namens \"bericht.txt\"."));
        EXPECT_TRUE(text.contains("2,0 KB")) << text.toStdString();
        EXPECT_TRUE(text.contains("1,5 MB")) << text.toStdString();
        EXPECT_TRUE(text.contains("Geändert am: 05.03.2024 14:07"));
        const QString pressed = QString::fromUtf8(row.button);
        // The responder is armed before ask() blocks. It receives the dialog and clicks this row's
        // button, and ask() is expected to return that button's answer.
        answerNextModal([pressed](QWidget* w) { button(w, pressed)->click(); });
        EXPECT_EQ(dialog.ask(), row.answer);
    }
    // Closed without an answer: "Abbrechen".
    ReplaceDialog dialog(nullptr, facts("a", 1), facts("a", 2));
    // Escape closes the dialog without pressing any button.
    answerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ask(), ReplaceAnswer::Cancel);
}

TEST(ReplaceQuestion, MergingFoldersOffersOnlyItsFourAnswers) {
    // The last argument marks a folder merge. The "N&ein, alle" and "&Beide behalten" buttons are
    // then left out.
    ReplaceDialog dialog(nullptr, facts("Bilder", 0), facts("Bilder", 0), true);
    EXPECT_EQ(buttonTexts(&dialog), (QStringList{"&Ja", "Ja, &alle", "&Nein", "Abbrechen"}));
    EXPECT_TRUE(allText(&dialog).contains("bereits einen Ordner namens \"Bilder\""));
}

TEST(DeleteQuestion, TextsCountsAndDefaultButtons) {
    const struct {
        const char* name;
        DeleteQuestion question;
        QStringList names;
        const char* text;
        const char* defaultButton;
    } rows[] = {
        {"one to the trash",
         DeleteQuestion::ToTrash,
         {"a.txt"},
         "Möchten Sie \"a.txt\" in den Papierkorb verschieben?",
         "&Ja"},
        {"three to the trash",
         DeleteQuestion::ToTrash,
         {"a", "b", "c"},
         "Möchten Sie diese 3 Elemente in den Papierkorb verschieben?",
         "&Ja"},
        {"one for good",
         DeleteQuestion::Permanently,
         {"a.txt"},
         "Möchten Sie \"a.txt\" endgültig löschen?",
         "&Nein"},
        {"two for good",
         DeleteQuestion::Permanently,
         {"a", "b"},
         "Möchten Sie diese 2 Elemente endgültig löschen?",
         "&Nein"},
        {"no trash",
         DeleteQuestion::NoTrashPermanently,
         {"a.txt"},
         "\"a.txt\" kann nicht in den Papierkorb verschoben werden. Möchten Sie es endgültig "
         "löschen?",
         "&Nein"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The factory returns a box without a parent, so the unique_ptr deletes it at the end of
        // each iteration.
        std::unique_ptr<QMessageBox> box(makeDeleteQuestion(nullptr, row.question, row.names));
        EXPECT_EQ(box->text(), QString::fromUtf8(row.text));
        // Moving to the trash defaults to "&Ja". Both permanent kinds default to "&Nein", so Enter
        // does not delete anything for good.
        EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8(row.defaultButton));
    }
    // The answer of the window itself.
    ShellWindows windows;
    answerNextModal([](QWidget* w) { button(w, "&Ja")->click(); });
    // confirmDelete runs the question itself: "&Ja" gives true.
    EXPECT_TRUE(windows.confirmDelete(DeleteQuestion::ToTrash, {"a.txt"}));
    answerNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Escape on a permanent delete gives false.
    EXPECT_FALSE(windows.confirmDelete(DeleteQuestion::Permanently, {"a.txt"}));
}

TEST(ErrorQuestion, RetrySkipCancelWithSkipAsDefault) {
    std::unique_ptr<QMessageBox> box(
        makeErrorQuestion(nullptr, OperationKind::Copy, "C:\\a.txt", "Zugriff verweigert"));
    EXPECT_EQ(box->windowTitle(), "Fehler beim Kopieren der Datei oder des Ordners");
    // The text is the path, an empty line, then the reason.
    EXPECT_EQ(box->text(), "C:\\a.txt\n\nZugriff verweigert");
    EXPECT_EQ(box->defaultButton()->text(), "Ü&berspringen");
    const struct {
        const char* button;
        ErrorAnswer answer;
    } rows[] = {{"&Wiederholen", ErrorAnswer::Retry},
                {"Ü&berspringen", ErrorAnswer::Skip},
                {"Abbrechen", ErrorAnswer::Cancel}};
    ShellWindows windows;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        const QString pressed = QString::fromUtf8(row.button);
        answerNextModal([pressed](QWidget* w) { button(w, pressed)->click(); });
        // The title depends on the operation kind, but each button maps to the same answer for a
        // move as for a copy.
        EXPECT_EQ(windows.askError(OperationKind::Move, "C:\\a.txt", "Zugriff verweigert"),
                  row.answer);
    }
}

TEST(ProgressWindow, ShowsTheOperationFileBarAndTimeAndCancels) {
    ProgressSnapshot s;
    s.kind = OperationKind::Move;
    s.currentFile = "film.mkv";
    s.counting = true;
    int cancels = 0;
    // The cancel callback only counts its calls.
    ProgressWindow window(nullptr, s, [&] { ++cancels; });
    EXPECT_EQ(window.windowTitle(), "Verschieben");
    EXPECT_TRUE(allText(&window).contains("Verschieben: film.mkv"));
    QProgressBar* bar = window.findChild<QProgressBar*>();
    // While counting, a maximum of 0 makes the bar busy, with no fraction shown.
    EXPECT_EQ(bar->maximum(), 0) << "busy while the total is counted";

    s.counting = false;
    // The bar follows item counts, not bytes: 1000 and 250 become its maximum and value.
    s.bytesTotal = 1000 * 4096;
    s.itemsTotal = 1000;
    s.bytesDone = 250 * 4096;
    s.itemsDone = 250;
    // 2.5·1024·1024 bytes per second is shown as "2,5 MB/s", and 125 seconds as about 2 minutes.
    s.bytesPerSecond = 2.5 * 1024 * 1024;
    s.secondsLeft = 125;
    window.update(s);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 250);
    EXPECT_TRUE(
        allText(&window).contains("250 von 1000 Elementen – 2,5 MB/s – Noch etwa 2 Minuten"))
        << allText(&window).toStdString();

    // The button and Escape are both used. The test only asks for at least one cancel call, then
    // the "Wird abgebrochen" text.
    button(&window, "Abbrechen")->click();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_GE(cancels, 1);
    EXPECT_TRUE(allText(&window).contains("Wird abgebrochen"));
}

TEST(ProgressWindow, TimeLeftTexts) {
    const struct {
        double seconds;
        bool counting;
        const char* text;
    } rows[] = {{-1, true, "Elemente werden gezählt..."}, {-1, false, ""},
                {0.2, false, "Noch etwa 1 Sekunde"},      {42, false, "Noch etwa 42 Sekunden"},
                {61, false, "Noch etwa 1 Minute"},        {7300, false, "Noch etwa 2 Std. 1 Min."}};
    for (const auto& row : rows) {
        ProgressSnapshot s;
        s.secondsLeft = row.seconds;
        s.counting = row.counting;
        EXPECT_EQ(timeLeftText(s), QString::fromUtf8(row.text)) << row.seconds;
    }
}

} // namespace
