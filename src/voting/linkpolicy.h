// What the program does with what the base-station link reports: every vote
// goes to the dispatcher; a lost base first stops and saves the running poll,
// then asks the instructor to retry or quit; a stop of acceptance during a
// question finishes the running poll. The composition root registers one as
// the link's events.
#pragma once

#include "basestation/linkevents.h"

namespace Voting {

class LinkPolicy : public BaseStation::LinkEvents
{
public:
    // Voting::ProcessVote, as a press of the remote (not a script's).
    void voteRead(qint32 remote, qint32 answer) override;
    // Stops the current session's running poll, if any, and saves the
    // session; nothing when there is no current session.
    void baseLost() override;
    // The "Lost connection to base!" alert: true for "Retry". "Quit", and
    // also an alert closed without a press or shown by no one (no
    // presenter), quit the program: looping on those would hang.
    bool retryLostBase() override;
    // During a question: stop the poll, save, point the results chart at it
    // and take the chart's picture, in this order; the picture is drawn and
    // stored with the poll on a worker (chartpictures.h).
    void acceptanceStopped() override;
};

} // namespace Voting
