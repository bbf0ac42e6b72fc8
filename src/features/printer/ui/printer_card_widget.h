#pragma once

// One printer of the setup screen: its name, role, address, paper width and whether it prints, with the
// actions a user may take on it. The card only says what was asked; the screen runs it.
//     card->showDevice(device, busy, canEdit, l10n());
#include "features/printer/printer_settings.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace velbay {

class AppLocalizations;
class SpinnerWidget;

class PrinterCardWidget : public QFrame {
    Q_OBJECT
public:
    explicit PrinterCardWidget(QWidget* parent = nullptr);

    // Shows `device`; a busy card (being saved or tested) disables its Edit and delete and shows progress
    // in place of Test print. The switch, Edit and delete show only when `canEdit`.
    void showDevice(const PrinterDevice& device, bool busy, bool canEdit, const AppLocalizations& text);
    const PrinterDevice& device() const { return m_device; }

signals:
    void testAsked();
    void editAsked();
    void deleteAsked();
    void enabledSwitched(bool enabled);

private:
    PrinterDevice m_device;
    QLabel* m_name;
    QLabel* m_role;
    QLabel* m_address;
    QLabel* m_direct;
    QCheckBox* m_enabled;
    QLabel* m_paper;
    QPushButton* m_edit;
    QToolButton* m_delete;
    QPushButton* m_test;
    SpinnerWidget* m_testing;
};

}  // namespace velbay
