/*
 * Runs the till and returns its exit code; the QApplication is made first, since arguments() and
 * the event loop need it.
 */
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    const velbay::cloud::CloudSettings cloud = velbay::startCloud();
    const velbay::WindowMode mode = velbay::windowModeFrom(QApplication::arguments());
    return velbay::runWithErrorReporting(
        [&application, &cloud, mode] { return velbay::runTill(application, cloud, mode); });
}
