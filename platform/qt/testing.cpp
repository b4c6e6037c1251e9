// The test seams of the Qt backend.
#include "../testing.h"

#include "../events.h"
#include "facetext.h"
#include "formwindow.h"
#include "qtbackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStaticText>
#include <QStyleOptionMenuItem>
#include <QWindow>

namespace platform::testing {

namespace {
MenuChooser chooser;
}

MenuChooser& CurrentMenuChooser() { return chooser; }

void StartRunTime(int argc, char** argv)
{
    if (QCoreApplication::instance())
        return;
    static int count = argc;
    new QApplication(count, argv);
    qt::useApplicationStyle();
    QApplication::setQuitOnLastWindowClosed(false);
}

void ProcessEvents(int milliseconds)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < milliseconds);
}

void ResetForms()
{
    for (DefaultInstanceBase* instance : DefaultInstanceBase::all())
        instance->release();
    ProcessEvents();
    ResetEnded();
}

void SetMenuChooser(MenuChooser c) { chooser = std::move(c); }

namespace {
qt::FormWindow* windowOf(Form& form) { return static_cast<qt::FormWindow*>(form.peer()); }
}

namespace {
Pixels pixelsOf(const QImage& img)
{
    Pixels out;
    out.width = img.width();
    out.height = img.height();
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.argb[static_cast<std::size_t>(y) * out.width + x] = img.pixel(x, y);
    return out;
}
} // namespace

Pixels Render(Form& form)
{
    Pixels out;
    qt::FormWindow* w = windowOf(form);
    if (!w)
        return out;
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    return pixelsOf(img);
}

void Tick(Timer& timer)
{
    if (qt::FormWindow* w = windowOf(timer.form()))
        w->runTimer(timer);
}

Pixels OnScreen(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    if (!w || !w->windowHandle() || !w->windowHandle()->screen())
        return {};
    const QImage img = w->windowHandle()->screen()->grabWindow(w->windowHandle()->winId()).toImage();
    return pixelsOf(img.convertToFormat(QImage::Format_ARGB32));
}

Pixels PicturePixels(const Picture& picture)
{
    return pixelsOf(qt::imageFor(picture).convertToFormat(QImage::Format_ARGB32));
}

void Paint(Form& form, int x, int y, int width, int height)
{
    qt::FormWindow* w = windowOf(form);
    if (!w)
        return;
    static QImage target;
    if (target.size() != w->size())
        target = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
    const QRect area = width < 0 ? w->rect() : QRect(x, y, width, height);
    w->render(&target, area.topLeft(), QRegion(area));
}

std::vector<std::uint32_t> ReadAllPixels(HDC hdc, int& width, int& height)
{
    const QImage* image = qt::imageOfDC(hdc);
    width = image ? image->width() : 0;
    height = image ? image->height() : 0;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int yy = 0; yy < height; ++yy) {
        const auto* line = reinterpret_cast<const QRgb*>(image->constScanLine(yy));
        for (int xx = 0; xx < width; ++xx)
            out[static_cast<std::size_t>(yy) * width + xx] = RGB(qRed(line[xx]), qGreen(line[xx]), qBlue(line[xx]));
    }
    return out;
}

std::vector<Rect> RegionRects(HRGN region)
{
    std::vector<Rect> out;
    if (const QRegion* r = qt::regionFor(region))
        for (const QRect& q : *r)
            out.push_back({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
    return out;
}

std::vector<Rect> WindowShape(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    return w ? RegionRects(w->shapeRegion()) : std::vector<Rect>{};
}

bool IsTopMost(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    return w && w->topMost();
}

int PointerState(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    return w ? static_cast<int>(w->pointerIcon()) : 0;
}

void PressKey(Form& form, Key key)
{
    qt::FormWindow* w = windowOf(form);
    if (!w)
        return;
    // Where the keyboard focus is in the window; keys it does not take go on
    // to the window itself.
    QWidget* target = w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w);
    const int code = key == Key::Enter    ? Qt::Key_Return
                     : key == Key::Escape ? Qt::Key_Escape
                     : key == Key::Space  ? Qt::Key_Space
                                          : Qt::Key_Tab;
    const QString text = key == Key::Enter ? "\r" : key == Key::Escape ? "\x1b" : key == Key::Space ? " " : "\t";
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void ClickButton(Form& form, CommandButton& button)
{
    qt::FormWindow* w = windowOf(form);
    QPointer<QPushButton> b = w ? w->buttonOf(button) : nullptr;
    if (!b)
        return;
    const QPointF at = QRectF(b->rect()).center();
    const QPointF global = b->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &press);
    if (b) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &release);
    }
}

