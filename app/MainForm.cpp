/*
 * Builds the main window in code: the menu, two mirrored panes in a splitter, and a two-row
 * function-key bar. It then sets the panes' stored properties, runs their Loaded in order, wires
 * them and calls FormCreate. FormCreate works out the program folder, points both panes at that
 * drive's root and reads options.dat from the folder; FormClose writes the same seven fields back
 * in the same order. The left pane's share of the width is kept as a percentage, which a splitter
 * drag updates and each resize of Panel1 reapplies. Event handlers are called through ui::guarded.
 */
#include "app/MainForm.h"

#include "app/OptionsFile.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/PathMapping.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// Width of the splitter handle; FormResize subtracts it so the two pane sizes plus the handle fill
// Panel1.
constexpr int kSplitterWidth = 3;
// Size of the window including its frame; applyOuterSize turns it into a client size once the
// frame margins are known.
constexpr QSize kOuterSize(696, 480);
constexpr QSize kMinimumSize(460, 320);

// Uses only the low byte of the stored value, so 0x103 reads as 3 and gives vsReport; 0, 1 and 2
// give icon, small icon and list.
ui::TViewStyle viewStyleFromByte(std::int32_t value) {
    switch (value & 0xFF) {
    case 0:
        return ui::TViewStyle::vsIcon;
    case 1:
        return ui::TViewStyle::vsSmallIcon;
    case 2:
        return ui::TViewStyle::vsList;
    default:
        return ui::TViewStyle::vsReport; // 3, and values no list knows
    }
}

// Makes a flat, unfocusable icon button of the given width and 24 high. The caller places it with
// move, since a header row has no layout.
QToolButton* speedButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap glyph,
                         int width) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setFixedSize(width, 24);
    return button;
}

// A named child widget that fills its own background.
QWidget* panel(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setAutoFillBackground(true);
    return widget;
}

// The button row of a pane header: the label stretches to the row's right edge.
class ButtonRow : public QWidget {
public:
    using QWidget::QWidget;
    QLabel* label = nullptr;

protected:
    // The label starts at x 56, past the drive button (x 0 to 23) and the parent button (x 23 to
    // 48), and 8 below the row's top. Its width is clamped at zero so a narrow row gives no
    // negative width.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (label)
            label->setGeometry(56, 8, std::max(0, width() - 56), height() - 8);
    }
};
} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Velmora Dateimanager 1.0"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // 696 x 480 is the outer size. Until the window manager has framed the
    // window it is the client size; applyOuterSize corrects it once the frame
    // is known (without a frame, as offscreen, the two are the same).
    resize(kOuterSize);
    // Centers the window on the primary screen's free area; with no screen the window keeps its
    // default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildMenu();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildPanes();
    buildToolBar();
    // Panel1 takes all spare height (stretch 1); the toolbar keeps its own height below it.
    layout->addWidget(Panel1, 1);
    layout->addWidget(ToolBar1);
    Panel1->setParent(central);
    ToolBar1->setParent(central);
    setCentralWidget(central);

    // DadShellLink1 and DadShellLink2 only point into m_links, which owns the links.
    m_links[0] = std::make_unique<TDadShellLink>(this);
    m_links[1] = std::make_unique<TDadShellLink>(this);
    DadShellLink1 = m_links[0].get();
    DadShellLink2 = m_links[1].get();

    // The stored properties of the panes, then each pane's Loaded in creation order.
    for (TDadShellList* pane : {DadShellList1, DadShellList2}) {
        pane->beginLoading();
        // The left pane gets link 1 and the right pane link 2.
        pane->setShellLink(pane == DadShellList1 ? DadShellLink1 : DadShellLink2);
        pane->setFileSystemOnly(true);
        pane->setFilter(QStringLiteral("*"));
        pane->setViewStyle(ui::TViewStyle::vsReport);
        pane->setRowSelect(true);
        pane->setHideSelection(false);
        pane->setAutoArrange(true);
        pane->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    }
    // Each Loaded runs in its own guarded call, left pane first.
    ui::guarded([this] { DadShellList1->Loaded(); });
    ui::guarded([this] { DadShellList2->Loaded(); });
    // Tab moves from the left list to the right one.
    setTabOrder(DadShellList1, DadShellList2);

    // Small enough for a small screen, large enough that both panes and the
    // two toolbar rows stay readable.
    setMinimumSize(std::max(kMinimumSize.width(), ToolBar1->minimumSizeHint().width()),
                   kMinimumSize.height());

    // The pane handlers are connected before FormCreate sets paths and reads the options.
    wirePanes();
    // FormCreate runs last, once every control, link and pane exists.
    ui::guarded([this] { FormCreate(); });
}

