// What the vote dispatcher needs of roll call: while it runs, the students'
// presses A to E go to it. The roll-call window registers it.
#pragma once

#include "support/seam.h"

#include <QString>

class RollCallVotes
{
public:
    virtual ~RollCallVotes() = default;
    // One press (answer 1..5) of a student's remote, its ID normalised.
    virtual void processVote(qint32 answer, const QString &remoteID)
    {
        Q_UNUSED(answer);
        Q_UNUSED(remoteID);
    }
};
