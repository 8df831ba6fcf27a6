#include "settings/frmprefs.h"

#include "session/currentsession.h"
#include "session/scoringsettings.h"
#include "session/sessionfolder.h"
#include "settings/prefsbindings.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/gui/modgraphics.h"
#include "support/gui/resources.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "support/variantconv.h"
#include "uikit/clickcanvas.h"
#include "uikit/dictionarycontrols.h"
#include "uikit/dictionaryutils.h"
#include "uikit/helpbutton.h"
#include "uikit/modhelp.h"
#include "uikit/popupmenu.h"
#include "uikit/winhelp.h"
#include "webvoting/courseconfig.h"
#include "webvoting/modgeneralfunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPushButton>
#include <QValidator>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QRect kPagePanel(14, 98, 700, 556);

// The rounded frame drawn around a bound field (and the Timer's drop-down
// button); it lies behind what it frames.
class FieldFrame final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(Resources::ThemeColour(QString(), QStringLiteral("ControlBorder")), 1));
        g.setBrush(Qt::white);
        g.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// Where `widget` lies in its window.
QPoint windowOrigin(const QWidget *widget)
{
    QPoint at;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        at += w->pos();
    return at;
}

Dictionary *settingsTable()
{
    return &Preferences::PrefsDictionary();
}

// Each field, by the rule of its key, refuses what it cannot hold, typed or
// pasted alike: a refused edit leaves the field as it was. A remote ID
// pasted as the Retrieve Remote ID window shows it ("#" and eight digits)
// is taken as its digits. The stored value the field shows stands, also
// where typing could not make it ("1000" points): a field judged to hold
// what it may not would let the next edit through unjudged.
class FieldRuleValidator final : public QValidator
{
public:
    FieldRuleValidator(PrefsBindings::FieldRule rule, QString key, QObject *parent)
        : QValidator(parent)
        , m_rule(rule)
        , m_key(std::move(key))
    {
    }

    State validate(QString &input, int &pos) const override
    {
        bool ok = false;
        const QString taken = PrefsBindings::fieldTakes(m_rule, input, &ok);
        if (!ok)
            return input == PrefsBindings::shownValue(*settingsTable(), m_key) ? Acceptable : Invalid;
        if (taken != input) {
            // What was dropped lay around the digits: the caret keeps its
            // place among them.
            const int dropped = int(input.indexOf(taken));
            pos = qBound(0, pos - qMax(0, dropped), int(taken.size()));
            input = taken;
        }
        return Acceptable;
    }

private:
    PrefsBindings::FieldRule m_rule;
    QString m_key;
};

QValidator *validatorFor(const PrefsBindings::Field &binding, QObject *parent)
{
    if (PrefsBindings::fieldPattern(binding.rule).isEmpty())
        return nullptr;
    return new FieldRuleValidator(binding.rule, QString::fromLatin1(binding.key), parent);
}

QString frequencyNow()
{
    return Preferences::PrefsText(QStringLiteral("Frequency1"), QStringLiteral("A"))
           + Preferences::PrefsText(QStringLiteral("Frequency2"), QStringLiteral("A"));
}

} // namespace

frmPrefs::frmPrefs()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmPrefs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings and Preferences"));
    setFixedSize(729, 701);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    QFont f = QApplication::font();
    f.setPixelSize(12);
    setFont(f);
    buildFrame();
    Event_Open();
}

frmPrefs::~frmPrefs()
{
    closeHelpWindow();
}

