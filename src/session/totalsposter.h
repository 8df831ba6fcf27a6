// The last step of every completed save: the command bar's hidden "Post
// Totals" button, which sends the answer totals to the browser-voting
// service. The command bar registers it.
#pragma once

#include "support/seam.h"

class TotalsPoster
{
public:
    virtual ~TotalsPoster() = default;
    virtual void postTotals() {}
};
