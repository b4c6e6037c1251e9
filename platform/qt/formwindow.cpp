#include "formwindow.h"

#include "../events.h"
#include "qtbackend.h"
#include "../testing.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <utility>

namespace platform::testing {
std::function<Menu*(Menu&)>& CurrentMenuChooser();
}

namespace platform::qt {

namespace {

Qt::WindowFlags flagsFor(const FormDesign& d)
{
    switch (d.BorderStyle) {
    case 0:
        return Qt::Window | Qt::FramelessWindowHint;
    case 3: {
        Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (d.MinButton) f |= Qt::WindowMinimizeButtonHint;
        if (d.MaxButton) f |= Qt::WindowMaximizeButtonHint;
        return f;
    }
    default:
        return Qt::Window;
    }
}

Integer buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return LeftButton;
    case Qt::RightButton: return RightButton;
    case Qt::MiddleButton: return MiddleButton;
    default: return static_cast<Integer>(b & 0x7FFF);
    }
}

Integer buttonsCode(Qt::MouseButtons b)
{
    Integer code = 0;
    if (b & Qt::LeftButton) code |= LeftButton;
    if (b & Qt::RightButton) code |= RightButton;
    if (b & Qt::MiddleButton) code |= MiddleButton;
    return code;
}

Integer shiftCode(Qt::KeyboardModifiers m)
{
    Integer code = 0;
    if (m & Qt::ShiftModifier) code |= 1;
    if (m & Qt::ControlModifier) code |= 2;
    if (m & Qt::AltModifier) code |= 4;
    return code;
}

QString menuText(const std::string& caption)
{
    return QString::fromStdString(caption);
}

// Follows the mouse until its button is released, moving the window so
// the point that was pressed stays under the pointer.
class MoveLoop : public QObject {
public:
    MoveLoop(QWidget& window, QPoint pressOffset) : window_(window), offset_(pressOffset), start_(window.pos()) {}

    void run()
    {
        window_.installEventFilter(this);
        window_.grabMouse();
        loop_.exec();
        window_.releaseMouse();
        window_.removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
            window_.move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - offset_);
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
                loop_.quit();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                window_.move(start_);   // Escape puts the window back, as a system move does
                loop_.quit();
            }
            return true;
        default:
            return false;
        }
    }

private:
    QWidget& window_;
    QPoint offset_;
    QPoint start_;
    QEventLoop loop_;
};

} // namespace

FormWindow::FormWindow(Form& form, HWND hWnd) : QWidget(nullptr, flagsFor(form.design())), form_(form), hWnd_(hWnd)
{
    const FormDesign& d = form.design();
    setFixedSize(d.ClientWidth / TwipsPerPixel, d.ClientHeight / TwipsPerPixel);
    setWindowTitle(QString::fromStdString(form.Caption.get()));
    if (form.Icon)
        setWindowIcon(iconFor(form.Icon.Handle));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);   // the MouseMove event comes without a button, too
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(form.BackColor));
    pal.setColor(QPalette::Button, toQColor(form.BackColor));
    setPalette(pal);

    for (Control* c : form.controls()) {
        switch (c->kind()) {
        case Control::Kind::Label:
            autoSize(static_cast<Label&>(*c));
            break;
        case Control::Kind::Timer:
            updateTimer(static_cast<Timer&>(*c));
            break;
        case Control::Kind::CommandButton: {
            if (buttons_.empty())
                setFont(fontFor(form.Font));   // Qt draws the buttons' captions
            auto& b = static_cast<CommandButton&>(*c);
            auto* button = new QPushButton(QString::fromStdString(b.Caption), this);
            button->setGeometry(pixelRect(b.Left, b.Top, b.Width, b.Height).toRect());
            button->setAutoDefault(false);
            button->setDefault(b.Default);
            CommandButton* target = &b;
            connect(button, &QPushButton::clicked, this, [this, target] {
                if (!closed_)
                    events::Click(*target);
            });
            buttons_.emplace_back(&b, button);
            break;
        }
        default:
            break;
        }
        painted_[c] = bounds(*c);
    }
    // The button first in the tab order takes the focus when the form opens.
    std::sort(buttons_.begin(), buttons_.end(),
              [](const auto& a, const auto& b) { return a.first->TabIndex < b.first->TabIndex; });
    for (std::size_t i = 1; i < buttons_.size(); ++i)
        setTabOrder(buttons_[i - 1].second, buttons_[i].second);
    if (!buttons_.empty())
        buttons_.front().second->setFocus();

    // A tick that waits in an event loop of its own (a menu, a dialog) has
    // its changes painted as any others are, while it waits.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { paintBatched(false); });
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

