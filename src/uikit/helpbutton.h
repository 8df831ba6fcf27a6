// The help button of the settings and registration windows, drawn from five
// application pictures. A press counts only on the button's visible shape,
// tested on the pixel under the pointer in the mask picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class HelpButton : public QWidget
{
    Q_OBJECT
public:
    explicit HelpButton(QWidget *parent = nullptr);

    // Drawn pressed: the pointer is down on it, or the program pressed it.
    bool isDown() const { return ButtonDown; }
    bool activated() const { return m_activated; }

    void Activate();
    void Deactivate();
    // A press in code; a disabled button ignores it.
    void push();

    // True when (x, y), relative to the button, lies on its shape: the mask
    // is dark there. Points beyond the mask's area are off the shape.
    bool hitTest(int x, int y) const;

    // The window's MouseDown: returning true takes the whole press over (no
    // pressed look, no Action); MouseDrag and MouseUp then report the rest.
    void setMouseDown(std::function<bool(int x, int y)> handler) { m_mouseDown = std::move(handler); }

    // The five looks, shared by every help button for the run (tests and
    // benchmarks).
    struct Looks
    {
        QImage normal;
        QImage pushed;
        QImage disabled;
        QImage clickMask;
    };
    static const Looks &looks();

    QSize sizeHint() const override;

signals:
    void Action();
    void Open();
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void repaintNow();

    std::function<bool(int, int)> m_mouseDown;
    bool ButtonDown = false;
    bool m_activated = true;
    bool m_overrideDown = false;
    bool m_opened = false;
};
