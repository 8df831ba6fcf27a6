#include "voting/votedispatcher.h"

#include "voting/assignwindow.h"
#include "voting/barremote.h"
#include "voting/gridvotes.h"
#include "voting/resultschart.h"
#include "voting/rollcallvotes.h"
#include "basestation/zizozevextensions.h"

#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "support/afterstep.h"
#include "support/eventscripts.h"
#include "support/keyposting.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/zizozevchecksum.h"
#include "support/programstate.h"

#include <QStringList>

namespace Voting {

const QString AppExecutableFileName = QStringLiteral("Tallix_k12");

DispatchState &state()
{
    return ProgramState::current().part<DispatchState>();
}

namespace {

// The setting is read on every vote, so a change takes effect at the next
// press; only its conversion to a number is kept while the text stays the same.
qint32 instructorRemote()
{
    DispatchState &s = state();
    QString &lastText = s.instructorRemoteText;
    qint32 &lastNumber = s.instructorRemoteNumber;
    const QString text = Preferences::PrefsText(QStringLiteral("InstructorRemote"), QStringLiteral("00000000"));
    if (text != lastText || lastText.isNull()) {
        lastNumber = ZizozevChecksum::numericRemoteID(text);
        lastText = text;
    }
    return lastNumber;
}

void showOnAssignWindow(const QString &id, qint32 answer)
{
    AssignWindow &ui = Seam<AssignWindow>::get();
    const bool onBase = ui.displayOnBase();
    ui.restartAssignTimer();
    ui.setRemoteText(id);
    ui.setInstructionVisible(false);

    // Without a base (quitting, or none known since the last reset) the
    // display writes are skipped; the window still shows the press.
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    if (base) {
        ZizozevExtensions::LCDWrite(base, QString(), 2);
        ZizozevExtensions::LCDWrite(base, QString(), 1);
        if (onBase)
            ZizozevExtensions::LCDWrite(base, id, 1);
    }
    if (answer >= 1 && answer <= 5) {
        const QString letter = MoreStringStuff::VoteLabel(answer);
        ui.setButtonText(letter);
        if (onBase && base)
            ZizozevExtensions::LCDWrite(base, letter, 2);
    } else {
        ui.setButtonText(QString());
    }
}

void stepCorrectAnswer()
{
    const auto session = CurrentSession(true);
    const auto poll = session->poll(-1);
    if (!poll)
        return;
    // An anonymous question has no correct answer to step through. The most
    // recently started question decides (after a Resume the current poll is
    // the session's first, not the last one asked), and E then changes no
    // other question's answer either: it sets none and saves nothing. With
    // no question started since the session was read or made, only the
    // current poll's own flag counts.
    const qint32 lastStarted = session->QuestionIDX - 1;
    if (poll->AnonymousPolling || (lastStarted >= 0 && session->arrAnonymousPolling(lastStarted))) {
        if (poll->AnonymousPolling)
            poll->setCorrectAnswer(0);
        return;
    }
    if (poll->showAnswer) {
        poll->setCorrectAnswer((poll->correctAnswer() + 1) % 6);
        session->save(QString(), QString());
    } else {
        poll->showAnswer = true;
    }
    Seam<ResultsChart>::get().update();
}

} // namespace

void ProcessVote(qint32 remote, qint32 answer, bool fromScript)
{
    const QString id = ZizozevChecksum::normalisedRemoteID(remote);

    const qint32 instructor = instructorRemote();
    if (instructor > 0 && instructor == remote) {
        if (fromScript) {
            ProcessInstructorVote(answer);
        } else {
            // The press comes inside the vote pump's step; its script, and the
            // bar's buttons it may press, run right after that step, so that
            // neither holds the heartbeat.
            const QStringList args{QStringLiteral("votingRemote"), QString(id).remove(QLatin1Char('#')),
                                   QStringLiteral("receivedVote"), MoreStringStuff::VoteLabel(answer)};
            AfterStep::post([args, answer] {
                if (!EventScripts::TriggeredEvent(QStringLiteral("instructorVote"), args, 0))
                    ProcessInstructorVote(answer);
            });
        }
    } else {
        // A student's vote during a question belongs to the poll and the
        // response grid; the display below is only the ID look-up.
        if (AppState::InQuestion()) {
            CurrentSession(true)->recordVote(answer, id, -1, -1);
            Seam<GridVotes>::get().recordVote(MoreStringStuff::VoteLabel(answer), id);
        }
        // Roll call binds remotes to students from these presses.
        if (AppState::state().Registering && answer >= 1 && answer <= 5)
            Seam<RollCallVotes>::get().processVote(answer, id);
        if (AppState::state().AssigningRemote && !Seam<AssignWindow>::get().assignTimerEnabled())
            showOnAssignWindow(id, answer);
    }

    ++state().VoteCount;
}

void ProcessInstructorVote(qint32 answer)
{
    BarRemote &ui = Seam<BarRemote>::get();
    switch (answer) {
    case 1:
        if (AppState::InQuestion()) {
            ui.pushPlay(ui.visiblePage());
        } else {
            const int mode = ui.commandMode();
            if (mode == -1)
                ui.pushPlay(ui.visiblePage());
            else if (mode == 0)
                ui.pushOK();
        }
        break;
    case 2:
        ui.pushGraph(ui.visiblePage());
        break;
    case 3:
    case 4: {
        const int key = answer == 3 ? RightArrowKey : LeftArrowKey;
        KeyPosting &keys = Seam<KeyPosting>::get();
        keys.postKeyboardEvent(0, qint16(key), true);
        keys.postKeyboardEvent(0, qint16(key), false);
        break;
    }
    case 5:
        if (AppState::InQuestion())
            ui.pushInc();
        // A question the frequency-code warning holds back has not been
        // asked: E neither shows its answer to the class nor sets or saves it.
        if (!AppState::InQuestion() && !ui.questionHeldBack())
            stepCorrectAnswer();
        break;
    default:
        break;
    }
}

bool WarnBaseCode()
{
    if (!state().ShouldWarn)
        return false;
    const QString code = Preferences::PrefsText(QStringLiteral("Frequency1"), QStringLiteral("A"))
                         + Preferences::PrefsText(QStringLiteral("Frequency2"), QStringLiteral("A"));
    return code.compare(QLatin1String("AA"), Qt::CaseInsensitive) != 0;
}

} // namespace Voting
