/*
 * Sets up each session test in a fresh temporary folder used as the application root, with a
 * scripted message presenter. It also offers helpers that read and write files under the folder's
 * SessionData subfolder, load fixtures from the test data directory, write settings and compare
 * texts line by line. PointsSessionTest adds fixed answer points on top of the base setup.
 */
#include "sessiontestenv.h"

#include "support/appinfo.h"
#include "support/preferences.h"

#include <QDir>
#include <QFile>

void SessionTest::SetUp()
{
    TempDirTest::SetUp();
    // Points the application root at the temporary folder, so each test starts from an empty one.
    AppInfo::setRootFolder(dirPath());
    m_presenter = std::make_unique<DialogUtils::ScriptedPresenter>();
}

void SessionTest::TearDown()
{
    m_presenter.reset();
}

void PointsSessionTest::SetUp()
{
    SessionTest::SetUp();
    // A correct answer therefore scores 1 + 2 = 3 and a wrong one scores 1.
    setSetting(QStringLiteral("PerformanceAnyChoice"), 1);
    setSetting(QStringLiteral("PerformanceCorrectChoice"), 2);
}

QString SessionTest::sessionPath(const QString &name) const
{
    return path(QStringLiteral("SessionData/") + name);
}

QString SessionTest::writeSessionFile(const QString &name, const QByteArray &bytes) const
{
    return writeFile(QStringLiteral("SessionData/") + name, bytes);
}

QByteArray SessionTest::readSessionFile(const QString &name) const
{
    return readFile(QStringLiteral("SessionData/") + name);
}

QByteArray SessionTest::fixture(const QString &name)
{
    QFile f(QStringLiteral(TALLIX_TEST_DATA_DIR "/") + name);
    // A missing or unreadable fixture yields an empty array, so the test fails on content rather
    // than here.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void SessionTest::setSetting(const QString &key, const QVariant &value)
{
    Preferences::PrefsSetValue(key, value);
}

::testing::AssertionResult sameLines(const QByteArray &expected, const QByteArray &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e.at(i) : QByteArray("<none>");
        const QByteArray al = i < a.size() ? a.at(i) : QByteArray("<none>");
        if (el != al) {
            return ::testing::AssertionFailure() << "line " << (i + 1) << " differs\n  expected: [" << el.toStdString()
                                                 << "]\n  actual:   [" << al.toStdString() << "]";
        }
    }
    return ::testing::AssertionFailure() << "texts differ";
}
