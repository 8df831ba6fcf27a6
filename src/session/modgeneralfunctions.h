// Module state of browser voting that the session files read and restore:
// the question counter and the answer totals of sessions read back. Whether a
// poll is anonymous is not kept here: it is the poll's own flag
// (`PollData::AnonymousPolling`). The web session's state lives in the
// browser-voting client's object. The web-voting library builds on this (it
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

qint32 &QuestionIDX();
QList<clsResponses> &RecordResponses();
bool &blnPollStart();
bool &blnAnonymousPolling();
// The open question is anonymous: the grid shows receipts without a legend,
// whatever the setting "ShowGridVotes" says (the setting itself stays).
bool &blnGridVotesHidden();

// Keeps the stored answer totals of each poll of a session read back
// (questionLine: the file's line 2; responseLines: lines 6 to 10 at indexes 1
// to 5, index 0 unused; sessionID: the session's stored ID). Entries are
// keyed by the session and the poll's place in the file, never by its title:
// a poll whose session and place already have an entry updates that entry,
// any other is appended.
void LoadResponses(const QString &questionLine, const QStringList &responseLines, const QString &sessionID);
// The same from the lines' cells: each poll's title cell (trimmed) and its
// totals, totals[k][a] for the answer code a (1 to 5).
void LoadResponses(const QStringList &titles, const std::vector<std::array<double, 6>> &totals, const QString &sessionID);
// The stored totals of the poll at `question` of the session `sessionID`
// (with or without its deleted mark, letter case ignored), or nullptr. The
// pointer lives until RecordResponses() next changes.
const clsResponses *storedResponses(const QString &sessionID, qint32 question);

// Ends the running browser question and records its final votes into the
// current session. Does nothing while no web-voting handler is registered
// (browser voting off).
void HandleStopPolling();

// Back to the state at program start (for tests).
void resetState();

} // namespace modGeneralFunctions
