// Starts the real program under a private X server with the simulated base
// and watches its start window until a virtual remote's press shows up.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

#include "standin.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Asks a process to end and waits; a server ended this way removes its lock
// file, which a killed one leaves behind.
void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// Starts Xvfb on a display number of its own; empty when it cannot. Servers
// started together and left to pick the lowest free number race for it and
// can end up sharing one, where a program finds no display it can open: each
// test's server tries numbers from a place of its own instead (its process
// number spreads them), and moves on while one is taken. The server never
// resets: by default it does when its last client leaves, as the check
// below does, and a program connecting in that moment is refused.
QString startXvfb(QProcess &xvfb)
{
    const int first = 100 + int(::getpid() % 400) * 10;
    for (int number = first; number < first + 40; ++number) {
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                    QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!xvfb.waitForStarted(5000))
            return {};
        // The number is told once the server is ready; a server whose
        // number is taken ends without telling it.
        QByteArray announced;
        while (!announced.contains('\n') && xvfb.waitForReadyRead(30000))
            announced += xvfb.readAllStandardOutput();
        bool ok = false;
        if (announced.trimmed().toInt(&ok) == number && ok) {
            const QString display = QStringLiteral(":%1").arg(number);
            if (Display *x = XOpenDisplay(display.toLocal8Bit().constData())) {
                XCloseDisplay(x);
                return display;
            }
        }
        stopProcess(xvfb);
    }
    return {};
}

// The whole screen of the display, read straight from the X server.
QImage grab(const QString &display)
{
    Display *x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return {};
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    QImage image;
    if (XGetWindowAttributes(x, root, &attributes)) {
        if (XImage *shot = XGetImage(x, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                     ZPixmap)) {
            image = QImage(attributes.width, attributes.height, QImage::Format_RGB32);
            const auto channel = [](unsigned long value, unsigned long mask) {
                if (!mask)
                    return 0;
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                return int((value & mask) >> shift);
            };
            for (int row = 0; row < attributes.height; ++row)
                for (int col = 0; col < attributes.width; ++col) {
                    const unsigned long v = XGetPixel(shot, col, row);
                    image.setPixel(col, row,
                                   qRgb(channel(v, shot->red_mask), channel(v, shot->green_mask),
                                        channel(v, shot->blue_mask)));
                }
            XDestroyImage(shot);
        }
    }
    XCloseDisplay(x);
    return image;
}

// Dark pixels (text) inside a rectangle of the screen.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

// Near-black pixels inside a rectangle of the screen: captions in black.
int blackPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 40)
                ++n;
    return n;
}

// The start window is on the screen: most of its area is the light window
// background (the empty screen is black).
bool windowShown(const QImage &image, const QRect &area)
{
    const int pixels = area.width() * area.height();
    return pixels - darkPixels(image, area) > pixels * 6 / 10;
}

// A left click at a point of the screen, through the X server's test
// extension, as a pointer would make it.
void click(const QString &display, const QPoint &at)
{
    Display *x = XOpenDisplay(display.toLocal8Bit().constData());
    if (!x)
        return;
    XTestFakeMotionEvent(x, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    XCloseDisplay(x);
}

// Whether the program still runs: its state is brought up to date first,
// as no event loop does that here, so a program that has ended is seen at
// once rather than waited on.
bool stillRunning(QProcess &program)
{
    return program.state() == QProcess::Running && !program.waitForFinished(0);
}

// Looks at the screen every 100 ms until `shown` holds, for at most
// `seconds` (a bound for a loaded machine, not an expected duration).
template <class Test>
bool waitFor(const QString &display, QProcess &program, int seconds, Test shown)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < seconds * 1000 && stillRunning(program)) {
        const QImage image = grab(display);
        if (!image.isNull() && shown(image))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Waits until the area of the screen looks the same in two looks 200 ms
// apart: a window's fade, a menu's unfolding or a collapse is over, so a
// click lands on what the picture shows.
bool waitSettled(const QString &display, QProcess &program, const QRect &area, int seconds = 30)
{
    QImage before;
    return waitFor(display, program, seconds, [&](const QImage &image) {
        const QImage now = image.copy(area);
        const bool same = !before.isNull() && now == before;
        before = now;
        if (!same)
            QThread::msleep(100);
        return same;
    });
}

// Waits until the area of the screen differs from `from`.
bool waitChanged(const QString &display, QProcess &program, const QRect &area, const QImage &from, int seconds)
{
    const QImage was = from.copy(area);
    return waitFor(display, program, seconds, [&](const QImage &image) { return image.copy(area) != was; });
}

// Looks again every 100 ms until `done` holds, for at most `seconds`.
template <class Test>
bool waitUntil(QProcess &program, int seconds, Test done)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < seconds * 1000 && stillRunning(program)) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

