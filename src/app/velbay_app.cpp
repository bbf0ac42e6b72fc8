#include "app/velbay_app.h"

#include "shared/widgets/placeholder_screen.h"

namespace velbay {

VelbayApp::VelbayApp(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvane"));
    setCentralWidget(new PlaceholderScreen(QStringLiteral("SplashScreen"), this));
    resize(1280, 800);
}

}  // namespace velbay
