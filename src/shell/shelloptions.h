// The program's command line: which base station to use (the USB base, or
// the simulated one with a crowd of virtual remotes), the course folder and
// the settings file.
#pragma once

#include <QString>
#include <QStringList>

struct ShellOptions
{
    bool simulate = false;     // --simulate: the in-process simulated base station
    int crowdSize = 12;        // --crowd N: virtual remotes of the simulated base
    int crowdSeconds = 5;      // --crowd-seconds T: the crowd answers over T seconds, then again
    QString courseFolder;      // --course DIR: absolute path, empty when not given
    QString settingsFile;      // --settings FILE: absolute path, empty when not given
    bool help = false;
    QString error;             // non-empty when the command line could not be read
    QString helpText;

    // Reads the arguments (the program's name first, as QCoreApplication
    // gives them). Relative paths are taken from `workingFolder`.
    static ShellOptions parse(const QStringList &arguments, const QString &workingFolder);

    // The course folder of the run: the one named on the command line, else
    // the folder that holds the program.
    QString rootFolder(const QString &programFolder) const;

    // Why the course folder or the settings file named cannot serve (no
    // such folder, a file where a folder belongs, a folder where a file
    // belongs), in a line for the user; empty when nothing is wrong. A
    // settings file that does not exist yet is made on the first save.
    QString pathProblem() const;
};
