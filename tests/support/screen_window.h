#pragma once

// The window a screen test shows its screens in, as the till's root window does: the one navigator filling a
// window of the test's size (in the direction of the container's language where the test reads both), with
// the app's flow leading between screens where the test follows it, and a stand-in screen at the bottom for a
// screen that is left:
//     test::ScreenWindow m_window;
//     m_navigator = m_window.open(container(), {.appFlow = true, .below = QStringLiteral("HubStandIn")});
//     m_navigator->push(new OpenShiftScreen(container()));
// The screens read the container: end them first in TearDown with closeScreens() (or by deleting the
// navigator). A window opened again (the second language of a test's pictures) holds a new navigator.
#include "core/state/container.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

namespace velbay {
class Navigator;
}

namespace velbay::test {

// How a ScreenWindow lays out the screens it shows.
struct ScreenShape {
    QSize size = {1024, 600};
    // Laid out in the direction of the container's language rather than left to right.
    bool languageDirection = false;
    // The app's own flow follows the screens pushed (AppFlow), as in the till.
    bool appFlow = false;
    // The object name of a StandInScreen put at the bottom of the stack; none when empty.
    QString below = {};
};

class ScreenWindow : public QWidget {
public:
    ~ScreenWindow() override;

    // Shows the window with a new navigator, ending any earlier one.
    Navigator* open(Container& container, const ScreenShape& shape = {});
    Navigator* navigator() const { return m_navigator; }

    // Ends the navigator, its screens and their dialogs.
    void closeScreens();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<Navigator> m_navigator;
};

}  // namespace velbay::test
