#pragma once

#include "core/session/manager_override.h"
#include "core/state/container.h"
#include "shared/l10n/app_localizations.h"
#include "shared/widgets/dialog_frame.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velbay {

class ClockTimer;
class Lifetime;
class PinDotsWidget;
class PinKeypadWidget;

// Asks a manager on the spot to approve an action: a reason and the PIN of a user of the signed-in
// branch who holds `permission`. Answers the approver and the trimmed reason, or nothing on Cancel
// (or when the screen of `anchor` goes). A tap outside does not close it. Wrong PINs count on the
// device: the third in a row locks approval for five minutes, in every dialog and across restarts.
//     const auto approval = co_await showManagerOverrideModal(this, container(), hint, "pos.order.void", title);
//     if (!alive || !approval) co_return;
QCoro::Task<std::optional<ManagerOverrideResult>> showManagerOverrideModal(QWidget* anchor, Container& container,
                                                                           std::optional<QString> reasonHint,
                                                                           QString permission, QString title);

// The content of that dialog, 360 wide.
class ManagerOverrideModal : public DialogFrame {
    Q_OBJECT
public:
    static constexpr int kPinLength = 6;
    // How long the attempt waits for the branch users to load before it gives up.
    static constexpr std::int64_t kUsersLoadTimeoutMs = 30'000;

    ManagerOverrideModal(Container& container, QString title, QString permission, std::optional<QString> reasonHint,
                         QWidget* parent = nullptr);
    ~ManagerOverrideModal() override;

    const std::optional<ManagerOverrideResult>& result() const { return m_result; }

    // The dialog's state, as the keypad changes it.
    int enteredDigits() const { return static_cast<int>(m_digits.size()); }
    bool isBusy() const { return m_busy; }
    std::optional<int> lockSecondsLeft() const { return m_lockSeconds; }
    std::optional<QString> errorText() const;

    void press(int digit);
    void backspace();

    // Ends what the dialog runs (an attempt, the countdown); its modal calls it when it closes.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> attempt();
    void startLockout(int seconds);
    void tick();
    void retranslate();
    void refresh();

    Container& m_container;
    QString m_permission;
    Lifetime* m_open;  // ends when the dialog closes, so a running attempt stops there

    QList<int> m_digits;
    const TextPair* m_error = nullptr;
    std::optional<int> m_lockSeconds;
    std::unique_ptr<ClockTimer> m_countdown;
    std::unique_ptr<ClockTimer> m_spentCountdown;  // stopped from its own tick, deleted after it
    bool m_busy = false;
    std::optional<ManagerOverrideResult> m_result;

    QLabel* m_handOver;
    QLabel* m_reasonLabel;
    QPlainTextEdit* m_reason;
    PinDotsWidget* m_dots;
    QLabel* m_errorLabel;
    QLabel* m_lockLabel;
    // The room of the messages, kept whether one shows or not: a message never moves the keys.
    QWidget* m_messages;
    PinKeypadWidget* m_keypad;
    QPushButton* m_cancel;
};

}  // namespace velbay
