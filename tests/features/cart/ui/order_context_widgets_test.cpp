// The channels offered for a delivery and the dine-in banner's text, without a window.
#include "features/cart/ui/order_context_widgets.h"

#include "shared/l10n/texts.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Checks two views of an order's context against data that may be loading, failed or ready. The
// channel selector is tested both through the list it offers and through whether the widget hides
// itself. The banner is tested through its text alone, which needs the table list to turn the
// cart's table id into a label.
TEST(OrderContextViews, ChannelChoicesAndBannerTexts)
{
    const AppLocalizations& en = AppLocalizations::of(AppLanguage::English);
    const SalesChannel dineIn{QStringLiteral("dine_in"), QStringLiteral("Dine in"), {}};
    const SalesChannel web{QStringLiteral("web"), QStringLiteral("Web"), QStringLiteral("الموقع")};
    using Channels = AsyncValue<QList<SalesChannel>>;
    const struct {
        const char* name;
        Channels channels;
        qsizetype offered;
    } lists[] = {
        {"only dine-in", Channels::ready({dineIn}), 0},
        {"a failed load", Channels::failed(QStringLiteral("offline")), 0},
        {"loading", Channels::loading(), 0},
        {"a delivery channel", Channels::ready({dineIn, web}), 1},
    };
    CartState delivery;
    delivery.orderType = OrderType::delivery;
    // Dine-in is not a delivery channel, so a list holding nothing else offers 0 and hides the
    // selector, just as a failed or loading list does.
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(ChannelSelector::offered(l.channels).size(), l.offered);
        QWidget holder;
        // The holder owns the selector and deletes it at the end of each round.
        auto* selector = new ChannelSelector(&holder);
        selector->display(delivery, l.channels, en);
        // The holder is never shown, so isVisible() would be false in every case; isHidden() tells
        // the selector's own state.
        EXPECT_EQ(!selector->isHidden(), l.offered > 0);
    }

    using Tables = AsyncValue<std::vector<TableRow>>;
    TableRow t4;
    t4.id = QStringLiteral("t4");
    t4.label = QStringLiteral("T4");
    CartState dineInCart;
    dineInCart.tableId = QStringLiteral("t4");
    EXPECT_EQ(OrderContextBanner::textFor(dineInCart, Tables::ready({t4}), en), QStringLiteral("Dine-in · Table T4"));
    // The cart does have a table id here, but without a matching row there is no label to show, so
    // the banner asks for a table.
    EXPECT_EQ(OrderContextBanner::textFor(dineInCart, Tables::ready({}), en), QStringLiteral("Dine-in · pick a table"));
    EXPECT_EQ(OrderContextBanner::textFor(dineInCart, Tables::loading(), en), QStringLiteral("Dine-in · pick a table"));
    EXPECT_EQ(OrderContextBanner::textFor(dineInCart, Tables::ready({t4}), AppLocalizations::of(AppLanguage::Arabic)),
              QStringLiteral("تناول داخلي · طاولة T4"));
}

}  // namespace
}  // namespace velbay
