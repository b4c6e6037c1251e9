// The smallest Qt Widgets window that does what the clock does once a
// second: a frameless 139 x 141 window that repaints a hand. bench/idle
// measures it beside the clock, as the floor of what a Qt window costs.
#include <QApplication>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::lightGray);
        const double a = QTime::currentTime().second() * 6 * M_PI / 180;
        p.drawLine(QPointF(70, 70), QPointF(70 + 40 * std::sin(a), 70 - 40 * std::cos(a)));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setWindowTitle("Bare Qt");
    w.setFixedSize(139, 141);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &w, [&w] { w.update(); });
    timer.start(1000);
    w.show();
    return app.exec();
}
