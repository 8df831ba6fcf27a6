// What the base link and the dispatcher need of the results chart: its
// rendering of a poll, stored with the poll when the poll stops, and a
// refresh after the correct answer changed. The results display registers it.
#pragma once

#include "support/seam.h"

#include <QByteArray>

#include <functional>

class ResultsChart
{
public:
    virtual ~ResultsChart() = default;
    // Points the chart at the poll at `pollIndex` of the current session and
    // returns the work that draws its 400 x 300 rendering and encodes it as
    // JPEG: the work holds what it needs and may run on any thread (empty
    // bytes when the drawing fails). None when there is no chart window.
    virtual std::function<QByteArray()> chartPicture(int pollIndex)
    {
        Q_UNUSED(pollIndex);
        return {};
    }
    // frmHistogram.UpdateSelf.
    virtual void update() {}
};