void frmPrefs::buildFrame()
{
    auto *heading = new ClickCanvas(QStringLiteral("SettingsAndPreferences"), this);
    heading->setObjectName(QStringLiteral("Canvas7"));
    heading->setGeometry(15, 15, 401, 31);
    heading->setMode(ClickCanvas::InertMode);
    heading->setButtonClass(QStringLiteral("H1"));
    heading->setEnabled(false);

    // Left to right: General, Registration & Export, Question & Polling,
    // Scoring; the tab with index i shows page i + 1.
    struct Tab
    {
        int index;
        const char *picture;
        QRect at;
    };
    const Tab tabs[] = {{0, "General", {74, 64, 103, 34}},
                        {3, "RegistrationExport", {180, 64, 211, 34}},
                        {1, "QuestionAndPolling", {394, 64, 219, 34}},
                        {2, "Scoring", {616, 64, 98, 34}}};
    for (const Tab &t : tabs) {
        auto *tab = new ClickCanvas(QString::fromLatin1(t.picture), this);
        tab->setObjectName(QStringLiteral("clkTab_%1").arg(t.index));
        tab->setGeometry(t.at);
        tab->setMode(ClickCanvas::RadioMode);
        tab->setButtonClass(QStringLiteral("Tab"));
        tab->setValue(t.index == 0);
        tab->setFocusPolicy(Qt::NoFocus);
        const int page = t.index + 1;
        connect(tab, &ClickCanvas::Action, this, [this, page] { selectPage(page); });
        m_tabs.insert(t.index, tab);
    }

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PagePanel1"));
    m_pages->setGeometry(kPagePanel);
    const char *names[] = {"General", "QuestionAndPolling", "Scoring", "RegistrationExport"};
    for (const char *name : names) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("page") + QString::fromLatin1(name));
        m_pages->addWidget(page);
    }
    buildGeneralPage(m_pages->widget(0));
    buildQuestionPage(m_pages->widget(1));
    buildScoringPage(m_pages->widget(2));
    buildRegistrationPage(m_pages->widget(3));
    m_pages->setCurrentIndex(0);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    cancel->setGeometry(14, 666, 80, 20);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { HandleButtonAction(Cancel); });

    auto *course = new QPushButton(QStringLiteral("Set For Course"), this);
    course->setObjectName(QStringLiteral("cmdSetForCourse"));
    course->setGeometry(380, 661, 163, 20);
    course->setDefault(true);
    connect(course, &QPushButton::clicked, this, [this] { HandleButtonAction(SetForCourse); });

    auto *session = new QPushButton(QStringLiteral("Set For This Session"), this);
    session->setObjectName(QStringLiteral("cmdSetForSession"));
    session->setGeometry(555, 661, 154, 20);
    session->setAutoDefault(false);
    connect(session, &QPushButton::clicked, this, [this] { HandleButtonAction(SetForSession); });
}

// --- Building the pages (window coordinates) ----------------------------------

void frmPrefs::place(QWidget *widget, const QRect &at)
{
    widget->setGeometry(at.translated(-windowOrigin(widget->parentWidget())));
}

QWidget *frmPrefs::group(QWidget *parent, const QRect &at)
{
    // One exclusive radio group per key: the buttons of a key share this
    // parent and nothing else does.
    auto *g = new QWidget(parent);
    place(g, at);
    return g;
}

QLabel *frmPrefs::label(QWidget *parent, const QString &text, const QRect &at, int style)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    place(l, at);
    l->setAlignment((style & 8 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    QFont f = font();
    if (style & 1)
        f.setBold(true);
    if (style & 2)
        f.setPixelSize(10);
    l->setFont(f);
    l->setWordWrap(style & 4);
    return l;
}

void frmPrefs::separator(QWidget *parent, const QRect &at)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    place(line, at);
}

void frmPrefs::helpButton(QWidget *parent, const QString &name, const QRect &at, const QString &topic)
{
    auto *button = new HelpButton(parent);
    button->setObjectName(name);
    place(button, at);
    connect(button, &HelpButton::Action, this, [topic] { modHelp::showHelp(topic); });
}

DictionaryRadioButton *frmPrefs::radio(QWidget *parent, int index, const QRect &at)
{
    const PrefsBindings::Radio *binding = nullptr;
    for (const PrefsBindings::Radio &r : PrefsBindings::radios()) {
        if (r.index == index)
            binding = &r;
    }
    Q_ASSERT(binding);
    auto *button = new DictionaryRadioButton(QString::fromUtf8(binding->caption), parent);
    button->setObjectName(QStringLiteral("optPref_%1").arg(index));
    place(button, at);
    button->bind(QString::fromLatin1(binding->key), QString::fromUtf8(binding->value),
                 QString::fromLatin1(binding->fallback));
    button->setSourceDictionary(settingsTable);
    if (!binding->shown) {
        button->hide();
        button->setEnabled(false);
    }
    const QString key = button->dictionaryKey();
    connect(button, &DictionaryRadioButton::Action, this, [this, key] { applyRules(key); });
    m_optPref.insert(index, button);
    return button;
}

