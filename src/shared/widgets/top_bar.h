#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace velbay {

class LocaleNotifier;

// The white bar at the top of a screen: the back arrow and the title at the leading side, actions at the
// trailing side. The arrow shows only while its screen has one below it to go back to; the screen keeps
// that up to date (screen.h), so a screen only places the bar.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void addAction(QWidget* action);
    // A widget right after the title that takes the width left between the title and the actions (the
    // selling screen's action bar).
    void addFill(QWidget* widget);
    // The language switch ("A/ع", object name "languageButton") as the next action: it toggles `locale`,
    // and its tooltip follows the language.
    QToolButton* addLanguageToggle(LocaleNotifier& locale);

    // Shows or hides the back arrow (object name "backButton"); `label` is its tooltip.
    void setBack(bool visible, const QString& label);
    bool isBackVisible() const;

signals:
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawBackArrow();

    QToolButton* m_back;
    QLabel* m_title;
    QHBoxLayout* m_layout;
};

}  // namespace velbay
