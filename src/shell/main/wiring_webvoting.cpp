#include "shell/main/wiring.h"

#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"
#include "session/modgeneralfunctions.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/programstate.h"
#include "webvoting/browservoting.h"
#include "webvoting/modgeneralfunctions.h"

#include <QObject>
#include <QTextStream>

#include <memory>

namespace Wiring {
namespace {

class SessionStarter final : public WebSessionStarter
{
public:
    explicit SessionStarter(WebVoting::BrowserVoting &voting)
        : m_voting(voting)
    {
    }
    bool startSession(const QString &payload) override { return m_voting.startSession(payload); }
    bool sessionOpen() const override { return m_voting.sessionOpenOrOpening(); }

private:
    WebVoting::BrowserVoting &m_voting;
};

class QuestionEnd final : public StopPollingHandler
{
public:
    explicit QuestionEnd(WebVoting::BrowserVoting &voting)
        : m_voting(voting)
    {
    }
    void handleStopPolling() override { m_voting.handleStopPolling(); }

private:
    WebVoting::BrowserVoting &m_voting;
};

class BarSide final : public WebVotingLink
{
public:
    explicit BarSide(WebVoting::BrowserVoting &voting)
        : m_voting(voting)
    {
    }
    bool inWebSession() override { return m_voting.active(); }
    void announceQuestion() override { m_voting.announceQuestion(); }
    int voteTick() override { return m_voting.tick(); }
    void postTotals() override { m_voting.postTotals(); }
    void programEnding() override { m_voting.beginFinishing(m_voting.client().timeout()); }
    void endSession() override { m_voting.endSession(modGeneralFunctions::webState().strCurrentCourseName); }
    bool inTrouble() override { return m_voting.inTrouble(); }
    QString troubleText() override { return m_voting.troubleText(); }

private:
    WebVoting::BrowserVoting &m_voting;
};

// The program's one browser-voting client, its polling state and the
// adapters that reach them: made when the wiring is installed, ended when
// it is taken back.
struct WebVotingParts
{
    WebVoting::Client client;
    WebVoting::BrowserVoting voting{client};
    SessionStarter starter{voting};
    QuestionEnd questionEnd{voting};
    BarSide barSide{voting};
};

// The run's parts while they are installed.
struct Installed
{
    WebVotingParts *parts = nullptr;
};

Installed &installed()
{
    return ProgramState::current().part<Installed>();
}

} // namespace

WebVoting::BrowserVoting *browserVoting()
{
    WebVotingParts *parts = installed().parts;
    return parts ? &parts->voting : nullptr;
}

void installWebVoting()
{
    auto parts = std::make_shared<WebVotingParts>();
    installed().parts = parts.get();
    WebVoting::BrowserVoting &voting = parts->voting;
    QObject::connect(&voting, &WebVoting::BrowserVoting::troubleChanged, [&voting](bool trouble) {
        if (frmCommand *bar = frmCommand::existing())
            bar->showWebVotingTrouble(trouble, voting.troubleText());
    });
    // The last fetch of a question recorded votes after its tick had stopped.
    QObject::connect(&voting, &WebVoting::BrowserVoting::votesRecorded, [] {
        if (frmCommand *bar = frmCommand::existing())
            bar->refreshVoteCount();
    });
    bind<WebSessionStarter>(&parts->starter);
    bind<StopPollingHandler>(&parts->questionEnd);
    bind<WebVotingLink>(&parts->barSide);
    // A box that waits for the instructor (a script's message, an error box)
    // holds the program's end's bound, on whichever road it comes up.
    DialogUtils::setInstructorWaitWatcher([&voting](bool waiting) { voting.holdFinishing(waiting); });
    remember([parts]() mutable {
        // The program's end: the steps still waiting (a question's end, its
        // last votes, totals, the web session's end) go at once, within one
        // call's time-out counted from the quit's start (the bar's
        // programEnding, before the last save), boxes that waited for the
        // instructor on the way out left out. What the service did not
        // take, the last browser votes that did not reach Tallix, and apart
        // from them what it was sent but did not answer, is said where a
        // quit's losses are: the action log and the standard error.
        const WebVoting::BrowserVoting::Unfinished unfinished = parts->voting.finishSteps(parts->client.timeout());
        const auto tell = [](const QString &told) {
            LogFileUtils::LogAction(told);
            QTextStream(stderr) << "Tallix: " << told << '\n';
        };
        if (!unfinished.notTaken.isEmpty())
            tell(QStringLiteral("Browser voting: not taken by the web service as Tallix ends: ")
                 + unfinished.notTaken.join(QStringLiteral("; ")));
        if (!unfinished.votesMissing.isEmpty())
            tell(QStringLiteral("Browser voting: students' votes that did not reach Tallix as it ends, and are not in "
                                "the session: ")
                 + unfinished.votesMissing.join(QStringLiteral("; ")));
        if (!unfinished.unconfirmed.isEmpty())
            tell(QStringLiteral("Browser voting: sent to the web service as Tallix ends, but not answered, so it may "
                                "or may not have taken it: ")
                 + unfinished.unconfirmed.join(QStringLiteral("; ")));
        DialogUtils::setInstructorWaitWatcher({});
        installed().parts = nullptr;
        parts.reset();
    });
}

} // namespace Wiring
