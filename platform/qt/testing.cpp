// The test seams of the Qt backend.
#include "../testing.h"

#include "../events.h"
#include "formwindow.h"
#include "qtbackend.h"

#include <QApplication>
#include <QElapsedTimer>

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

Pixels Render(Form& form)
{
    Pixels out;
    qt::FormWindow* w = windowOf(form);
    if (!w)
        return out;
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    out.width = img.width();
    out.height = img.height();
    out.argb.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.argb[static_cast<std::size_t>(y) * out.width + x] = img.pixel(x, y);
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

} // namespace platform::testing
