/*
 * Builds the "Student Login Status" window and keeps its layout. Event_Open resets the list to
 * seven empty headed columns. Every resize re-places the list and Close, then recomputes the
 * column widths from columnPercents(), so the widths follow the list, not a user's drags. Each
 * close is reported through closed().
 */
#include "webvoting/gui/winloginstatus.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

// Qt::Window makes this a top-level window even when it has a parent.
winLoginStatus::winLoginStatus(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("winLoginStatus"));
    setWindowTitle(QStringLiteral("Student Login Status"));
    resize(504, 258);
    setMinimumSize(64, 64);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    lstLoginStatus = new QTreeWidget(this);
    lstLoginStatus->setObjectName(QStringLiteral("lstLoginStatus"));
    lstLoginStatus->setRootIsDecorated(false);
    lstLoginStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    lstLoginStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstLoginStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Thin dotted lines between the columns.
    lstLoginStatus->setStyleSheet(QStringLiteral("QHeaderView::section { border-right: 1px dotted gray; }"));

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    placeControls();
}

void winLoginStatus::Event_Open()
{
    // clear() removes every row, and the columns and headings are set again, so each call gives
    // the same empty seven-column list.
    lstLoginStatus->clear();
    lstLoginStatus->setHeaderHidden(false);
    lstLoginStatus->setColumnCount(7);
    lstLoginStatus->setHeaderLabels({QStringLiteral("SrNo"), QStringLiteral("First Name"),
                                     QStringLiteral("Middle Name"), QStringLiteral("Last Name"),
                                     QStringLiteral("Status"), QStringLiteral("Login Date \\ Time"),
                                     QStringLiteral("Logout Date \\ Time")});
    lstLoginStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstLoginStatus->header()->setSectionResizeMode(QHeaderView::Interactive);
    lstLoginStatus->header()->setStretchLastSection(false);
    applyColumnWidths();
}

QList<int> winLoginStatus::columnPercents()
{
    return {20, 40, 40, 40, 40, 40, 40};
}

void winLoginStatus::applyColumnWidths()
{
    // The percents add up to 260, so the columns overflow the list and the horizontal scroll bar
    // appears. For an inner width of 460, column 0 gets 92 and each other column gets 184, rounded
    // down by integer division.
    const int listWidth = lstLoginStatus->width() - 2 * lstLoginStatus->frameWidth();
    const QList<int> percents = columnPercents();
    for (int column = 0; column < lstLoginStatus->columnCount() && column < percents.size(); ++column)
        lstLoginStatus->setColumnWidth(column, listWidth * percents.at(column) / 100);
}

QStringList winLoginStatus::headings() const
{
    QStringList texts;
    const QTreeWidgetItem *header = lstLoginStatus->headerItem();
    for (int column = 0; column < lstLoginStatus->columnCount(); ++column)
        texts << header->text(column);
    return texts;
}

int winLoginStatus::rowCount() const
{
    return lstLoginStatus->topLevelItemCount();
}

void winLoginStatus::placeControls()
{
    // The list keeps its margins to all four edges; Close keeps its place in
    // the bottom-right corner.
    lstLoginStatus->setGeometry(20, 14, width() - 40, height() - 69);
    // At the starting size of 504 by 258, the list is 464 by 189 at (20, 14) and Close sits at
    // (404, 222).
    cmdClose->setGeometry(width() - 100, height() - 36, 80, 23);
}

void winLoginStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Controls are placed first because the widths read the list's new width.
    placeControls();
    applyColumnWidths();
}

void winLoginStatus::keyPressEvent(QKeyEvent *event)
{
    // Return and Escape do not press Close.
    event->ignore();
}

void winLoginStatus::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Emitted after the base handling, for every close event that reaches this window.
    emit closed();
}
