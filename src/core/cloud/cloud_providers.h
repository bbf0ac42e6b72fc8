#pragma once

// The cloud clients of the application. They have no default: src/app builds them from the cloud
// settings of the build (production, or the local cloud with the emulator switch), and tests supply
// clients pointed at the local cloud of their run.
#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/document_store.h"
#include "core/cloud/functions_client.h"
#include "core/state/container.h"

namespace velbay {

inline const Provider<cloud::DocumentStore> firestoreProvider{"firestoreProvider"};
inline const Provider<cloud::AuthClient> authClientProvider{"authClientProvider"};
inline const Provider<cloud::FunctionsClient> functionsClientProvider{"functionsClientProvider"};

// The container's document store, or null when it has none: the services that take it keep working
// locally without one.
inline cloud::DocumentStore* firestoreIfProvided(Container& container)
{
    try {
        return &container.read(firestoreProvider);
    } catch (const ContainerError&) {
        return nullptr;
    }
}

// The settings the clients were built with; services read their poll intervals from it. src/app gives
// it the settings of the running program.
inline const Provider<cloud::CloudSettings> cloudSettingsProvider{
    "cloudSettingsProvider",
    [](Container&) { return std::make_unique<cloud::CloudSettings>(cloud::CloudSettings::forBuild()); }};

}  // namespace velbay
