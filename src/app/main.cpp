#include "app/velbay_app.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    velbay::VelbayApp window;
    window.show();
    return QApplication::exec();
}
