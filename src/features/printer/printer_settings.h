#pragma once

// A branch's printers: the address of the local print bridge and the configured printers in their stored
// order, which decides every "first matching printer" choice. The same JSON text is the cloud document
// of the branch and the device's cached copy:
//     {"bridgeBaseUrl": "http://127.0.0.1:9101",
//      "devices": [{"id", "name", "role", "connection", "host", "port", "usbName", "paperWidthChars",
//                   "enabled", "modules", "categoryIds", "productIds"}, ...]}
// Reading is lenient about absence (a missing or null member takes its default) and strict about type:
// a present member of the wrong type fails the whole read with json_fields::JsonFieldError, so a damaged
// document is noticed instead of silently becoming different printers.
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

enum class PrinterRole { Receipt, Kitchen, Label };
enum class PrinterConnection { Network, Usb };

QString printerRoleWire(PrinterRole role);
// "kitchen" and "label"; every other text, and nothing, is a receipt printer.
PrinterRole printerRoleFromWire(const std::optional<QString>& wire);
QString printerConnectionWire(PrinterConnection connection);
// Exactly "usb"; anything else is a network printer.
PrinterConnection printerConnectionFromWire(const std::optional<QString>& wire);

// Receipt and kitchen printers print 24 to 64 characters a line; a width outside that, from a stored
// document or anywhere else, is the default's (a width of 100,000,000 would build a job of 800 MB).
inline constexpr int kDefaultPaperWidthChars = 32;
inline constexpr int kFewestPaperWidthChars = 24;
inline constexpr int kMostPaperWidthChars = 64;
int paperWidthCharsOrDefault(std::int64_t chars);

struct PrinterDevice {
    QString id;
    QString name;
    PrinterRole role = PrinterRole::Receipt;
    PrinterConnection connection = PrinterConnection::Network;
    QString host;
    int port = 9100;  // kept as read: a port outside 1..65535 is refused when printing, never narrowed
    QString usbName;
    int paperWidthChars = kDefaultPaperWidthChars;  // 32 for 58 mm paper, 48 for 80 mm
    bool enabled = true;
    QStringList modules;  // sales channels ticked in the editor; stored, read by no printing decision
    QStringList categoryIds;
    QStringList productIds;

    // "printer_" and the current time in microseconds since the epoch: the id of a printer just added.
    static QString newId();

    nlohmann::ordered_json toJson() const;
    // Missing or blank "id": "printer_" and the current time in microseconds. Missing "name": "Printer".
    static PrinterDevice fromJson(const nlohmann::json& json);

    struct Changes {
        std::optional<bool> enabled = std::nullopt;  // the one field the setup screen toggles
    };
    PrinterDevice copyWith(const Changes& changes) const;

    // A network printer with a host, or a USB printer with a system printer name.
    bool isAddressable() const;
    // A catch-all printer (no lists) takes every item; otherwise the product or its category must be listed.
    bool handlesItem(const std::optional<QString>& categoryId, const QString& productId) const;

    friend bool operator==(const PrinterDevice&, const PrinterDevice&) = default;
};

struct PrinterSettings {
    static inline const QString kDefaultBridgeBaseUrl = QStringLiteral("http://127.0.0.1:9101");

    QString bridgeBaseUrl = kDefaultBridgeBaseUrl;
    QList<PrinterDevice> devices;

    // What a branch prints with when neither the cloud nor the device has its settings: a receipt printer
    // and a kitchen printer, both still without an address.
    static PrinterSettings builtInDefault();

    nlohmann::ordered_json toJson() const;
    static PrinterSettings fromJson(const nlohmann::json& json);

    struct Changes {
        std::optional<QString> bridgeBaseUrl = std::nullopt;
        std::optional<QList<PrinterDevice>> devices = std::nullopt;
    };
    PrinterSettings copyWith(const Changes& changes) const;

    // Enabled or not; the first with that id.
    std::optional<PrinterDevice> deviceById(const QString& id) const;
    QList<PrinterDevice> enabledByRole(PrinterRole role) const;
    std::optional<PrinterDevice> firstEnabledByRole(PrinterRole role) const;
    std::optional<PrinterDevice> firstEnabled() const;

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};

}  // namespace velbay
