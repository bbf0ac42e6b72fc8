#pragma once

#include "local-backend/http_framing.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace velbay::backend {

// How the back end is started. The two keys are secrets: they come from the environment
// (VELBAY_BACKEND_ADMIN_KEY, VELBAY_BACKEND_SIGNING_KEY), never from the command line, where any
// process listing would show them. scripts/cloud-start makes fresh ones for every start.
struct BackendSettings {
    quint16 port = 0;
    QString firestoreHostPort;  // "127.0.0.1:PORT" of the Firestore emulator
    QString demoProjectId = QStringLiteral("demo-velbay");
    QString cloudDirectory;  // holds demo_seed.json and static/
    bool seedAtStart = false;
    // How long the server's order numbering rests between two passes over every project.
    std::chrono::milliseconds orderNumberPollInterval{1'000};
    QByteArray adminKey;
    QByteArray signingKey;
    HttpLimits http;  // the admin surface's body limit and the time limits are settings

    // Parses the command line and the environment; on a mistake fills `error` and answers nothing.
    static std::optional<BackendSettings> parse(const QStringList& arguments, const QProcessEnvironment& environment,
                                                QString& error);
};

}  // namespace velbay::backend
