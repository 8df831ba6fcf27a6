#include "shell/main/wiring.h"

#include "commandbar/frmcommand.h"
#include "webvoting/gui/winloginstatus.h"

#include <QPointer>

namespace Wiring {
namespace {

// The bar's one login status window: opened by its "Student Login Status"
// entry, prepared afresh at each opening, shown modally. Owned by the bar.
class LoginStatusOpener final : public QObject
{
public:
    explicit LoginStatusOpener(frmCommand *bar)
        : QObject(bar)
    {
        setObjectName(QStringLiteral("loginStatusOpener"));
        connect(bar, &frmCommand::loginStatusRequested, this, &LoginStatusOpener::open);
    }

    void open()
    {
        if (!m_window) {
            m_window = new winLoginStatus();
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_window->setWindowModality(Qt::ApplicationModal);
            m_window->Event_Open();
        }
        m_window->show();
        m_window->raise();
    }

    ~LoginStatusOpener() override { delete m_window.data(); }

private:
    QPointer<winLoginStatus> m_window;
};

} // namespace

void connectBarToWebVoting(frmCommand *bar)
{
    if (!bar->findChild<LoginStatusOpener *>(QStringLiteral("loginStatusOpener"), Qt::FindDirectChildrenOnly))
        new LoginStatusOpener(bar);
}

} // namespace Wiring
