#pragma once

// The sheet in which the cashier finds a customer by phone, or creates one, to attach to the cart:
//     const std::optional<QString> id =
//         co_await showCustomerPickerSheet(this, container(), CustomerPicker::Parts::of(container()));
// It answers the picked or created customer's id, or nothing when it was closed without a choice. What it
// lists and stores is CustomerPicker's (customer_picker.h), made of `parts`; the sheet only draws it.
#include "core/state/container.h"
#include "features/customers/customer_picker.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace velbay {

QCoro::Task<std::optional<QString>> showCustomerPickerSheet(QWidget* anchor, Container& container,
                                                            CustomerPicker::Parts parts);

}  // namespace velbay
