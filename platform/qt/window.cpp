#include "window.h"

#include "../screens.h"
#include "../seam/runtime.h"
#include "qtbackend.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QTransform>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace platform::qt {

namespace {

Qt::WindowFlags flagsFor(const backend::WindowStyle& style)
{
    using Border = backend::WindowStyle::Border;
    switch (style.border) {
    case Border::None:
        return Qt::Window | Qt::FramelessWindowHint;
    case Border::FixedDialog: {
        // A window of its own, not Qt's dialog type: on X11 Qt makes a
        // dialog without a parent transient for the whole program, and
        // window managers then keep it with the program's other windows
        // (KWin on every workspace, with the clock). A fixed dialog of the
        // designer's has no owner.
        Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
        if (style.minButton)
            f |= Qt::WindowMinimizeButtonHint;
        if (style.maxButton)
            f |= Qt::WindowMaximizeButtonHint;
        return f;
    }
    case Border::Sizable:
        break;
    }
    return Qt::Window;
}

Integer buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        return static_cast<Integer>(b & 0x7FFF);
    }
}

Integer buttonsCode(Qt::MouseButtons b)
{
    Integer code = 0;
    if (b & Qt::LeftButton)
        code |= LeftButton;
    if (b & Qt::RightButton)
        code |= RightButton;
    if (b & Qt::MiddleButton)
        code |= MiddleButton;
    return code;
}

Integer shiftCode(Qt::KeyboardModifiers m)
{
    Integer code = 0;
    if (m & Qt::ShiftModifier)
        code |= 1;
    if (m & Qt::ControlModifier)
        code |= 2;
    if (m & Qt::AltModifier)
        code |= 4;
    return code;
}

bool blendable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

PixelView viewOf(QImage& image)
{
    return {reinterpret_cast<Pixel*>(image.bits()), image.width(), image.height(), image.bytesPerLine() / 4};
}

// The pixels a painter draws into, where the run time can draw them itself:
// a 32-bit image, the window scaled evenly and shifted by whole pixels.
std::optional<Surface> surfaceOf(QPainter& p)
{
    QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    if (!blendable(*image) || t.type() > QTransform::TxScale || t.m11() != t.m22() || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return std::nullopt;
    return Surface{viewOf(*image), {-static_cast<int>(t.dx()), -static_cast<int>(t.dy())}, t.m11()};
}

} // namespace

FormWindow::FormWindow(Form& form, Handle hWnd, const backend::WindowStyle& style)
    : QWidget(nullptr, flagsFor(style)), form_(form), hWnd_(hWnd), border_(style.border), minButton_(style.minButton),
      maxButton_(style.maxButton), showInTaskbar_(style.showInTaskbar), onEveryWorkspace_(style.onEveryWorkspace),
      activateWhenShown_(style.activateWhenShown)
{
    setFixedSize(style.clientWidth, style.clientHeight);
    setWindowTitle(QString::fromStdString(style.caption));
    if (style.icon)
        setWindowIcon(iconFor(style.icon));
    // The scene paints every pixel, and the mouse moves without a button
    // pressed are events of the form too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Shown, it leaves the keyboard where it is (the window manager is told
    // the window was not asked for by the user's last input).
    setAttribute(Qt::WA_ShowWithoutActivating, !style.activateWhenShown);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(style.backColor));
    pal.setColor(QPalette::Button, toQColor(style.backColor));
    setPalette(pal);
}

FormWindow::~FormWindow()
{
    // The style keeps what it drew for a window's buttons in Qt's pixmap
    // cache, under the window's palette, and every window has a palette
    // of its own, never seen again once it is gone: without this, each
    // About dialog opened left its OK button's pictures behind, up to the
    // cache's 10 MB.
    QPixmapCache::clear();
}

// ---- window operations ----------------------------------------------------

