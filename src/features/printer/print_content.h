#pragma once

// What a printed document says, independent of any printer: a customer receipt or bill, a kitchen
// ticket addressed to one printer, a shift or cash report, and the outcome of one print job. The
// selling, shift and kitchen code fill these records with final display texts in the document's
// language; PrinterService turns them into ESC/POS bytes. Money is whole piastres throughout: the
// builders format it.
//
// The records are plain values: build one with every field and pass it on, never change it after:
//     const KitchenTicketContent ticket{.stationName = "Grill", .orderLabel = "#42", .timeLabel = "12:05",
//                                       .lines = {{.name = "Burger", .quantity = 2}}, .locale = "en"};
// An optional text that is absent is not the same as an empty one: several rows print for a present
// text even when it is empty.
#include "core/utils/money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velbay {

// The business block at the top of a receipt; also the head of a shift report.
struct ReceiptHeader {
    QString businessName{};
    QString branchName{};
    std::optional<QString> address = std::nullopt;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> taxRegistrationNumber = std::nullopt;  // printed only when the receipt asks for it
    std::optional<QString> extraHeaderText = std::nullopt;        // may hold several lines

    friend bool operator==(const ReceiptHeader&, const ReceiptHeader&) = default;
};

// One sold item row. The builders print lineTotalPiastres as it stands and never multiply.
struct ReceiptLine {
    QString name{};
    std::int64_t quantity = 0;
    Piastres unitPricePiastres = 0;  // carried, not printed
    Piastres lineTotalPiastres = 0;
    std::optional<QString> modifierSummary = std::nullopt;
    std::optional<QString> notes = std::nullopt;  // carried, not printed

    friend bool operator==(const ReceiptLine&, const ReceiptLine&) = default;
};

struct ReceiptTaxLine {
    QString label{};
    Piastres amountPiastres = 0;

    friend bool operator==(const ReceiptTaxLine&, const ReceiptTaxLine&) = default;
};

struct ReceiptTotals {
    Piastres subtotalPiastres = 0;
    Piastres discountPiastres = 0;
    Piastres serviceChargePiastres = 0;
    Piastres taxPiastres = 0;
    Piastres tipPiastres = 0;
    Piastres deliveryFeePiastres = 0;
    Piastres totalPiastres = 0;                      // never computed by the builders
    std::optional<QString> taxLabel = std::nullopt;  // absent: "Tax" / "الضريبة"
    QList<ReceiptTaxLine> taxLines{};                // one row per tax, image rendering only

    friend bool operator==(const ReceiptTotals&, const ReceiptTotals&) = default;
};

struct ReceiptPayment {
    QString methodLabel{};
    Piastres amountPiastres = 0;
    Piastres changePiastres = 0;  // a change row follows only from 1 piastre up

    friend bool operator==(const ReceiptPayment&, const ReceiptPayment&) = default;
};

struct ReceiptCustomer {
    QString name{};
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<std::int64_t> pointsEarned = std::nullopt;
    std::optional<std::int64_t> pointsBalance = std::nullopt;

    friend bool operator==(const ReceiptCustomer&, const ReceiptCustomer&) = default;
};

// One customer receipt, bill or delivery ticket. A locale of "ar", a logo, or a text beyond the printer's
// code page prints it as one image; anything else in the printer's own font.
struct ReceiptContent {
    QStringList voidedItemLabels{};  // "2 x Burger": image only, a "Voided" block
    std::optional<QString> orderTypeLabel = std::nullopt;
    std::optional<QString> cashierName = std::nullopt;
    std::optional<QString> printedAtLabel = std::nullopt;
    std::int64_t productsCount = 0;
    bool showInvoiceTitle = false;
    bool showTaxNumber = false;
    bool showVatLine = false;
    bool showCustomerBlock = false;
    bool showBarcode = false;  // carried through the JSON form, never printed
    std::optional<QString> logoUrl = std::nullopt;
    bool logoInvert = false;
    bool openCashDrawer = false;  // never part of the JSON form
    ReceiptHeader header{};
    QString orderNumberLabel{};
    QString dateLabel{};
    QString locale{};
    QList<ReceiptLine> lines{};
    ReceiptTotals totals{};
    QList<ReceiptPayment> payments{};  // a bill has none
    std::optional<ReceiptCustomer> customer = std::nullopt;
    std::optional<QString> footer = std::nullopt;

    friend bool operator==(const ReceiptContent&, const ReceiptContent&) = default;
};

struct KitchenTicketLine {
    QString name{};
    std::int64_t quantity = 0;
    std::optional<QString> modifiers = std::nullopt;  // absent when the configuration summary is empty
    std::optional<QString> notes = std::nullopt;      // a void ticket carries its reason here

    friend bool operator==(const KitchenTicketLine&, const KitchenTicketLine&) = default;
};

// One kitchen ticket for one printer or station.
struct KitchenTicketContent {
    QString stationName{};
    QString orderLabel{};
    QString timeLabel{};  // "HH:mm"
    QList<KitchenTicketLine> lines{};
    std::optional<QString> cashierName = std::nullopt;
    std::optional<QString> orderType = std::nullopt;  // "dine_in", "takeaway" or "delivery"
    std::optional<QString> tableLabel = std::nullopt;
    std::optional<QString> channelRef = std::nullopt;
    std::optional<QString> channelName = std::nullopt;
    std::optional<QString> customerName = std::nullopt;
    std::optional<QString> customerPhone = std::nullopt;
    std::optional<QString> customerAddress = std::nullopt;
    QString locale{};

    friend bool operator==(const KitchenTicketContent&, const KitchenTicketContent&) = default;
};

// A kitchen ticket addressed to the printer whose PrinterDevice id is printerId.
struct RoutedKitchenTicket {
    QString printerId{};
    KitchenTicketContent content{};

    friend bool operator==(const RoutedKitchenTicket&, const RoutedKitchenTicket&) = default;
};

struct ShiftReportRow {
    QString label{};
    QString value{};  // already formatted
    bool bold = false;
    bool isRule = false;  // drawn as a rule; the texts are ignored

    friend bool operator==(const ShiftReportRow&, const ShiftReportRow&) = default;
};

// A shift report or cash-movement report: always one image on the first enabled receipt printer.
struct ShiftReportContent {
    ReceiptHeader header{};  // only the business and branch names are printed
    QString title{};
    QString subtitle{};
    QString locale{};
    QList<ShiftReportRow> rows{};
    QString totalLabel{};
    QString totalValue{};

    friend bool operator==(const ShiftReportContent&, const ShiftReportContent&) = default;
};

// The outcome of one print job. Delivery failures are results with a message, never exceptions.
struct PrintResult {
    bool ok = false;
    std::optional<QString> message = std::nullopt;  // absent on success

    static PrintResult success() { return {true, std::nullopt}; }
    static PrintResult failure(QString text) { return {false, std::move(text)}; }

    friend bool operator==(const PrintResult&, const PrintResult&) = default;
};

}  // namespace velbay