QPushButton* FormWindow::buttonOf(const CommandButton& button) const
{
    for (const auto& [control, widget] : buttons_)
        if (control == &button)
            return widget;
    return nullptr;
}

QRectF FormWindow::pixelRect(Single left, Single top, Single width, Single height) const
{
    const double k = form_.pixelsPerUnit();
    return QRectF(left * k, top * k, width * k, height * k);
}

QRectF FormWindow::bounds(const Control& c) const
{
    const double k = form_.pixelsPerUnit();
    switch (c.kind()) {
    case Control::Kind::Line: {
        const auto& l = static_cast<const Line&>(c);
        const double pad = l.BorderWidth.get() / 2.0 + 1.0;
        return QRectF(QPointF(l.X1 * k, l.Y1 * k), QPointF(l.X2 * k, l.Y2 * k))
            .normalized()
            .adjusted(-pad, -pad, pad + 1, pad + 1);
    }
    case Control::Kind::Shape: {
        const auto& s = static_cast<const Shape&>(c);
        return pixelRect(s.Left, s.Top, s.Width, s.Height).adjusted(-1, -1, 1, 1);
    }
    case Control::Kind::Label: {
        const auto& l = static_cast<const Label&>(c);
        return pixelRect(l.Left, l.Top, l.Width, l.Height).adjusted(-1, -1, 1, 1);
    }
    case Control::Kind::Image: {
        const auto& i = static_cast<const Image&>(c);
        return pixelRect(i.Left, i.Top, i.Width, i.Height);
    }
    default:
        return {};
    }
}

const Font& FormWindow::fontOf(const Label& label) const
{
    return label.Font.Name.empty() ? form_.Font : label.Font;
}

void FormWindow::autoSize(Label& label)
{
    if (!label.AutoSize)
        return;
    int width = 0, height = 0;
    const LabelLayout& layout = layoutOf(label, pixelRect(label.Left, label.Top, label.Width, label.Height));
    if (layout.line) {
        width = layout.line->width();
        height = layout.line->height();
    } else {
        const QFontMetrics fm(fontFor(layout.font));
        width = fm.horizontalAdvance(QString::fromStdString(label.Caption.get()));
        height = fm.height();
    }
    const double k = form_.pixelsPerUnit();
    label.Width.store(static_cast<Single>(width / k));
    label.Height.store(static_cast<Single>(height / k));
}

void FormWindow::paintBackground(QPainter& p) const
{
    const QImage hiRes = imageForRatio(form_.BackgroundPicture, devicePixelRatioF());
    if (!face_.isNull() && hiRes.devicePixelRatio() <= 1.0) {
        p.drawImage(0, 0, face_);
    } else {
        p.fillRect(rect(), toQColor(form_.BackColor));
        // Unsmoothed on purpose: at a fractional ratio each device pixel then
        // takes the picture pixel under its centre, so the picture's edge
        // falls on the same device pixels as the window's mask, which Qt
        // scales from logical pixels by rounding. Smoothing would blend the
        // dial's rim with the background along the outline.
        if (!hiRes.isNull())
            p.drawImage(0, 0, hiRes);
    }
}

void FormWindow::paintControls(Canvas& canvas, std::size_t from, std::size_t to) const
{
    // A tick repaints the few pixels the second hand swept; controls that
    // lie wholly outside them are left alone, as the clip would leave every
    // pixel they drew. Images are drawn at their picture's own size, which
    // their bounds need not cover, so they are always drawn.
    const auto& controls = form_.controls();
    for (std::size_t i = from; i < to; ++i) {
        const Control& c = *controls[controls.size() - 1 - i];
        if (c.kind() != Control::Kind::Image && !canvas.clip.intersects(bounds(c).toAlignedRect()))
            continue;
        paintControl(canvas, c);
    }
}

QPainter& FormWindow::Canvas::painter()
{
    if (!p) {
        own.emplace(image);
        own->translate(offset);
        own->setClipRegion(clip);
        own->setRenderHint(QPainter::Antialiasing);
        own->setRenderHint(QPainter::TextAntialiasing);
        p = &*own;
    }
    return *p;
}