void FormWindow::show(const backend::Placement& placement)
{
    if (closed_)
        return;
    if (!shownOnce_) {
        shownOnce_ = true;
        // Where a compositor draws the window's whole image (XWayland's
        // always, whatever the shape says), a window cut to a shape gets an
        // alpha channel, what the shape cuts away fully transparent, for
        // the compositor to blend by. Elsewhere the shape alone cuts it, at
        // less cost: Qt clears a window with an alpha channel before each
        // paint.
        if (shape_ && compositorDrawsWindows())
            setAttribute(Qt::WA_TranslucentBackground);
        winId();
        if (!showInTaskbar_)
            markSkipTaskbar();
        if (onEveryWorkspace_)
            markEveryWorkspace();
        if (border_ == backend::WindowStyle::Border::FixedDialog)
            markDialogFunctions(minButton_, maxButton_);
        applyShape();
        windowHandle()->installEventFilter(this); // its band, once it is on the screen
        if (buttons_.empty())
            giveTheKeyboardAPlace();
    }
    // Geometry set on the native window keeps the client area where it is
    // asked to be, whatever frame the window manager adds.
    if (!placement.bySystem)
        setGeometry(QRect(QPoint(placement.clientLeft, placement.clientTop), size()));
    if (QWidget::isVisible()) {
        QWidget::show();
    } else if (activateWhenShown_) {
        // Shown, it takes the keyboard, as the user asked for it; the
        // window manager is asked once the window is mapped.
        QWidget::show();
        activateWindow();
    } else {
        showWithoutTakingTheKeyboard();
    }
}

void FormWindow::bringForward()
{
    if (closed_)
        return;
    if (QWidget::windowState() & Qt::WindowMinimized)
        QWidget::setWindowState(QWidget::windowState() & ~Qt::WindowMinimized);
    activate();
}

bool FormWindow::visible() const
{
    return !closed_ && QWidget::isVisible();
}

void FormWindow::setWindowState(Integer state)
{
    Qt::WindowStates s = QWidget::windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == WindowMinimized)
        s |= Qt::WindowMinimized;
    else if (state == WindowMaximized)
        s |= Qt::WindowMaximized;
    QWidget::setWindowState(s);
}

void FormWindow::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void FormWindow::setPointer(Handle icon)
{
    if (!icon) {
        unsetCursor(); // the ordinary arrow
        return;
    }
    const QPixmap pixmap = iconFor(icon).pixmap(QSize(32, 32));
    setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
}

void FormWindow::setTopMost(bool on)
{
    if (closed_)
        return;
    topMost_ = on;
    // Asked of the window manager once the window is on the screen, not in
    // the state the window is first mapped with: IceWM takes a window that
    // comes up above the others for one that always stays there, and then
    // lets no one change it back.
    if (!windowHandle() || !windowHandle()->isExposed())
        return;
    // On the native window, so the X window stays mapped and keeps its id.
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
    if (on && !windowManagerRunning())
        QWidget::raise(); // with nobody to honour the hint, stack it ourselves
}

