// Puts the settings window on screen with a few settings filled in, or with
// those of a settings file named after the picture folder (a copy is used,
// the file is left alone), and saves a picture of each of its four pages.
// Run under xvfb-run to look at the window; it is not one of the tests.
#include "settings/frmprefs.h"
#include "support/preferences.h"
#include "support/programstate.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

void fillInSome()
{
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral("BIO 101 Introduction to Biology"));
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("1A2B3C4D"));
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
    Preferences::PrefsSetValue(QStringLiteral("Timer"), QStringLiteral("01:15"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGrid"), true);
    Preferences::PrefsSetValue(QStringLiteral("ParticipationPoints"), 2.5);
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("s3cret"));
    Preferences::PrefsSetValue(QStringLiteral("CMS"), QStringLiteral("moodle"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const ProgramState state;
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("settings.json"));
    if (argc > 2 && !QFile::copy(QString::fromLocal8Bit(argv[2]), store)) {
        qWarning("cannot read the settings file %s", argv[2]);
        return 1;
    }
    Preferences::setStoreFile(store);
    if (argc <= 2)
        fillInSome();
    auto *window = new frmPrefs();
    window->show();
    // One step every 400 ms: a page is chosen, then pictured; on the
    // Question & Polling page the pointer also rests on a grid sample.
    QList<std::function<void()>> steps;
    for (int page = 1; page <= 4; ++page) {
        steps.append([window, page] { window->selectPage(page); });
        steps.append([window, page, out] {
            window->grab().save(QDir(out).filePath(QStringLiteral("settings-page%1.png").arg(page)));
        });
        if (page == 2) {
            steps.append([window] {
                if (auto *sample = window->findChild<QWidget *>(QStringLiteral("clkSample_1")))
                    QCursor::setPos(sample->mapToGlobal(sample->rect().center()));
            });
            steps.append([out] {
                QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(out).filePath(QStringLiteral("settings-sample.png")));
                QCursor::setPos(0, 0);
            });
        }
    }
    steps.append([window, &app] {
        window->HandleButtonAction(frmPrefs::Cancel);
        app.quit();
    });
    QTimer tick;
    qsizetype next = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (next < steps.size())
            steps.at(next++)();
    });
    tick.start(400);
    return app.exec();
}
