#pragma once

#include <QString>

#include <exception>
#include <string>

namespace velbay {

// The manager who approved an action: the id of the approving branch user.
struct OverrideApproval {
    QString userId;

    friend bool operator==(const OverrideApproval&, const OverrideApproval&) = default;
};

// What the approval dialog gives back: the approver and the reason as typed (trimmed, never empty), and
// the PIN the approver typed, for an action the cloud checks again (a stocktake). The PIN is handed to
// that call alone; nothing stores or logs it.
struct ManagerOverrideResult {
    OverrideApproval approval;
    QString reason;
    QString pin;

    friend bool operator==(const ManagerOverrideResult&, const ManagerOverrideResult&) = default;
};

// Manager approval is locked on this device after three wrong PINs in a row.
class OverrideLockedOut : public std::exception {
public:
    explicit OverrideLockedOut(int secondsLeft)
        : m_secondsLeft(secondsLeft), m_what("manager approval locked for " + std::to_string(secondsLeft) + " s")
    {
    }

    int secondsLeft() const { return m_secondsLeft; }  // whole seconds, rounded up
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_secondsLeft;
    std::string m_what;
};

}  // namespace velbay
