// The warning about a missing course-system export, given once per chosen
// system.
#include "roster/studentroster.h"

#include "roster/previouscms.h"
#include "support/appinfo.h"
#include "support/dialogutils.h"
#include "support/preferences.h"

#include <QDir>
#include <QFileInfo>

namespace StudentRoster {
namespace {

// The chosen system as stored in the preferences, trimmed and upper-cased, so that it compares
// with the name saved after the last warning.
QString chosenSystem()
{
    return Preferences::PrefsText(QStringLiteral("CMS"), QStringLiteral("General")).trimmed().toUpper();
}

const QChar kQuote = QLatin1Char('"');

} // namespace

// Maps a roster type to the name shown in the messages. Pairs of types share one label (Blackboard
// 6 and 7.3, WebCT 4 and 6), and any other type gives an empty label.
QString systemLabel(qint32 type)
{
    switch (type) {
    case TypeWebCTVista:
        return QStringLiteral("Blackboard Vista (formerly WebCT Vista)");
    case TypeBlackboard6:
    case TypeBlackboard73:
        return QStringLiteral("Blackboard Version 6 \u2013 7.3");
    case TypeAngel:
        return QStringLiteral("ANGEL");
    case TypeMoodle:
        return QStringLiteral("Moodle");
    case TypeWebCT4:
    case TypeWebCT6:
        return QStringLiteral("Blackboard Campus Edition (formerly WebCT CE)");
    case TypeBlackboard8:
        return QStringLiteral("Blackboard Version 8 and above");
    case TypeSakai:
        return QStringLiteral("Sakai");
    case TypeD2L:
        return QStringLiteral("Desire2Learn");
    default:
        return {};
    }
}

// The message used when the wizard application is found; the label is repeated through the text.
QString wizardMessage(const QString &label)
{
    return QStringLiteral("To integrate Tallix with your ") + label
           + QStringLiteral(" system, Please open the 'CMS Zentrel Wizard' application")
           + QStringLiteral(" and follow the instructions to synchronize your ") + label
           + QStringLiteral(" gradebook into your course folder") + QStringLiteral("\n\n")
           + QStringLiteral("You may conduct sessions without your ") + label
           + QStringLiteral(" gradebook in place; your student's voting information will be saved, ")
           + QStringLiteral("but you won't be able to easily upload it to your ") + label
           + QStringLiteral(" gradebook untill after you've first imported your student roster using the 'CMS "
                            "Zentrel Wizard'.");
}

// The message used without the wizard. It names the expected export by its file name alone, in
// quotes, not by its full path.
QString downloadMessage(const QString &label, const QString &fileName)
{
    return QStringLiteral("To integrate Tallix with your ") + label + QStringLiteral(" System you must download your ")
           + label + QStringLiteral(" Gradebook ")
           + QStringLiteral("and place a copy in your course folder with the filename ") + kQuote + fileName + kQuote
           + QStringLiteral(".") + QStringLiteral("\n\n")
           + QStringLiteral("You may conduct sessions without this file in place; your student's voting information "
                            "will be saved, ")
           + QStringLiteral("but may not display or export in the proper format untill after the ") + kQuote
           + fileName + kQuote + QStringLiteral(" file has been added to your course folder.");
}

// The checks run in order: the general type needs no export, no path or a present file needs no
// warning, and a system already warned about stays silent. Only after all three does the message
// show.
void CheckCMSRoster()
{
    const qint32 system = type();
    if (system == TypeGeneral)
        return;
    const QString file = rosterFile();
    // An export that is there counts, readable or not: the check does not
    // look inside it.
    if (file.isEmpty() || QFileInfo::exists(file))
        return;
    // The comparison ignores case, and the name saved at the end is the same upper-cased text, so
    // the next call for this system returns here.
    if (chosenSystem().compare(modGeneralFunctions::GetPreviousCMS(), Qt::CaseInsensitive) == 0)
        return;

    const QString label = systemLabel(system);
    // The wizard is looked for as "Cms Zentrel Wizard.app" directly in the root folder; its
    // presence picks between the two messages.
    const bool wizard = QFileInfo::exists(QDir(AppInfo::rootFolder()).filePath(QStringLiteral("Cms Zentrel Wizard.app")));
    DialogUtils::PlainMessage(wizard ? wizardMessage(label) : downloadMessage(label, QFileInfo(file).fileName()));
    // Saved after the message, so the warning is given again only once the chosen system changes.
    modGeneralFunctions::SavePreviousCMS(chosenSystem());
}

} // namespace StudentRoster
