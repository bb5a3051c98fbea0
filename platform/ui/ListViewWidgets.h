#pragma once
// The Qt widgets of the list-view control (private to platform/ui): the two
// item views (a tree view for the report style, a list view for the others),
// the column header and the item delegate. The views keep no state of their
// own beyond a mouse press for drag detection; they pass user input to the
// control (ListViewHost) and read everything they draw from the model.

#include "platform/ui/ListViewModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <utility>

namespace ui {

class ListViewAccess;

// What the views ask of the control.
class ListViewHost {
public:
    // A key pressed in a view: the control runs its key reports and hands
    // what is left to the view through ListViewAccess::baseKeyPress.
    virtual void keyPressed(ListViewAccess& view, QKeyEvent* event) = 0;
    // Runs Qt's own handling of user input; the item state changes it makes
    // are reported once per item when it returns.
    virtual void userAction(const std::function<void()>& action) = 0;
    // A left double-click at a viewport position.
    virtual void doubleClicked(QPoint viewportPos) = 0;
    // A left click without modifiers on the item that was already the only
    // selected one (the start of an edit of its label).
    virtual void selectedItemClicked(int row, QPoint viewportPos) = 0;
    // The tooltip asked for at a viewport position; true when one is shown.
    virtual bool toolTipRequested(QPoint viewportPos, QPoint globalPos) = 0;
    // A mouse button released over the viewport, after Qt's handling.
    virtual void mouseReleased(const QMouseEvent* event, QPoint viewportPos) = 0;
    // The context menu asked for: from the keyboard, or by the mouse at a
    // viewport position.
    virtual void contextMenuRequested(bool fromKeyboard, QPoint viewportPos) = 0;
    // A drag of the row started with that button (left or right).
    virtual void dragStarted(int row, Qt::MouseButton button) = 0;
    // A left click at pos (viewport coordinates) in the row: true when it was
    // on the item's state image and was reported as such.
    virtual bool stateImageClicked(int row, QPoint pos) = 0;
    // The background image, painted on the viewport before the items.
    virtual bool hasBackground() const = 0;
    virtual void paintBackground(QPainter& painter, const QRect& area) = 0;
    // While the control itself moves Qt's current item, the view keeps its
    // scroll position.
    virtual bool scrollLocked() const = 0;
    virtual void paintStarted() = 0;

protected:
    ~ListViewHost() = default;
};

// What the control asks of either view beyond QAbstractItemView.
class ListViewAccess {
public:
    virtual QAbstractItemView* itemView() = 0;
    // Qt's own key handling (navigation, selection); the event carries no text.
    virtual void baseKeyPress(QKeyEvent* event) = 0;
    // Incremental search by a typed character.
    virtual void search(const QString& text) = 0;
    // The style option the view draws its items with.
    virtual QStyleOptionViewItem itemOption() const = 0;
    // Opens the editor on an index; false when it could not be opened.
    virtual bool startEdit(const QModelIndex& index) = 0;
    // Lays the items out again (sizes changed).
    virtual void relayout() = 0;

protected:
    ~ListViewAccess() = default;
};

template <class Base> class HostedView : public Base, public ListViewAccess {
public:
    HostedView(ListViewHost* host, QWidget* parent) : Base(parent), m_host(host) {}

    QAbstractItemView* itemView() override { return this; }
    void baseKeyPress(QKeyEvent* event) override { Base::keyPressEvent(event); }
    void search(const QString& text) override { Base::keyboardSearch(text); }
    QStyleOptionViewItem itemOption() const override {
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        return option;
    }
    bool startEdit(const QModelIndex& index) override {
        return Base::edit(index, QAbstractItemView::AllEditTriggers, nullptr);
    }
    void relayout() override { this->scheduleDelayedItemsLayout(); }

    // Qt searches with the text of key events; the control passes keys
    // without text and searches by the character stage's result instead.
    void keyboardSearch(const QString& text) override {
        if (!text.isEmpty())
            Base::keyboardSearch(text);
    }
    void scrollTo(const QModelIndex& index,
                  QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible) override {
        if (!m_host->scrollLocked())
            Base::scrollTo(index, hint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { m_host->keyPressed(*this, event); }

    bool viewportEvent(QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_dragReported = false;
            m_menuAtRelease = false;
            m_pressButton = mouse->button();
            if (m_pressButton == Qt::RightButton)
                m_rightButtonDown = true;
            m_pressPos = mouse->position().toPoint();
            const bool dragButton =
                m_pressButton == Qt::LeftButton || m_pressButton == Qt::RightButton;
            m_pressIndex = dragButton ? QPersistentModelIndex(this->indexAt(m_pressPos))
                                      : QPersistentModelIndex();
            if (m_pressButton == Qt::LeftButton && m_pressIndex.isValid() &&
                m_host->stateImageClicked(m_pressIndex.row(), m_pressPos)) {
                // A click on the check box changes no selection.
                m_pressIndex = QPersistentModelIndex();
                m_pressOnSelected = false;
                return true;
            }
            m_pressOnSelected = m_pressButton == Qt::LeftButton &&
                                mouse->modifiers() == Qt::NoModifier && m_pressIndex.isValid() &&
                                this->selectionModel()->selectedRows().size() == 1 &&
                                this->selectionModel()->isRowSelected(m_pressIndex.row());
            // Ctrl on a selected item toggles it when the button comes up
            // without a drag: Ctrl held from the start of a drag copies the
            // selection instead of taking the item out of it.
            m_deferredPress.reset();
            if (m_pressButton == Qt::LeftButton && m_pressIndex.isValid() &&
                (mouse->modifiers() & Qt::ControlModifier) &&
                !(mouse->modifiers() & Qt::ShiftModifier) &&
                this->selectionModel()->isRowSelected(m_pressIndex.row())) {
                m_deferredPress.reset(mouse->clone());
                return true;
            }
            return userEvent(event);
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_dragReported) {
                if (mouse->buttons() != Qt::NoButton)
                    return true; // the rest of a drag already reported
                m_dragReported = false;
            }
            if (m_pressIndex.isValid() && (mouse->buttons() & m_pressButton) &&
                this->state() != QAbstractItemView::EditingState &&
                (mouse->position().toPoint() - m_pressPos).manhattanLength() >=
                    QApplication::startDragDistance()) {
                const int row = m_pressIndex.row();
                m_pressIndex = QPersistentModelIndex();
                m_dragReported = true;
                // Qt's own press handling (drag selection) ends here.
                this->setState(QAbstractItemView::NoState);
                m_deferredPress.reset();
                m_menuAtRelease = false; // a right drag shows no context menu
                m_host->dragStarted(row, m_pressButton);
                return true;
            }
            if (m_deferredPress)
                return true; // Qt has not seen the press: no drag selection from it
            return userEvent(event);
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                m_rightButtonDown = false;
            const QPersistentModelIndex pressed = m_pressIndex;
            const bool onSelected = m_pressOnSelected;
            m_pressIndex = QPersistentModelIndex();
            m_pressOnSelected = false;
            if (m_dragReported) {
                m_dragReported = false;
                return true;
            }
            if (const std::unique_ptr<QEvent> press = std::move(m_deferredPress))
                userEvent(press.get());
            const bool handled = userEvent(event);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const bool clickedSelected = onSelected && pressed.isValid() &&
                                         mouse->button() == Qt::LeftButton &&
                                         this->indexAt(at) == pressed;
            m_host->mouseReleased(mouse, at);
            if (clickedSelected && pressed.isValid())
                m_host->selectedItemClicked(pressed.row(), at);
            if (mouse->button() == Qt::RightButton && std::exchange(m_menuAtRelease, false))
                m_host->contextMenuRequested(false, at);
            return handled;
        }
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (!m_host->toolTipRequested(help->pos(), help->globalPos()))
                event->ignore();
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex index = this->indexAt(pos);
            // The second click of a double-click on a check box is one more
            // click on it, not an open.
            if (mouse->button() == Qt::LeftButton && index.isValid() &&
                m_host->stateImageClicked(index.row(), pos))
                return true;
            userEvent(event);
            // Only the left button's double-click opens.
            if (mouse->button() == Qt::LeftButton)
                m_host->doubleClicked(pos);
            return true;
        }
        default:
            return Base::viewportEvent(event);
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
        // Qt asks for the menu when the right button goes down; the menu
        // waits for the button to come up, so that a right drag can start.
        if (!keyboard && m_rightButtonDown) {
            m_menuAtRelease = true;
            event->accept();
            return;
        }
        m_host->contextMenuRequested(keyboard, keyboard ? QPoint() : event->pos());
        event->accept();
    }

