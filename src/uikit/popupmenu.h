// Pop-up menus at the mouse: entries with a text, a tag and a check mark,
// built anew each time, answering the chosen entry. The menus of the windows
// go through the chooser registered here, so tests can see a menu's entries
// and pick one without a pop-up of their own.
#pragma once

#include "support/seam.h"

#include <QList>
#include <QString>
#include <QStringList>

struct MenuEntry
{
    QString text;
    QString tag;
    bool checked = false;
};

class MenuChooser
{
public:
    virtual ~MenuChooser() = default;
    // Pops the menu up at the mouse; the index of the chosen entry, or -1
    // when the menu was dismissed.
    virtual int choose(const QList<MenuEntry> &entries);
};

namespace PopupMenu {

// The chosen entry's index, or -1.
int choose(const QList<MenuEntry> &entries);
// A menu of plain texts: the chosen text, or a null text when dismissed.
QString chooseText(const QStringList &texts);

} // namespace PopupMenu