// The polls of the session data file in the course's "SessionData" folder
// and the rows of the remotes that answered.
struct StoredSession
{
    int polls = 0;
    int remotes = 0;
    QString questionLine;
};

StoredSession readSession(const QString &course)
{
    StoredSession out;
    const QDir folder(QDir(course).filePath(QStringLiteral("SessionData")));
    const QStringList files = folder.entryList({QStringLiteral("L*.csv")}, QDir::Files);
    if (files.isEmpty())
        return out;
    QFile f(folder.filePath(files.constFirst()));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Question,")))
            out.questionLine = line;
        if (line.startsWith(QLatin1Char('#')))
            ++out.remotes;
    }
    out.polls = int(out.questionLine.count(QStringLiteral("Number of Attempts")));
    return out;
}

// From the start window through the welcome window's Start to the command
// bar. Without a window manager each window sits where the program put it:
// the start window and the welcome window centred, the bar at the top left
// corner.
bool openTheBar(const QString &display, QProcess &tallix)
{
    const QPoint start((kScreenWidth - 297) / 2, (kScreenHeight - 195) / 2);
    const QPoint welcome((kScreenWidth - 500) / 2, (kScreenHeight - 500) / 2);
    const QRect barStrip(0, 0, 185, 36);
    if (!waitFor(display, tallix, 60, [&](const QImage &i) { return windowShown(i, QRect(start, QSize(297, 195))); }))
        return false;
    click(display, start + QPoint(17 + 62, 153 + 11)); // "Start Session..."
    if (!waitFor(display, tallix, 30, [&](const QImage &i) {
            return windowShown(i, QRect(welcome + QPoint(180, 180), QSize(141, 141)))
                   || !windowShown(i, QRect(start, QSize(297, 195)));
        }))
        return false;
    if (!waitSettled(display, tallix, QRect(welcome, QSize(500, 500))))
        return false;
    click(display, welcome + QPoint(250, 250)); // Start
    return waitFor(display, tallix, 30, [&](const QImage &i) { return windowShown(i, barStrip); });
}

// Starts the program on the X server with the simulated base and a crowd of
// 40 remotes pressing every two seconds, on the given course and settings.
void startProgram(QProcess &tallix, const QString &display, const QString &course, const QString &settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedChannels);
    tallix.start(QStringLiteral(TALLIX_EXECUTABLE),
                 {QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("40"),
                  QStringLiteral("--crowd-seconds"), QStringLiteral("2"), QStringLiteral("--course"), course,
                  QStringLiteral("--settings"), settings});
}

} // namespace