void FormWindow::blend(Canvas& canvas, const Figure& figure, const QRectF& bounds, OLE_COLOR colour) const
{
    const Coverage& coverage = coverage_.of(figure, bounds.toAlignedRect().adjusted(-1, -1, 1, 1));
    const QRgb rgb = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
    for (const QRect& r : canvas.clip)
        Blend(*canvas.image, canvas.offset, coverage, rgb, r);
}

namespace {

// The image a painter draws into, when Blend can draw there too: the
// window's pixels one for one, shifted by whole pixels at most.
QImage* blendableDevice(QPainter& p, QPoint& offset)
{
    QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    if (!Blendable(*image) || t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return nullptr;
    offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

// Images here hold the window's pixel p at p - origin: where in the
// image's bits the window's pixel (x, y) lies.
qsizetype offsetOf(const QImage& image, QPoint origin, int x, int y)
{
    return (y - origin.y()) * image.bytesPerLine() + (x - origin.x()) * qsizetype(sizeof(QRgb));
}

// The part of the window's rectangle r that both images hold.
QRect heldByBoth(const QRect& r, const QImage& a, QPoint aOrigin, const QImage& b, QPoint bOrigin)
{
    return r.intersected(a.rect().translated(aOrigin)).intersected(b.rect().translated(bOrigin));
}

// Pixels of the window's area from one image to another.
void copyPixels(const QImage& from, QPoint fromOrigin, QImage& to, QPoint toOrigin, const QRegion& area)
{
    uchar* bits = to.bits();
    for (const QRect& r : area) {
        const QRect part = heldByBoth(r, from, fromOrigin, to, toOrigin);
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(bits + offsetOf(to, toOrigin, part.left(), y),
                        from.constBits() + offsetOf(from, fromOrigin, part.left(), y),
                        static_cast<std::size_t>(part.width()) * sizeof(QRgb));
    }
}

// Whether both images hold the same pixels over all of the window's area.
bool samePixels(const QImage& a, QPoint aOrigin, const QImage& b, QPoint bOrigin, const QRegion& area)
{
    for (const QRect& r : area) {
        if (heldByBoth(r, a, aOrigin, b, bOrigin) != r)
            return false;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (std::memcmp(a.constBits() + offsetOf(a, aOrigin, r.left(), y),
                            b.constBits() + offsetOf(b, bOrigin, r.left(), y),
                            static_cast<std::size_t>(r.width()) * sizeof(QRgb)) != 0)
                return false;
    }
    return true;
}

} // namespace

void FormWindow::paintEvent(QPaintEvent* event)
{
    if (closed_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Canvas canvas(event->region());
    canvas.p = &p;
    canvas.image = devicePixelRatioF() == 1.0 ? blendableDevice(p, canvas.offset) : nullptr;
    paintScene(canvas);
}

bool FormWindow::paintNow(const QRegion& area)
{
    // A tick paints into the window's backing store and flushes that part
    // itself: the way a widget repaints at once (the repaint manager, a
    // paint event, a painter made ready for the widget) costs more than
    // what a tick draws. Anything unusual goes that way still.
    QBackingStore* store = backingStore();
    if (!store || !QWidget::isVisible() || !windowHandle() || !windowHandle()->isExposed() || !updatesEnabled() ||
        devicePixelRatioF() != 1.0 || store->size() != size())
        return false;
    store->beginPaint(area);
    QPaintDevice* device = store->paintDevice();
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (!image || !Blendable(*image) || image->size() != size()) {
        store->endPaint();
        return false;
    }
    {
        Canvas canvas(area, image);
        canvas.keepLabels = true;
        paintScene(canvas);
    }
    store->endPaint();
    store->flush(area, windowHandle());
    return true;
}

void FormWindow::paintScene(Canvas& canvas)
{
    const std::size_t count = form_.controls().size();

    // What lies behind the rearmost control that changed since the last
    // paint (the second hand, at a tick) is kept in an image and copied,
    // not drawn again: the picture, a label and the hands that move once a
    // minute. Drawn into an image of the target's own format, it holds the
    // very pixels that drawing it there would give. Kept at one device
    // pixel per pixel only; otherwise everything is drawn.
    const std::size_t split = std::min(rearmostChanged_.value_or(behind_), count);
    rearmostChanged_.reset();
    if (!canvas.image || split == 0) {
        behind_ = 0;
        behindImage_ = QImage();
        paintBackground(canvas.painter());
        paintControls(canvas, 0, count);
        return;
    }
    if (split != behind_ || behindImage_.format() != canvas.image->format() || behindImage_.size() != size()) {
        behind_ = split;
        behindImage_ = QImage();   // gone before the new one is made, which can take its place
        behindImage_ = QImage(size(), canvas.image->format());
        behindStale_ = QRegion(rect());
    }
    if (!behindStale_.isEmpty()) {
        Canvas behind(std::exchange(behindStale_, QRegion()), &behindImage_);
        behind.keepLabels = canvas.keepLabels;
        paintBackground(behind.painter());
        paintControls(behind, 0, behind_);
    }
    copyPixels(behindImage_, QPoint(0, 0), *canvas.image, -canvas.offset, canvas.clip);
    paintControls(canvas, behind_, count);
}

void FormWindow::paintControl(Canvas& canvas, const Control& c) const
{
    const double k = form_.pixelsPerUnit();
    switch (c.kind()) {
    case Control::Kind::Line: {
        const auto& l = static_cast<const Line&>(c);
        if (l.Visible == False)
            return;
        // Coordinates name pixels; a pixel's centre is half a unit in. Inside
        // solid (6) draws a line just as solid does.
        QPointF from(l.X1 * k + 0.5, l.Y1 * k + 0.5), to(l.X2 * k + 0.5, l.Y2 * k + 0.5);
        Qt::PenCapStyle cap = Qt::RoundCap;
        if (l.BorderWidth % 2 == 0 && (from.y() == to.y() || from.x() == to.x())) {
            // An even width has no middle pixel: a level line covers its own
            // row and the rows under it, an upright one its column and those
            // to its right, and it ends square, so it lies on whole pixels.
            const QPointF shift = from.y() == to.y() ? QPointF(0, 0.5) : QPointF(0.5, 0);
            from += shift, to += shift;
            cap = Qt::SquareCap;
        }
        if (canvas.image) {
            blend(canvas, {Figure::Line, from.x(), from.y(), to.x(), to.y(), l.BorderWidth, cap}, bounds(c),
                  l.BorderColor);
            return;
        }
        QPainter& p = canvas.painter();
        p.setPen(QPen(toQColor(l.BorderColor), l.BorderWidth, Qt::SolidLine, cap));
        p.drawLine(from, to);
        break;
    }
    case Control::Kind::Shape: {
        const auto& s = static_cast<const Shape&>(c);
        if (s.Visible == False)
            return;
        const QRectF box = pixelRect(s.Left, s.Top, s.Width, s.Height);
        QRectF r = box;
        if (s.ShapeKind == 3) {   // a circle as wide as the box's smaller side, centred in it
            const double side = std::min(box.width(), box.height());
            r = QRectF(0, 0, side, side);
            r.moveCenter(box.center());
        }
        r.adjust(0.5, 0.5, -0.5, -0.5);   // the outline lies inside the box
        if (canvas.image) {
            const bool round = s.ShapeKind == 3;
            const auto figure = [&](Figure::Kind kind) {
                return Figure{kind, r.left(), r.top(), r.right(), r.bottom(), s.BorderWidth, Qt::SquareCap};
            };
            if (s.FillStyle == 0)
                blend(canvas, figure(round ? Figure::EllipseFill : Figure::RectFill), bounds(c), s.FillColor);
            blend(canvas, figure(round ? Figure::EllipseOutline : Figure::RectOutline), bounds(c), s.BorderColor);
            return;
        }
        QPainter& p = canvas.painter();
        p.setPen(QPen(toQColor(s.BorderColor), s.BorderWidth));
        p.setBrush(s.FillStyle == 0 ? QBrush(toQColor(s.FillColor)) : Qt::NoBrush);
        if (s.ShapeKind == 3)
            p.drawEllipse(r);
        else
            p.drawRect(r);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case Control::Kind::Label: {
        const auto& l = static_cast<const Label&>(c);
        if (l.Visible == False)
            return;
        const QRectF r = pixelRect(l.Left, l.Top, l.Width, l.Height);
        if (canvas.keepLabels && canvas.image && !testAttribute(Qt::WA_TranslucentBackground))
            paintLabelKept(canvas, l, r);
        else
            paintLabel(canvas, l, r);
        break;
    }
    case Control::Kind::Image: {
        const auto& i = static_cast<const Image&>(c);
        if (i.Visible == False || !i.Picture)
            return;
        canvas.painter().drawImage(QPointF(i.Left * k, i.Top * k), imageForRatio(i.Picture, devicePixelRatioF()));
        break;
    }
    default:
        break;
    }
}

FormWindow::LabelLayout& FormWindow::layoutOf(const Label& l, const QRectF& r) const
{
    const std::string& caption = l.Caption.get();
    LabelLayout& layout = labelLayouts_[&l];
    const double width = l.WordWrap ? r.width() : -1;   // a line that does not wrap is the same at any width
    if (layout.caption != caption || layout.width != width || layout.font != fontOf(l)) {
        layout.caption = caption;
        layout.width = width;
        layout.font = fontOf(l);
        layout.line = l.WordWrap ? std::nullopt : FaceLine::layOut(layout.font, caption);
        layout.text = QStaticText(QString::fromStdString(caption));
        layout.text.setTextFormat(Qt::PlainText);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(l.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.text.setTextOption(option);
        if (l.WordWrap)
            layout.text.setTextWidth(r.width());
    }
    return layout;
}

void FormWindow::paintLabelKept(Canvas& canvas, const Label& l, const QRectF& r) const
{
    const KeptLabel::Look look{fontOf(l), l.Caption.get(), l.ForeColor, form_.BackColor, l.BackStyle, r};
    const QRect area = r.toAlignedRect().intersected(rect());
    KeptLabel& kept = keptLabels_[&l];
    if (kept.look != look || kept.area != area) {
        kept = KeptLabel{look, area, QImage(area.size(), QImage::Format_ARGB32), QImage(area.size(), QImage::Format_ARGB32), {}, 0};
        kept.under.fill(Qt::transparent);
    }
    const QRegion parts = canvas.clip.intersected(area);
    const QPoint origin = -canvas.offset;
    if (samePixels(*canvas.image, origin, kept.under, area.topLeft(), parts)) {
        copyPixels(kept.over, area.topLeft(), *canvas.image, origin, parts);
        return;
    }
    copyPixels(*canvas.image, origin, kept.under, area.topLeft(), parts);
    recallOrPaintLabel(canvas, kept, l, r, parts);
    copyPixels(*canvas.image, origin, kept.over, area.topLeft(), parts);
}

// Copies back what the label made of the same pieces over the same pixels
// at an earlier tick, or draws it and remembers the result in place of the
// least recently used.
void FormWindow::recallOrPaintLabel(Canvas& canvas, KeptLabel& kept, const Label& l, const QRectF& r,
                                    const QRegion& parts) const
{
    const QPoint origin = -canvas.offset;
    const QPoint partsOrigin = parts.boundingRect().topLeft();
    auto seen = std::find_if(kept.seen.begin(), kept.seen.end(), [&](const KeptLabel::Seen& s) {
        return s.parts == parts && samePixels(*canvas.image, origin, s.under, partsOrigin, parts);
    });
    if (seen != kept.seen.end()) {
        copyPixels(seen->over, partsOrigin, *canvas.image, origin, parts);
        seen->used = ++kept.uses;
        return;
    }
    if (kept.seen.size() >= KeptLabel::SeenCapacity)
        kept.seen.erase(std::min_element(kept.seen.begin(), kept.seen.end(),
                                         [](const auto& a, const auto& b) { return a.used < b.used; }));
    KeptLabel::Seen& fresh = kept.seen.emplace_back();
    fresh.parts = parts;
    fresh.under = QImage(parts.boundingRect().size(), QImage::Format_ARGB32);
    fresh.over = QImage(fresh.under.size(), QImage::Format_ARGB32);
    fresh.used = ++kept.uses;
    copyPixels(*canvas.image, origin, fresh.under, partsOrigin, parts);
    paintLabel(canvas, l, r);
    copyPixels(*canvas.image, origin, fresh.over, partsOrigin, parts);
}

void FormWindow::paintLabel(Canvas& canvas, const Label& l, const QRectF& r) const
{
    if (l.BackStyle != 0)
        canvas.painter().fillRect(r, toQColor(form_.BackColor));
    const std::string& caption = l.Caption.get();
    if (caption.empty())
        return;
    const LabelLayout& layout = layoutOf(l, r);
    if (layout.line && canvas.image) {
        // Blended as the hands are, so that a part repainted shows what a
        // drawing of the whole shows.
        const Coverage& coverage = layout.line->coverage(r.topLeft());
        const QRgb colour = qRgb(RedOf(l.ForeColor), GreenOf(l.ForeColor), BlueOf(l.ForeColor));
        const QRect within = r.toAlignedRect();
        for (const QRect& part : canvas.clip)
            Blend(*canvas.image, canvas.offset, coverage, colour, part.intersected(within));
        return;
    }
    QPainter& p = canvas.painter();
    p.save();
    p.setClipRect(r, Qt::IntersectClip);   // within what is being repainted
    // A plain line is drawn from its stored layout, to the same pixels as
    // drawText gives, at a whole number of device pixels per pixel; at a
    // fractional ratio (1.5) the two place the glyphs differently. Line
    // breaks and tabs are laid out by drawText alone.
    const QTransform t = p.deviceTransform();
    const bool wholeScale = t.type() <= QTransform::TxScale && t.m11() == std::round(t.m11()) &&
                            t.m22() == t.m11();
    if (layout.line && wholeScale) {
        layout.line->draw(p, r.topLeft(), toQColor(l.ForeColor));
    } else {
        p.setFont(fontFor(layout.font));
        p.setPen(toQColor(l.ForeColor));
        if (!wholeScale || caption.find_first_of("\n\r\t") != std::string::npos)
            p.drawText(r, Qt::AlignLeft | Qt::AlignTop | (l.WordWrap ? Qt::TextWordWrap : 0), layout.text.text());
        else
            p.drawStaticText(r.topLeft(), layout.text);
    }
    p.restore();
}

void FormWindow::controlChanged(Control& c)
{
    if (closed_)
        return;
    if (c.kind() == Control::Kind::Timer) {
        updateTimer(static_cast<Timer&>(c));
        return;
    }
    if (c.kind() == Control::Kind::Menu || c.kind() == Control::Kind::CommandButton)
        return;
    if (c.kind() == Control::Kind::Label)
        autoSize(static_cast<Label&>(c));
    // Inside a tick, what changed is gathered and measured once, when the
    // tick is painted: a hand moves by four assignments.
    if (batching_ > 0) {
        if (std::find(changed_.begin(), changed_.end(), &c) == changed_.end())
            changed_.push_back(&c);
        return;
    }
    update(dirtied(c));
}

QRect FormWindow::dirtied(const Control& c)
{
    // Repaint where the control was and where it is now, nothing more.
    QRectF& was = painted_[&c];
    const QRectF now = bounds(c);
    const QRect dirty = was.united(now).toAlignedRect();
    was = now;
    const std::size_t index = indexFromBack(c);
    if (index < behind_)
        behindStale_ += dirty;
    if (!rearmostChanged_ || index < *rearmostChanged_)
        rearmostChanged_ = index;
    return dirty;
}

void FormWindow::paintBatched(bool now)
{
    if (changed_.empty())
        return;
    QRegion area;
    for (const Control* c : std::exchange(changed_, {}))
        area += dirtied(*c);
    if (!now)
        update(area);
    else if (!paintNow(area))
        repaint(area);
}

std::size_t FormWindow::indexFromBack(const Control& c) const
{
    const auto& controls = form_.controls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[controls.size() - 1 - i] == &c)
            return i;
    return controls.size();
}

void FormWindow::updateTimer(Timer& timer)
{
    auto& slot = timers_[&timer];
    if (timer.Enabled == False || timer.Interval <= 0) {
        if (slot)
            slot->stop();
        return;
    }
    if (!slot) {
        slot = std::make_unique<QTimer>();
        slot->setTimerType(Qt::PreciseTimer);
        QTimer* qtimer = slot.get();
        Timer* control = &timer;
        connect(qtimer, &QTimer::timeout, this, [this, control, qtimer] {
            // A tick that waits in an event loop of its own is not run again
            // meanwhile.
            if (closed_ || ticking_.count(control))
                return;
            if (control->AlignToWallClock) {
                // A wake-up just before the second changes waits for it.
                const qint64 ms = QDateTime::currentMSecsSinceEpoch() % control->Interval;
                if (ms > control->Interval - 50) {
                    armAligned(*control, *qtimer);
                    return;
                }
            }
            QPointer<FormWindow> alive(this);
            runTimer(*control);
            if (alive && !closed_ && control->AlignToWallClock && control->Enabled != False)
                keepAligned(*control, *qtimer);
        });
    }
    slot->stop();
    if (timer.AlignToWallClock) {
        armAligned(timer, *slot);
    } else {
        slot->setSingleShot(false);
        slot->start(timer.Interval);
    }
}

void FormWindow::runTimer(Timer& timer)
{
    // What the tick changes is painted in one go as soon as it returns,
    // rather than by an update posted for later.
    QPointer<FormWindow> alive(this);
    ticking_.insert(&timer);
    ++batching_;
    events::Timer(timer);
    if (!alive)
        return;
    --batching_;
    ticking_.erase(&timer);
    if (batching_ == 0 && !closed_)
        paintBatched(true);
}

void FormWindow::keepAligned(Timer& timer, QTimer& qtimer)
{
    // A precise timer left running wakes at the same phase every interval:
    // once a tick came just after the wall clock's whole interval, the timer
    // runs on as it is. A tick off that phase, the first one or one after
    // the wall clock jumped, arms it again for the next whole interval.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % timer.Interval;
    if (ms >= AlignedSlackMs) {
        armAligned(timer, qtimer);
    } else if (!qtimer.isActive() || qtimer.isSingleShot() || qtimer.interval() != timer.Interval) {
        qtimer.setSingleShot(false);
        qtimer.start(static_cast<int>(timer.Interval));
    }
}

void FormWindow::armAligned(Timer& timer, QTimer& qtimer)
{
    // Wake a few milliseconds after the wall clock's next whole interval, so
    // the time shown is never a tick behind, whatever the clock did.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % timer.Interval;
    qtimer.setSingleShot(true);
    qtimer.start(static_cast<int>(timer.Interval - ms + 3));
}

void FormWindow::show()
{
    if (closed_)
        return;
    if (isVisible()) {
        // Show on a form already shown brings it forward, and back from
        // the minimised state: a window without a taskbar button has no
        // other way back.
        if (QWidget::windowState() & Qt::WindowMinimized)
            QWidget::setWindowState(QWidget::windowState() & ~Qt::WindowMinimized);
        QWidget::raise();
        activateWindow();
        return;
    }
    if (!shownOnce_) {
        shownOnce_ = true;
        winId();
        if (!form_.design().ShowInTaskbar)
            markSkipTaskbar();
        applyMask();
    }
    const FormDesign& d = form_.design();
    if (d.StartUpPosition == 0) {
        // The design places the client area, not the window manager's frame
        // around it: geometry set on the native window keeps the client
        // where it is asked to be, whatever frame the manager adds.
        setGeometry(QRect(QPoint(d.Left / TwipsPerPixel, d.Top / TwipsPerPixel), size()));
    }
    QWidget::show();
}

bool FormWindow::isVisible() const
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

void FormWindow::setPointer(Integer mousePointer, const Picture& mouseIcon)
{
    pointerIcon_ = mousePointer == PointerCustom && mouseIcon.Type == PictureType::Icon ? mouseIcon.Handle : 0;
    if (pointerIcon_) {
        const QIcon icon = iconFor(mouseIcon.Handle);
        const QPixmap pixmap = icon.pixmap(QSize(32, 32));
        setCursor(QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2));
    } else {
        unsetCursor();   // the ordinary arrow
    }
}

void FormWindow::setAutoRedraw(bool on)
{
    if (faceDC_) {
        unregisterDC(faceDC_);
        faceDC_ = 0;
    }
    if (!on) {
        face_ = QImage();
        return;
    }
    // The background colour with the picture over it at its own size; the
    // picture's transparent pixels leave the background colour.
    face_ = QImage(size(), QImage::Format_RGB32);
    face_.fill(toQColor(form_.BackColor));
    const QImage picture = imageFor(form_.BackgroundPicture);
    if (!picture.isNull()) {
        QPainter p(&face_);
        p.drawImage(0, 0, picture);
    }
    faceDC_ = registerDC(&face_);
    behindStale_ = QRegion(rect());
    update();
}

void FormWindow::popupMenu(Menu& root)
{
    if (closed_)
        return;
    std::map<QAction*, Menu*> items;
    auto build = [&](auto& self, QMenu& into, const Menu& parent) -> void {
        for (Menu* item : parent.items()) {
            if (item->Visible == False)
                continue;
            if (item->Caption == "-") {
                into.addSeparator();
            } else if (!item->items().empty()) {
                QMenu* sub = into.addMenu(menuText(item->Caption));
                sub->setEnabled(item->Enabled != False);
                self(self, *sub, *item);
            } else {
                QAction* a = into.addAction(menuText(item->Caption));
                a->setEnabled(item->Enabled != False);
                if (item->Checked != False) {
                    a->setCheckable(true);
                    a->setChecked(true);
                }
                items[a] = item;
            }
        }
    };
    if (auto& choose = testing::CurrentMenuChooser()) {
        if (Menu* item = choose(root))
            events::Click(*item);
        return;
    }
    QMenu menu(this);
    build(build, menu, root);
    QAction* chosen = menu.exec(QCursor::pos());
    // The chosen item's Click runs before PopupMenu returns; a dismissed
    // menu runs nothing.
    if (chosen && items.count(chosen))
        events::Click(*items[chosen]);
}

void FormWindow::close()
{
    closed_ = true;
    for (auto& [timer, qtimer] : timers_)
        qtimer->stop();
    if (faceDC_)
        unregisterDC(faceDC_);
    faceDC_ = 0;
    if (shapeRegion_)
        backend::deleteObject(shapeRegion_);
    shapeRegion_ = 0;
    hide();
    deleteLater();
}

void FormWindow::setTopMost(bool on)
{
    if (closed_)
        return;
    topMost_ = on;
    if (!testAttribute(Qt::WA_WState_Created)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // On the native window, so the X window stays mapped and keeps its id.
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, on);
    if (on && !windowManagerRunning())
        QWidget::raise();   // with nobody to honour the hint, stack it ourselves
}

void FormWindow::setShape(HRGN region)
{
    if (shapeRegion_ && shapeRegion_ != region)
        backend::deleteObject(shapeRegion_);
    shapeRegion_ = regionFor(region) ? region : 0;
    applyMask();
    update();
}

void FormWindow::applyMask()
{
    if (!testAttribute(Qt::WA_WState_Created))
        return;   // applied when the window is first shown
    const QRegion* r = shapeRegion_ ? regionFor(shapeRegion_) : nullptr;
    windowHandle()->setMask(r ? *r : QRegion());
}

bool FormWindow::activate()
{
    if (closed_)
        return false;
    QWidget::raise();
    activateWindow();
    return true;
}

void FormWindow::moveWithMouse()
{
    if (closed_ || QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    MoveLoop(*this, pressOffset_).run();
}

void FormWindow::mousePressEvent(QMouseEvent* e)
{
    if (closed_)
        return;
    pressOffset_ = e->position().toPoint();
    const QPointF at = e->position();
    events::MouseDown(form_, buttonCode(e->button()), shiftCode(e->modifiers()),
                      static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

void FormWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (closed_)
        return;
    const QPointF at = e->position();
    events::MouseMove(form_, buttonsCode(e->buttons()), shiftCode(e->modifiers()),
                      static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

void FormWindow::closeEvent(QCloseEvent* e)
{
    e->ignore();   // the form decides, through its Unload event
    if (!closed_)
        events::Close(form_);
}

void FormWindow::changeEvent(QEvent* e)
{
    // The window manager may minimise or restore the window; the form's
    // WindowState follows, so setting it back is never a no-op.
    if (e->type() == QEvent::WindowStateChange && !closed_) {
        const Qt::WindowStates s = QWidget::windowState();
        form_.WindowState.store(s & Qt::WindowMinimized   ? WindowMinimized
                                : s & Qt::WindowMaximized ? WindowMaximized
                                                          : WindowNormal);
    }
    QWidget::changeEvent(e);
}

void FormWindow::keyPressEvent(QKeyEvent* e)
{
    for (auto& [control, button] : buttons_) {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (button && ((enter && control->Default) || (e->key() == Qt::Key_Escape && control->Cancel))) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

} // namespace platform::qt

namespace platform::backend {

std::unique_ptr<FormPeer> createFormPeer(Form& form, HWND hWnd)
{
    return std::make_unique<qt::FormWindow>(form, hWnd);
}

} // namespace platform::backend
