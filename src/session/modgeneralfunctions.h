// The command bar's polling flags, and the reading of a session file's
// stored answer totals. Whether a poll is anonymous is not kept here: it is
// the poll's own flag (`PollData::AnonymousPolling`). The web session's
// state lives in the browser-voting client's object. The web-voting library builds on this (it
// depends on the session, not the other way) and registers the real
// question-end step as its StopPollingHandler.
#pragma once

#include "session/polldata.h"
#include "support/seam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The browser-voting client's question end, run first by every save.
class StopPollingHandler
{
public:
    virtual ~StopPollingHandler() = default;
    virtual void handleStopPolling() {}
};

namespace modGeneralFunctions {

// The command bar's polling state, one per run (a part of ProgramState).
// The question counter and the stored totals are facts of one session and
// live in it (`Lecture::QuestionIDX`, `Lecture::RecordResponses`).
struct State
{
    // A question is open (between the play press and the stop).
    bool blnPollStart = false;
    // Anonymous polling is armed for the next question.
    bool blnAnonymousPolling = false;
    // The open question is anonymous: the grid shows receipts without a
    // legend, whatever the setting "ShowGridVotes" says (the setting itself
    // stays).
    bool blnGridVotesHidden = false;
};
State &state();

// The stored answer totals of each poll of a session file (questionLine:
// the file's line 2; responseLines: lines 6 to 10 at indexes 1 to 5, index 0
// unused; sessionID: the session's stored ID), one entry per poll in the
// file's order.
QList<clsResponses> LoadResponses(const QString &questionLine, const QStringList &responseLines,
                                  const QString &sessionID);
// The same from the lines' cells: each poll's title cell (trimmed) and its
// totals, totals[k][a] for the answer code a (1 to 5).
QList<clsResponses> LoadResponses(const QStringList &titles, const std::vector<std::array<double, 6>> &totals,
                                  const QString &sessionID);

// Ends the running browser question and records its final votes into the
// current session. Does nothing while no web-voting handler is registered
// (browser voting off).
void HandleStopPolling();

} // namespace modGeneralFunctions