TEST(EndToEndTest, SimulatedPressesShowInTheStartWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";

    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    QProcess tallix;
    startProgram(tallix, display, course.path(), course.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(tallix.waitForStarted(10000));

    // Without a window manager the window's client area sits centred on the
    // screen; the ID field lies at 104, 73 (182 x 20) inside it.
    const QPoint window((kScreenWidth - 297) / 2, (kScreenHeight - 195) / 2);
    const QRect idField = QRect(window + QPoint(104 + 4, 73 + 4), QSize(182 - 8, 20 - 8));

    QImage image;
    const bool pressShown = waitFor(display, tallix, 60, [&](const QImage &shot) {
        image = shot;
        return windowShown(shot, QRect(window, QSize(297, 195))) && darkPixels(shot, idField) > 10;
    });
    const bool stillRunning = tallix.state() == QProcess::Running;
    stopProcess(tallix);
    stopProcess(xvfb);

    ASSERT_TRUE(stillRunning) << "the program ended early";
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(pressShown) << "no remote ID appeared within a minute";

    // The screenshot is not blank: the window and its controls are there.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_GT(darkPixels(image, QRect(window, QSize(297, 195))), 200);
    // Kept beside the test program for a look, wherever the test was started.
    const QString kept = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallix-endtoend.png"));
    image.save(kept);
}

TEST(EndToEndTest, CommandLineMistakesAndAMissingDisplayStopBeforeAnyWindow)
{
    const QString noDisplay = QStringLiteral("Tallix needs a graphical session");
    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    const QString file = course.filePath(QStringLiteral("settings.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct
    {
        QStringList args;
        bool display;
        int exitCode;
        QStringList says;
        QStringList never = {};
    } rows[] = {
        {{QStringLiteral("--crowd"), QStringLiteral("lots")}, true, 2, {QStringLiteral("--crowd takes a whole number")}},
        {{QStringLiteral("--help")}, true, 0, {QStringLiteral("--simulate")}},
        {{QStringLiteral("--help")}, false, 0, {QStringLiteral("--simulate"), QStringLiteral("Usage: tallix")}},
        {{QStringLiteral("--simulate")}, false, 1, {noDisplay, QStringLiteral("xvfb-run -a")}},
        {{QStringLiteral("--course"), QStringLiteral("/nonexistent/course")}, false, 2,
         {QStringLiteral("Course folder not found: /nonexistent/course")}},
        {{QStringLiteral("--course"), file}, false, 2, {QStringLiteral("Course folder is a file, not a folder: ") + file},
         {QStringLiteral("not found")}},
        {{QStringLiteral("--settings"), course.path()}, false, 2,
         {QStringLiteral("Settings file is a folder, not a file: ") + course.path()}, {noDisplay}},
        // The command to run under a virtual X server is the one given.
        {{QStringLiteral("--course"), course.path(), QStringLiteral("--settings"), file}, false, 1,
         {noDisplay, QStringLiteral("xvfb-run -a " TALLIX_EXECUTABLE " --course ") + course.path() +
                         QStringLiteral(" --settings ") + file},
         {QStringLiteral("--simulate")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((row.args.join(QLatin1Char(' ')) + (row.display ? QString() : QStringLiteral(" (no display)")))
                         .toStdString());
        QProcess tallix;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (row.display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tallix.setProcessEnvironment(env);
        tallix.start(QStringLiteral(TALLIX_EXECUTABLE), row.args);
        ASSERT_TRUE(tallix.waitForFinished(30000));
        EXPECT_EQ(tallix.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tallix.exitCode(), row.exitCode);
        const QString output = QString::fromLocal8Bit(tallix.readAllStandardOutput() + tallix.readAllStandardError());
        for (const QString &part : row.says)
            EXPECT_TRUE(output.contains(part)) << output.toStdString();
        for (const QString &part : row.never)
            EXPECT_FALSE(output.contains(part)) << output.toStdString();
    }
}

TEST(EndToEndTest, ADisplayThatCannotBeOpenedIsToldPlainlyWithoutACrash)
{
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A display number no server listens on.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tallix.setProcessEnvironment(env);
    tallix.start(QStringLiteral(TALLIX_EXECUTABLE), {QStringLiteral("--simulate")});
    ASSERT_TRUE(tallix.waitForFinished(30000));
    EXPECT_EQ(tallix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tallix.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(tallix.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("Tallix needs a graphical session"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("reinstalling"))) << output.toStdString();
}

TEST(EndToEndTest, AQuestionFromTheBarTakesTheCrowdsVotesIntoTheSessionFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    // A count-down of eight seconds, so the clock stops the first question.
    QFile settings(course.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"([{"key": "TimerMode", "type": "text", "value": "Down"},
                      {"key": "Timer", "type": "text", "value": "00:08"}])");
    settings.close();

    QProcess tallix;
    startProgram(tallix, display, course.path(), settings.fileName());
    ASSERT_TRUE(tallix.waitForStarted(10000));

    const QRect clockPage(0, 40, 185, 40);
    const QPoint play(8 + 31, 6 + 11);

    ASSERT_TRUE(openTheBar(display, tallix)) << "the bar did not show";

    // Play: the clock page unfolds and the clock runs; the clock's end stops
    // the question, which saves the crowd's votes.
    click(display, play);
    QImage during;
    EXPECT_TRUE(waitFor(display, tallix, 30, [&](const QImage &i) {
        during = i;
        return windowShown(i, clockPage);
    })) << "no clock page";
    // The clock runs: its page changes from one look to the next.
    EXPECT_TRUE(waitChanged(display, tallix, clockPage, during, 30)) << "the clock does not run";
    during = grab(display);
    StoredSession first;
    waitUntil(tallix, 60, [&] {
        first = readSession(course.path());
        return first.polls == 1;
    });
    EXPECT_EQ(first.polls, 1) << "the clock did not stop the question";
    EXPECT_TRUE(first.questionLine.contains(QStringLiteral("Question 1")));
    EXPECT_GT(first.remotes, 10);

    // After the deferred collapse, play starts the next question and, once
    // its clock runs, play stops it.
    EXPECT_TRUE(waitFor(display, tallix, 60, [&](const QImage &i) { return !windowShown(i, clockPage); }))
        << "the bar did not collapse";
    EXPECT_TRUE(waitSettled(display, tallix, QRect(0, 0, 185, 80)));
    click(display, play);
    QImage secondStart;
    EXPECT_TRUE(waitFor(display, tallix, 30, [&](const QImage &i) {
        secondStart = i;
        return windowShown(i, clockPage);
    })) << "play did not start the second question";
    EXPECT_TRUE(waitChanged(display, tallix, clockPage, secondStart, 30)) << "the second question's clock does not run";
    click(display, play);
    StoredSession second;
    waitUntil(tallix, 60, [&] {
        second = readSession(course.path());
        return second.polls == 2;
    });
    const bool stillRunning = tallix.state() == QProcess::Running;
    stopProcess(tallix);
    stopProcess(xvfb);
    EXPECT_TRUE(stillRunning) << "the program ended early";
    EXPECT_EQ(second.polls, 2) << "play did not stop the second question";
    // The program's end (SIGTERM, so the last stop's picture may still have
    // been in the making) leaves each poll's chart picture, and the bar's
    // place in the settings.
    const QDir sessions(course.filePath(QStringLiteral("SessionData")));
    for (int poll = 0; poll < 2; ++poll) {
        const QStringList pictures = sessions.entryList({QStringLiteral("L*_C%1.jpg").arg(poll)}, QDir::Files);
        ASSERT_EQ(pictures.size(), 1) << "poll " << poll;
        QImage picture;
        EXPECT_TRUE(picture.load(sessions.filePath(pictures.constFirst()), "JPG"));
        EXPECT_EQ(picture.size(), QSize(400, 300));
    }
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    QStringList stored;
    for (const QJsonValue &entry : QJsonDocument::fromJson(settings.readAll()).array())
        stored << entry.toObject().value(QStringLiteral("key")).toString();
    EXPECT_TRUE(stored.contains(QStringLiteral("CommandBarTop")) && stored.contains(QStringLiteral("CommandBarLeft")))
        << stored.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Timer")));
    if (!during.isNull())
        during.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallix-endtoend-bar.png")));
}

// A question running when the course folder is renamed, with the user's
// data folder and the temporary folder unusable too: the terminate signal's
// save finds no place for the votes, says they are lost, and the program
// ends with a failure.
TEST(EndToEndTest, VotesNoPlaceTakesAreToldLostAndTheProgramEndsWithAFailure)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess xvfb;
    QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString course = place.filePath(QStringLiteral("course"));
    ASSERT_TRUE(QDir().mkpath(course));
    // Files where the user's data folder and the temporary folder should be.
    for (const char *name : {"datahome", "tmp"}) {
        QFile blocker(place.filePath(QLatin1String(name)));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), place.filePath(QStringLiteral("datahome")));
    env.insert(QStringLiteral("TMPDIR"), place.filePath(QStringLiteral("tmp")));
    tallix.setStandardOutputFile(QProcess::nullDevice());
    // Now and then, with many X servers starting at once, the program finds
    // the new server's display closed to it and ends before any window,
    // saying so: that is the machine, not the road under test, so the server
    // and the program are started anew, a few times at most.
    bool opened = false;
    for (int attempt = 1; attempt <= 3 && !opened; ++attempt) {
        if (attempt > 1) {
            stopProcess(xvfb);
            display = startXvfb(xvfb);
            ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start again";
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        tallix.setProcessEnvironment(env);
        tallix.setStandardErrorFile(place.filePath(QStringLiteral("stderr.txt")));
        // The crowd's presses spread over a minute, so that the question's
        // count still grows whenever the test first sees it.
        tallix.start(QStringLiteral(TALLIX_EXECUTABLE),
                     {QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("40"),
                      QStringLiteral("--crowd-seconds"), QStringLiteral("60"), QStringLiteral("--course"), course,
                      QStringLiteral("--settings"), place.filePath(QStringLiteral("settings.json"))});
        ASSERT_TRUE(tallix.waitForStarted(10000));
        opened = openTheBar(display, tallix);
        if (opened || stillRunning(tallix))
            break;
        QFile told(place.filePath(QStringLiteral("stderr.txt")));
        if (!told.open(QIODevice::ReadOnly) || !told.readAll().contains("could not open one"))
            break;
    }
    ASSERT_TRUE(opened) << "the bar did not show";
    // Play first opens the question box's page (black captions, no count)
    // while the base stops taking presses for the start window; the clock
    // page, with the question's vote count right of the clock, comes once
    // the question runs. The count only grows while it runs: once it differs
    // from what it showed when first seen, the program holds a vote.
    const QRect clockPage(0, 40, 185, 40);
    const QRect clockSide(0, 40, 150, 40);
    const QRect count(151, 40, 38, 40);
    click(display, QPoint(8 + 31, 6 + 11));
    QImage firstCount;
    const bool voteInHand = waitFor(display, tallix, 120, [&](const QImage &i) {
        if (!windowShown(i, clockPage) || blackPixels(i, clockSide) > 0 || darkPixels(i, count) == 0)
            return false;
        if (firstCount.isNull())
            firstCount = i.copy(count);
        return i.copy(count) != firstCount;
    });
    if (!voteInHand) {
        stopProcess(tallix);
        stopProcess(xvfb);
        FAIL() << (firstCount.isNull() ? "no question started" : "no vote came in");
    }

    ASSERT_TRUE(QDir().rename(course, place.filePath(QStringLiteral("course renamed"))));
    const bool stillRunning = tallix.state() == QProcess::Running;
    tallix.terminate();
    const bool ended = tallix.waitForFinished(60000);
    if (!ended)
        stopProcess(tallix);
    stopProcess(xvfb);
    EXPECT_TRUE(stillRunning) << "the program ended early";
    ASSERT_TRUE(ended) << "the program did not end on its terminate signal";
    EXPECT_EQ(tallix.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tallix.exitCode(), 1);
    QFile told(place.filePath(QStringLiteral("stderr.txt")));
    ASSERT_TRUE(told.open(QIODevice::ReadOnly));
    const QString written = QString::fromLocal8Bit(told.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("Keeping the session's votes elsewhere failed too")))
        << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Tallix: Not saved anywhere, and lost as Tallix ends: the votes of "
                                                "session L")))
        << written.toStdString();
    // Nothing was made at the course folder's old place.
    EXPECT_FALSE(QFileInfo::exists(course));
}

TEST(EndToEndTest, RollCallBindsTheCrowdsRemotesAndTheTableIsSaved)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    QSet<QString> students;
    {
        QFile roster(course.filePath(QStringLiteral("Roster.txt")));
        ASSERT_TRUE(roster.open(QIODevice::WriteOnly));
        const char *const families[] = {"Abara", "Brandt", "Castell", "Dorn", "Ekwueme", "Falk",
                                        "Gravina", "Holm", "Ishikawa", "Jessup", "Kovacs", "Lindqvist"};
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("S%1").arg(2001 + i);
            students.insert(id);
            roster.write(QByteArray(families[i]) + ",Kim," + id.toLatin1() + "\r\n");
        }
    }

    QProcess tallix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tallix.setProcessEnvironment(env);
    tallix.setProcessChannelMode(QProcess::ForwardedChannels);
    tallix.start(QStringLiteral(TALLIX_EXECUTABLE),
                 {QStringLiteral("--simulate"), QStringLiteral("--crowd"), QStringLiteral("40"),
                  QStringLiteral("--crowd-seconds"), QStringLiteral("2"), QStringLiteral("--course"), course.path(),
                  QStringLiteral("--settings"), course.filePath(QStringLiteral("settings.json"))});
    ASSERT_TRUE(tallix.waitForStarted(10000));

    const QPoint funcMenu(158 + 11, 7 + 11);
    // The roll-call window centred; its lanes at 350, 102 inside it.
    const QPoint rollCall((kScreenWidth - 780) / 2, (kScreenHeight - 620) / 2);
    const QRect lanes(rollCall + QPoint(350, 102), QSize(415, 456));

    ASSERT_TRUE(openTheBar(display, tallix)) << "the bar did not show";

    // The function menu's first entry, "Loan/Register Zizozevs", presses the
    // register button, which opens roll call.
    const QRect menuArea(funcMenu, QSize(200, 60));
    EXPECT_TRUE(waitSettled(display, tallix, QRect(0, 0, 400, 120)));
    const QImage beforeMenu = grab(display);
    click(display, funcMenu);
    EXPECT_TRUE(waitChanged(display, tallix, menuArea, beforeMenu, 30)) << "the function menu did not open";
    EXPECT_TRUE(waitSettled(display, tallix, menuArea));
    click(display, funcMenu + QPoint(40, 12));
    ASSERT_TRUE(waitFor(display, tallix, 30, [&](const QImage &i) { return windowShown(i, lanes); }))
        << "roll call did not open";

    // The crowd presses letters: first letters taken show as green boxes.
    const auto greenPixels = [&lanes](const QImage &image) {
        int n = 0;
        for (int y = lanes.top(); y <= lanes.bottom(); ++y)
            for (int x = lanes.left(); x <= lanes.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60)
                    ++n;
            }
        return n;
    };
    QImage during;
    EXPECT_TRUE(waitFor(display, tallix, 40, [&](const QImage &i) {
        during = i;
        return greenPixels(i) > 200;
    })) << "no letter was taken";
    // Rows reach the bottom lane and second letters bind remotes: a bound
    // row shows its second box green with a check mark, at the lanes' right
    // edge.
    const QRect secondBoxes(lanes.right() - 29, lanes.top(), 30, lanes.height());
    QImage later;
    EXPECT_TRUE(waitFor(display, tallix, 90, [&](const QImage &i) {
        later = i;
        int green = 0;
        for (int y = secondBoxes.top(); y <= secondBoxes.bottom(); ++y)
            for (int x = secondBoxes.left(); x <= secondBoxes.right(); ++x) {
                const QRgb c = i.pixel(x, y);
                if (qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60)
                    ++green;
            }
        return green > 100;
    })) << "no remote was bound";

    // The end of the program (here its terminate signal) saves the table.
    const bool stillRunning = tallix.state() == QProcess::Running;
    stopProcess(tallix);
    stopProcess(xvfb);
    EXPECT_TRUE(stillRunning) << "the program ended early";
    if (!later.isNull())
        later.copy(QRect(rollCall, QSize(780, 620)))
            .save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallix-endtoend-rollcall.png")));

    QFile table(QDir(course.path()).filePath(QStringLiteral("SessionData/RemoteTranslation.csv")));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << "no remote was bound";
    const QStringList lines = QString::fromUtf8(table.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_GT(lines.size(), 0);
    QSet<QString> bound;
    for (const QString &line : lines) {
        const QStringList cells = line.split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 2) << line.toStdString();
        const QString student = QString(cells.at(1)).remove(QLatin1Char('"'));
        EXPECT_TRUE(students.contains(student)) << line.toStdString();
        // A student has one remote at the most.
        EXPECT_FALSE(bound.contains(student)) << line.toStdString();
        bound.insert(student);
    }
}

