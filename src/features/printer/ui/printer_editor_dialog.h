#pragma once

// The dialog in which one printer of the branch is added or changed: name, connection (network address
// and port, or the Windows printer behind the print bridge), role, paper width and the routing filters.
// It helps with the address: "Scan for printers" probes the LAN for the port typed, and the printers
// installed on the bridge's PC are listed for a USB printer. Results that arrive after the dialog closed
// are dropped.
//     const std::optional<PrinterDevice> printer = co_await editPrinter(this, container(), device, bridgeUrl, routing);
//     if (!alive || !printer) co_return;   // the screen went, or Cancel
#include "core/state/container.h"
#include "features/printer/printer_editor_form.h"
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_settings.h"
#include "shared/widgets/dialog_frame.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace velbay {

class AppLocalizations;
class FlowLayout;
class Lifetime;
class SpinnerWidget;

// Opens the editor over the window of `anchor` for `printer` (nothing: a new one), with the bridge URL the
// system printers are listed from and the routing choices of the moment; answers the printer to store,
// or nothing when it was cancelled or the screen of `anchor` went.
QCoro::Task<std::optional<PrinterDevice>> editPrinter(QWidget* anchor, Container& container,
                                                      std::optional<PrinterDevice> printer, QString bridgeUrl,
                                                      RoutingData routing);

// The content of that dialog.
class PrinterEditorDialog : public DialogFrame {
    Q_OBJECT
public:
    PrinterEditorDialog(Container& container, std::optional<PrinterDevice> printer, QString bridgeUrl,
                        RoutingData routing, QWidget* parent = nullptr);

    const PrinterEditorForm& form() const { return m_form; }
    // The printer Save answered; nothing before.
    const std::optional<PrinterDevice>& answer() const { return m_answer; }

    // Ends what the dialog runs (a scan, a listing); its modal calls it when it closes.
    void closed();

    QSize sizeHint() const override;

private:
    struct TileView {
        CategoryTile tile;
        QLabel* subtitle = nullptr;
        QCheckBox* whole = nullptr;
        QList<QCheckBox*> products;  // in the order of tile.products
    };

    QWidget* buildNetworkSection(const AppLocalizations& text);
    QWidget* buildUsbSection(const AppLocalizations& text);
    void buildChannels(QVBoxLayout* column, const AppLocalizations& text);
    void buildCategories(QVBoxLayout* column, const AppLocalizations& text);
    void chooseConnection(PrinterConnection connection);
    QCoro::Task<void> scanLan();
    QCoro::Task<void> loadSystemPrinters();
    void submit();
    void showConnection();
    void showScan();
    void showSystemPrinters();
    void showChannels();
    void showTiles();

    Container& m_container;
    QString m_bridgeUrl;
    RoutingData m_routing;
    PrinterEditorForm m_form;
    std::optional<PrinterDevice> m_answer;
    Lifetime* m_open;
    bool m_arabic = false;

    QStringList m_foundHosts;
    bool m_scanning = false;
    QStringList m_systemPrinters;
    bool m_loadingPrinters = false;

    QLineEdit* m_name = nullptr;
    QPushButton* m_network = nullptr;
    QPushButton* m_usb = nullptr;
    QWidget* m_networkSection = nullptr;
    QWidget* m_usbSection = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_scan = nullptr;
    SpinnerWidget* m_scanSpinner = nullptr;
    QWidget* m_foundHostChips = nullptr;
    QLineEdit* m_usbName = nullptr;
    QToolButton* m_loadPrinters = nullptr;
    SpinnerWidget* m_loadSpinner = nullptr;
    QWidget* m_systemPrinterChips = nullptr;
    QLabel* m_modulesHeading = nullptr;
    QList<TileView> m_tiles;
};

}  // namespace velbay