    void paintEvent(QPaintEvent* event) override {
        m_host->paintStarted();
        if (m_host->hasBackground()) {
            QPainter painter(this->viewport());
            m_host->paintBackground(painter, this->viewport()->rect());
        }
        Base::paintEvent(event);
    }

    void scrollContentsBy(int dx, int dy) override {
        Base::scrollContentsBy(dx, dy);
        if (m_host->hasBackground())
            this->viewport()->update(); // the image stays where it is
    }

private:
    bool userEvent(QEvent* event) {
        bool handled = false;
        m_host->userAction([&] { handled = Base::viewportEvent(event); });
        return handled;
    }

    ListViewHost* m_host;
    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPos;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_dragReported = false;
    bool m_pressOnSelected = false;
    std::unique_ptr<QEvent> m_deferredPress;
    bool m_menuAtRelease = false;
    bool m_rightButtonDown = false;
};

using ReportView = HostedView<QTreeView>;
using IconView = HostedView<QListView>;

// The column header: draws a column's bitmap beside its caption.
class ListHeader : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Draws an item: the state image left of the icon (in the icon view at the
// icon's lower left, in the others in a room of its own), the overlay over
// the icon, cut items faded, drop targets highlighted, the custom-draw text
// colour; sizes are uniform per style.
class ListItemDelegate : public QStyledItemDelegate {
public:
    ListItemDelegate(ListViewModel* model, bool report, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The option an item is drawn with, its rectangle without the state
    // image's room (for the item rectangles of the control).
    QStyleOptionViewItem itemOption(const QStyleOptionViewItem& viewOption,
                                    const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int stateRoom(const QModelIndex& index) const;

    ListViewModel* m_model;
    bool m_report;
};

} // namespace ui
