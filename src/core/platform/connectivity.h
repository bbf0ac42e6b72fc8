#pragma once

#include <QObject>
#include <QStringList>

namespace velbay {

// The machine's network connection as a list of connection kinds: "ethernet", "wifi", "mobile",
// "bluetooth", "other", or the single kind "none" when there is no connection.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QStringList current() const = 0;

signals:
    // Every reading the platform reports; equal consecutive readings may be repeated.
    void changed(const QStringList& kinds);
};

// Connectivity read from the operating system through QNetworkInformation. Without a usable backend the
// state is unknown and reported as "other", so that the till keeps trying the cloud rather than
// believing itself offline for ever.
class SystemConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject* parent = nullptr);

    QStringList current() const override;
};

}  // namespace velbay
