#include "shellfixture.h"

#include "shell/guard.h"
#include "session/currentsession.h"
#include "session/remotetranslation.h"
#include "session/sessionfolder.h"
#include "session/totalsposter.h"
#include "support/appinfo.h"
#include "support/checked.h"
#include "support/gui/winalertpanel.h"
#include "support/gui/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace {

class CountingSessionHooks : public TotalsPoster
{
public:
    void postTotals() override { ++saves; } // the last step of every completed save
    int saves = 0;
};

QStringList sessionFiles()
{
    return QDir(SessionFolder::path()).entryList({QStringLiteral("L*.csv")}, QDir::Files);
}

} // namespace

class AppTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_registered = std::make_unique<Seam<TotalsPoster>::Scoped>(&m_hooks);
    }
    void TearDown() override
    {
        m_registered.reset();
        ShellTest::TearDown();
    }
    CountingSessionHooks m_hooks;
    std::unique_ptr<Seam<TotalsPoster>::Scoped> m_registered;
};

TEST_F(AppTest, MessageNamesTheErrorKind)
{
    const struct
    {
        QString name;
        QString firstParagraph;
    } rows[] = {
        {QStringLiteral("NilObjectException"), QStringLiteral("An unexpected error occurred : NilObjectException")},
        // A kind of its own: nothing follows the colon and its blank.
        {QString(), QStringLiteral("An unexpected error occurred : ")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(App::unhandledErrorMessage(row.name),
                  row.firstParagraph
                      + QStringLiteral("\n\nThis application will now quit but will attempt to save the current "
                                       "session before closing.\n\nTo help improve Tallix for everyone this error "
                                       "should be reported."));
    }
}

TEST_F(AppTest, FirstUnhandledErrorShowsOneBoxSavesOnceAndQuitsOnce)
{
    const auto session = Voting::CurrentSession(true);
    session->newPoll(QStringLiteral("Question 1"), QStringLiteral("A"));

    // An error that leaves a handler through the guard, as one from a slot.
    m_presenter->expectMessage();
    Guard::run([] {
        const QList<int> none;
        (void)Checked::at(none, 3);
    });
    ASSERT_EQ(m_presenter->shown().size(), 1);
    EXPECT_EQ(m_presenter->shown().constFirst().kind, DialogUtils::ScriptedPresenter::Shown::ErrorBox);
    EXPECT_TRUE(m_presenter->shown().constFirst().alert.message.startsWith(
        QStringLiteral("An unexpected error occurred : OutOfBoundsException\n\n")));
    EXPECT_EQ(m_hooks.saves, 1);
    EXPECT_EQ(sessionFiles(), QStringList{session->lectureID() + QStringLiteral(".csv")});
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(m_app->handledException());

    // A second one, and one of a kind of its own, pass unreported.
    Guard::run([] { throw Checked::NilObjectException(QStringLiteral("again")); });
    Guard::run([] { throw 42; });
    EXPECT_EQ(m_presenter->shown().size(), 1);
    EXPECT_EQ(m_hooks.saves, 1);
    EXPECT_EQ(m_quits, 1);
}

TEST_F(AppTest, ASessionWithoutPollsIsNotSaved)
{
    // No current session at all: one is made, it has no polls, nothing is
    // written; the box and the quit still come.
    m_presenter->expectMessage();
    EXPECT_FALSE(m_app->Event_UnhandledException(nullptr));
    EXPECT_TRUE(m_presenter->shown().constFirst().alert.message.startsWith(
        QStringLiteral("An unexpected error occurred : \n\n")));
    EXPECT_NE(Voting::CurrentSession(false), nullptr);
    EXPECT_EQ(m_hooks.saves, 0);
    EXPECT_TRUE(sessionFiles().isEmpty());
    EXPECT_EQ(m_quits, 1);
}

TEST_F(AppTest, ErrorInsideTheReportStillQuits)
{
    // The error box itself fails: the report is not repeated, the session is
    // still saved and the program still quits.
    class FailingPresenter : public DialogUtils::ScriptedPresenter
    {
    public:
        void errorBox(const QString &, QObject *) override { throw std::runtime_error("box"); }
    } failing;
    Voting::CurrentSession(true)->newPoll(QStringLiteral("Q"), QString());
    Guard::run([] { throw std::bad_alloc(); });
    EXPECT_EQ(m_hooks.saves, 1);
    EXPECT_EQ(m_quits, 1);
}

TEST_F(AppTest, OpenAndCloseSteps)
{
    EXPECT_EQ(m_app->RootFolder(), dirPath());
    EXPECT_EQ(AppInfo::rootFolder(), dirPath());
    EXPECT_EQ(App::instance(), m_app.get());
    // Every alert shows the program's picture from the opening on.
    const QPixmap icon = DialogUtils::alertIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.toImage(), Resources::ThemePicture(QString(), QStringLiteral("base")).toImage());

    RemoteTranslation::updateRemote(QStringLiteral("#12ABCD74"), QStringLiteral("s1001"));
    m_app->quit();
    m_app->quit();
    EXPECT_EQ(m_quits, 1);
    m_app->Event_Close();
    m_app->Event_Close();
    EXPECT_EQ(m_events.count(QStringLiteral("SessionStop")), 1);
    EXPECT_TRUE(QFileInfo::exists(RemoteTranslation::remotesFile()));
}
