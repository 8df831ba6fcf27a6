// What the roll-call window needs of the command bar: its register buttons
// shown pressed while roll call runs, and the bar's vote pump running so
// that the students' presses are read. The command bar registers it.
#pragma once

#include "support/seam.h"

class RollCallBar
{
public:
    virtual ~RollCallBar() = default;
    // frmCommand.setRegButtonValue: both register buttons pressed or not.
    virtual void setRegisterPressed(bool pressed) { Q_UNUSED(pressed); }
    // Redraws the bar.
    virtual void refresh() {}
    // The bar joins the heartbeat, whose steps read the base's votes.
    virtual void startVotePump() {}
};
