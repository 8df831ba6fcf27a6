// The response grid's intake: every student vote recorded during a question
// is shown in the grid too. The results display registers it.
#pragma once

#include "support/seam.h"

#include <QString>

class GridVotes
{
public:
    virtual ~GridVotes() = default;
    // frmGrid.recordVote: the vote's letter and the remote's normalised ID.
    virtual void recordVote(const QString &letter, const QString &remoteId)
    {
        Q_UNUSED(letter);
        Q_UNUSED(remoteId);
    }
};
