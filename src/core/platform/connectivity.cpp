/*
 * Translates Qt's network information into the kinds of Connectivity. The polled current() and the
 * changed signal share one mapping, so both follow the same rules, and each reading holds exactly
 * one kind.
 */
#include "core/platform/connectivity.h"

#include <QNetworkInformation>

namespace velbay {
namespace {

QStringList readingOf(const QNetworkInformation* info)
{
    if (info == nullptr) {
        return {QStringLiteral("other")};
    }
    // Reachability is judged before the medium, so a disconnected machine reads "none" whatever
    // medium is still reported. Local and site reachability fall through and count as connected.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {QStringLiteral("none")};
    case QNetworkInformation::Reachability::Unknown:
        return {QStringLiteral("other")};
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi:
        return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular:
        return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {QStringLiteral("bluetooth")};
    default:
        return {QStringLiteral("other")};
    }
}

}  // namespace

SystemConnectivity::SystemConnectivity(QObject* parent) : Connectivity(parent)
{
    // The Qt instance is shared by the whole process, so a backend is loaded only when there is
    // none yet. If loading fails, changed is never emitted.
    if (QNetworkInformation::instance() == nullptr) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    if (auto* info = QNetworkInformation::instance()) {
        const auto report = [this, info] { emit changed(readingOf(info)); };
        connect(info, &QNetworkInformation::reachabilityChanged, this, report);
        connect(info, &QNetworkInformation::transportMediumChanged, this, report);
    }
}

QStringList SystemConnectivity::current() const
{
    return readingOf(QNetworkInformation::instance());
}

}  // namespace velbay
