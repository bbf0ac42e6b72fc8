#pragma once

// A receipt as JSON, for a bill that one till hands to another through the order's cloud document (the
// bill request). Every key is written, absent values as null; openCashDrawer is never written and reads
// back false, so a bill printed by another till never opens that till's drawer.
//
// Reading is lenient where the cloud may have changed a value on its way (1250 may come back as 1250.0,
// read as 1250; a number given as text reads as 0; "locale" is "en" only when exactly "en") and strict
// about the shape: it throws json_fields::JsonFieldError when "header" or "totals" is not an object, when
// a list is present but no list or holds an entry of the wrong kind, when "customer" is present but no
// object, or when an optional text or number holds a value of another type.
#include "core/cloud/value.h"
#include "features/printer/print_content.h"

#include <nlohmann/json.hpp>

namespace velbay {

nlohmann::ordered_json receiptContentToJson(const ReceiptContent& receipt);
ReceiptContent receiptContentFromJson(const nlohmann::json& json);

// The same form as a cloud map: whole numbers stay Integers, so a round trip through the document changes
// nothing the reader cares about.
cloud::Map receiptContentToCloud(const ReceiptContent& receipt);
ReceiptContent receiptContentFromCloud(const cloud::Map& map);

}  // namespace velbay
