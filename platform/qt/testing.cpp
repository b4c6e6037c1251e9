// The test seams of the Qt backend.
#include "testing.h"

#include "../events.h"
#include "../formcore.h"
#include "../seam/runtime.h"
#include "../windowtable.h"
#include "facetext.h"
#include "qtbackend.h"
#include "tray.h"
#include "window.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStaticText>
#include <QStyleOptionMenuItem>
#include <QWindow>

namespace platform::testing {

void StartRunTime(int argc, char** argv)
{
    if (QCoreApplication::instance())
        return;
    static int count = argc;
    qt::startApplication(count, argv);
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

namespace {
qt::FormWindow* windowOf(Form& form)
{
    return static_cast<qt::FormWindow*>(CoreOf(form).window());
}
} // namespace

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

Pixels OnScreen(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    if (!w || !w->windowHandle() || !w->windowHandle()->screen())
        return {};
    const QImage img = w->windowHandle()->screen()->grabWindow(w->windowHandle()->winId()).toImage();
    return pixelsOf(img.convertToFormat(QImage::Format_ARGB32));
}

void PressKey(Form& form, Key key)
{
    qt::FormWindow* w = windowOf(form);
    if (!w)
        return;
    // Where the keyboard focus is in the window; keys it does not take go on
    // to the window itself.
    QWidget* target = w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w);
    const int code = key == Key::Enter      ? Qt::Key_Return
                     : key == Key::Escape   ? Qt::Key_Escape
                     : key == Key::Space    ? Qt::Key_Space
                     : key == Key::Menu     ? Qt::Key_Menu
                     : key == Key::ShiftF10 ? Qt::Key_F10
                                            : Qt::Key_Tab;
    const QString text = key == Key::Enter    ? "\r"
                         : key == Key::Escape ? "\x1b"
                         : key == Key::Space  ? " "
                         : key == Key::Tab    ? "\t"
                                              : "";
    const Qt::KeyboardModifiers modifiers = key == Key::ShiftF10 ? Qt::ShiftModifier : Qt::NoModifier;
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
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
        static_cast<QWidget*>(w)->close(); // a close event, as the window manager's close box sends
}

CommandButton* FocusedButton(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    if (!w || !w->focusWidget())
        return nullptr;
    for (Control* c : CoreOf(form).controls())
        if (c->kind() == Control::Kind::CommandButton) {
            auto* button = static_cast<CommandButton*>(c);
            if (w->buttonOf(*button) == w->focusWidget())
                return button;
        }
    return nullptr;
}

namespace {

std::string roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Dialog:
        return "dialog";
    case QAccessible::Clock:
        return "clock";
    case QAccessible::StaticText:
        return "static text";
    case QAccessible::Graphic:
        return "graphic";
    case QAccessible::PushButton:
        return "push button";
    case QAccessible::Window:
        return "window";
    default:
        return "role " + std::to_string(int(role));
    }
}

AccessibleObject read(QAccessibleInterface& object, QPoint origin, bool children)
{
    AccessibleObject out;
    out.role = roleName(object.role());
    out.name = object.text(QAccessible::Name).toStdString();
    out.value = object.text(QAccessible::Value).toStdString();
    const QRect r = object.rect().translated(-origin);
    out.place = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    out.focused = object.state().focused;
    for (int i = 0; children && i < object.childCount(); ++i)
        if (QAccessibleInterface* child = object.child(i))
            out.children.push_back(read(*child, origin, false));
    return out;
}

} // namespace

std::optional<AccessibleObject> ReadAccessible(Form& form)
{
    qt::FormWindow* w = windowOf(form);
    QAccessibleInterface* object = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    if (!object)
        return std::nullopt;
    return read(*object, w->mapToGlobal(QPoint(0, 0)), true);
}

bool PressAccessible(Form& form, std::size_t child)
{
    qt::FormWindow* w = windowOf(form);
    QAccessibleInterface* object = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    QAccessibleInterface* target = object ? object->child(int(child)) : nullptr;
    QAccessibleActionInterface* actions = target ? target->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Qt presses a button and lets it go a moment later, as a click does.
    ProcessEvents(200);
    return true;
}

Form* ActiveForm()
{
    auto* window = dynamic_cast<qt::FormWindow*>(QApplication::activeWindow());
    return window && !window->closed() ? FormOf(window->handle()) : nullptr;
}

std::size_t ShownWindows()
{
    std::size_t n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* fw = dynamic_cast<qt::FormWindow*>(w); fw && fw->visible())
            ++n;
    return n;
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
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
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

int HeldPixelsDifferFromFile(const std::string& folder, const std::string& name)
{
    const std::vector<ConstPixelView> held = PictureImages(LoadResPicture(name).Handle);
    QImageReader reader(QString::fromStdString(folder + "/" + name));
    QList<QImage> decoded;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        decoded.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (!reader.jumpToNextImage())
            break;
    }
    if (held.empty() || std::size_t(decoded.size()) != held.size())
        return -1;
    int differ = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const QImage& now = decoded[qsizetype(i)];
        if (now.width() != held[i].width || now.height() != held[i].height)
            return -1;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                differ += now.pixel(x, y) != held[i].at(x, y);
    }
    return differ;
}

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

std::optional<QtTrayIcon> QtTrayIconOf(Handle hWnd, std::uint32_t uID)
{
    const qt::TrayIcon* icon = qt::trayIconOf(hWnd, uID);
    if (!icon)
        return std::nullopt;
    if (const QSystemTrayIcon* docked = icon->qtIcon())
        return QtTrayIcon{true, docked->toolTip().toStdString(), !docked->icon().isNull()};
    if (const qt::StatusNotifierItem* item = icon->item())
        return QtTrayIcon{true, item->record().tip, !IconImages(item->record().hIcon).empty()};
    return QtTrayIcon{};
}

// As Qt reports it for a docked icon, or as a host's call to the item does.
bool ReportTrayActivity(Handle hWnd, std::uint32_t uID, TrayReport report)
{
    using Request = qt::StatusNotifierItem::Request;
    static constexpr QSystemTrayIcon::ActivationReason reasons[] = {
        QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick};
    static constexpr std::optional<Request> requests[] = {Request::Activate, std::nullopt, Request::ContextMenu,
                                                          Request::SecondaryActivate};
    qt::TrayIcon* icon = qt::trayIconOf(hWnd, uID);
    if (QSystemTrayIcon* docked = icon ? icon->qtIcon() : nullptr) {
        emit docked->activated(reasons[static_cast<int>(report)]);
        return true;
    }
    const qt::StatusNotifierItem* item = icon ? icon->item() : nullptr;
    const std::optional<Request> request = requests[static_cast<int>(report)];
    if (!item || !request)
        return false; // no host reports a double click
    item->calls().request(*request, "");
    return true;
}

void AssumeStatusNotifierHost(std::optional<bool> sni)
{
    qt::Hosts::get().assume(sni ? std::optional(*sni ? qt::Route::StatusNotifier : qt::Route::XEmbed) : std::nullopt);
}

} // namespace platform::testing
