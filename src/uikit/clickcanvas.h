// The themed picture button used by almost every window: a stencil icon
// painted in the theme colour of its state (normal, pointer over, pressed,
// disabled), optionally in a rounded border, working as a push button, a
// toggle, a radio button or an inert picture. `push` presses it in code and
// raises the same Action as a click.
#pragma once

#include "uikit/stencil.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class ClickCanvas : public QWidget
{
    Q_OBJECT
public:
    enum Mode { PushMode = 0, ToggleMode = 1, RadioMode = 2, InertMode = -1 };

    explicit ClickCanvas(QWidget *parent = nullptr);
    // A button whose icon is the theme picture `iconName`.
    ClickCanvas(const QString &iconName, QWidget *parent);

    // --- Icon ----------------------------------------------------------------
    // A copy of the picture becomes the icon; a null picture leaves the
    // current icon in place.
    void setIcon(const QImage &picture);
    void setIcon(const QPixmap &picture);
    // The theme picture of that name; an unknown name changes nothing.
    void setIcon(const QString &name);
    QImage icon() const { return m_icon; }
    bool hasIcon() const { return !m_icon.isNull(); }

    // --- Colours (looked up afresh on every call) ----------------------------
    QColor normalColor() const;
    QColor hiliteColor() const;
    QColor clickColor() const;
    QColor disabledColor() const;
    // The colour the button paints its icon in now.
    QColor stateColor() const;

    // x and y in the parent's coordinates (those of the button's own
    // position): left <= x < left + width and top <= y < top + height.
    bool containsPoint(int x, int y) const;

    // A press in code: Action with `value` True; a push button is released
    // again afterwards unless the handler closed the window.
    void push();

    bool closing() const { return m_closing; }
    bool mouseOver() const { return mMouseOver; }

    // Lets the window veto the hover look while the pointer is inside
    // (`FalseMouseOver`): returning true means "not over the button".
    void setFalseMouseOver(std::function<bool(int x, int y)> handler) { m_falseMouseOver = std::move(handler); }

    // How often a tinted picture was composed (tests and benchmarks).
    int stencilBuilds() const { return m_cache.builds(); }

    // Put before the theme colour names the button paints in ("Button.1"
    // to "Button.4"): another family of colours.
    void setButtonClass(const QString &name) { m_buttonClass = name; }
    // How a press changes `value` (Mode); InertMode ignores presses.
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // Pressed, chosen or ticked: the button shows its click colour.
    bool value() const { return m_value; }
    void setValue(bool on) { m_value = on; }
    // The icon fills the button rather than standing centred at its size.
    void setScale(bool on) { m_scale = on; }
    // A rounded frame in "ControlBorder" round the button, filled with the
    // back colour once one is set.
    void setHasBorder(bool on) { m_hasBorder = on; }
    void setBackColor(const QColor &colour)
    {
        m_hasBackColor = true;
        m_backColor = colour;
    }

    QSize sizeHint() const override;

signals:
    void Action();
    void MouseEnter();
    void MouseExit();
    void MouseMove();
    // After the icon: the window may draw more on top.
    void Paint(QPainter *g);
    // The button's opening, once, when it is first shown.
    void Open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateHover(const QPoint &local);
    QColor themeColour(const char *suffix) const;
    // Raises Action; false when the handler closed or deleted the button's
    // window, after which the button must not be touched.
    bool raiseAction();
    void watchWindow();
    QRect iconPlace() const;

    QImage m_icon;
    QImage m_mask;
    Stencil::Cache m_cache;
    std::function<bool(int, int)> m_falseMouseOver;
    bool mMouseOver = false;
    bool m_closing = false;
    bool m_valueBeforePress = false;
    bool m_pressed = false;
    bool m_closeSeen = false;
    bool m_opened = false;
    QPointer<QWidget> m_watchedWindow;

    QString m_buttonClass;
    int m_mode = PushMode;
    bool m_value = false;
    bool m_scale = false;
    bool m_hasBorder = false;
    bool m_hasBackColor = false;
    QColor m_backColor = QColor(0, 0, 0);
};
