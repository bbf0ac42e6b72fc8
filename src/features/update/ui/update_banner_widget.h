#pragma once

#include "core/state/container.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace velbay {

// The strip at the top of the selling screen that announces a newer release (amber, can be closed until
// the program restarts) or a required one (red, cannot be closed), with "Update now" and "Copy download
// link" when the release names an installer. Follows the release document live; hidden otherwise.
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    enum class State { hidden, available, required };

    explicit UpdateBanner(Container& container, QWidget* parent = nullptr);

    State state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void copyLink();

    Container& m_container;
    State m_state = State::hidden;
    QColor m_accent;
    QLabel* m_icon;
    QLabel* m_text;
    QPushButton* m_updateNow;
    QPushButton* m_copyLink;
    QToolButton* m_close;
};

}  // namespace velbay
