// Entry point: hands over to the application object at once.
#include "support/appinfo.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Tallix " << AppInfo::versionText() << " (built " << AppInfo::buildDateTime() << ")\n";
    return 0;
}
