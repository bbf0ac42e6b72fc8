#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    const velbay::cloud::CloudSettings cloud = velbay::startCloud();
    return velbay::runWithErrorReporting([&application, &cloud] { return velbay::runTill(application, cloud); });
}
