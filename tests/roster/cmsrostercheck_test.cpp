// The warning about a missing course-system export and the file that
// remembers the system last warned about.
#include "roster/previouscms.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"

#include "session/atomicwrite.h"
#include "support/dialogutils.h"

#include <QFileInfo>
#include <gtest/gtest.h>

class RosterCheckTest : public CourseTest
{
protected:
    QStringList plainMessages() const
    {
        QStringList out;
        for (const auto &shown : m_presenter.shown()) {
            EXPECT_EQ(shown.kind, DialogUtils::ScriptedPresenter::Shown::Plain);
            out << shown.alert.message;
        }
        return out;
    }
    QByteArray systemSettings() const { return readFile(QStringLiteral("SystemSettings.txt")); }

    DialogUtils::ScriptedPresenter m_presenter;
};

TEST_F(RosterCheckTest, GeneralIsNeverChecked)
{
    for (const char *cms : {"", "General", "Canvas"}) {
        setCMS(s(cms));
        StudentRoster::CheckCMSRoster();
    }
    EXPECT_TRUE(plainMessages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(s("SystemSettings.txt"))));
}

TEST_F(RosterCheckTest, AMissingExportIsReportedOncePerSystem)
{
    setCMS(s("BB80"));
    m_presenter.expectMessage();
    StudentRoster::CheckCMSRoster();
    const QString label = s("Blackboard Version 8 and above");
    ASSERT_EQ(plainMessages(), QStringList{StudentRoster::downloadMessage(label, s("gb_export.csv"))});
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = BB80\n"));
    EXPECT_TRUE(plainMessages().first().startsWith(s("To integrate Tallix with your Blackboard Version 8 and above "
                                                     "System you must download your Blackboard Version 8 and above "
                                                     "Gradebook and place a copy in your course folder with the "
                                                     "filename \"gb_export.csv\".\n\nYou may conduct sessions")));

    // The same system again, in any case: nothing more.
    setCMS(s("  bb80"));
    StudentRoster::CheckCMSRoster();
    EXPECT_EQ(plainMessages().size(), 1);

    // Another system selecting the same type is another system.
    setCMS(s("Blackboard"));
    m_presenter.expectMessage();
    StudentRoster::CheckCMSRoster();
    EXPECT_EQ(plainMessages().size(), 2);
    EXPECT_TRUE(plainMessages().last().contains(s("Blackboard Version 6 \u2013 7.3 System")));
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = BLACKBOARD\n"));
}

TEST_F(RosterCheckTest, AnExportInPlaceIsNotReportedNorRemembered)
{
    setCMS(s("Moodle"));
    writeFile(s("MoodleRoster.txt"), ""); // empty counts: the check does not look inside
    StudentRoster::CheckCMSRoster();
    EXPECT_TRUE(plainMessages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(s("SystemSettings.txt"))));
}

TEST_F(RosterCheckTest, TheWizardMessageWhenTheWizardIsThere)
{
    QDir().mkpath(path(s("Cms Zentrel Wizard.app")));
    setCMS(s("Web CT CE 4.1"));
    m_presenter.expectMessage();
    StudentRoster::CheckCMSRoster();
    const QString label = s("Blackboard Campus Edition (formerly WebCT CE)");
    ASSERT_EQ(plainMessages(), QStringList{StudentRoster::wizardMessage(label)});
    EXPECT_EQ(plainMessages().first(),
              s("To integrate Tallix with your Blackboard Campus Edition (formerly WebCT CE) system, Please open the "
                "'CMS Zentrel Wizard' application and follow the instructions to synchronize your Blackboard Campus "
                "Edition (formerly WebCT CE) gradebook into your course folder\n\nYou may conduct sessions without "
                "your Blackboard Campus Edition (formerly WebCT CE) gradebook in place; your student's voting "
                "information will be saved, but you won't be able to easily upload it to your Blackboard Campus "
                "Edition (formerly WebCT CE) gradebook untill after you've first imported your student roster using "
                "the 'CMS Zentrel Wizard'."));
    EXPECT_FALSE(plainMessages().first().contains(s("class.txt")));
}

TEST_F(RosterCheckTest, LabelsByType)
{
    const struct
    {
        qint32 type;
        const char *label;
    } cases[] = {
        {StudentRoster::TypeGeneral, ""},
        {StudentRoster::TypeWebCTVista, "Blackboard Vista (formerly WebCT Vista)"},
        {StudentRoster::TypeBlackboard6, "Blackboard Version 6 \u2013 7.3"},
        {StudentRoster::TypeAngel, "ANGEL"},
        {StudentRoster::TypeMoodle, "Moodle"},
        {StudentRoster::TypeWebCT4, "Blackboard Campus Edition (formerly WebCT CE)"},
        {StudentRoster::TypeWebCT6, "Blackboard Campus Edition (formerly WebCT CE)"},
        {StudentRoster::TypeBlackboard73, "Blackboard Version 6 \u2013 7.3"},
        {StudentRoster::TypeBlackboard8, "Blackboard Version 8 and above"},
        {StudentRoster::TypeSakai, "Sakai"},
        {StudentRoster::TypeD2L, "Desire2Learn"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StudentRoster::systemLabel(c.type), s(c.label)) << c.type;
}

TEST_F(RosterCheckTest, PreviousSystemFile)
{
    const struct
    {
        const char *content; // nullptr: no file
        const char *stored;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"\n\nPrevCMS = BB80", ""}, // only the first line is read
        {"PrevCMS = BB80\r\n", "BB80"},
        {"PrevCMS=Sakai", "Sakai"},
        {"PrevCMS = a=b", "a"},
        {"PrevCMS BB80", ""}, // no "=": nothing stored, no failure
        {"\xEF\xBB\xBFPrevCMS = D2L", "D2L"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        QFile::remove(path(s("SystemSettings.txt")));
        if (c.content)
            writeFile(s("SystemSettings.txt"), c.content);
        EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s(c.stored));
    }
    ASSERT_TRUE(modGeneralFunctions::SavePreviousCMS(s("BB80")));
    EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s("BB80"));
}

TEST_F(RosterCheckTest, APreviousSystemLineWithoutEqualsSignWarnsAgain)
{
    writeFile(s("SystemSettings.txt"), "garbage");
    setCMS(s("Sakai"));
    m_presenter.expectMessage();
    StudentRoster::CheckCMSRoster();
    EXPECT_EQ(plainMessages().size(), 1);
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = SAKAI\n"));
}

TEST_F(RosterCheckTest, ThePreviousSystemFileIsReplacedWholeOrNotAtAll)
{
    writeFile(s("SystemSettings.txt"), "PrevCMS = MOODLE\n");
    ASSERT_TRUE(modGeneralFunctions::SavePreviousCMS(s("SAKAI")));
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = SAKAI\n"));
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{s("SystemSettings.txt")})); // no temporary left beside it

    // A write that fails half way leaves the old file as it was.
    {
        AtomicWrite::FailAfter fail(4);
        EXPECT_FALSE(modGeneralFunctions::SavePreviousCMS(s("D2L")));
    }
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = SAKAI\n"));
    EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s("SAKAI"));
}