QWidget *frmPrefs::frame(QWidget *parent, int index, const QRect &at)
{
    auto *f = new FieldFrame(parent);
    f->setObjectName(QStringLiteral("cvsBorder_%1").arg(index));
    place(f, at);
    m_cvsBorder.insert(index, f);
    return f;
}

DictionaryEditField *frmPrefs::field(QWidget *parent, int index, const QRect &at, int frameIndex,
                                     const QRect &frameAt)
{
    const PrefsBindings::Field *binding = nullptr;
    for (const PrefsBindings::Field &f : PrefsBindings::fields()) {
        if (f.index == index)
            binding = &f;
    }
    Q_ASSERT(binding);
    if (frameIndex >= 0)
        frame(parent, frameIndex, frameAt);
    auto *edit = new DictionaryEditField(parent);
    edit->setObjectName(QStringLiteral("txtPref_%1").arg(index));
    place(edit, at);
    edit->bind(QString::fromLatin1(binding->key), QString::fromLatin1(binding->fallback));
    edit->setSourceDictionary(settingsTable);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (QValidator *v = validatorFor(*binding, edit))
        edit->setValidator(v);
    edit->installEventFilter(this);
    connect(edit, &DictionaryEditField::TextChange, this, [this, edit] { fitTextSize(edit); });
    m_txtPref.insert(index, edit);
    return edit;
}

bool frmPrefs::eventFilter(QObject *watched, QEvent *event)
{
    // The field that last had the focus or a click gets it back after a
    // click on the window's background.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        if (auto *edit = qobject_cast<DictionaryEditField *>(watched))
            m_focusControl = edit;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Opening -----------------------------------------------------------------

void frmPrefs::Event_Open()
{
    // The controls load now, all at once, rather than page by page as each
    // is first shown; loading writes nothing.
    for (DictionaryRadioButton *b : std::as_const(m_optPref))
        b->open();
    for (DictionaryEditField *e : std::as_const(m_txtPref))
        e->open();
    showLoadedValues();
    for (const QString &key : {QStringLiteral("TimerMode"), QStringLiteral("SessionPoints"), QStringLiteral("ShowGrid")})
        applyRules(key);

    if (DictionaryEditField *course = m_txtPref.value(7)) {
        course->setFocus();
        m_focusControl = course;
    }
    m_startFreq = frequencyNow();
    m_cancelCopy = DictionaryUtils::dictionaryCopy(settingsTable());

    // The course-management advanced setting: kept as it is stored while
    // the integration wizard lies beside the program, "0" otherwise; a
    // commit saves it.
    const QDir root(AppInfo::rootFolder());
    const bool wizard = QFileInfo::exists(root.filePath(QStringLiteral("Cms Zentrel wizard.app")))
                        && QFileInfo::exists(root.filePath(QStringLiteral("Cms_Wizard.xml")));
    m_zentrelRow = 0;
    if (wizard) {
        bool bad = false;
        const QVariant stored = settingsTable()->value(QStringLiteral("Zentrel"));
        m_zentrelRow = PrefsBindings::zentrelRow(stored, &bad);
        if (bad)
            LogFileUtils::LogAction(PrefsBindings::badValueLog(QStringLiteral("Zentrel"), stored, QStringLiteral("0")));
    }

    if (m_setup)
        m_setup->setEnabled(QFileInfo::exists(modGeneralFunctions::GetXmlFile()));
    modGraphics::MoveToCenter(this);
}

void frmPrefs::showLoadedValues()
{
    const Dictionary &table = *settingsTable();
    for (const QString &key : PrefsBindings::radioKeys()) {
        bool bad = false;
        const QString shown = PrefsBindings::shownValue(table, key, &bad);
        if (bad)
            LogFileUtils::LogAction(PrefsBindings::badValueLog(key, table.value(key), shown));
        for (const PrefsBindings::Radio &r : PrefsBindings::radiosOf(key)) {
            DictionaryRadioButton *b = m_optPref.value(r.index);
            const bool tick = PrefsBindings::radioValue(r).compare(shown, Qt::CaseInsensitive) == 0;
            if (!b || b->isChecked() == tick)
                continue;
            // Showing only: a tick set here stores nothing.
            const QSignalBlocker block(b);
            b->setAutoExclusive(false);
            b->setChecked(tick);
            b->setAutoExclusive(true);
        }
    }
    for (const PrefsBindings::Field &f : PrefsBindings::fields()) {
        const QString key = QString::fromLatin1(f.key);
        DictionaryEditField *edit = m_txtPref.value(f.index);
        bool bad = false;
        const QString shown = PrefsBindings::shownValue(table, key, &bad);
        if (bad)
            LogFileUtils::LogAction(PrefsBindings::badValueLog(key, table.value(key), shown));
        if (edit->text() != shown) {
            // Showing only: the stored value stays as it is ("#4453AABD"
            // shows as its digits) until the instructor edits the field.
            const QSignalBlocker block(edit);
            edit->setText(shown);
        }
        edit->setCursorPosition(0);
        fitTextSize(edit);
    }
}

void frmPrefs::applyRules(const QString &key)
{
    const Dictionary &table = *settingsTable();
    const auto is = [&table](const char *k, const char *v) {
        return PrefsBindings::shownValue(table, QString::fromLatin1(k)).compare(QString::fromLatin1(v), Qt::CaseInsensitive)
               == 0;
    };
    if (key.compare(QStringLiteral("TimerMode"), Qt::CaseInsensitive) == 0) {
        const bool down = is("TimerMode", "Down");
        for (QWidget *w : {static_cast<QWidget *>(m_txtPref.value(1)), static_cast<QWidget *>(m_timerButton),
                           m_cvsBorder.value(10)}) {
            if (w)
                w->setEnabled(down);
        }
    } else if (key.compare(QStringLiteral("SessionPoints"), Qt::CaseInsensitive) == 0) {
        const bool max = is("SessionPoints", "Max");
        for (QWidget *w : {static_cast<QWidget *>(m_txtPref.value(5)), m_cvsBorder.value(1)}) {
            if (w)
                w->setEnabled(max);
        }
    } else if (key.compare(QStringLiteral("ShowGrid"), Qt::CaseInsensitive) == 0) {
        const bool grid = VariantConv::toBool(PrefsBindings::shownValue(table, QStringLiteral("ShowGrid")));
        for (int index : {19, 20}) {
            if (DictionaryRadioButton *b = m_optPref.value(index))
                b->setEnabled(grid);
        }
    }
}

void frmPrefs::fitTextSize(DictionaryEditField *edit)
{
    // The largest size from 18 down to 11 at which the text fits, else 10.
    QFont f = edit->font();
    const QString text = edit->displayText();
    int size = 18;
    for (;;) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= edit->width() - 4)
            break;
        --size;
        if (size <= 10)
            break;
    }
    f.setPixelSize(size);
    edit->setFont(f);
}

