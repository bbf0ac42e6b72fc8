#pragma once

#include "core/cloud/value.h"

#include <initializer_list>
#include <utility>

namespace velbay::test {

// The data of a cloud document written as a list of members: fields({{"name", "Cash"}, {"active", false}}).
inline cloud::Map fields(std::initializer_list<std::pair<const char*, cloud::Value>> members)
{
    cloud::Map data;
    for (const auto& [key, value] : members) {
        data.insert_or_assign(QString::fromUtf8(key), value);
    }
    return data;
}

}  // namespace velbay::test
