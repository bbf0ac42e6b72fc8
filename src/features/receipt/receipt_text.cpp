/*
 * Renders a stored order as plain text and wraps text into a share link. The renderer collects
 * lines and ends each with a newline; the link functions check the base address first and only
 * then append the encoded text. Voided items and line totals follow the same helpers as the
 * printed receipt.
 */
#include "features/receipt/receipt_text.h"

#include "core/utils/money.h"
#include "features/receipt/receipt_content.h"
#include "features/receipt/receipt_texts.h"

#include <QUrl>

namespace velbay {
namespace {

constexpr qsizetype kNameWidth = 20;
const QString kRule = QString(32, QLatin1Char('-'));

// Makes each name exactly 20 QChars long: "Burger" gets 14 trailing spaces, and a longer name
// loses its end.
QString fittedName(const QString& name)
{
    return name.size() > kNameWidth ? name.left(kNameWidth) : name.leftJustified(kNameWidth, QLatin1Char(' '));
}

}  // namespace

QString renderReceiptText(const std::vector<OrderItemRow>& items, const std::optional<OrderRow>& order,
                          const QHash<QString, QString>& productNames, const TenantConfig& config)
{
    const bool isAr = config.defaultLanguage == QStringLiteral("ar");
    const AppLocalizations& text = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    const QString language = text.localeName();
    QStringList lines{config.businessName, config.branchName, kRule};
    // Without an order only the business, the branch and any footer are written; the items are
    // ignored.
    if (order) {
        lines << (order->serverOrderNumber ? QStringLiteral("#") + QString::number(*order->serverOrderNumber)
                                           : text(texts::receiptTextPendingNumber));
        lines << receiptDateTime(order->createdAtUtcMs) << kRule;
        for (const OrderItemRow& item : items) {
            if (!isReceiptItem(item)) {
                continue;
            }
            const QString name = productNames.value(item.productId, item.productId);
            lines << QString::number(item.qty) + QStringLiteral(" × ") + fittedName(name) + QLatin1Char(' ') +
                         formatMoney(receiptLineTotal(item), language);
            const std::optional<QString>& modifiers = isAr ? item.modifierSummaryAr : item.modifierSummaryEn;
            if (modifiers && !modifiers->isEmpty()) {
                lines << QStringLiteral("   ") + *modifiers;
            }
        }
        lines << kRule
              << text(texts::receiptTotal) + QStringLiteral(": ") + formatMoney(order->totalPiastres, language);
    }
    if (config.receiptFooter) {
        lines << kRule << *config.receiptFooter;
    }
    QString rendered;
    for (const QString& line : lines) {
        rendered += line + QLatin1Char('\n');
    }
    return rendered;
}

QString encodeUriComponent(const QString& text)
{
    // QUrl's default set keeps only - . _ ~; the component form also keeps ! * ' ( ).
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

bool isUsableShareLinkBase(const QString& base, bool allowHttp)
{
    const QUrl url(base, QUrl::StrictMode);
    const bool secure = url.scheme() == QStringLiteral("https");
    const bool plainAllowed = allowHttp && url.scheme() == QStringLiteral("http");
    // A query or fragment is refused because "?text=" is appended as it stands: after an existing
    // "?" it would not start the query, and after a "#" it would be part of the fragment.
    return url.isValid() && (secure || plainAllowed) && !url.host().isEmpty() && !url.hasQuery() &&
           !url.hasFragment() && base.endsWith(QLatin1Char('/'));
}

std::optional<QString> receiptShareLink(const QString& base, const QString& text, bool allowHttp)
{
    if (!isUsableShareLinkBase(base, allowHttp)) {
        return std::nullopt;
    }
    // Encoding keeps the receipt's own characters from splitting the query: "&" becomes %26, "#"
    // becomes %23 and each newline %0A.
    return base + QStringLiteral("?text=") + encodeUriComponent(text);
}

}  // namespace velbay