// A command an event script runs, still running when the program is told to
// end (a logout's terminate signal), is stopped with all it started: nothing
// of it outlives the program.
TEST(EndToEndTest, AScriptsCommandDoesNotOutliveTheProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess xvfb;
    const QString display = startXvfb(xvfb);
    if (display.isEmpty())
        GTEST_SKIP() << "Xvfb did not start";

    QTemporaryDir course;
    ASSERT_TRUE(course.isValid());
    // While the Retrieve Remote ID window waits, "PollProgress" comes every
    // second: its script starts a command that leaves a child in the
    // background, says which, and waits for it.
    const QString pidFile = course.filePath(QStringLiteral("child.pid"));
    {
        QFile scripts(course.filePath(QStringLiteral("Scripts.plist")));
        ASSERT_TRUE(scripts.open(QIODevice::WriteOnly));
        const QString command =
            QStringLiteral("sleep 600 &amp; echo $! &gt; '%1.new' &amp;&amp; mv '%1.new' '%1'; wait").arg(pidFile);
        scripts.write(QStringLiteral("<plist><dict><key>PollProgress</key><dict><key>enabled</key><true/>"
                                     "<key>Source</key><string>var out = {}; ExecuteCommand(\"%1\", out);</string>"
                                     "</dict></dict></plist>")
                          .arg(command)
                          .toUtf8());
    }
    QProcess tallix;
    startProgram(tallix, display, course.path(), course.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(tallix.waitForStarted(10000));
    const bool started = waitUntil(tallix, 60, [&] { return QFile::exists(pidFile); });
    QFile f(pidFile);
    bool ok = false;
    const pid_t child = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toLongLong(&ok)) : 0;
    const bool running = tallix.state() == QProcess::Running;
    tallix.terminate();
    const bool ended = tallix.waitForFinished(60000);
    stopProcess(tallix);
    stopProcess(xvfb);
    ASSERT_TRUE(started && running) << "the script's command did not start";
    ASSERT_TRUE(ok && child > 0);
    EXPECT_TRUE(ended) << "the program did not end on its signal";

    // Gone, or a zombie left for its new parent to reap.
    const auto alive = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype state = line.lastIndexOf(')') + 2;
        return state < line.size() && line.at(state) != 'Z';
    };
    QElapsedTimer waited;
    waited.start();
    while (alive() && waited.elapsed() < 30000)
        QThread::msleep(50);
    EXPECT_FALSE(alive()) << "the command's child " << child << " outlived the program";
    if (alive())
        ::kill(child, SIGKILL);
}