// Called from every move and resize until it succeeds once. It waits for a native window with
// nonzero frame margins, then sizes the client so that the framed window is 696 x 480, centered on
// its screen. Example: margins of 8 left, 31 top, 8 right and 8 bottom give a client of 680 x 441.
void TMainForm::applyOuterSize() {
    if (m_outerSizeApplied || !QWidget::windowHandle())
        return;
    const QMargins frame = QWidget::windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    // Set before setGeometry, whose own move and resize events call back in here and must return
    // at once.
    m_outerSizeApplied = true;
    const QSize client(kOuterSize.width() - frame.left() - frame.right(),
                       kOuterSize.height() - frame.top() - frame.bottom());
    QRect outer(QPoint(), kOuterSize);
    if (QScreen* screen = this->screen())
        outer.moveCenter(screen->availableGeometry().center());
    // setGeometry places the client area, so its top-left corner is the outer corner shifted by
    // the left and top margins.
    setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), client));
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    ui::guarded([this] { applyOuterSize(); });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ui::guarded([this] { applyOuterSize(); });
}

TMainForm::~TMainForm() = default;

// ---- Layout ----------------------------------------------------------------

QWidget* TMainForm::buildPane(bool left) {
    // Builds one pane column under Panel1: a 33-high header (an 8-high bar over the button row),
    // then the file list taking the spare height, then a 19-high status bar. Object names differ
    // by side, and the widgets are stored in that side's members at the end.
    QWidget* pane = panel(Panel1, left ? "Panel2" : "Panel3");
    pane->setMinimumWidth(30); // the splitter may drag a pane down to this
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget* header = panel(pane, left ? "Panel4" : "Panel5");
    header->setFixedHeight(33);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    QWidget* bar = panel(header, left ? "Panel13" : "Panel6");
    bar->setFixedHeight(8);
    auto* row = new ButtonRow(header);
    row->setObjectName(QLatin1String(left ? "Panel14" : "Panel7"));
    // The left row is 25 high and the right row 24; with the 8-high bar, the left row fills its
    // 33-high header and the right row leaves 1 spare.
    row->setFixedHeight(left ? 25 : 24);
    headerLayout->addWidget(bar);
    headerLayout->addWidget(row);

    QToolButton* drive =
        speedButton(row, QStringLiteral("Laufwerk wechseln"), QStyle::SP_DriveHDIcon, 23);
    drive->setObjectName(QLatin1String(left ? "DriveBtn1" : "DriveBtn2"));
    // Two-state in its glyph only: down while its menu is open (showDriveMenu).
    drive->move(0, 0);
    QToolButton* parent = speedButton(row, QStringLiteral("Übergeordnetes Verzeichnis"),
                                      QStyle::SP_FileDialogToParent, 25);
    parent->setObjectName(QLatin1String(left ? "ParentButton" : "Parent2Btn"));
    parent->move(23, 0);
    // The label is in no layout; ButtonRow::resizeEvent positions it.
    auto* label = new QLabel(row);
    label->setObjectName(QLatin1String(left ? "Label1" : "Label2"));
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->label = label;

    auto* list = new TDadShellList(pane, this);
    list->setObjectName(QLatin1String(left ? "DadShellList1" : "DadShellList2"));

    auto* status = new QStatusBar(pane);
    status->setObjectName(QLatin1String(left ? "StatusBar2" : "StatusBar3"));
    status->setSizeGripEnabled(false);
    status->setFixedHeight(19);
    status->setFocusPolicy(Qt::NoFocus);

    layout->addWidget(header);
    layout->addWidget(list, 1);
    layout->addWidget(status);

    // The comma expressions assign each widget to its side's member.
    if (left) {
        Panel2 = pane, Panel4 = header, Panel13 = bar, Panel14 = row;
        DriveBtn1 = drive, ParentButton = parent, Label1 = label, DadShellList1 = list,
        StatusBar2 = status;
    } else {
        Panel3 = pane, Panel5 = header, Panel6 = bar, Panel7 = row;
        DriveBtn2 = drive, Parent2Btn = parent, Label2 = label, DadShellList2 = list,
        StatusBar3 = status;
    }
    return pane;
}

