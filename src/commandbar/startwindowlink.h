// What the command bar needs of the start windows: the Retrieve Remote ID
// window brought to the front, and closed when the bar closes (which quits
// the program). The shell registers it.
#pragma once

#include "support/seam.h"

class StartWindowLink
{
public:
    virtual ~StartWindowLink() = default;
    virtual void showAssignWindow() {}
    virtual void closeAssignWindow() {}
};
