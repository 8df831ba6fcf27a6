// What the link tells the layer above it: each vote read from the base, in
// the order read, that the base is gone or back, or that acceptance has
// stopped.
// What follows (recording votes, saving the session, asking the instructor)
// is that layer's business; the voting library fills this seam.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

namespace BaseStation {

class LinkEvents
{
public:
    virtual ~LinkEvents() = default;
    // One vote, handed on once, oldest first, on the window thread.
    virtual void voteRead(qint32 remote, qint32 answer)
    {
        Q_UNUSED(remote);
        Q_UNUSED(answer);
    }
    // The base went away; the votes read before are handed on already.
    // Called once per loss, before the first retryLostBase().
    virtual void baseLost() {}
    // The base is still gone: true to look for it once more, false to give
    // up (the link then quits and finds no base until it is reset).
    virtual bool retryLostBase() { return false; }
    // The base is back after a loss: found by the look-up after a "Retry"
    // and set up anew, which ended its acceptance of votes. Called once per
    // loss, inside the look-up that found it, once the loss's alert is over
    // (the look-up answers with the base again).
    virtual void baseBack() {}
    // A waited-for or asked stop of acceptance succeeded and its last votes
    // are handed on.
    virtual void acceptanceStopped() {}
};

} // namespace BaseStation
