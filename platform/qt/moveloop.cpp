// Moving a window with the mouse, as a press on its caption bar would: the
// point that was pressed stays under the pointer until the button is let go.
// A loop of the run time's own, which works with and without a window manager.
#include "qtbackend.h"
#include "window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace platform::qt {

namespace {

constexpr int ReleaseCheckMs = 100;

class MoveLoop : public QObject {
public:
    MoveLoop(QWidget& window, QPoint pressOffset) : window_(window), offset_(pressOffset), start_(window.pos()) {}

    void run()
    {
        window_.installEventFilter(this);
        window_.grabMouse();
        // The release may never reach the window: the window manager can
        // take the window, and the grab with it, from under the pointer
        // (minimising it mid-drag). The loop then ends once no button is
        // held, rather than eating the next press, a menu's or a drag's.
        QTimer released;
        QObject::connect(&released, &QTimer::timeout, &loop_, [this] {
            if (!pointerButtonsHeld())
                loop_.quit();
        });
        released.start(ReleaseCheckMs);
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
                window_.move(start_); // Escape puts the window back, as a system move does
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

void FormWindow::moveWithMouse()
{
    if (closed_ || QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    MoveLoop(*this, pressOffset_).run();
}

} // namespace platform::qt
