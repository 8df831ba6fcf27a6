#include "shell/main/wiring.h"

#include "commandbar/frmcommand.h"
#include "commandbar/webvotinglink.h"
#include "session/modgeneralfunctions.h"
#include "webvoting/browservoting.h"
#include "webvoting/modgeneralfunctions.h"

#include <QObject>

#include <memory>

namespace Wiring {
namespace {

// The program's one browser-voting client and its polling state.
struct WebVotingParts
{
    WebVoting::Client client;
    WebVoting::BrowserVoting voting{client};
};

std::unique_ptr<WebVotingParts> &parts()
{
    static std::unique_ptr<WebVotingParts> p;
    return p;
}

class SessionStarter final : public WebSessionStarter
{
public:
    bool startSession(const QString &payload) override { return parts()->voting.startSession(payload); }
};

class QuestionEnd final : public StopPollingHandler
{
public:
    void handleStopPolling() override { parts()->voting.handleStopPolling(); }
};

class BarSide final : public WebVotingLink
{
public:
    bool inWebSession() override { return parts()->voting.active(); }
    void announceQuestion() override { parts()->voting.announceQuestion(); }
    int voteTick() override { return parts()->voting.tick(); }
    void postTotals() override { parts()->voting.postTotals(); }
    void endSession() override { parts()->voting.endSession(modGeneralFunctions::strCurrentCourseName()); }
    bool inTrouble() override { return parts()->voting.inTrouble(); }
};

} // namespace

WebVoting::BrowserVoting *webVoting()
{
    return parts() ? &parts()->voting : nullptr;
}

void installWebVoting()
{
    static SessionStarter starter;
    static QuestionEnd questionEnd;
    static BarSide barSide;
    parts() = std::make_unique<WebVotingParts>();
    WebVoting::BrowserVoting &voting = parts()->voting;
    QObject::connect(&voting, &WebVoting::BrowserVoting::troubleChanged, [](bool trouble) {
        if (frmCommand *bar = frmCommand::existing())
            bar->showWebVotingTrouble(trouble);
    });
    // The last fetch of a question recorded votes after its tick had stopped.
    QObject::connect(&voting, &WebVoting::BrowserVoting::votesRecorded, [] {
        if (frmCommand *bar = frmCommand::existing())
            bar->refreshVoteCount();
    });
    bind<WebSessionStarter>(&starter);
    bind<StopPollingHandler>(&questionEnd);
    bind<WebVotingLink>(&barSide);
    remember([] {
        // The program's end: the web session's end and the last totals still
        // under way may finish, within their time-out.
        if (parts())
            parts()->client.waitForCalls(parts()->client.timeout());
        parts().reset();
    });
}

} // namespace Wiring
