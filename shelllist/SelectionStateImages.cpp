#include "shelllist/SelectionStateImages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// A 16 x 16 square of the fill colour with a check box drawn from (2, 2) to
// (15, 15), the fill colour being the transparent colour. The box is drawn on
// a transparent square and what it paints in the fill colour is cleared after:
// drawn on the fill itself, the box's softened corners would keep a tint of
// it. On white, the box's own white goes with the fill.
QPixmap stateImage(QColor fill, bool checked, bool active) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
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
    const QRgb transparent = fill.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

TDadSelectionStateImageList::TDadSelectionStateImageList() : ui::TImageList(16, 16) {
    Add(stateImage(Qt::white, false, true));
    Add(stateImage(Qt::red, false, false));
    Add(stateImage(Qt::red, true, true));
    Add(stateImage(Qt::red, false, true));
    Add(stateImage(Qt::red, true, false));
}
