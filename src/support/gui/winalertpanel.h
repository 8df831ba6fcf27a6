// The program's own alert windows (icon, bold heading, the rest in smaller
// type, one to three buttons) and the presenter that shows them for the core
// DialogUtils calls. The application installs WidgetPresenter at start-up.
#pragma once

#include "support/dialogutils.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <array>

class QLabel;
class QPushButton;
class QScrollArea;

namespace DialogUtils {

// The icon every alert shows; null until the application sets one.
QPixmap alertIcon();
void setAlertIcon(const QPixmap &icon);

// Shows the real windows: alerts as winAlertPanel / winAlertSheet, messages
// as the toolkit's standard message box, the error box with its report.
// It knows the boxes it has up, so that closeBoxes reaches each of them.
class WidgetPresenter : public Presenter
{
public:
    int runAlert(const AlertRequest &request) override;
    void showMessage(const QString &message, const QString &title, QObject *parent,
                     const QString &explanation) override;
    void errorBox(const QString &message, QObject *parent) override;
    void plainMessage(const QString &message) override;
    void closeBoxes() override;

private:
    // Runs the box's own event loop until it is closed.
    void runBox(QDialog &box);

    QList<QPointer<QDialog>> m_up; // the boxes up, the innermost last
};

} // namespace DialogUtils

// The alert as a modal floating window. Sizes are in pixels; font sizes are
// pixel sizes, so the layout holds whatever the screen's resolution.
class winAlertPanel : public QDialog
{
    Q_OBJECT

public:
    explicit winAlertPanel(QWidget *parent = nullptr);

    // The button that closed the window, 1 to 3; 0 until one is pressed.
    int clickedButton() const { return ButtonClicked; }
    // The icon drawn; null until set (the opening step takes the alert icon).
    const QPixmap &icon() const { return Icon; }

    void setTitle(const QString &title);
    // Empty texts hide their buttons; an empty first one becomes "OK".
    void setButtons(const QString &button1, const QString &button2, const QString &button3);
    // Splits the heading (up to the first blank line) from the rest and sizes
    // the window to both; past the screen's free height the text scrolls.
    void setMessage(const QString &message);
    void setIcon(const QPixmap &icon);

    // Presses a button as a click does.
    void cmdButton_Action(int index);

    // Layout sizes.
    static constexpr int HeadingPixelSize = 12;
    static constexpr int RestPixelSize = 11;

protected:
    winAlertPanel(QWidget *parent, bool sheet);
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void Event_Open();
    // The tallest the box may be on its screen.
    int maximumBoxHeight() const;

    int ButtonClicked = 0;
    QPixmap Icon;
    bool m_sheet = false;
    // The controls, each under its object name (tests find them by it):
    // lblMessage1 and 2, cmdButton1 to 3 (indexed from 1 as the layout
    // numbers them) and Canvas1, the icon.
    std::array<QLabel *, 3> m_lblMessage{};
    std::array<QPushButton *, 4> m_cmdButton{};
    QWidget *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr; // made for a text too tall for the screen
};

// The same alert as a sheet of its parent window.
class winAlertSheet : public winAlertPanel
{
    Q_OBJECT

public:
    explicit winAlertSheet(QWidget *parent = nullptr);
};
