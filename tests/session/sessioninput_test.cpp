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
