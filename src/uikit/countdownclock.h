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

    // The length in seconds the clock counts down from (below 0 while it
    // counts up); a stopped clock keeps it for its next start.
    qint32 duration() const { return m_duration; }
    void setDuration(qint32 seconds) { m_duration = seconds; }
    // Started with a negative length: it counts the time up, without end.
    bool countUp() const { return m_countUp; }
    // The face's colours: its text and wedge, and the last seconds'.
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &colour) { m_normalColor = colour; }
    QColor hiliteColor() const { return m_hiliteColor; }
    void setHiliteColor(const QColor &colour) { m_hiliteColor = colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int fittingPixelSize(const QString &text, int startSize, int available) const;

    qint32 m_duration = 0;
    QColor m_normalColor = QColor(0x66, 0x66, 0x66);
    QColor m_hiliteColor = QColor(0x88, 0x00, 0x00);
    qint64 startTicks = 0;
    bool m_countUp = false;
};