void frmPrefs::chooseTimer()
{
    if (!m_timerButton || !m_timerButton->isEnabled())
        return;
    const QString choice = PopupMenu::chooseText(PrefsBindings::timerChoices());
    if (!choice.isNull())
        m_txtPref.value(1)->setText(choice);
}

// --- Pages and the help popup --------------------------------------------------

int frmPrefs::currentPage() const
{
    return m_pages->currentIndex() + 1;
}

void frmPrefs::selectPage(int page)
{
    if (page < 1 || page > 4)
        return;
    // The keyboard focus stays where it was, also in a field of the page
    // that goes: hiding that page would hand it to a field of the new one.
    const QPointer<QWidget> kept = focusWidget();
    m_pages->setCurrentIndex(page - 1);
    if (kept && focusWidget() != kept)
        kept->setFocus(Qt::OtherFocusReason);
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        it.value()->setValue(it.key() == page - 1);
        it.value()->update();
    }
}

void frmPrefs::showSample(int which)
{
    closeHelpWindow();
    const QPixmap picture = Resources::ThemePicture(QString(), which == 0 ? QStringLiteral("GridNoVoteFull")
                                                                           : QStringLiteral("GridVoteFull"));
    if (picture.isNull())
        return;
    auto *popup = new winHelp(picture.toImage());
    m_helpWindow = popup;
    const QPoint pointer = QCursor::pos();
    popup->move(pointer.x() - popup->width() / 2, pointer.y() - popup->height() - 20);
    popup->show();
}

void frmPrefs::closeHelpWindow()
{
    if (m_helpWindow) {
        m_helpWindow->close();
        m_helpWindow = nullptr;
    }
}

