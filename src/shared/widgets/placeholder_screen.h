#pragma once

#include "shared/widgets/screen.h"

namespace velbay {

// Stands in for a screen that is not built yet: shows the screen's name and nothing else.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(Container& container, const QString& screenName, QWidget* parent = nullptr);

    QString screenName() const { return m_screenName; }

private:
    QString m_screenName;
};

}  // namespace velbay
