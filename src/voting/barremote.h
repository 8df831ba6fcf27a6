// What the instructor's remote needs of the command bar: its mode, the page
// on show, and its buttons pressed in code, so a press of the remote runs the
// same handler as a click. The command bar registers itself at start-up.
#pragma once

#include "support/seam.h"

#include <QtGlobal>

class BarRemote
{
public:
    virtual ~BarRemote() = default;
    // frmCommand's `mode`: -1 idle, 0 question box open, 1 question runs.
    virtual int commandMode() { return -1; }
    // The bar's visible page (0 small strip, 1 big strip).
    virtual int visiblePage() { return 0; }
    virtual void pushPlay(int page) { Q_UNUSED(page); }
    // The question box's OK.
    virtual void pushOK() {}
    // The results button.
    virtual void pushGraph(int page) { Q_UNUSED(page); }
    // The clock's add-time button.
    virtual void pushInc() {}
    // A question is confirmed, its poll made, but the frequency-code warning
    // still holds its start back: it has not been asked yet.
    virtual bool questionHeldBack() { return false; }
};
