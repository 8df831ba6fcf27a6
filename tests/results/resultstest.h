// Fixture for the results display's tests: a temporary application folder
// (sessions save there), fresh settings, a current session to fill, and the
// results windows gone before and after every test.
#pragma once

#include "session/currentsession.h"
#include "session/lecture.h"
#include "testenv.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

inline void PrintTo(const QColor &c, std::ostream *os)
{
    *os << "rgb(" << c.red() << ',' << c.green() << ',' << c.blue() << ')';
}

class ResultsTest : public TempDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A poll in the current session with these final answer counts (A to
    // E), each from remotes of its own.
    std::shared_ptr<PollData> addPoll(const QString &name, std::initializer_list<int> counts);
    std::shared_ptr<Lecture> session() const { return Voting::CurrentSession(true); }
    void setSetting(const QString &key, const QVariant &value);
    // Deletes the shared windows and whatever waits for deletion.
    static void dropWindows();

private:
    int m_remote = 0x100000;
};

// Pixels of an image.
QColor pixel(const QImage &image, int x, int y);
// Whether a pixel within the rectangle has exactly this colour, or is near
// it (each channel within `tolerance`).
bool hasColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 0);
// Pixels within the rectangle that are not white.
int inkCount(const QImage &image, const QRect &area);
