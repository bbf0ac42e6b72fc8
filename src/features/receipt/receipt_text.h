#pragma once

// The receipt of a stored order as plain text, and the link that shares it through the messaging
// service: both pure, so the screen only gathers the inputs and puts the link on the clipboard.
//     const QString text = renderReceiptText(items, order, names, config);
//     if (const auto link = receiptShareLink(settings.shareLinkBase, text, allowHttp)) clipboard.setText(*link);
// The text speaks the receipt's language (Arabic when the tenant's default language is "ar").
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/session/tenant_config.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace velbay {

// Business and branch, the rule, then with an order its number ("Pending #" until the server gives one:
// the till's own number would not match the cloud's), date, one line per item (the name cut or padded to
// 20 characters so the amounts line up), and its total; the footer when there is one, even empty.
QString renderReceiptText(const std::vector<OrderItemRow>& items, const std::optional<OrderRow>& order,
                          const QHash<QString, QString>& productNames, const TenantConfig& config);

// `text` as one URI component: its UTF-8 bytes, all but ASCII letters, digits and - _ . ! ~ * ' ( ) as %XX.
QString encodeUriComponent(const QString& text);

// Whether `base` may start a share link: an https address ending in "/" (http only when `allowHttp`, for
// the local build's loopback stand-in). Anything else would send the receipt somewhere unexpected.
bool isUsableShareLinkBase(const QString& base, bool allowHttp);

// base + "?text=" + the encoded text; none when the base is not usable.
std::optional<QString> receiptShareLink(const QString& base, const QString& text, bool allowHttp);

}  // namespace velbay