void TMainForm::buildPanes() {
    // Panel1 holds only the splitter. A change in width goes to the right pane (stretch 1) rather
    // than the left (stretch 0), but FormResize resets both sizes whenever Panel1 resizes.
    Panel1 = panel(this, "Panel1");
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterWidth);
    // Panes cannot be collapsed, so with the 30 minimum width from buildPane a drag stops at 30.
    Splitter1->setChildrenCollapsible(false);
    layout->addWidget(Splitter1);
    Splitter1->addWidget(buildPane(true));
    Splitter1->addWidget(buildPane(false));
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Index 1 is the handle between the two panes; Qt keeps handle 0 hidden.
    Splitter1->handle(1)->setCursor(Qt::SplitHCursor);
    // A user drag updates LeftPanePercent, so the next resize keeps the share the user chose.
    QObject::connect(Splitter1, &QSplitter::splitterMoved, this,
                     [this](int, int) { ui::guarded([this] { Splitter1Moved(); }); });
    // Panel1's resize events reach eventFilter, which reapplies the percentage split.
    Panel1->installEventFilter(this);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
}

// Two rows of text-only buttons, each pushed to the left by a trailing stretch. Only the
// command-line button gets a fixed width of 102; the others size to their captions.
void TMainForm::buildToolBar() {
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* rows = new QVBoxLayout(ToolBar1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QHBoxLayout* row = nullptr;
    // The lambda adds to whichever layout row currently holds, so row must be set before each
    // call.
    const auto button = [&](const char* name, const QString& caption, bool keepWidth) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedHeight(21);
        if (keepWidth)
            b->setFixedWidth(102);
        row->addWidget(b);
        return b;
    };
    row = new QHBoxLayout;
    row->setSpacing(0);
    ReNameBtn = button("ReNameBtn", QStringLiteral("F2 Umbenennen"), false);
    EditBtn = button("EditBtn", QStringLiteral("F4 Bearbeiten"), false);
    CopyBtn = button("CopyBtn", QStringLiteral("F5 Kopieren"), false);
    MoveBtn = button("MoveBtn", QStringLiteral("F6 Verschieben"), false);
    row->addStretch(1);
    rows->addLayout(row);
    row = new QHBoxLayout;
    row->setSpacing(0);
    MkDirBtn = button("MkDirBtn", QStringLiteral("F7 Verz. erstellen"), false);
    DelBtn = button("DelBtn", QStringLiteral("F8 Löschen"), false);
    ToolButton1 = button("ToolButton1", QStringLiteral("F10 Kommandozeile"), true);
    row->addStretch(1);
    rows->addLayout(row);
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // An empty key sequence leaves the action without a shortcut.
    const auto item = [](QMenu* menu, const QString& caption, const char* name,
                         const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return action;
    };
    QMenu* left = bar->addMenu(QStringLiteral("Links"));
    // While a list has focus, eventFilter sends Alt+F1 to the list instead of to this shortcut;
    // the same holds for Alt+F2 below.
    Laufwerkwechseln1 = item(left, QStringLiteral("Laufwerk wechseln"), "Laufwerkwechseln1",
                             QKeySequence(Qt::ALT | Qt::Key_F1));
    left->addSeparator();
    item(left, QStringLiteral("Einfache Liste"), "EinfacheListe1");
    item(left, QStringLiteral("Detailiert"), "Detailiert1");
    left->addSeparator();
    item(left, QStringLiteral("Filter..."), "Filter1");
    item(left, QStringLiteral("Neu lesen"), "Neulesen1");

    QMenu* files = bar->addMenu(QStringLiteral("Dateien"));
    item(files, QStringLiteral("Umbenennen"), "Umbenennen1");
    item(files, QStringLiteral("Bearbeiten"), "Bearbeiten1");
    item(files, QStringLiteral("Kopieren"), "Kopieren1");
    item(files, QStringLiteral("Verschieben"), "Verschieben1");
    item(files, QStringLiteral("Löschen"), "Lschen1");

    QMenu* edit = bar->addMenu(QStringLiteral("Bearbeiten"));
    item(edit, QStringLiteral("Markieren..."), "Markieren1");
    item(edit, QStringLiteral("Markierung umkehren"), "Markierungumkehren1");

    QMenu* commands = bar->addMenu(QStringLiteral("Kommandos"));
    item(commands, QStringLiteral("Verzeichnis erstellen"), "Verzeichniserstellen1");
    commands->addSeparator();
    Kommandozeile1 = item(commands, QStringLiteral("Kommandozeile..."), "Kommandozeile1",
                          QKeySequence(Qt::Key_F10));

    QMenu* options = bar->addMenu(QStringLiteral("Optionen"));
    Einstellungen1 = item(options, QStringLiteral("Einstellungen..."), "Einstellungen1");
    // The active pane's thumbnail view, on and off; the check follows the pane.
    Miniaturansichten1 = item(options, QStringLiteral("Miniaturansichten"), "Miniaturansichten1");
    Miniaturansichten1->setCheckable(true);
    // The active pane's check boxes, with the checked items' totals in its status line.
    Kontrollkstchen1 = item(options, QStringLiteral("Kontrollkästchen"), "Kontrollkstchen1");
    Kontrollkstchen1->setCheckable(true);
    // The checks are refreshed each time the menu opens, since they describe whichever pane is
    // active at that moment.
    QObject::connect(options, &QMenu::aboutToShow, this, [this] {
        ui::guarded([this] {
            Miniaturansichten1->setChecked(activePaneList()->Thumbnails());
            Kontrollkstchen1->setChecked(activePaneList()->Checkboxes());
        });
    });
    QObject::connect(Miniaturansichten1, &QAction::triggered, this,
                     [this] { ui::guarded([this] { Miniaturansichten1Click(); }); });
    QObject::connect(Kontrollkstchen1, &QAction::triggered, this,
                     [this] { ui::guarded([this] { Kontrollkstchen1Click(); }); });

    QMenu* right = bar->addMenu(QStringLiteral("Rechts"));
    Laufwerkwechseln2 = item(right, QStringLiteral("Laufwerk wechseln"), "Laufwerkwechseln2",
                             QKeySequence(Qt::ALT | Qt::Key_F2));
    right->addSeparator();
    item(right, QStringLiteral("Einfache Liste"), "EinfacheListe2");
    item(right, QStringLiteral("Detailierte Liste"), "DetailierteListe1");
    right->addSeparator();
    item(right, QStringLiteral("Filter..."), "Filter2");
    item(right, QStringLiteral("Neu lesen"), "Neulesen2");

    QMenu* help = bar->addMenu(QStringLiteral("Hilfe"));
    berdasProgramm1 = item(help, QStringLiteral("Über das Programm..."), "berdasProgramm1");

    QObject::connect(Einstellungen1, &QAction::triggered, this,
                     [this] { ui::guarded([this] { Einstellungen1Click(); }); });
    QObject::connect(berdasProgramm1, &QAction::triggered, this,
                     [this] { ui::guarded([this] { berdasProgramm1Click(); }); });
}

