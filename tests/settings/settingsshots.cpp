// Puts the settings window on screen with a few settings filled in and saves
// a picture of each of its four pages. Run under xvfb-run to look at the
// window; it is not one of the tests.
#include "settings/frmprefs.h"
#include "support/preferences.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    QTemporaryDir dir;
    Preferences::setStoreFile(dir.filePath(QStringLiteral("settings.json")));
    Preferences::PrefsSetValue(QStringLiteral("CourseName"), QStringLiteral("BIO 101 Introduction to Biology"));
    Preferences::PrefsSetValue(QStringLiteral("InstructorRemote"), QStringLiteral("1A2B3C4D"));
    Preferences::PrefsSetValue(QStringLiteral("Frequency1"), QStringLiteral("B"));
    Preferences::PrefsSetValue(QStringLiteral("TimerMode"), QStringLiteral("Down"));
    Preferences::PrefsSetValue(QStringLiteral("Timer"), QStringLiteral("01:15"));
    Preferences::PrefsSetValue(QStringLiteral("ShowGrid"), true);
    Preferences::PrefsSetValue(QStringLiteral("ParticipationPoints"), 2.5);
    Preferences::PrefsSetValue(QStringLiteral("WebCode"), QStringLiteral("s3cret"));
    Preferences::PrefsSetValue(QStringLiteral("CMS"), QStringLiteral("moodle"));

    auto *window = new frmPrefs();
    window->show();
    int page = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (page > 0)
            window->grab().save(QDir(out).filePath(QStringLiteral("settings-page%1.png").arg(page)));
        if (++page > 4) {
            tick.stop();
            window->HandleButtonAction(frmPrefs::Cancel);
            app.quit();
            return;
        }
        window->selectPage(page);
    });
    tick.start(400);
    return app.exec();
}