void frmPrefs::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        closeHelpWindow();
}

void frmPrefs::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    if (m_focusControl)
        m_focusControl->setFocus();
}

// --- General page's actions ------------------------------------------------------

void frmPrefs::resetCommandBar()
{
    // The same two keys, in the same order and form, as the bar saves when
    // it is moved: where it places itself when it is next made.
    Preferences::PrefsSaveSingleValue(QStringLiteral("CommandBarTop"), 22);
    Preferences::PrefsSaveSingleValue(QStringLiteral("CommandBarLeft"), 0);
    if (m_winFrom)
        m_winFrom->move(0, 22);
    // Single saves reach the file a moment later; the instructor asked for
    // this one and is told whether it is there, so it is written now, as
    // Set For Course writes.
    if (Preferences::flush()) {
        DialogUtils::ShowMessage(QStringLiteral("Reset Successful"), QStringLiteral("Tallix"), this,
                                 QStringLiteral("Location of Tallix command bar reset successfully"));
        return;
    }
    LogFileUtils::LogAction(QStringLiteral("Settings window: the command bar's start position was not saved"));
    DialogUtils::ShowMessage(
        QStringLiteral("The command bar's start position was not saved."), QStringLiteral("Tallix"), this,
        (m_winFrom ? QStringLiteral("The command bar was moved to the top left corner of the screen, but Tallix could "
                                    "not write its settings file. ")
                   : QStringLiteral("Tallix could not write its settings file. "))
            + QStringLiteral("The next time Tallix starts, the command bar may appear where it was before."));
}

bool frmPrefs::setupEnabled() const
{
    return m_setup && m_setup->isEnabled();
}

void frmPrefs::openBrowserVotingSetup()
{
    // The course is the one named in this window, typed or loaded, whether
    // or not a button has committed the name yet; with the field empty, the
    // current course.
    const DictionaryEditField *nameField = m_txtPref.value(7);
    QString course = nameField ? nameField->text().trimmed() : QString();
    if (course.isEmpty())
        course = modGeneralFunctions::webState().strCurrentCourseName.trimmed();
    if (course.isEmpty()) {
        DialogUtils::ShowMessage(QStringLiteral("Set Preferences"), QStringLiteral("Set Preferences"), this,
                                 QStringLiteral("Before enabling your Nimbra please enter your course's name under "
                                                "Course Name"));
        return;
    }
    const QString config = SessionFolder::filePath(QStringLiteral("config.csv"));
    if (!QFileInfo(SessionFolder::path()).isDir() || !QFileInfo(config).isFile()) {
        DialogUtils::ShowMessage(QStringLiteral("Set Preferences"), QStringLiteral("Set Preferences"), this,
                                 QStringLiteral("Before enabling your Nimbra please set the preferences for your course"));
        return;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&frmPrefs::registrationRequested))) {
        LogFileUtils::LogAction(QStringLiteral("Settings window: the instructor registration is not available"));
        return;
    }
    const bool on = modGeneralFunctions::CheckConfigFile(config);
    // The registration registers the current course: this window's name
    // while it runs. The window's buttons settle the current name after.
    QString &current = modGeneralFunctions::webState().strCurrentCourseName;
    const QString before = current;
    current = course;
    hide();
    emit registrationRequested(config, on);
    current = before;
    show();
    raise();
    activateWindow();
}

// --- Commit and cancel ----------------------------------------------------------

void frmPrefs::storeShownValues()
{
    // What the window shows is what a commit leaves in use: a key the table
    // lacks takes the value the window showed for it (a count-down of
    // "00:30", one point for the correct answer), where the program's own
    // readers would take something else in its absence; a bad value is
    // replaced by what was shown in its place. Values some reader takes
    // stay as they are, and so does an entry of the settings file that
    // the table lacks only because its value does not fit its declared
    // type: the window cannot show it, and it stays as stored until the
    // instructor sets the control.
    Dictionary &table = *settingsTable();
    for (const QString &key : PrefsBindings::boundKeys()) {
        bool bad = false;
        const QString shown = PrefsBindings::shownValue(table, key, &bad);
        if (table.hasKey(key) && !bad)
            continue;
        if (!table.hasKey(key) && Preferences::PrefsKeptAsStored(key)) {
            LogFileUtils::LogAction(
                QStringLiteral("Settings window: \"%1\" kept as the settings file holds it, which is not of its type").arg(key));
            continue;
        }
        if (bad)
            LogFileUtils::LogAction(QStringLiteral("Settings window: \"%1\" stored as \"%2\"").arg(
                key, key.compare(QStringLiteral("WebCode"), Qt::CaseInsensitive) == 0 ? QStringLiteral("...") : shown));
        table.setValue(key, shown);
    }
}

