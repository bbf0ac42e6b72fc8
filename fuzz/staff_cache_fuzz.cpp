// The staff list cached in the preferences, as a damaged or planted file may hold it: reading never
// crashes, and every entry it keeps survives being cached again unchanged.
#include "core/session/branch_user.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Skipped entries are logged; the fuzzer would spend its time printing.
    static const auto quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Q_UNUSED(quiet);

    QList<velbay::BranchUser> users;
    try {
        users =
            velbay::branchUsersFromCache(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const std::runtime_error&) {
        return 0;  // not a list at all: the whole cache is refused
    }
    for (const auto& user : users) {
        const auto again = velbay::BranchUser::fromJson(nlohmann::json::parse(user.toJson().dump()));
        if (!again || *again != user) {
            std::abort();
        }
    }
    return 0;
}
