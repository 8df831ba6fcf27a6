// The "Student Login Status" window of a browser-voting session: seven
// headed columns over a list of the students' logins. The service offers no
// login data, so the list stays empty.
#pragma once

#include <QWidget>

class QPushButton;
class QTreeWidget;

class winLoginStatus : public QWidget
{
    Q_OBJECT

public:
    explicit winLoginStatus(QWidget *parent = nullptr);

    // Prepares the list afresh: no rows, the seven headings, the widths.
    void Event_Open();

    // The headings, in column order.
    QStringList headings() const;
    int rowCount() const;
    // The column widths as per cent of the list's width.
    static QList<int> columnPercents();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();
    void applyColumnWidths();

    QTreeWidget *lstLoginStatus = nullptr;
    QPushButton *cmdClose = nullptr;
};
