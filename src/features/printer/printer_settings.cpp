/*
 * Turns printers and branch settings into JSON and back, and answers which printer a job gets.
 * Reading is forgiving: missing members get defaults, and a device entry that cannot be read is
 * dropped alone, while a root that is no object throws. The searches walk the devices in stored
 * order, so that order decides which of several matching printers is used. Both types are plain
 * values, and copyWith() answers a changed copy.
 */
#include "features/printer/printer_settings.h"

#include "core/models/json_fields.h"
#include "core/utils/lenient_number.h"

#include <chrono>
#include <cmath>

namespace velbay {
namespace {

// A list member keeps its text entries; any other value, also a wrong type, is an empty list.
QStringList listMember(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = json_fields::present(object, key);
    return value == nullptr ? QStringList() : json_fields::textEntries(*value);
}

// The stored width when it is a number a printer can have; any other value (a text, 1e300) is the
// default's, so that one mistyped width never costs the branch its printers.
int storedPaperWidthChars(const nlohmann::json& device)
{
    const nlohmann::json* value = json_fields::present(device, "paperWidthChars");
    // A width written as the text "48" is no number and gives the default, not 48.
    if (value == nullptr || !value->is_number()) {
        return kDefaultPaperWidthChars;
    }
    const double width = std::trunc(value->get<double>());
    // The range is tested on the double, because casting one that int cannot hold is undefined. A
    // stored 48.9 was cut to 48 before the test.
    return width >= kFewestPaperWidthChars && width <= kMostPaperWidthChars ? static_cast<int>(width)
                                                                            : kDefaultPaperWidthChars;
}

}  // namespace

int paperWidthCharsOrDefault(std::int64_t chars)
{
    // Compared at 64 bits before narrowing; cast first, 4294967344 would typically wrap to 48 and
    // pass as a valid width.
    return chars >= kFewestPaperWidthChars && chars <= kMostPaperWidthChars ? static_cast<int>(chars)
                                                                            : kDefaultPaperWidthChars;
}

QString PrinterDevice::newId()
{
    // The id comes from the wall clock in microseconds, such as printer_1700000000000000, so
    // making one needs no list of the ids in use.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return QStringLiteral("printer_%1").arg(micros);
}

QString printerRoleWire(PrinterRole role)
{
    switch (role) {
    case PrinterRole::Kitchen:
        return QStringLiteral("kitchen");
    case PrinterRole::Label:
        return QStringLiteral("label");
    case PrinterRole::Receipt:
        // Receipt shares the return below with any value outside the enum, so the function always
        // answers a text. Without a default label a compiler can warn when a new role is not
        // handled.
        break;
    }
    return QStringLiteral("receipt");
}

PrinterRole printerRoleFromWire(const std::optional<QString>& wire)
{
    // An empty optional equals no text, so a missing role ends as Receipt, as does an unknown one.
    // The texts must stay those printerRoleWire() writes, or a stored kitchen printer would come
    // back as a receipt printer.
    if (wire == QStringLiteral("kitchen")) {
        return PrinterRole::Kitchen;
    }
    if (wire == QStringLiteral("label")) {
        return PrinterRole::Label;
    }
    return PrinterRole::Receipt;
}

QString printerConnectionWire(PrinterConnection connection)
{
    return connection == PrinterConnection::Usb ? QStringLiteral("usb") : QStringLiteral("network");
}

PrinterConnection printerConnectionFromWire(const std::optional<QString>& wire)
{
    // Anything but exactly "usb" is a network printer, including a missing value or "USB".
    return wire == QStringLiteral("usb") ? PrinterConnection::Usb : PrinterConnection::Network;
}

nlohmann::ordered_json PrinterDevice::toJson() const
{
    // The ordered type writes the members in the order they are set here. fromJson() looks them up
    // by these same keys, so a key must change in both places.
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["role"] = printerRoleWire(role).toStdString();
    json["connection"] = printerConnectionWire(connection).toStdString();
    json["host"] = host.toStdString();
    json["port"] = port;
    json["usbName"] = usbName.toStdString();
    json["paperWidthChars"] = paperWidthChars;
    json["enabled"] = enabled;
    json["modules"] = json_fields::textArray(modules);
    json["categoryIds"] = json_fields::textArray(categoryIds);
    json["productIds"] = json_fields::textArray(productIds);
    return json;
}

PrinterDevice PrinterDevice::fromJson(const nlohmann::json& json)
{
    PrinterDevice device;
    const std::optional<QString> storedId = json_fields::optionalText(json, "id");
    // A missing or blank id is replaced by a new one. Any other is kept as stored, spaces
    // included, because deviceById() compares exactly.
    device.id = storedId && !storedId->trimmed().isEmpty() ? *storedId : newId();
    device.name = json_fields::optionalText(json, "name").value_or(QStringLiteral("Printer"));
    device.role = printerRoleFromWire(json_fields::optionalText(json, "role"));
    device.connection = printerConnectionFromWire(json_fields::optionalText(json, "connection"));
    device.host = json_fields::optionalText(json, "host").value_or(QString());
    device.port = clampToInt(json_fields::truncatedInteger(json, "port", 9100));
    device.usbName = json_fields::optionalText(json, "usbName").value_or(QString());
    device.paperWidthChars = storedPaperWidthChars(json);
    // A device stored without this member counts as enabled.
    device.enabled = json_fields::boolean(json, "enabled", true);
    device.modules = listMember(json, "modules");
    device.categoryIds = listMember(json, "categoryIds");
    device.productIds = listMember(json, "productIds");
    return device;
}

PrinterDevice PrinterDevice::copyWith(const Changes& changes) const
{
    PrinterDevice copy = *this;
    // value_or() tells a change that was not given from one that is false, so passing false does
    // disable the printer.
    copy.enabled = changes.enabled.value_or(enabled);
    return copy;
}

bool PrinterDevice::isAddressable() const
{
    // Only the address of the chosen connection counts: a USB printer with a host but no system
    // name is not addressable. Spaces alone are no address.
    return connection == PrinterConnection::Usb ? !usbName.trimmed().isEmpty() : !host.trimmed().isEmpty();
}

bool PrinterDevice::handlesItem(const std::optional<QString>& categoryId, const QString& productId) const
{
    // Two empty lists mean no filter, so the printer takes every item.
    if (categoryIds.isEmpty() && productIds.isEmpty()) {
        return true;
    }
    // Once either list has an entry, one match is enough. With category "drinks" and product "p7"
    // listed, p7 prints whatever its category, any drink prints, and another product of "food"
    // does not. An item without a category can match by its product id only.
    return productIds.contains(productId) || (categoryId && categoryIds.contains(*categoryId));
}

PrinterSettings PrinterSettings::builtInDefault()
{
    // The ids are fixed texts, not newId(), so each call answers the same two printers.
    const auto printer = [](const char* id, const char* name, PrinterRole role) {
        PrinterDevice device;
        device.id = QString::fromLatin1(id);
        device.name = QString::fromLatin1(name);
        device.role = role;
        device.paperWidthChars = 48;
        return device;
    };
    return {kDefaultBridgeBaseUrl,
            {printer("receipt", "Front receipt", PrinterRole::Receipt),
             printer("kitchen-1", "Kitchen", PrinterRole::Kitchen)}};
}

nlohmann::ordered_json PrinterSettings::toJson() const
{
    nlohmann::ordered_json json;
    json["bridgeBaseUrl"] = bridgeBaseUrl.toStdString();
    auto list = nlohmann::ordered_json::array();
    for (const PrinterDevice& device : devices) {
        list.push_back(device.toJson());
    }
    json["devices"] = std::move(list);
    return json;
}

PrinterSettings PrinterSettings::fromJson(const nlohmann::json& json)
{
    // Answering empty settings here would make unreadable data look like a branch without
    // printers.
    if (!json.is_object()) {
        throw json_fields::JsonFieldError("settings", "must be an object");
    }
    PrinterSettings settings;
    settings.bridgeBaseUrl = json_fields::optionalText(json, "bridgeBaseUrl").value_or(kDefaultBridgeBaseUrl);
    const auto devices = json.find("devices");
    // A missing list, or one that is no array, leaves the settings without devices and is no
    // error.
    if (devices != json.end() && devices->is_array()) {
        for (const auto& entry : *devices) {
            if (!entry.is_object()) {
                continue;
            }
            // One entry written wrong by hand loses that printer alone, never the branch's others.
            try {
                settings.devices.append(PrinterDevice::fromJson(entry));
            } catch (const json_fields::JsonFieldError&) {
            }
        }
    }
    return settings;
}

PrinterSettings PrinterSettings::copyWith(const Changes& changes) const
{
    // A given device list replaces the whole old one, so a caller changing one printer must pass
    // the others along with it.
    return {changes.bridgeBaseUrl.value_or(bridgeBaseUrl), changes.devices.value_or(devices)};
}

std::optional<PrinterDevice> PrinterSettings::deviceById(const QString& id) const
{
    for (const PrinterDevice& device : devices) {
        // With a repeated id the first device in the list wins. A disabled device is answered too;
        // the caller tests enabled.
        if (device.id == id) {
            return device;
        }
    }
    return std::nullopt;
}

QList<PrinterDevice> PrinterSettings::enabledByRole(PrinterRole role) const
{
    // Copies in stored order, so the first entry is the one firstEnabledByRole() answers for the
    // same role.
    QList<PrinterDevice> found;
    for (const PrinterDevice& device : devices) {
        if (device.enabled && device.role == role) {
            found.append(device);
        }
    }
    return found;
}

std::optional<PrinterDevice> PrinterSettings::firstEnabledByRole(PrinterRole role) const
{
    // Nothing is answered when printers of the role exist but are all disabled; printReceipt()
    // then moves on to its next choice.
    for (const PrinterDevice& device : devices) {
        if (device.enabled && device.role == role) {
            return device;
        }
    }
    return std::nullopt;
}

std::optional<PrinterDevice> PrinterSettings::firstEnabled() const
{
    for (const PrinterDevice& device : devices) {
        // Any role will do, which makes this the last resort of printReceipt().
        if (device.enabled) {
            return device;
        }
    }
    return std::nullopt;
}

}  // namespace velbay
