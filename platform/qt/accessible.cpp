// The forms' windows as Qt's accessibility (AT-SPI, on Linux) sees them: a
// window with the role, name and value the run time gives it, and as its
// children the labels and pictures the scene paints, which are no widgets
// and so would be nothing to a screen reader, and the push buttons, which
// are Qt's own and describe themselves. What is said comes from the core
// (accessible::Describe); this only hands it over.
#include "../seam/runtime.h"
#include "qtbackend.h"
#include "window.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QWindow>

#include <algorithm>

#include <map>
#include <optional>

namespace platform::qt {

namespace {

QAccessible::Role roleFor(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Dialog:
        return QAccessible::Dialog;
    case AccessibleRole::Clock:
        // AT-SPI has no clock: the window is a frame (Qt's window), named
        // for the clock, and its face a label that reads the time.
        return QAccessible::Window;
    case AccessibleRole::StaticText:
        return QAccessible::StaticText;
    case AccessibleRole::Graphic:
        return QAccessible::Graphic;
    case AccessibleRole::PushButton:
        return QAccessible::PushButton;
    case AccessibleRole::Default:
    case AccessibleRole::Window:
        break;
    }
    return QAccessible::Window;
}

bool open(const QPointer<FormWindow>& window)
{
    return window && !window->closed();
}

std::optional<accessible::Tree> treeOf(const QPointer<FormWindow>& window)
{
    if (!open(window))
        return std::nullopt;
    return accessible::Describe(window->form());
}

QRect onScreen(const FormWindow& window, const Rect& place)
{
    return {window.mapToGlobal(QPoint(place.left, place.top)), QSize(place.width(), place.height())};
}

// A label or a picture the scene paints, by its place among the window's
// children.
class PaintedAccessible : public QAccessibleInterface {
public:
    PaintedAccessible(FormWindow* window, int index) : window_(window), index_(index) {}

    bool isValid() const override { return node().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return open(window_) ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return open(window_) ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<accessible::Node> n = node();
        return n && t == QAccessible::Name ? QString::fromStdString(n->name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const std::optional<accessible::Node> n = node();
        return n ? onScreen(*window_, n->place) : QRect();
    }
    QAccessible::Role role() const override
    {
        const std::optional<accessible::Node> n = node();
        return n ? roleFor(n->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !open(window_) || !window_->isVisible();
        return s;
    }

private:
    std::optional<accessible::Node> node() const
    {
        std::optional<accessible::Tree> tree = treeOf(window_);
        if (!tree || index_ >= static_cast<int>(tree->children.size()) || tree->children[index_].button)
            return std::nullopt;
        return tree->children[index_];
    }

    QPointer<FormWindow> window_;
    int index_;
};

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWindow* window) : QAccessibleWidget(window), window_(window) {}
    ~FormAccessible() override
    {
        for (const auto& [index, id] : painted_)
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override
    {
        const std::optional<accessible::Tree> tree = treeOf(window_);
        return tree ? roleFor(tree->window.role) : QAccessible::Window;
    }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<accessible::Tree> tree = treeOf(window_);
        if (!tree)
            return {};
        switch (t) {
        case QAccessible::Name:
            return QString::fromStdString(tree->window.name);
        case QAccessible::Value:
        case QAccessible::Description:
            return {}; // a clock's time is its face's
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // While one of its menus is open, the menu is the active window: the
    // window's own keyboard focus passing to the menu then tells a screen
    // reader the window went inactive (which it ignores in a menu), not
    // that it came forward again, which would take the reader out of the
    // menu.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (QApplication::activePopupWidget())
            s.active = false;
        if (window_->face())
            s.focused = false; // its face has the keyboard
        return s;
    }

    // A window offers actions only where it has some: none, unless it
    // takes the keyboard itself.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface && actionNames().isEmpty())
            return nullptr;
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override
    {
        const std::optional<accessible::Tree> tree = treeOf(window_);
        return tree ? static_cast<int>(tree->children.size()) + (window_->face() ? 1 : 0) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        const std::optional<accessible::Tree> tree = treeOf(window_);
        if (!tree || index < 0)
            return nullptr;
        if (index == static_cast<int>(tree->children.size()) && window_->face())
            return QAccessible::queryAccessibleInterface(window_->face());
        if (index >= static_cast<int>(tree->children.size()))
            return nullptr;
        if (const CommandButton* button = tree->children[index].button)
            return QAccessible::queryAccessibleInterface(window_->buttonOf(*button));
        auto it = painted_.find(index);
        if (it == painted_.end())
            it =
                painted_.emplace(index, QAccessible::registerAccessibleInterface(new PaintedAccessible(window_, index)))
                    .first;
        return QAccessible::accessibleInterface(it->second);
    }

    int indexOfChild(const QAccessibleInterface* wanted) const override
    {
        for (int i = 0, n = childCount(); i < n; ++i)
            if (child(i) == wanted)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }

private:
    QPointer<FormWindow> window_;
    mutable std::map<int, QAccessible::Id> painted_;
};

// A clock's face: it holds the keyboard while the clock has it, and reads
// the time its hands show. It paints nothing (the window paints the face)
// and lets the mouse through to the window.
class ClockFace : public QWidget {
public:
    explicit ClockFace(FormWindow* window) : QWidget(window), window_(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(window->rect());
    }

