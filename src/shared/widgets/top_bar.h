#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace velbay {

class LocaleNotifier;

// The white bar at the top of a screen: its title at the leading side and actions at the trailing side.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void addAction(QWidget* action);
    // The language switch ("A/ع", object name "languageButton") as the next action: it toggles `locale`,
    // and its tooltip follows the language.
    QToolButton* addLanguageToggle(LocaleNotifier& locale);

private:
    QLabel* m_title;
    QHBoxLayout* m_layout;
};

}  // namespace velbay
