#pragma once

#include "shared/widgets/screen.h"

#include <optional>

class QLabel;

namespace velbay {

class TopBar;

// Stands in for a screen that is not built yet: its title in the top bar (the screen's name when it has
// none), a line saying it is not available yet, and the way back to the screen below.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(Container& container, const QString& screenName, std::optional<TextPair> title = std::nullopt,
                      QWidget* parent = nullptr);

    QString screenName() const { return m_screenName; }

    void retranslate() override;

protected:
    // Shows `content` (owned from now on) in place of the notice, for a stand-in that already does part
    // of its screen's work.
    void replaceNotice(QWidget* content);

private:
    QString m_screenName;
    std::optional<TextPair> m_title;
    TopBar* m_topBar;
    QLabel* m_notice;
    QWidget* m_content = nullptr;
};

}  // namespace velbay
