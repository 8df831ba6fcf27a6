// Two small widgets of the command bar: the busy wheel that spins over the
// play button while a question starts or stops, and a canvas whose drawing is
// left to the window (the vote count).
#pragma once

#include <QTimer>
#include <QWidget>

class BusyWheel : public QWidget
{
    Q_OBJECT
public:
    explicit BusyWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_spin;
    int m_step = 0;
};

class PaintCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PaintCanvas(QWidget *parent = nullptr);

signals:
    void Paint(QPainter &g);

protected:
    void paintEvent(QPaintEvent *event) override;
};
