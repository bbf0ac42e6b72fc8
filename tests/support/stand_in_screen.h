#pragma once

#include "shared/widgets/screen.h"

#include <optional>

namespace velbay {
class TopBar;
}

namespace velbay::test {

// A screen for a test to navigate from or to: a top bar with its title (the screen's name when it has
// none), the language toggle, the way back to the screen below, and nothing else. Its object name is
// the screen's name.
class StandInScreen : public Screen {
public:
    StandInScreen(Container& container, const QString& screenName, std::optional<TextPair> title = std::nullopt,
                  QWidget* parent = nullptr);

    void retranslate() override;

private:
    QString m_screenName;
    std::optional<TextPair> m_title;
    TopBar* m_topBar;
};

}  // namespace velbay::test
