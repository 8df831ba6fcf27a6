// What the command bar needs of the start windows: the Retrieve Remote ID
// window brought to the front, and closed when the bar closes (which quits
// the program); the frequency-code warning that holds a question's start
// back; and the on-the-fly question window, whose fields the bar reads and
// writes by name. The shell registers it.
#pragma once

#include "session/polldata.h"
#include "support/seam.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class QWidget;

class StartWindowLink
{
public:
    virtual ~StartWindowLink() = default;
    virtual void showAssignWindow() {}
    virtual void closeAssignWindow() {}

    // A new frequency-code warning for `poll`, shown; its Close button
    // starts the question (CommandBarLink::finishStartingQuestion). The
    // window, or nullptr when none could be made.
    virtual QWidget *showFrequencyWarning(const std::shared_ptr<PollData> &poll)
    {
        Q_UNUSED(poll);
        return nullptr;
    }

    // A new on-the-fly question window, opened (shown), or nullptr.
    virtual QWidget *makeOnTheFlyWindow() { return nullptr; }
    // Its fields, by name: the title (txtTitle) and the answer (txtAnswer).
    virtual QString onTheFlyTitle(QWidget *window)
    {
        Q_UNUSED(window);
        return {};
    }
    virtual QString onTheFlyAnswer(QWidget *window)
    {
        Q_UNUSED(window);
        return {};
    }
    virtual void setOnTheFlyAnswer(QWidget *window, const QString &text)
    {
        Q_UNUSED(window);
        Q_UNUSED(text);
    }
};