// ---- Start-up ------------------------------------------------------------

void TMainForm::FormCreate() {
    const QString module = kernel::GetModuleFileNameW();
    const qsizetype slash = module.lastIndexOf(QLatin1Char('\\'));
    ProgramFolder = slash < 0 ? QByteArray() : kernel::wideToAnsi(module.left(slash + 1));
    LeftPanePercent = 50;
    FillDrivesList();
    // The first character of the folder is taken as the drive letter; with no folder both panes
    // start at C:\.
    const QString root = ProgramFolder.isEmpty() ? QStringLiteral("C:\\")
                                                 : QString(QChar::fromLatin1(ProgramFolder.at(0))) +
                                                       QStringLiteral(":\\");
    DadShellList1->setPath(root);
    DadShellList2->setPath(root);
    // The default editor, kept when no options file supplies one.
    EditorApplication = "notepad.exe";
    // A saver installed earlier is kept; otherwise closing saves EditorApplication until
    // CreateDialogWindows installs its own.
    if (!EditorForSaving)
        EditorForSaving = [this] { return EditorApplication; };

    bool loaded = true;
    // A failure is reported through the application object, or directly when no application object
    // exists.
    try {
        loadOptions();
    } catch (const rtl::Exception& e) {
        // Loading stops at the field that failed; the window opens as usual.
        loaded = false;
        if (ui::TApplication* app = ui::TApplication::instance())
            app->HandleException(e.message());
        else
            ui::showException(e.message());
    }
    // The first items are selected only after a load that did not fail.
    if (loaded)
        selectFirstItems();
}

