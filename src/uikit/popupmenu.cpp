/*
 * Builds a new menu on each call, pops it up at the mouse, and maps the chosen action back to its
 * entry's position. The namespace functions go through the registered chooser, so a test can stand
 * in for the pop-up.
 */
#include "uikit/popupmenu.h"

#include <QCursor>
#include <QMenu>

int MenuChooser::choose(const QList<MenuEntry> &entries)
{
    QMenu menu;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction *action = menu.addAction(entries.at(i).text);
        // Each action carries its entry's position, which is what choose answers.
        action->setData(int(i));
        if (entries.at(i).checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    const QAction *chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : -1;
}

namespace PopupMenu {

int choose(const QList<MenuEntry> &entries)
{
    return Seam<MenuChooser>::get().choose(entries);
}

QString chooseText(const QStringList &texts)
{
    QList<MenuEntry> entries;
    for (const QString &text : texts)
        entries.append({text, QString(), false});
    const int chosen = choose(entries);
    // The index is checked against the list, so an answer outside it gives a null text, as a
    // dismissal does.
    return chosen >= 0 && chosen < texts.size() ? texts.at(chosen) : QString();
}

} // namespace PopupMenu
