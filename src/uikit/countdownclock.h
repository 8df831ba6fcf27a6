// The question clock: minutes and seconds of the running question beside a
// pie of the current minute. It counts down from the poll time or up from
// zero, reads the framework's tick count through Ticks (so tests drive it
// with a fake clock) and stops itself when a count-down is read past its end.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class CountdownClock : public QWidget
{
    Q_OBJECT
public:
    explicit CountdownClock(QWidget *parent = nullptr);

    // What one paint draws, worked out from the clock's state; kept apart
    // from the drawing so the rules can be checked without pixels.
    struct Face
    {
        QString text;
        QColor textColour;
        double shownSeconds = 0;   // the time the text and the wedge show
        bool disc = false;         // the full disc behind the wedge (a minute or more)
        QColor discColour;
        QColor wedgeColour;
        double sweepRadians = 0;   // from twelve o'clock; negative runs anticlockwise
        int fontPixelSize = 0;
        int textBaseline = 0;      // centres the line vertically
    };

    void start(qint32 seconds);
    double remaining();
    double elapsed() const;
    bool running() const { return startTicks > 0; }

    // Reads `remaining` as the paint does, so it can stop the clock too.
    Face face();

    // "m:ss" of a time in seconds, rounded to the nearest whole second.
    static QString timeText(double seconds);

    qint32 duration = 0;
    QColor normalColor = QColor(0x66, 0x66, 0x66);
    QColor hiliteColor = QColor(0x88, 0x00, 0x00);
    qint64 startTicks = 0;
    bool countUp = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int fittingPixelSize(const QString &text, int startSize, int available) const;
};
