// What the program does with what the base-station link reports: every vote
// goes to the dispatcher; a lost base first stops and keeps the running
// question, then asks the instructor to retry or quit; a base back after a
// loss has whatever took votes without a question take them again; a stop
// of acceptance during a question finishes the running poll. The
// composition root registers one as the link's events.
#pragma once

#include "basestation/linkevents.h"

#include <functional>
#include <memory>

class Lecture;

namespace Voting {

// The end of a running question, whatever ended it (the base's stop, a lost
// base, the program's end without a base): the session's current poll
// stops, the session is saved, the results chart is pointed at the poll and
// its picture is taken, in this order; the picture is drawn and stored with
// the poll on a worker (chartpictures.h).
void finishQuestion(const std::shared_ptr<Lecture> &session);

class LinkPolicy : public BaseStation::LinkEvents
{
public:
    // Voting::ProcessVote, as a press of the remote (not a script's).
    void voteRead(qint32 remote, qint32 answer) override;
    // Finishes the current session's running question, if any
    // (finishQuestion), else saves the session; nothing when there is no
    // current session.
    void baseLost() override;
    // The "Lost connection to base!" alert: true for "Retry". "Quit", and
    // also an alert closed without a press or shown by no one (no
    // presenter), quit the program: looping on those would hang.
    bool retryLostBase() override;
    // Runs the work set with onBaseBack right after the step in which the
    // base came back, once its finder has the base in hand.
    void baseBack() override;
    // During a question: finishQuestion.
    void acceptanceStopped() override;

    // What a base back after a loss is to start again (the composition
    // root's: roll call's or the remote look-up's acceptance of votes).
    void onBaseBack(std::function<void()> resume) { m_resume = std::move(resume); }

private:
    std::function<void()> m_resume;
};

} // namespace Voting