// Browser voting end to end: the program with the simulated base and the
// web-service stand-in with twelve virtual browser students, on a course
// of its own with browser voting switched on, under a private X server.
class EndToEndWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        if (!StandIn::nodeAvailable())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(standIn.start({QStringLiteral("--students"), QStringLiteral("12"), QStringLiteral("--interval"),
                                   QStringLiteral("300")}))
            << standIn.error().toStdString();
        display = startXvfb(xvfb);
        if (display.isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
        ASSERT_TRUE(course.isValid());
        standIn.writeConfig(course.path());
        settings.setFileName(course.filePath(QStringLiteral("settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"([{"key": "EnableWebVoting", "type": "text", "value": "True"}])");
        settings.close();
    }
    void TearDown() override { stopProcess(xvfb); }

    StandIn standIn;
    QProcess xvfb;
    QString display;
    QTemporaryDir course;
    QFile settings;
};

// A session started from the welcome window opens a web session, a question
// from the bar is announced, base and browser votes both reach the poll and
// the session file, the question is ended once and the totals follow every
// save.
TEST_F(EndToEndWebTest, BrowserVotesJoinTheBasesVotesInTheSessionFile)
{

    QProcess tallix;
    startProgram(tallix, display, course.path(), settings.fileName());
    ASSERT_TRUE(tallix.waitForStarted(10000));
    const QPoint play(8 + 31, 6 + 11);

    ASSERT_TRUE(openTheBar(display, tallix)) << "the bar did not show";

    // The question runs for a while: the students vote in their browsers,
    // the crowd with its remotes.
    click(display, play);
    int browserVotes = 0;
    waitUntil(tallix, 60, [&] {
        const QJsonArray sessions = standIn.state().value(QStringLiteral("sessions")).toArray();
        browserVotes = sessions.isEmpty() ? 0 : int(sessions.first().toObject().value(QStringLiteral("votes")).toArray().size());
        return browserVotes >= 6;
    });
    EXPECT_GE(browserVotes, 6) << "no web session or no announced question";
    // The crowd's remotes answer within two seconds (of real time) of the
    // start: the question runs on, its clock page changing, until that
    // period has passed since the votes began to come.
    const QRect clockPage(0, 40, 185, 40);
    QImage lastClock;
    int clockChanges = 0;
    QElapsedTimer answering;
    answering.start();
    EXPECT_TRUE(waitFor(display, tallix, 60, [&](const QImage &i) {
        const QImage now = i.copy(clockPage);
        if (!lastClock.isNull() && now != lastClock)
            ++clockChanges;
        lastClock = now;
        return clockChanges >= 4 && answering.elapsed() > 3000;
    })) << "the question's clock does not run";
    const QImage during = grab(display);
    click(display, play);

    // The stop saves; the question's end brings the last browser votes and
    // a second save writes them.
    StoredSession stored;
    int webRows = 0;
    waitUntil(tallix, 60, [&] {
        stored = readSession(course.path());
        const QDir folder(QDir(course.path()).filePath(QStringLiteral("SessionData")));
        const QStringList files = folder.entryList({QStringLiteral("L*.csv")}, QDir::Files);
        webRows = 0;
        if (!files.isEmpty()) {
            QFile f(folder.filePath(files.constFirst()));
            if (f.open(QIODevice::ReadOnly))
                webRows = int(f.readAll().count("\r\nweb0"));
        }
        return stored.polls == 1 && webRows >= browserVotes;
    });
    // The totals follow each save, over the network: the ones of the file's
    // last save are waited for.
    const auto totalsCounted = [](const QJsonObject &session) {
        const QJsonArray totals = session.value(QStringLiteral("totals")).toArray();
        int counted = 0;
        if (!totals.isEmpty()) {
            for (const char *letter : {"A", "B", "C", "D", "E"})
                counted += totals.last().toObject().value(QString::fromLatin1(letter)).toString().toInt();
        }
        return counted;
    };
    QJsonObject web;
    waitUntil(tallix, 30, [&] {
        web = standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject();
        return totalsCounted(web) >= stored.remotes + webRows - 1;
    });
    const bool stillRunning = tallix.state() == QProcess::Running;
    stopProcess(tallix);
    const QJsonObject afterEnd = standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject();
    stopProcess(xvfb);

    EXPECT_TRUE(stillRunning) << "the program ended early";
    EXPECT_EQ(stored.polls, 1);
    EXPECT_GT(stored.remotes, 10) << "the base's votes are missing";
    EXPECT_GE(webRows, browserVotes) << "browser votes are missing from the session file";
    const QJsonArray questions = web.value(QStringLiteral("questions")).toArray();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().toObject().value(QStringLiteral("ended")).toInt(), 1);
    EXPECT_EQ(questions.first().toObject().value(QStringLiteral("announcement")).toObject()
                  .value(QStringLiteral("QuestionName")).toString(),
              QStringLiteral("Question 1"));
    ASSERT_FALSE(web.value(QStringLiteral("totals")).toArray().isEmpty());
    EXPECT_GE(totalsCounted(web), stored.remotes + webRows - 1);
    EXPECT_FALSE(afterEnd.value(QStringLiteral("open")).toBool()) << "the web session was not ended";
    if (!during.isNull())
        during.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tallix-endtoend-web.png")));
}

// Browser voting through a service that refuses every question's end (HTTP
// 500): the program gives each end up after a few tries, still takes each
// question's last browser votes and posts its totals, and announces the
// next question. A SIGTERM while the second question's end waits to be
// asked again sends what is left (its end once more, its last votes, its
// totals, the web session's end) before the program ends.
TEST_F(EndToEndWebTest, BrowserVotingGoesOnWhenTheServiceRefusesEveryEndAndAQuitSendsWhatIsLeft)
{
    standIn.setMode(QStringLiteral("http500"), QStringLiteral("EndPollingMAC"));

    QProcess tallix;
    startProgram(tallix, display, course.path(), settings.fileName());
    ASSERT_TRUE(tallix.waitForStarted(10000));
    const QPoint play(8 + 31, 6 + 11);
    const QRect clockPage(0, 40, 185, 40);
    ASSERT_TRUE(openTheBar(display, tallix)) << "the bar did not show";

    const auto votesOf = [&](int idx) {
        const QJsonArray sessions = standIn.state().value(QStringLiteral("sessions")).toArray();
        int n = 0;
        if (!sessions.isEmpty()) {
            for (const QJsonValue &v : sessions.first().toObject().value(QStringLiteral("votes")).toArray())
                n += v.toObject().value(QStringLiteral("IdX")).toString() == QString::number(idx);
        }
        return n;
    };
    // The virtual students vote while a question runs at the service; they
    // stop before the instructor stops it, so every vote they cast is one
    // the question's last fetch can bring.
    const auto students = [&](int count) {
        standIn.control(QStringLiteral("students"), QStringLiteral("count=%1&interval=300").arg(count));
    };
    // Each question runs until some students have voted in their browsers.
    click(display, play);
    EXPECT_TRUE(waitUntil(tallix, 60, [&] { return votesOf(1) >= 4; })) << "question 1 was not announced";
    students(0);
    click(display, play);
    EXPECT_TRUE(waitFor(display, tallix, 60, [&](const QImage &i) { return !windowShown(i, clockPage); }))
        << "the bar did not collapse";
    EXPECT_TRUE(waitSettled(display, tallix, QRect(0, 0, 185, 80)));
    click(display, play);
    EXPECT_TRUE(waitUntil(tallix, 60, [&] { return standIn.handled(QStringLiteral("StartPollingMAC 2")); }))
        << "question 2 was not announced behind question 1's refused end";
    students(12);
    EXPECT_TRUE(waitUntil(tallix, 60, [&] { return votesOf(2) >= 4; }));
    students(0);
    EXPECT_TRUE(waitUntil(tallix, 60, [&] { return standIn.handled(QStringLiteral("PostTotalMAC 1")); }));
    const int endsBefore = standIn.calls(QStringLiteral("EndPollingMAC"));
    click(display, play);
    // Its end refused once: the program waits to ask again, and is ended.
    EXPECT_TRUE(waitUntil(tallix, 60, [&] { return standIn.calls(QStringLiteral("EndPollingMAC")) > endsBefore; }));
    const bool stillRunning = tallix.state() == QProcess::Running;
    tallix.terminate();
    EXPECT_TRUE(tallix.waitForFinished(60000)) << "the program did not end";
    stopProcess(tallix);
    stopProcess(xvfb);
    EXPECT_TRUE(stillRunning) << "the program ended early";

    const QJsonObject web = standIn.state().value(QStringLiteral("sessions")).toArray().first().toObject();
    EXPECT_FALSE(web.value(QStringLiteral("open")).toBool()) << "the web session was not ended";
    const QStringList handled = standIn.handledInOrder();
    EXPECT_TRUE(handled.contains(QStringLiteral("PostTotalMAC 2"))) << handled.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(handled.last(), QStringLiteral("EndSessionMAC")) << handled.join(QLatin1Char(' ')).toStdString();
    // Every browser vote of both questions is in the session file.
    const StoredSession stored = readSession(course.path());
    EXPECT_EQ(stored.polls, 2);
    const QDir folder(QDir(course.path()).filePath(QStringLiteral("SessionData")));
    const QStringList files = folder.entryList({QStringLiteral("L*.csv")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const std::optional<QList<QStringList>> rows = [&]() -> std::optional<QList<QStringList>> {
        QFile f(folder.filePath(files.constFirst()));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QList<QStringList> out;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
            out.append(line.split(QLatin1Char(',')));
        return out;
    }();
    ASSERT_TRUE(rows.has_value());
    QMap<QString, QStringList> webRows;
    for (const QStringList &row : *rows) {
        if (!row.isEmpty() && row.first().startsWith(QLatin1String("web")))
            webRows.insert(row.first(), row);
    }
    for (const QJsonValue &v : web.value(QStringLiteral("votes")).toArray()) {
        const QString student = v.toObject().value(QStringLiteral("StudentID")).toString();
        EXPECT_TRUE(webRows.contains(student)) << student.toStdString() << " is missing";
    }
}
