// What the command bar needs of browser voting: whether a web session is
// open (the function menu's entries), the question's announcement, the 2 s
// browser-vote tick, the answer totals after a save, the start of the
// program's end (before its last save) and the web session's end when the
// bar closes the program. The composition root registers the
// browser-voting client's object; with none registered nothing happens.
#pragma once

#include "support/seam.h"

#include <QString>

class WebVotingLink
{
public:
    virtual ~WebVotingLink() = default;
    // Browser voting is on and a web session is open.
    virtual bool inWebSession() { return false; }
    virtual void announceQuestion() {}
    // Records the browser votes fetched since the last tick and starts the
    // next fetch; the number of votes recorded.
    virtual int voteTick() { return 0; }
    virtual void postTotals() {}
    // The program is quitting: the bound of the last calls to the service
    // counts from now, before the save of the question that quitting stops.
    virtual void programEnding() {}
    virtual void endSession() {}
    // Calls to the service keep failing, the web session could not be
    // opened, or students' votes are refused: the bar shows its small marker.
    virtual bool inTrouble() { return false; }
    // The marker's tooltip: what failed, why and what to do, in plain words.
    virtual QString troubleText() { return QString(); }
};
