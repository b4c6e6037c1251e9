// The window of a form: paints the background image and the controls, and
// turns Qt's input into the form's events.
#pragma once

#include "../backend.h"
#include "../winapi.h"
#include "coverage.h"
#include "facetext.h"

#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform::qt {

class FormWindow : public QWidget, public backend::FormPeer {
public:
    FormWindow(Form& form, HWND hWnd);
    ~FormWindow() override;

    // backend::FormPeer
    void show() override;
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
    void runTimer(Timer& timer);   // the Timer event, with what it changes painted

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
    // Where a repaint draws: the part of the window to paint, and the image
    // of its pixels when Blend can draw there, with the window's (0, 0) at
    // offset. A painter is made for the rest when first needed.
    struct Canvas {
        explicit Canvas(QRegion area, QImage* pixels = nullptr) : clip(std::move(area)), image(pixels) {}
        QRegion clip;
        QImage* image = nullptr;
        QPoint offset;
        bool keepLabels = false;   // a tick: labels come back from what they drew before
        QPainter* p = nullptr;
        std::optional<QPainter> own;
        QPainter& painter();
    };
    void paintScene(Canvas& canvas);
    bool paintNow(const QRegion& area);   // false: not possible here, repaint instead
    void paintBackground(QPainter& p) const;
    // Controls from..to-1, counted from the back, that reach into the clip.
    void paintControls(Canvas& canvas, std::size_t from, std::size_t to) const;
    void paintControl(Canvas& canvas, const Control& control) const;
    void blend(Canvas& canvas, const Figure& figure, const QRectF& bounds, OLE_COLOR colour) const;
    std::size_t indexFromBack(const Control& control) const;
    QRect dirtied(const Control& control);   // where it was and is, now to be repainted
    void paintLabel(Canvas& canvas, const Label& label, const QRectF& r) const;
    void paintLabelKept(Canvas& canvas, const Label& label, const QRectF& r) const;
    struct KeptLabel;
    void recallOrPaintLabel(Canvas& canvas, KeptLabel& kept, const Label& label, const QRectF& r,
                            const QRegion& parts) const;
    struct LabelLayout;
    LabelLayout& layoutOf(const Label& label, const QRectF& r) const;
    const Font& fontOf(const Label& label) const;   // its own, or the form's
    void autoSize(Label& label);
    void updateTimer(Timer& timer);
    void armAligned(Timer& timer, QTimer& qtimer);
    void keepAligned(Timer& timer, QTimer& qtimer);
    void paintBatched(bool now);   // now: paint before returning; otherwise as an update
    void markSkipTaskbar();
    void applyMask();

    Form& form_;
    HWND hWnd_;
    QImage face_;                    // the persistent background image
    HDC faceDC_ = 0;
    bool shownOnce_ = false;
    bool topMost_ = false;
    std::map<const Control*, QRectF> painted_;     // where each control was last drawn
    // A label's text laid out once and drawn from the layout at every
    // repaint and to size it; laid out again when its caption, its font or,
    // for wrapped text, its width changes.
    struct LabelLayout {
        std::string caption;
        double width = -2;              // wrapped at; -1 for a line that does not wrap
        Font font;
        std::optional<FaceLine> line;   // one line in a built-in face
        QStaticText text;               // the rest, for Qt to lay out
    };
    mutable std::map<const Label*, LabelLayout> labelLayouts_;
    // What a label drew at the last ticks, and over what, pixel by pixel:
    // while what lies under it has not changed, a tick copies the label
    // back rather than drawing its text again. Pixels not yet seen are
    // transparent, and an opaque window's pixels never are.
    struct KeptLabel {
        struct Look {
            Font font;
            std::string caption;
            OLE_COLOR colour = 0, back = 0;
            int backStyle = 0;
            QRectF rect;
            bool operator==(const Look&) const = default;
        } look;
        QRect area;
        QImage under, over;
        // And for the ticks that found something else under it, as the
        // hand passes: what those ticks repainted, over what, and what the
        // label made of it, the most recent few. The hand passes the same
        // way every minute.
        struct Seen {
            QRegion parts;
            QImage under, over;   // of parts' bounding rectangle
            std::uint64_t used = 0;
        };
        std::vector<Seen> seen;
        std::uint64_t uses = 0;
        static constexpr std::size_t SeenCapacity = 16;
    };
    mutable std::map<const Label*, KeptLabel> keptLabels_;
    // The background and the controls behind_ from the back, as drawn, and
    // where that image no longer shows them.
    QImage behindImage_;
    std::size_t behind_ = 0;
    QRegion behindStale_;
    mutable CoverageCache coverage_;
    std::optional<std::size_t> rearmostChanged_;   // since the last paint, counted from the back
    int batching_ = 0;             // inside a tick: the controls it changes are gathered in changed_
    std::set<const Timer*> ticking_;
    std::vector<const Control*> changed_;
    // How late after the wall clock's whole interval a tick may come and the
    // timer still run on at that phase.
    static constexpr qint64 AlignedSlackMs = 20;
    std::map<Timer*, std::unique_ptr<QTimer>> timers_;
    std::vector<std::pair<CommandButton*, QPointer<QPushButton>>> buttons_;
    bool closed_ = false;
    HRGN shapeRegion_ = 0;
    HICON pointerIcon_ = 0;
    QPoint pressOffset_;              // where in the window the last press was
};

} // namespace platform::qt