    FormWindow* window() const { return window_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    FormWindow* window_;
};

class FaceAccessible : public QAccessibleWidget {
public:
    explicit FaceAccessible(ClockFace* face) : QAccessibleWidget(face, QAccessible::StaticText), face_(face) {}

    QString text(QAccessible::Text t) const override
    {
        if ((t != QAccessible::Name && t != QAccessible::Description) || !open(face_->window()))
            return {};
        // Described, so that a change of the time is told from now on.
        return QString::fromStdString(accessible::Describe(face_->window()->form()).window.value);
    }

private:
    ClockFace* face_;
};

// The program, with its open menus among its windows: Qt leaves popups
// out, so a reader that asks a menu's parent for its place gets none.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QAccessibleInterface*> all = windows();
        return index >= 0 && index < static_cast<int>(all.size()) ? all[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* wanted) const override
    {
        const std::vector<QAccessibleInterface*> all = windows();
        const auto it = std::find(all.begin(), all.end(), wanted);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

private:
    static std::vector<QAccessibleInterface*> windows()
    {
        std::vector<QAccessibleInterface*> out;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->type() == Qt::Desktop || (w->type() == Qt::Popup && !w->isVisible()))
                continue;
            // A submenu is its item's, and says so.
            QAccessibleInterface* root = w->accessibleRoot();
            QAccessibleInterface* parent = root && root->object() ? root->parent() : nullptr;
            if (w->type() != Qt::Popup || (parent && parent->role() == QAccessible::Application))
                if (root && root->object())
                    out.push_back(root);
        }
        return out;
    }
};

QAccessibleInterface* describeForm(const QString&, QObject* object)
{
    if (object == qApp)
        return new ApplicationAccessible;
    if (auto* face = dynamic_cast<ClockFace*>(object))
        return new FaceAccessible(face);
    auto* window = dynamic_cast<FormWindow*>(object);
    return window ? new FormAccessible(window) : nullptr;
}

// The locale's own short time with any seconds taken out: some locales
// (C among them) write their short times with seconds.
QString hoursAndMinutes(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('s')) {
            if (!out.isEmpty() && (out.back() == QLatin1Char(':') || out.back() == QLatin1Char('.')))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

void describeWindowsToAccessibility()
{
    QAccessible::installFactory(describeForm);
}

void FormWindow::giveTheKeyboardAPlace()
{
    if (accessible::RoleOf(form_) != AccessibleRole::Clock) {
        setFocusPolicy(Qt::StrongFocus);
        return;
    }
    face_ = new ClockFace(this);
    setFocusProxy(face_);
}

void FormWindow::accessibleValueChanged()
{
    if (closed_ || !face_ || !QAccessible::isActive())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(face_);
    const QString time = QString::fromStdString(accessible::ValueOf(form_));
    tellAccessibleTextChanged(face, "accessible-name", time);
    tellAccessibleTextChanged(face, "accessible-description", time);
}

} // namespace platform::qt

namespace platform::backend {

bool assistiveTechnologyListening()
{
    return QAccessible::isActive();
}

std::string shortTime(int hour, int minute)
{
    const QLocale locale = QLocale::system();
    return locale.toString(QTime(hour, minute), qt::hoursAndMinutes(locale)).toStdString();
}

} // namespace platform::backend
