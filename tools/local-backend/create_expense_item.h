#pragma once

namespace velbay::backend {

class CallableRegistry;

// "createExpenseItem": a new item of one of the tenant's expense categories, unless the category has an
// item of that name already (compared trimmed and in lower case, active or not). Needs
// "finance.expenses.item_create".
void addCreateExpenseItem(CallableRegistry& registry);

}  // namespace velbay::backend
