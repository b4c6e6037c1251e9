// The widget style: the one Qt chooses for the desktop (or the user asked
// for), with one fault of its menus mended.
#include "qtbackend.h"

#include <QApplication>
#include <QList>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace platform::qt {

namespace {

// Qt's styles keep what they draw in the pixmap cache under a key that
// includes the palette's serial number. The arrow of a highlighted submenu
// item is drawn with a palette changed for it, a new one at every paint, so
// each opening of the Option submenu left another arrow in the cache, about
// a kilobyte, until the cache's ten megabytes were full. Here the arrow is
// drawn with a palette kept for it, equal to the one asked for, so its key
// comes round again.
class SteadyMenuArrows : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item || (element != PE_IndicatorArrowRight && element != PE_IndicatorArrowLeft)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem steady = *item;
        steady.palette = kept(item->palette);
        steady.palette.setCurrentColorGroup(item->palette.currentColorGroup());
        QProxyStyle::drawPrimitive(element, &steady, painter, widget);
    }

private:
    const QPalette& kept(const QPalette& palette) const
    {
        for (const QPalette& p : palettes_) {
            if (p == palette)
                return p;
        }
        if (palettes_.size() == 4) // an arrow is drawn plain, highlighted or greyed
            palettes_.removeFirst();
        palettes_.append(palette);
        return palettes_.last();
    }

    mutable QList<QPalette> palettes_;
};

} // namespace

void useApplicationStyle()
{
    // By name, so the style chosen by -style or QT_STYLE_OVERRIDE stays.
    QApplication::setStyle(new SteadyMenuArrows(QApplication::style()->name()));
}

} // namespace platform::qt