void frmPrefs::restoreBoundKeys()
{
    // Only what this window edits goes back: keys other windows wrote
    // meanwhile (the bar's position, a registration's switch) stay.
    Dictionary &table = *settingsTable();
    QStringList keys = PrefsBindings::boundKeys();
    keys.append(QStringLiteral("Zentrel"));
    for (const QString &key : std::as_const(keys)) {
        if (m_cancelCopy.hasKey(key))
            table.setValue(key, m_cancelCopy.value(key));
        else
            table.remove(key);
    }
}

void frmPrefs::HandleButtonAction(int action)
{
    if (m_closingByButton)
        return;
    const QString zentrel = QString::number(m_zentrelRow);
    switch (action) {
    case SetForCourse: {
        storeShownValues();
        Preferences::PrefsSetValue(QStringLiteral("Zentrel"), zentrel);
        QString why;
        if (!Preferences::PrefsSave(&why)) {
            // Nothing is taken back: the changes stay in use and in the
            // window, for another try or for this session only.
            DialogUtils::ShowMessage(
                QStringLiteral("Your settings were not saved for the course."), QStringLiteral("Set For Course"), this,
                QStringLiteral("Tallix could not write its settings file:\n%1\n\nYour changes are still in the window "
                               "and in use. Press Set For Course again once the cause is mended, or Set For This "
                               "Session to use them until Tallix quits.")
                    .arg(why));
            return;
        }
        Preferences::PrefsRevert();
        break;
    }
    case SetForSession:
        storeShownValues();
        Preferences::PrefsSaveSingleValue(QStringLiteral("Zentrel"), zentrel);
        break;
    default:
        restoreBoundKeys();
        break;
    }
    hide();
    if (action == SetForCourse || action == SetForSession) {
        if (const auto session = Voting::CurrentSession(false)) {
            // As a session made now would read them: the points the window
            // showed, fraction and all.
            session->participationRequirement = ScoringSettings::participationRequirement();
            session->participationPoints = ScoringSettings::participationPoints();
        }
        modGeneralFunctions::webState().strCurrentCourseName = Preferences::PrefsText(QStringLiteral("CourseName"), QString());
    }
    m_closingByButton = true;
    close();
}

void frmPrefs::reject()
{
    HandleButtonAction(Cancel);
}

void frmPrefs::closeEvent(QCloseEvent *event)
{
    if (!m_closingByButton) {
        // The window has no close box: a close from the window manager
        // counts as Cancel.
        event->ignore();
        QTimer::singleShot(0, this, [this] { HandleButtonAction(Cancel); });
        return;
    }
    event->accept();
    if (m_closed)
        return;
    m_closed = true;
    closeHelpWindow();
    emit closing();
    // Without an opener the composition root brings the welcome window back
    // on `closing`.
    if (m_winFrom)
        m_winFrom->show();
}

bool frmPrefs::frequencyCodeChanged() const
{
    return frequencyNow().compare(m_startFreq, Qt::CaseInsensitive) != 0;
}

QStringList frmPrefs::changedKeys() const
{
    const Dictionary &table = *settingsTable();
    const auto same = [](const QVariant &a, const QVariant &b) {
        return VariantConv::toText(a).compare(VariantConv::toText(b), Qt::CaseInsensitive) == 0;
    };
    QStringList keys;
    for (const Dictionary::Entry &e : m_cancelCopy.entries()) {
        if (!keys.contains(e.key, Qt::CaseInsensitive) && (!table.hasKey(e.key) || !same(table.value(e.key), e.value)))
            keys.append(e.key);
    }
    for (const Dictionary::Entry &e : table.entries()) {
        if (!keys.contains(e.key, Qt::CaseInsensitive)
            && (!m_cancelCopy.hasKey(e.key) || !same(m_cancelCopy.value(e.key), e.value)))
            keys.append(e.key);
    }
    return keys;
}
