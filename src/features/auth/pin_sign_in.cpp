/*
 * Checks the sign-in function's JSON answer and copies it into an Answer. The top-level members
 * that must exist are tested first, then the claims are read one by one. Both reading helpers
 * report a wrong shape through incomplete(), so every such fault carries the same status and
 * message.
 */
#include "features/auth/pin_sign_in.h"

#include "core/session/branch_user.h"

#include <optional>
#include <stdexcept>

namespace velbay {

namespace pin_sign_in {
namespace {

[[noreturn]] void incomplete()
{
    throw PinSignInException(kMalformedResponse, kIncompleteMessage);
}

// A text member: nothing when absent or null, the text when it is one, and an incomplete answer otherwise.
std::optional<QString> textMember(const nlohmann::json& object, const char* member)
{
    const auto it = object.find(member);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        incomplete();
    }
    return QString::fromStdString(it->get<std::string>());
}

QStringList textEntries(const nlohmann::json& object, const char* member)
{
    try {
        return json_read::stringEntries(object, member);
    } catch (const std::invalid_argument&) {
        // Translated so that callers meet the sign-in's own exception type here too.
        incomplete();
    }
}

}  // namespace

Answer parseResult(const nlohmann::json& result, const QString& tenantAsked)
{
    if (!result.is_object()) {
        incomplete();
    }
    const auto token = textMember(result, "token");
    const auto uid = textMember(result, "uid");
    const auto claims = result.find("claims");
    if (!token || !uid || claims == result.end() || !claims->is_object()) {
        incomplete();
    }
    Answer answer;
    answer.customToken = *token;
    answer.result.uid = *uid;
    // An absent or null tenantId gives the tenant asked for, but a number such as 7 throws inside
    // textMember before value_or can apply.
    answer.result.tenantId = textMember(*claims, "tenantId").value_or(tenantAsked);
    answer.result.roleId = textMember(*claims, "roleId").value_or(QString());
    answer.result.branchIds = textEntries(*claims, "branchIds");
    answer.result.permissions = textEntries(*claims, "permissions");
    answer.result.name = textMember(result, "name").value_or(QString());
    return answer;
}

}  // namespace pin_sign_in
}  // namespace velbay
