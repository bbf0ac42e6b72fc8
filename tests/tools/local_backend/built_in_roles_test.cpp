// The cloud's built-in roles and the till's are two tables kept apart on purpose; they must agree.
#include "local-backend/built_in_roles.h"
#include "core/session/role.h"

#include <gtest/gtest.h>

using namespace velbay;

TEST(CloudBuiltInRoles, TheCloudAndTheTillGiveARoleWithoutDocumentTheSamePermissions)
{
    for (const char* id : {"owner", "platform_admin", "manager", "cashier", "captain", "storekeeper", "Manager", ""}) {
        SCOPED_TRACE(id);
        const QString roleId = QString::fromLatin1(id);
        const std::optional<Role> till = Role::builtIn(roleId);
        const std::optional<QStringList> cloud = backend::builtInRolePermissions(roleId);
        ASSERT_EQ(till.has_value(), cloud.has_value());
        if (till) {
            EXPECT_EQ(till->permissions, *cloud);
        }
    }
}
