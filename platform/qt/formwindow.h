// The window of a form: paints the background image and the controls, and
// turns Qt's input into the form's events.
#pragma once

#include "../backend.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace platform::qt {

class FormWindow : public QWidget, public backend::FormPeer {
public:
    FormWindow(Form& form, HWND hWnd);
    ~FormWindow() override;

    // backend::FormPeer
    void show() override;
    void raise() override;
    bool isVisible() const override;
    void setWindowState(Integer state) override;
    void setCaption(const std::string& caption) override;
    void setPointer(Integer mousePointer, const Picture& mouseIcon) override;
    void setAutoRedraw(bool on) override;
    HDC hDC() const override { return faceDC_; }
    void controlChanged(Control& control) override;
    void popupMenu(Menu& menu) override;
    void close() override;
    void setTopMost(bool topMost) override;
    void setShape(HRGN region) override;
    bool activate() override;
    void moveWithMouse() override;

    HWND handle() const { return hWnd_; }
    HRGN shapeRegion() const { return shapeRegion_; }
    bool topMost() const { return topMost_; }
    HICON pointerIcon() const { return pointerIcon_; }
    const QImage& faceImage() const { return face_; }
    QPushButton* buttonOf(const CommandButton& button) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF pixelRect(Single left, Single top, Single width, Single height) const;
    QRectF bounds(const Control& control) const;   // what the control covers, in pixels
    void paintControl(QPainter& p, const Control& control) const;
    void autoSize(Label& label);
    void updateTimer(Timer& timer);
    void armAligned(Timer& timer, QTimer& qtimer);
    void markSkipTaskbar();
    void applyMask();

    Form& form_;
    HWND hWnd_;
    QImage face_;                    // the persistent background image
    HDC faceDC_ = 0;
    bool shownOnce_ = false;
    bool topMost_ = false;
    std::map<const Control*, QRectF> painted_;     // where each control was last drawn
    std::map<Timer*, std::unique_ptr<QTimer>> timers_;
    std::vector<std::pair<CommandButton*, QPointer<QPushButton>>> buttons_;
    bool closed_ = false;
    HRGN shapeRegion_ = 0;
    HICON pointerIcon_ = 0;
    QPoint pressOffset_;              // where in the window the last press was
};

} // namespace platform::qt
