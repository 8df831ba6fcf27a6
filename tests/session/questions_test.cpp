#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "sessiontestenv.h"
#include "support/appinfo.h"
#include "support/logfileutils.h"

#include <QFile>

namespace {

class QuestionsTest : public SessionTest
{
};

QString field(const Dictionary *d, const char *key)
{
    return d ? d->value(QString::fromLatin1(key)).toString() : QStringLiteral("<none>");
}

} // namespace

TEST_F(QuestionsTest, WithoutAFileEveryQuestionIsNone)
{
    EXPECT_EQ(Questions::questionCount(), 0);
    EXPECT_EQ(Questions::nextQuestion(), nullptr);
    EXPECT_EQ(Questions::nextQuestion(), nullptr);
    EXPECT_EQ(Questions::state().questionIndex, 1);
    // A file that appears later is read by the next call.
    writeFile(QStringLiteral("QuestionList.csv"), "Late,B\r\n");
    EXPECT_EQ(Questions::questionCount(), 1);
}

TEST_F(QuestionsTest, StepsThroughTheListInFileOrder)
{
    writeFile(QStringLiteral("QuestionList.csv"), "Question,Answer\r\n\r\nCapital of France?,B,extra\r\n  \r\nTitle only\r\n");
    ASSERT_EQ(Questions::questionCount(), 3);
    const Dictionary *q = Questions::nextQuestion();
    EXPECT_EQ(field(q, "Question"), QStringLiteral("Question"));
    EXPECT_EQ(field(q, "Answer"), QStringLiteral("Answer"));
    EXPECT_EQ(field(Questions::nextQuestion(), "answer"), QStringLiteral("B"));
    q = Questions::nextQuestion();
    EXPECT_EQ(field(q, "Question"), QStringLiteral("Title only"));
    EXPECT_FALSE(q->hasKey(QStringLiteral("Answer")));
    EXPECT_EQ(Questions::nextQuestion(), nullptr);
    EXPECT_EQ(Questions::state().questionIndex, 3);

    Questions::state().questionIndex = 1; // a menu picks the second question
    EXPECT_EQ(field(Questions::currentQuestion(), "Question"), QStringLiteral("Capital of France?"));
    EXPECT_EQ(field(Questions::nextQuestion(), "Question"), QStringLiteral("Title only"));
    Questions::state().questionIndex = -1;
    EXPECT_EQ(Questions::currentQuestion(), nullptr);
    EXPECT_TRUE(Questions::question(7).isEmpty());

    // Once read, later edits are not seen.
    writeFile(QStringLiteral("QuestionList.csv"), "Other\r\n");
    EXPECT_EQ(Questions::questionCount(), 3);
}

TEST_F(QuestionsTest, AListPastItsBoundsIsToldAndLookedAtOncePerChange)
{
    const QString file = path(QStringLiteral("QuestionList.csv"));
    const auto logged = [&file](const char *why) {
        return LogFileUtils::RecentActions(QStringLiteral("\n")).split(u'\n').filter(file + QString::fromUtf8(why)).size();
    };
    const QByteArray longTitle(Questions::kMaxLineBytes + 1, 'x');
    // A line longer than any question is left out; the rest of the list stands.
    writeFile(QStringLiteral("QuestionList.csv"), "First,A\r\n" + longTitle + ",B\r\nThird,C\r\n");
    ASSERT_EQ(Questions::questionCount(), 2);
    EXPECT_EQ(field(Questions::nextQuestion(), "Question"), QStringLiteral("First"));
    EXPECT_EQ(field(Questions::nextQuestion(), "Question"), QStringLiteral("Third"));
    EXPECT_EQ(logged(": line 2 was left out as it is longer than 10,000 bytes"), 1);

    // More questions than any list holds: none, and the file is not read
    // again at every look while it stays as it is.
    TestEnv::renewState();
    AppInfo::setRootFolder(dirPath());
    QByteArray many;
    for (qsizetype i = 0; i <= Questions::kMaxQuestions; ++i)
        many += "Q,A\r\n";
    writeFile(QStringLiteral("QuestionList.csv"), many);
    for (int look = 0; look < 3; ++look) {
        EXPECT_EQ(Questions::questionCount(), 0);
        EXPECT_TRUE(Questions::menuEntries().isEmpty());
    }
    EXPECT_EQ(logged(": it holds more than 5,000 rows"), 1);
    // A list put right is read at the next look.
    writeFile(QStringLiteral("QuestionList.csv"), "Fixed,D\r\n");
    EXPECT_EQ(Questions::questionCount(), 1);

    // A file of gigabytes is refused by its size, unread (holes, not bytes
    // on the disk), once.
    TestEnv::renewState();
    AppInfo::setRootFolder(dirPath());
    QFile huge(file);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(3) << 30));
    huge.close();
    EXPECT_EQ(Questions::questionCount(), 0);
    EXPECT_EQ(Questions::questionCount(), 0);
    EXPECT_EQ(logged(": it is larger than 4 MB"), 1);
}

TEST_F(QuestionsTest, StopPollingDoesNothingUntilBrowserVotingRegisters)
{
    modGeneralFunctions::HandleStopPolling();
    struct Counting : StopPollingHandler
    {
        void handleStopPolling() override { ++calls; }
        int calls = 0;
    } handler;
    Seam<StopPollingHandler>::Scoped registered(&handler);
    modGeneralFunctions::HandleStopPolling();
    EXPECT_EQ(handler.calls, 1);
}