// Reads the fields in the order FormClose writes them: editor, left path, right path, left filter,
// right filter, left view style, right view style. A file that is missing or cannot be opened
// leaves the defaults set by FormCreate.
void TMainForm::loadOptions() {
    if (ProgramFolder.isEmpty())
        return; // the program lies under no drive: no options file
    OptionsReader file;
    // The file name is built in 8-bit text and widened for opening.
    if (!file.open(kernel::ansiToWide(ProgramFolder + "options.dat")))
        return;
    EditorApplication = file.ReadCountedString();
    DadShellList1->setPath(kernel::ansiToWide(file.ReadCountedString()));
    DadShellList2->setPath(kernel::ansiToWide(file.ReadCountedString()));
    DadShellList1->setFilter(kernel::ansiToWide(file.ReadCountedString()));
    DadShellList2->setFilter(kernel::ansiToWide(file.ReadCountedString()));
    std::int32_t viewStyle = 0;
    file.ReadViewStyle(viewStyle);
    DadShellList1->setViewStyle(viewStyleFromByte(viewStyle));
    file.ReadViewStyle(viewStyle);
    DadShellList2->setViewStyle(viewStyleFromByte(viewStyle));
}

// Applies firstItemRule to the left pane, then the right.
void TMainForm::selectFirstItems() {
    firstItemRule(DadShellList1);
    firstItemRule(DadShellList2);
}

// ---- Pane widths -----------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Each resize of Panel1 splits it again by LeftPanePercent.
    if (watched == Panel1 && event->type() == QEvent::Resize)
        ui::guarded([this] { FormResize(); });
    if ((watched == DadShellList1 || watched == DadShellList2) &&
        event->type() == QEvent::ShortcutOverride) {
        // Alt+F1 and Alt+F2 go to the pane's key table rather than to the menu shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only the Alt modifier on its own matches. Accepting the override makes the list receive
        // the key as an ordinary key press.
        if (key->modifiers() == Qt::AltModifier &&
            (key->key() == Qt::Key_F1 || key->key() == Qt::Key_F2))
            event->accept();
    }
    // The result is the base class's, so accepting the override does not consume the event here.
    return QMainWindow::eventFilter(watched, event);
}

// Example: with Panel1 600 wide at 50%, the left pane gets 300 and the right 297, leaving 3 for
// the handle. The right size is clamped at zero.
void TMainForm::FormResize() {
    const int total = Panel1->width();
    const int left = total * LeftPanePercent / 100;
    Splitter1->setSizes({left, std::max(0, total - left - kSplitterWidth)});
}

// A zero width returns early, which also avoids dividing by zero. Integer division truncates, so a
// left pane of 299 in 600 gives 49%. The clamp keeps the share between 10 and 90, so a drag to an
// edge is remembered as 10% or 90%.
void TMainForm::Splitter1Moved() {
    const int total = Panel1->width();
    if (total <= 0)
        return;
    LeftPanePercent = std::clamp(Panel2->width() * 100 / total, 10, 90);
}

// ---- Closing -------------------------------------------------------------

void TMainForm::FormClose() {
    // Writes the fields in the order loadOptions reads them; with no program folder nothing is
    // saved.
    if (ProgramFolder.isEmpty())
        return;
    OptionsWriter file;
    if (!file.create(kernel::ansiToWide(ProgramFolder + "options.dat")))
        return; // cannot be created: nothing written, no message
    // The editor comes from EditorForSaving, which after CreateDialogWindows is the options
    // dialog's current entry.
    file.WriteCountedString(EditorForSaving());
    // Paths and filters are narrowed to 8-bit text, matching the widening done on load.
    file.WriteCountedString(kernel::wideToAnsi(DadShellList1->Path()));
    file.WriteCountedString(kernel::wideToAnsi(DadShellList2->Path()));
    file.WriteCountedString(kernel::wideToAnsi(DadShellList1->Filter()));
    file.WriteCountedString(kernel::wideToAnsi(DadShellList2->Filter()));
    // A view style that cannot be written is not reported.
    // The thumbnail view is not kept: a pane showing it is saved with the
    // view it had before.
    file.WriteViewStyle(static_cast<std::int32_t>(savedViewStyle(0)));
    // The right pane's style is written second, as loadOptions expects.
    file.WriteViewStyle(static_cast<std::int32_t>(savedViewStyle(1)));
    file.commit(); // a file that cannot be replaced is left as it is, silently
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A save that fails keeps the window open; closing again retries it. The
    // box comes after the close event has returned: opened from inside it, some
    // window managers close the box as it opens, and the user sees no reason.
    if (ui::guardedDeferred([this] { FormClose(); }))
        event->accept();
    else
        event->ignore();
}
