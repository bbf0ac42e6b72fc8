#pragma once

// Where a branch's printers are configured: the print bridge's address and the list of printers, each
// added and changed in the printer editor. Every change goes through the printer settings notifier, which
// caches it on the device and pushes it to the branch's cloud document. Users without
// "settings.printer.write" see the printers and may print a test page, and change nothing.
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velbay {

class PrinterCardWidget;
class SpinnerWidget;
class StatePage;
struct PrinterDevice;
class TopBar;

class PrinterSetupScreen : public Screen {
    Q_OBJECT
public:
    explicit PrinterSetupScreen(Container& container);

    void retranslate() override;
    void start() override;

    // The printer whose save or test page is running, if any.
    const std::optional<QString>& busyPrinterId() const { return m_busyPrinterId; }
    bool isBridgeBusy() const { return m_bridgeBusy; }

private:
    bool canEdit() const;
    void refresh();
    void showCards();
    void showBridgeBusy();

    QCoro::Task<void> saveBridge();
    QCoro::Task<void> testBridge();
    QCoro::Task<void> detectBridge();
    QCoro::Task<void> addOrEdit(std::optional<PrinterDevice> printer);
    QCoro::Task<void> toggle(PrinterDevice device, bool enabled);
    QCoro::Task<void> remove(PrinterDevice device);
    QCoro::Task<void> testPrint(PrinterDevice device);

    TopBar* m_topBar;
    QWidget* m_content;
    StatePage* m_page = nullptr;
    QWidget* m_bridgeSection;
    QLabel* m_bridgeHeading;
    QLabel* m_bridgeHelp;
    QLineEdit* m_bridgeUrl;
    QToolButton* m_saveBridge;
    QPushButton* m_testBridge;
    SpinnerWidget* m_testingBridge;
    QPushButton* m_detectBridge;
    QLabel* m_printersHeading;
    QLabel* m_empty;
    QVBoxLayout* m_cardColumn;
    QList<PrinterCardWidget*> m_cards;
    QPushButton* m_add;

    bool m_hydrated = false;
    std::optional<QString> m_busyPrinterId;
    bool m_bridgeBusy = false;
};

}  // namespace velbay
