// A plain drawing surface of the results windows that hands its paint and
// pointer events to the window it lies on, as the windows' own handlers.
#pragma once

#include <QWidget>

class QPainter;

class EventCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit EventCanvas(QWidget *parent = nullptr);

    // Paint events that reached the canvas (tests and benchmarks).
    int paintCount() const { return m_paints; }

signals:
    void Paint(QPainter *g);
    void MouseEnter();
    void MouseMove(int x, int y);
    void MouseExit();
    // A press of the left button at (x, y).
    void MouseDown(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_paints = 0;
};
