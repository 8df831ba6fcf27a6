// Files of the session folder are outside input: a named pipe where a
// session file or the remote table belongs is refused without waiting.
#include "fifoprobe.h"
#include "session/lecture.h"
#include "session/remotetranslation.h"
#include "session/sessionclock.h"
#include "sessiontestenv.h"
#include "support/logfileutils.h"

#include <QDir>
#include <QFileInfo>

namespace {

class SessionInputTest : public PointsSessionTest
{
};

} // namespace

TEST_F(SessionInputTest, APipeInPlaceOfASessionFileIsSetAsideWithoutWaiting)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0)));
    const QString id = QStringLiteral("L2603141005");
    QDir().mkpath(sessionPath(QString()));
    const QString file = sessionPath(id + QStringLiteral(".csv"));
    ASSERT_TRUE(FifoProbe::make(file));
    m_presenter->queueAnswer(1);
    std::unique_ptr<Lecture> session;
    EXPECT_TRUE(FifoProbe::returns(file, [&] { session = std::make_unique<Lecture>(id); }));
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(m_presenter->messages().size(), 1);
    EXPECT_TRUE(m_presenter->messages().first().contains(QStringLiteral("it is a named pipe")))
        << m_presenter->messages().first().toStdString();
    EXPECT_NE(session->lectureID(), id);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(SessionInputTest, APipeInPlaceOfTheRemoteTableIsRefused)
{
    QDir().mkpath(sessionPath(QString()));
    const QString file = sessionPath(QStringLiteral("RemoteTranslation.csv"));
    ASSERT_TRUE(FifoProbe::make(file));
    qsizetype count = -1;
    EXPECT_TRUE(FifoProbe::returns(file, [&] { count = RemoteTranslation::remotes().count(); }));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(file + QStringLiteral(": it is a named pipe")));
}

TEST_F(SessionInputTest, ASessionFileLargerThanAnySessionIsSetAsideUnread)
{
    SessionClock::FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0)));
    const QString id = QStringLiteral("L2603141005");
    QDir().mkpath(sessionPath(QString()));
    // Holes, not bytes on the disk: the file, and a backup beside it that
    // a file of its size would have the program read whole.
    const struct
    {
        const char *name;
        qint64 size;
    } files[] = {{".csv", Lecture::MaxFileBytes + 1}, {".raw", Lecture::MaxFileBytes + 1}};
    for (const auto &f : files) {
        QFile sparse(sessionPath(id + QString::fromLatin1(f.name)));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(f.size));
    }
    m_presenter->queueAnswer(1);
    Lecture session(id);
    ASSERT_EQ(m_presenter->messages().size(), 1);
    const QString told = m_presenter->messages().first();
    EXPECT_TRUE(told.contains(QStringLiteral("it is larger than 256 MB"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("it is larger than the 268435456 bytes read of a backup")))
        << told.toStdString();
    // Kept as it was, under a name no listing takes for a session.
    const QStringList kept = QDir(sessionPath(QString())).entryList({id + QStringLiteral("-damaged-*.csv")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(sessionPath(kept.first())).size(), Lecture::MaxFileBytes + 1);
}
