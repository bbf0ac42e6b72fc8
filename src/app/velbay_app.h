#pragma once

#include "core/state/container.h"

#include <QMainWindow>

namespace velbay {

class Navigator;

// The root window of the till: title, language and direction, the navigator that holds every screen
// (starting with the splash), and around it, outermost first, the watchers and relays that work for the
// whole application while it runs.
class VelbayApp : public QMainWindow {
    Q_OBJECT
public:
    explicit VelbayApp(Container& container, QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }

signals:
    // Once, after the window has first been drawn.
    void firstFrameShown();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();

    Container& m_container;
    Navigator* m_navigator;
    bool m_firstFrameSeen = false;
};

}  // namespace velbay
