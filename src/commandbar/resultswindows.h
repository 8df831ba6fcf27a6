// What the command bar needs of the results windows: the chart pointed at the
// poll a question starts, shown or hidden with the results button, the grid
// emptied for the new poll, and both closed when the bar closes. The results
// display registers it.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

class ResultsWindows
{
public:
    virtual ~ResultsWindows() = default;
    // frmHistogram::setPollIndex(`pollIndex`) (a poll of the current session),
    // then the chart is redrawn.
    virtual void showPoll(qint32 pollIndex) { Q_UNUSED(pollIndex); }
    // frmHistogram.UpdateSelf: the chart window is shown or hidden to follow
    // AppState::ShowingGraph, and redrawn.
    virtual void updateChart() {}
    // frmGrid.clearVotes: the grid starts the new poll empty.
    virtual void clearGrid() {}
    // The bar's close: the grid window, then the chart window with its
    // comparison windows.
    virtual void closeGrid() {}
    virtual void closeChart() {}
};
