#include "shelllist/SelectionStateImages.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// A 16 x 16 square of the fill colour with a check box drawn from (2, 2) to
// (15, 15); the fill colour is then made transparent. On white, the box's own
// white goes with it.
QPixmap stateImage(QColor fill, bool checked, bool active) {
    QPixmap pixmap(16, 16);
    pixmap.fill(fill);
    {
        QPainter painter(&pixmap);
        QStyleOptionButton option;
        option.rect = QRect(2, 2, 13, 13);
        option.state = checked ? QStyle::State_On : QStyle::State_Off;
        if (active)
            option.state |= QStyle::State_Enabled;
        option.palette = QApplication::palette();
        if (!active)
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    }
    pixmap.setMask(pixmap.createMaskFromColor(fill, Qt::MaskInColor));
    return pixmap;
}

} // namespace

TDadSelectionStateImageList::TDadSelectionStateImageList() : ui::TImageList(16, 16) {
    Add(stateImage(Qt::white, false, true));
    Add(stateImage(Qt::red, false, false));
    Add(stateImage(Qt::red, true, true));
    Add(stateImage(Qt::red, false, true));
    Add(stateImage(Qt::red, true, false));
}