void CloseBox(Form& form)
{
    if (qt::FormWindow* w = windowOf(form))
        static_cast<QWidget*>(w)->close();   // a close event, as the window manager's close box sends
}

CommandButton* FocusedButton(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    if (!w || !w->focusWidget())
        return nullptr;
    for (Control* c : form.controls())
        if (c->kind() == Control::Kind::CommandButton) {
            auto* button = static_cast<CommandButton*>(c);
            if (w->buttonOf(*button) == w->focusWidget())
                return button;
        }
    return nullptr;
}

Form* ActiveForm()
{
    auto* window = dynamic_cast<qt::FormWindow*>(QApplication::activeWindow());
    return window ? events::FormOf(window->handle()) : nullptr;
}

std::size_t ShownWindows()
{
    std::size_t n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fw = dynamic_cast<qt::FormWindow*>(w); fw && fw->isVisible())
            ++n;
    return n;
}

TextSize MeasureCaption(Form& form, const Label& label)
{
    const QFontMetrics fm(qt::fontFor(label.Font.Name.empty() ? form.Font : label.Font));
    return {fm.horizontalAdvance(QString::fromStdString(label.Caption.get())), fm.height()};
}

TextPaths CompareTextPaths(const Font& font, const std::string& text, double left, double top, int scale)
{
    TextPaths paths;
    const QFont qfont = qt::fontFor(font);
    const QFontMetrics fm(qfont);
    const QString qtext = QString::fromStdString(text);
    paths.qtSize = {fm.horizontalAdvance(qtext), fm.height()};
    const auto line = qt::FaceLine::layOut(font, text);
    paths.own = line.has_value();
    if (!line)
        return paths;
    paths.ownSize = {line->width(), line->height()};

    const QSize size(static_cast<int>(left) + paths.qtSize.width + 8, static_cast<int>(top) + paths.qtSize.height + 8);
    QImage byQt(size * scale, QImage::Format_ARGB32_Premultiplied);
    byQt.setDevicePixelRatio(scale);
    byQt.fill(QColor(240, 240, 240));
    QImage byOwn = byQt;
    const QColor ink(0x40, 0, 0);
    {
        QPainter p(&byQt);
        p.setFont(qfont);
        p.setPen(ink);
        QStaticText st(qtext);
        st.setTextFormat(Qt::PlainText);
        p.drawStaticText(QPointF(left, top), st);
    }
    {
        QPainter p(&byOwn);
        line->draw(p, QPointF(left, top), ink);
    }
    for (int y = 0; y < byQt.height(); ++y)
        for (int x = 0; x < byQt.width(); ++x) {
            const QRgb a = byQt.pixel(x, y), b = byOwn.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            paths.differingPixels += d != 0;
            paths.largestDifference = std::max(paths.largestDifference, d);
        }
    return paths;
}

namespace {

class ItemPainter : public QMenu {
public:
    void paintHighlighted(QAction* action, QPainter& painter)
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        option.state |= QStyle::State_Selected;
        option.rect = QRect(0, 0, 120, 22);
        style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
    }
};

} // namespace

void PaintHighlightedSubmenuItem(int times)
{
    ItemPainter menu;
    QMenu* sub = menu.addMenu(QStringLiteral("&Option"));
    sub->addAction(QStringLiteral("&Second Hand"));
    QImage image(120, 22, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int i = 0; i < times; ++i)
        menu.paintHighlighted(sub->menuAction(), painter);
}

} // namespace platform::testing
