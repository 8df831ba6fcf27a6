// The warning about a missing course-system export and the file that
// remembers the system last warned about.
#include "fifoprobe.h"
#include "roster/previouscms.h"
#include "roster/studentroster.h"
#include "rostertestenv.h"

#include "session/atomicwrite.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

// m_presenter records each message the check shows, and a test calls expectMessage before each
// check that should show one.
class RosterCheckTest : public CourseTest
{
protected:
    // Collects the text of every message shown so far, and fails the test for any message that is
    // not a plain alert.
    QStringList plainMessages() const
    {
        QStringList out;
        for (const auto &shown : m_presenter.shown()) {
            EXPECT_EQ(shown.kind, DialogUtils::ScriptedPresenter::Shown::Plain);
            out << shown.alert.message;
        }
        return out;
    }
    // Gives the raw bytes of the file that remembers the last system warned about, so that tests
    // can compare its exact line format.
    QByteArray systemSettings() const { return readFile(QStringLiteral("SystemSettings.txt")); }

    DialogUtils::ScriptedPresenter m_presenter;
};

TEST_F(RosterCheckTest, GeneralIsNeverChecked)
{
    // None of these three settings gives a warning or writes the remembered-system file.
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
    // The remembered line has the form "PrevCMS = " followed by the code, and ends with a single
    // newline.
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = BB80\n"));
    EXPECT_TRUE(plainMessages().first().startsWith(s("To integrate Tallix with your Blackboard Version 8 and above "
                                                     "System you must download your Blackboard Version 8 and above "
                                                     "Gradebook and place a copy in your course folder with the "
                                                     "filename \"gb_export.csv\".\n\nYou may conduct sessions")));

    // The same system again, in any case: nothing more.
    setCMS(s("  bb80"));
    // Leading spaces and lower case still match the remembered code, so no message is expected and
    // none is shown.
    StudentRoster::CheckCMSRoster();
    EXPECT_EQ(plainMessages().size(), 1);

    // Another system selecting the same type is another system.
    setCMS(s("Blackboard"));
    m_presenter.expectMessage();
    // A second message is shown, and the code remembered becomes the new setting in upper case.
    StudentRoster::CheckCMSRoster();
    EXPECT_EQ(plainMessages().size(), 2);
    EXPECT_TRUE(plainMessages().last().contains(s("Blackboard Version 6 \u2013 7.3 System")));
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = BLACKBOARD\n"));

    // General between two choices of the same system is no change: it has
    // no export, is never checked, and nothing of it is remembered.
    setCMS(s("General"));
    StudentRoster::CheckCMSRoster();
    setCMS(s("Blackboard"));
    StudentRoster::CheckCMSRoster();
    // There are still two messages, and the file keeps the last code that was not the general one.
    EXPECT_EQ(plainMessages().size(), 2);
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = BLACKBOARD\n"));
}

TEST_F(RosterCheckTest, AnExportInPlaceIsNotReportedNorRemembered)
{
    setCMS(s("Moodle"));
    writeFile(s("MoodleRoster.txt"), ""); // empty counts: the check does not look inside
    // With the export in place, the check neither warns nor creates the remembered-system file.
    StudentRoster::CheckCMSRoster();
    EXPECT_TRUE(plainMessages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(s("SystemSettings.txt"))));
}

TEST_F(RosterCheckTest, TheWizardMessageWhenTheWizardIsThere)
{
    // A folder of this name in the course folder makes the check show the wizard message instead
    // of the download message.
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
    // The wizard message names no export file.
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
    // Two types can share one label, and the general type's label is empty.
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
        // Removing the file first keeps each case independent of what the previous case left
        // there.
        QFile::remove(path(s("SystemSettings.txt")));
        if (c.content)
            writeFile(s("SystemSettings.txt"), c.content);
        // The value is what lies after the first "=", trimmed, up to any further "="; so "PrevCMS
        // = a=b" gives "a" and "PrevCMS=Sakai" gives "Sakai".
        EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s(c.stored));
    }
    // Saving a code and then reading it back gives the same code.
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
        // The braces limit the injected failure to this one save.
        AtomicWrite::FailAfter fail(4);
        EXPECT_FALSE(modGeneralFunctions::SavePreviousCMS(s("D2L")));
    }
    // Both the bytes on disk and the parsed code are still the old ones.
    EXPECT_EQ(systemSettings(), QByteArray("PrevCMS = SAKAI\n"));
    EXPECT_EQ(modGeneralFunctions::GetPreviousCMS(), s("SAKAI"));
}

