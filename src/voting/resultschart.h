// What the base link and the dispatcher need of the results chart: its
// rendering of a poll, stored with the poll when the poll stops, and a
// refresh after the correct answer changed. The results display registers it.
#pragma once

#include "support/seam.h"

#include <QByteArray>

class ResultsChart
{
public:
    virtual ~ResultsChart() = default;
    // The chart's 400 x 300 rendering of the poll at `pollIndex` of the
    // current session, encoded as JPEG; empty when there is no chart window.
    virtual QByteArray chartPicture(int pollIndex)
    {
        Q_UNUSED(pollIndex);
        return {};
    }
    // frmHistogram.UpdateSelf.
    virtual void update() {}
};
