#include "shared/widgets/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velbay {

PlaceholderScreen::PlaceholderScreen(Container& container, const QString& screenName, QWidget* parent)
    : Screen(container, parent), m_screenName(screenName)
{
    setObjectName(screenName);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(screenName, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}

}  // namespace velbay