// Only a file the check reads whole is replaced: what else stands in its
// place (a file far past the line written there, a link wherever it leads,
// a pipe) is kept as it was, and so the missing export is told again at the
// next check.
TEST_F(RosterCheckTest, WhatThePreviousSystemFileCouldNotBeReadFromIsKept)
{
    const QString file = path(s("SystemSettings.txt"));
    // A folder outside the course folder, so that one link can lead out of it.
    QTemporaryDir elsewhere;
    const QString outside = writeElsewhere(elsewhere, s("outside.txt"), "PrevCMS = MOODLE\n");
    writeFile(s("inside.txt"), "PrevCMS = SAKAI\n");

    // What stands at the file's place, as a test can compare it.
    const auto standing = [&] {
        const QFileInfo info(file);
        // A link is described by its target, so the comparison shows whether the link itself was
        // replaced, not only what it leads to.
        if (info.isSymLink())
            return s("link to ") + info.symLinkTarget();
        if (!info.isFile())
            return s("not a file");
        QFile f(file);
        // The size plus up to 32 leading bytes capture a file, one grown with holes included.
        return f.open(QIODevice::ReadOnly) ? s("file of %1 bytes: ").arg(f.size()) + QString::fromUtf8(f.read(32))
                                           : s("unreadable");
    };
    const struct
    {
        const char *what;
        std::function<bool()> make;
        bool pipe = false;
    } cases[] = {
        {"a file past its bound",
         [&] {
             QFile big(file);
             // Holes, not bytes on the disk.
             return big.open(QIODevice::WriteOnly) && big.write("PrevCMS = D2L\n") == 14
                    && big.resize(modGeneralFunctions::kMaxSystemSettingsBytes + 1);
         }},
        {"a link out of the course folder", [&] { return QFile::link(outside, file); }},
        {"a link inside the course folder", [&] { return QFile::link(s("inside.txt"), file); }},
        {"a link that leads nowhere", [&] { return QFile::link(s("gone.txt"), file); }},
        {"a named pipe", [&] { return FifoProbe::make(file); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        // Each case starts with nothing at the file's place and builds its own entry there.
        ASSERT_TRUE(c.make());
        const QString before = standing();
        const qsizetype toldBefore = m_presenter.shown().size();
        // The log is reset so that each case counts only its own "Couldn't write" lines.
        LogFileUtils::resetForTesting();
        setCMS(s("BB80"));
        // A pipe is saved to directly, inside FifoProbe::returns, which the test expects to report
        // true, and the save must report failure.
        if (c.pipe) {
            bool saved = true;
            EXPECT_TRUE(FifoProbe::returns(file, [&] { saved = modGeneralFunctions::SavePreviousCMS(s("BB80")); }));
            EXPECT_FALSE(saved);
        } else {
            // Two checks in a row both warn, because nothing could be remembered after the first
            // one.
            for (int check = 0; check < 2; ++check) {
                m_presenter.expectMessage();
                StudentRoster::CheckCMSRoster();
            }
            // Two more messages than before this case, one for each check.
            EXPECT_EQ(m_presenter.shown().size(), toldBefore + 2);
        }
        EXPECT_EQ(standing(), before);
        // One refusal is logged per save attempt: two checks for files and links, and the single
        // direct save for the pipe.
        EXPECT_EQ(LogFileUtils::RecentActions(s("\n")).count(s("Couldn't write ") + file), c.pipe ? 1 : 2)
            << LogFileUtils::RecentActions(s("\n")).toStdString();
        EXPECT_TRUE(LogFileUtils::RecentActions(s("\n")).contains(s("so it is kept as it is")));
    }
    // Neither link target was changed through its link.
    EXPECT_EQ(readFile(s("inside.txt")), QByteArray("PrevCMS = SAKAI\n"));
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("PrevCMS = MOODLE\n"));
    QFile::remove(file);
    // Writing through the dangling link never created its target.
    EXPECT_FALSE(QFileInfo::exists(path(s("gone.txt"))));
}
