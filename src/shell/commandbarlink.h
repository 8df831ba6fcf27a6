// What the start windows need of the command bar: it comes into being hidden
// with the Retrieve Remote ID window, runs the vote pump for that window
// alone, and is shown when a session starts; the frequency-code warning hands
// the start of its question back to it, and the on-the-fly window reads its
// answer field and gives the bar back its place when it closes. The command
// bar registers it.
#pragma once

#include "session/polldata.h"
#include "support/seam.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <memory>

class CommandBarLink
{
public:
    virtual ~CommandBarLink() = default;
    // Creates the one shared bar, hidden, when it does not exist yet; its
    // frame (empty without a bar).
    virtual QRect createBar() { return {}; }
    // Both register buttons' pressed state.
    virtual void setRegisterPressed(bool pressed) { Q_UNUSED(pressed); }
    // While only the Retrieve Remote ID window is open: the base accepts
    // votes without a poll and the bar's pump reads them.
    virtual void startRemoteLookup() {}
    // Shows the bar in front (a session starts).
    virtual void showBar() {}
    // The program ends without asking: the base stops accepting votes,
    // which stops and saves a running question.
    virtual void stopVoteIntake() {}

    // frmCommand.finishStartingQuestion: the frequency-code warning's Close
    // button lets the question of `poll` start.
    virtual void finishStartingQuestion(const std::shared_ptr<PollData> &poll) { Q_UNUSED(poll); }
    // The warning held back for `poll` was closed without its Close button:
    // that question does not start.
    virtual void questionWarningDismissed(const std::shared_ptr<PollData> &poll) { Q_UNUSED(poll); }

    // The text of the bar's answer field (frmCommand.txtAnswer).
    virtual QString answerText() { return {}; }
    // The on-the-fly window closed: the bar is shown and forgets the window.
    virtual void onTheFlyClosed() {}
    // The shown bar's frame, which a window opening must not cover; empty
    // while no bar is shown.
    virtual QRect barFrame() { return {}; }
};
