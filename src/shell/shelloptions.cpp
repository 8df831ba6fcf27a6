/*
 * Parses the command line into a ShellOptions and stops at the first problem, leaving it in error
 * and the other fields as far as they were read. The help text is built before parsing, so it
 * exists even when parsing fails. Checks then run in a fixed order: unknown options and positional
 * arguments, the numeric ranges, the crowd options' need for --simulate, and the two paths, which
 * are resolved against workingFolder and cleaned. rootFolder and pathProblem are called
 * afterwards: the first picks the run's course folder, the second checks on disk that the named
 * paths are of the right kind.
 */
#include "shell/shelloptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

ShellOptions ShellOptions::parse(const QStringList &arguments, const QString &workingFolder)
{
    ShellOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tallix, the instructor's program of a classroom response system."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use the simulated base station with a crowd of virtual remotes."));
    const QCommandLineOption crowd(QStringLiteral("crowd"),
                                   QStringLiteral("With --simulate: the number of virtual remotes, 0 to 1000 "
                                                  "(default 12; 0: none)."),
                                   QStringLiteral("N"));
    const QCommandLineOption crowdSeconds(QStringLiteral("crowd-seconds"),
                                          QStringLiteral("With --simulate: the virtual remotes answer within this many "
                                                         "seconds, then again, 1 to 3600 (default 5)."),
                                          QStringLiteral("T"));
    const QCommandLineOption course(QStringLiteral("course"),
                                    QStringLiteral("The course folder (question list, session data, rosters). "
                                                   "Default: the folder that holds the program."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("The settings file to use instead of the user's own."),
                                      QStringLiteral("FILE"));
    parser.addOptions({helpOption, simulate, crowd, crowdSeconds, course, settings});
    options.helpText = parser.helpText();
    // Read before any application object exists, the parser does not know
    // the program's name.
    if (!arguments.isEmpty())
        options.helpText.replace(QStringLiteral("<executable_name>"), QFileInfo(arguments.constFirst()).fileName());

    // parse() fails on an unknown option or one without its value; the parser's own text goes to
    // the user unchanged.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    // No positional arguments are accepted; only the first extra one is named.
    if (!parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst();
        return options;
    }
    options.help = parser.isSet(helpOption);
    options.simulate = parser.isSet(simulate);

    // An absent option leaves target at its default. A bad value fills error and returns false:
    // --crowd 2000 gives "--crowd takes a whole number from 0 to 1000", and --crowd abc fails
    // toInt with the same message.
    const auto readCount = [&](const QCommandLineOption &option, int min, int max, int &target) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < min || n > max) {
            options.error = QStringLiteral("--%1 takes a whole number from %2 to %3")
                                .arg(option.names().constFirst())
                                .arg(min)
                                .arg(max);
            return false;
        }
        target = n;
        return true;
    };
    // The || stops at the first failure, so --crowd-seconds is not checked once --crowd is bad,
    // and error holds one message.
    if (!readCount(crowd, 0, 1000, options.crowdSize) || !readCount(crowdSeconds, 1, 3600, options.crowdSeconds))
        return options;
    // The crowd presses the simulated base's virtual remotes: with the real
    // base it would do nothing, and the user would wonder why.
    for (const QCommandLineOption *option : {&crowd, &crowdSeconds}) {
        // Tested after the ranges, so --crowd 5000 without --simulate reports the range, not the
        // need for --simulate.
        if (parser.isSet(*option) && !options.simulate) {
            options.error = QStringLiteral("--%1 works only with --simulate (the crowd is the simulated base's "
                                           "virtual remotes)")
                                .arg(option->names().constFirst());
            return options;
        }
    }

    const QDir here(workingFolder);
    if (parser.isSet(course)) {
        const QString dir = parser.value(course);
        // An explicitly empty value such as --course= is an error rather than a quiet fall back to
        // the default.
        if (dir.isEmpty()) {
            options.error = QStringLiteral("--course needs a folder");
            return options;
        }
        // absoluteFilePath keeps an absolute path and joins a relative one to workingFolder:
        // "course/../c2" given in /home/u becomes /home/u/c2 after cleanPath.
        options.courseFolder = QDir::cleanPath(here.absoluteFilePath(dir));
    }
    if (parser.isSet(settings)) {
        const QString file = parser.value(settings);
        if (file.isEmpty()) {
            options.error = QStringLiteral("--settings needs a file");
            return options;
        }
        options.settingsFile = QDir::cleanPath(here.absoluteFilePath(file));
    }
    return options;
}

QString ShellOptions::rootFolder(const QString &programFolder) const
{
    // Only the program folder is cleaned here; parse has already cleaned courseFolder.
    return courseFolder.isEmpty() ? QDir::cleanPath(programFolder) : courseFolder;
}

QString ShellOptions::pathProblem() const
{
    // Checked on disk at each call, not at parse time, so the answer changes if the folder is made
    // or removed in between.
    if (!courseFolder.isEmpty()) {
        const QFileInfo course(courseFolder);
        if (!course.exists())
            return QStringLiteral("Course folder not found: ") + courseFolder;
        if (!course.isDir())
            return QStringLiteral("Course folder is a file, not a folder: ") + courseFolder;
    }
    // Read as settings, a folder would leave the defaults in use with no
    // way to save them.
    if (!settingsFile.isEmpty() && QFileInfo(settingsFile).isDir())
        return QStringLiteral("Settings file is a folder, not a file: ") + settingsFile;
    // A settings file that does not exist yet passes, as does any run that names neither path.
    return {};
}
