#include "session/modgeneralfunctions.h"
#include "session/questions.h"
#include "sessiontestenv.h"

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
