#pragma once

#include "shared/widgets/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velbay {

class SpinnerWidget;
class TopBar;

// Binds the device to the restaurant code from the dashboard, then goes on to the PIN screen.
class DeviceSetupScreen : public Screen {
    Q_OBJECT
public:
    explicit DeviceSetupScreen(Container& container);

    void retranslate() override;
    void start() override;

private:
    void submit();
    void setBusy(bool busy);
    void dropWhitespace(const QString& typed);

    TopBar* m_topBar;
    QLabel* m_heading;
    QLabel* m_explanation;
    QLabel* m_codeLabel;
    QLineEdit* m_code;
    QPushButton* m_continue;
    SpinnerWidget* m_spinner;
    bool m_busy = false;
};

}  // namespace velbay
