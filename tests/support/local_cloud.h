#pragma once

#include <QString>

#include <optional>

namespace velbay::test {

// Where the local cloud of this test run listens: the Firestore emulator and our local back end.
// The cloud fixture (scripts/cloud-start) writes these to <build>/local_cloud.env as KEY=VALUE lines:
//   VELBAY_TEST_FIRESTORE=127.0.0.1:PORT
//   VELBAY_TEST_BACKEND=127.0.0.1:PORT
//   VELBAY_TEST_ADMIN_KEY=...
//   VELBAY_TEST_PROJECT=demo project id (the seeded demo tenant lives there)
// Variables of the same names in the environment win over the file, so a developer can point a test
// binary at a cloud started by hand.
struct LocalCloud {
    QString firestoreHost;
    int firestorePort = 0;
    QString backendHost;
    int backendPort = 0;
    QString adminKey;
    QString demoProjectId;
};

// The local cloud of this run, or nothing when neither the environment nor the file names one.
std::optional<LocalCloud> localCloud();

// A fresh project id for one test ("t-<name>-<random>"), so tests sharing one emulator never see
// each other's documents.
QString uniqueProjectId(const QString& testName);

}  // namespace velbay::test
