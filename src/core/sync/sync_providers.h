#pragma once

// The sync engine and its status in the state container. The application overrides syncOpWriterProvider
// with the cloud operation writer (FirestoreOpWriter over firestoreProvider, with a ShiftRemote for the
// replays of offline shift openings and the device's tenant); its own value writes nothing.
#include "core/state/container.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_status.h"

namespace velbay {

inline const Provider<SyncStatusNotifier> syncStatusProvider{
    "syncStatusProvider", [](Container&) { return std::make_unique<SyncStatusNotifier>(); }};

inline const Provider<SyncOpWriter> syncOpWriterProvider{
    "syncOpWriterProvider",
    [](Container&) -> std::unique_ptr<SyncOpWriter> { return std::make_unique<NullSyncOpWriter>(); }};

// The one engine of the application, started by the root application after its first frame.
extern const Provider<SyncEngine> syncEngineProvider;

}  // namespace velbay