bool FormWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == windowHandle() && e->type() == QEvent::Expose && windowHandle()->isExposed()) {
        if (takesInputOnceExposed_)
            takeInputAgain();
        if (windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) != topMost_)
            setTopMost(topMost_);
        // What Qt keeps on the server to show again lacks what ticks sent
        // past it: the whole window is painted afresh as it is exposed.
        if (sentPastQt_) {
            sentPastQt_ = false;
            update();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FormWindow::setShape(const Region* shape)
{
    if (closed_)
        return;
    shape_.reset();
    if (shape)
        shape_ = toQRegion(*shape);
    cutAwayScale_ = 0; // worked out again at the next paint
    applyShape();
    update();
}

void FormWindow::applyShape()
{
    if (!testAttribute(Qt::WA_WState_Created))
        return; // applied when the window is first shown
    windowHandle()->setMask(shape_.value_or(QRegion()));
}

void FormWindow::keepOnScreens(const std::vector<Rect>& screens)
{
    if (closed_ || !QWidget::isVisible() || isMinimized())
        return;
    // What must be seen: the frame, or for a window cut to a shape, the
    // shape's bounds (the clock's dial, not its cut-away corners).
    QRect shown = frameGeometry();
    if (shape_ && !shape_->isEmpty())
        shown = shape_->boundingRect().translated(geometry().topLeft());
    const Rect part{shown.left(), shown.top(), shown.right() + 1, shown.bottom() + 1};
    if (const std::optional<Point> by = MoveOntoScreen(part, screens))
        move(pos() + QPoint(by->x, by->y));
}

bool FormWindow::activate()
{
    if (closed_)
        return false;
    // Asked for by the user, it comes to the user, wherever the window
    // manager put it: on one workspace only, hidden to show the desktop,
    // under other windows.
    if (onEveryWorkspace_)
        askForEveryWorkspace();
    QWidget::raise();
    if (!askToBeActivated())
        activateWindow();
    return true;
}

bool FormWindow::hasKeyboard() const
{
    return !closed_ && isActiveWindow();
}

void FormWindow::close()
{
    closed_ = true;
    hide();
    deleteLater();
}

// ---- buttons ----------------------------------------------------------------

void FormWindow::addButton(CommandButton& button, const backend::ButtonStyle& style)
{
    if (buttons_.empty())
        setFont(fontFor(style.font)); // Qt draws the buttons' captions
    auto* widget = new QPushButton(QString::fromStdString(style.caption), this);
    const Rect& place = style.place;
    widget->setGeometry(place.left, place.top, place.width(), place.height());
    widget->setAutoDefault(false);
    widget->setDefault(style.isDefault);
    CommandButton* target = &button;
    // Connected in the button's own name: Qt tells a screen reader that a
    // button controls whatever its click is connected to.
    connect(widget, &QPushButton::clicked, widget, [this, target] {
        if (!closed_)
            events::Click(*target);
    });
    // Buttons come in their tab order.
    if (!buttons_.empty() && buttons_.back().second)
        setTabOrder(buttons_.back().second, widget);
    buttons_.emplace_back(&button, widget);
}

void FormWindow::focusButton(CommandButton& button)
{
    if (QPushButton* widget = buttonOf(button))
        widget->setFocus();
}

QPushButton* FormWindow::buttonOf(const CommandButton& button) const
{
    for (const auto& [control, widget] : buttons_)
        if (control == &button)
            return widget;
    return nullptr;
}

// ---- painting ---------------------------------------------------------------

void FormWindow::invalidate(const Region& area)
{
    if (!closed_)
        update(toQRegion(area));
}

void FormWindow::paintNow(const Region& area)
{
    if (closed_)
        return;
    if (!paintTick(area))
        repaint(toQRegion(area));
}

// On X11 a tick is painted into pixels of the window's own, just those it
// changed, and sent to the X server from there in one write: the backing
// store's paint (at any scale but 1, Qt makes a new image for it and works
// out the screen's density at every paint) and its flush (regions, a pixmap
// on the server and a copy from it, clips set and reset) cost more than
// what a tick draws. Elsewhere it paints into the backing store and
// flushes that part itself, which costs less than the way a widget repaints
// at once (the repaint manager, a paint event, a painter made ready for the
// widget). Anything unusual goes that way still.
bool FormWindow::paintTick(const Region& area)
{
    if (!QWidget::isVisible() || !windowHandle() || !windowHandle()->isExposed() || !updatesEnabled())
        return false;
    if (deviceScale_ > 0 && canSendPixels()) {
        const Region pixels = area.scaledOut(deviceScale_);
        const Rect box =
            pixels.bounds().intersected(RectF{0, 0, double(width()), double(height())}.scaled(deviceScale_).aligned());
        if (box.empty())
            return true;
        const PixelView view = sender_.room(box);
        const Region painted = PaintWindow(form_, {view, box.topLeft(), deviceScale_}, pixels, true);
        if (sender_.depth() == 32)
            clearCutAway(view, box.topLeft(), painted, deviceScale_);
        sender_.send(view, box.topLeft(), painted);
        sentPastQt_ = true;
        return true;
    }
    QBackingStore* store = backingStore();
    if (!store || store->size() != size())
        return false;
    const QRegion region = toQRegion(area);
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (!image || !blendable(*image)) {
        store->endPaint();
        return false;
    }
    const double scale = image->devicePixelRatio();
    const Region painted = area.scaledOut(scale);
    PaintWindow(form_, {viewOf(*image), {0, 0}, scale}, painted, true);
    if (image->hasAlphaChannel())
        clearCutAway(viewOf(*image), {0, 0}, painted, scale);
    store->endPaint();
    store->flush(region, windowHandle());
    return true;
}

void FormWindow::paintEvent(QPaintEvent* event)
{
    if (closed_)
        return;
    // The density ticks paint at: a change of it repaints the window.
    deviceScale_ = devicePixelRatioF();
    // What the ticks send their pixels with is found out with the first
    // paint, so that the clock holds from then on all it will hold of the
    // X server.
    canSendPixels();
    QPainter p(this);
    const Region area = fromQRegion(event->region());
    if (const std::optional<Surface> surface = surfaceOf(p)) {
        const Region device = area.scaledOut(surface->scale);
        PaintWindow(form_, *surface, device);
        if (static_cast<QImage*>(p.paintEngine()->paintDevice())->hasAlphaChannel())
            clearCutAway(surface->pixels, surface->origin, device, surface->scale);
        return;
    }
    // Elsewhere (a picture of the widget, say) it is drawn into an image
    // of its own first.
    const double scale = devicePixelRatioF();
    QImage image(QSize(int(std::ceil(width() * scale)), int(std::ceil(height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    const Region device = area.scaledOut(scale);
    PaintWindow(form_, {viewOf(image), {0, 0}, scale}, device);
    clearCutAway(viewOf(image), {0, 0}, device, scale);
    image.setDevicePixelRatio(scale);
    p.drawImage(0, 0, image);
}

// The pixels the shape cuts away, of those just painted, made fully
// transparent. The shape in device pixels is the one Qt gives the window
// system: scaled as a transform scales a region, each edge rounded.
void FormWindow::clearCutAway(const PixelView& pixels, Point origin, const Region& area, double scale)
{
    if (!shape_)
        return;
    if (cutAwayScale_ != scale) {
        const Rect whole{0, 0, int(std::ceil(width() * scale)), int(std::ceil(height() * scale))};
        cutAway_ = Region(whole).subtracted(fromQRegion(QTransform::fromScale(scale, scale).map(*shape_)));
        cutAwayScale_ = scale;
    }
    if (!cutAway_.intersects(area.bounds()))
        return; // a tick's hands, inside the dial
    for (const Rect& r : area.intersected(cutAway_).rects())
        for (int y = r.top; y < r.bottom; ++y) {
            const int row = y - origin.y;
            if (row < 0 || row >= pixels.height)
                continue;
            for (int x = std::max(r.left - origin.x, 0); x < std::min(r.right - origin.x, pixels.width); ++x)
                pixels.row(row)[x] = 0;
        }
}

// ---- input ------------------------------------------------------------------

void FormWindow::mousePressEvent(QMouseEvent* e)
{
    if (closed_)
        return;
    pressOffset_ = e->position().toPoint();
    const QPointF at = e->position();
    events::MouseDown(form_, buttonCode(e->button()), shiftCode(e->modifiers()), static_cast<int>(std::floor(at.x())),
                      static_cast<int>(std::floor(at.y())));
}

void FormWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (closed_)
        return;
    const QPointF at = e->position();
    events::MouseMove(form_, buttonsCode(e->buttons()), shiftCode(e->modifiers()), static_cast<int>(std::floor(at.x())),
                      static_cast<int>(std::floor(at.y())));
}

void FormWindow::closeEvent(QCloseEvent* e)
{
    e->ignore(); // the form decides, through its Unload event
    if (!closed_)
        events::Close(form_);
}

void FormWindow::changeEvent(QEvent* e)
{
    // The window manager may minimise or restore the window.
    if (e->type() == QEvent::WindowStateChange && !closed_) {
        const Qt::WindowStates s = QWidget::windowState();
        events::WindowStateChanged(form_, s & Qt::WindowMinimized   ? WindowMinimized
                                          : s & Qt::WindowMaximized ? WindowMaximized
                                                                    : WindowNormal);
    }
    QWidget::changeEvent(e);
}

void FormWindow::keyPressEvent(QKeyEvent* e)
{
    // The keyboard's own way to a context menu: the Menu key, or Shift+F10.
    if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
        if (!closed_)
            events::ContextMenuKey(form_);
        return;
    }
    // Enter presses the Default button, Escape the Cancel one, wherever the
    // focus is.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter || e->key() == Qt::Key_Escape) {
        if (CommandButton* b = ButtonForKey(form_, enter ? Key::Enter : Key::Escape))
            if (QPushButton* widget = buttonOf(*b)) {
                widget->click();
                return;
            }
    }
    QWidget::keyPressEvent(e);
}

} // namespace platform::qt

namespace platform::backend {

std::unique_ptr<Window> createWindow(Form& form, Handle hWnd, const WindowStyle& style)
{
    return std::make_unique<qt::FormWindow>(form, hWnd, style);
}

} // namespace platform::backend
