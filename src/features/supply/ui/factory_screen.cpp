/*
 * Shows one production order in the form its status calls for: a confirmed order can have its
 * quantities recalculated and be approved, and one in progress can have its report filled in. The
 * user's permission and the order's status decide the view, the view decides which state holder is
 * loaded, and each change of that holder rebuilds the body. Typed text is kept in the two form
 * objects and not in the widgets, so it does not depend on a body that may be replaced. Actions
 * mark their form busy, await the notifier and touch the screen again only if it still exists.
 */
#include "features/supply/ui/factory_screen.h"

#include "core/platform/platform_providers.h"
#include "core/session/current_actor.h"
#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/quantity_field.h"
#include "features/supply/order_request_form.h"
#include "features/supply/production_orders.h"
#include "features/supply/ui/factory_texts.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/button_text.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

constexpr int kFieldWidth = 130;
// Together with the label's own height this fixes the size of a variance, which showVariance
// relies on to avoid a new layout on each keystroke.
constexpr int kVarianceWidth = 90;

// Created without a parent, like the other widgets built by these helpers. The layout it is added
// to hands it to the widget that owns the layout, so one that is not added would leak.
QFrame* card(const char* objectName)
{
    auto* frame = new QFrame;
    frame->setObjectName(QLatin1String(objectName));
    frame->setProperty("role", QStringLiteral("card"));
    return frame;
}

// Without a role the property is left unset, and the label keeps the look of a plain one.
QLabel* label(const QString& text, const char* objectName, const char* role = nullptr)
{
    auto* shown = new QLabel(text);
    shown->setObjectName(QLatin1String(objectName));
    if (role != nullptr) {
        shown->setProperty("role", QLatin1String(role));
    }
    return shown;
}

// A name with its unit: "Flour (kg)".
QString withUnit(const QString& name, const QString& unit)
{
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

// A small caption over its value.
QWidget* figure(const QString& caption, QLabel* value, Qt::LayoutDirection direction)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* captionLabel = label(caption, "figureCaption", "muted");
    alignToStart(captionLabel, direction);
    alignToStart(value, direction);
    column->addWidget(captionLabel);
    column->addWidget(value);
    return box;
}

// The text is filled in before the caller connects to textEdited. That signal reports the user's
// typing and not setText, so showing a stored value does not count as an edit.
QLineEdit* quantityField(const char* objectName, const QString& text)
{
    QLineEdit* field = createQuantityField(nullptr, objectName);
    field->setText(text);
    field->setFixedWidth(kFieldWidth);
    return field;
}

QPushButton* actionButton(const QString& text, const char* objectName, bool primary)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    if (primary) {
        button->setProperty("role", QStringLiteral("primary"));
    }
    return button;
}

// Called on every keystroke of a report that may hold hundreds of rows: the colour is set again only when
// it changes (a style sheet restyles the label) and the label has a fixed size, so a new text relays out
// nothing else.
void showVariance(QLabel* shown, const LiveVariance& variance, Qt::LayoutDirection direction)
{
    shown->setText(quantityInDirection(variance.shown, direction));
    const QVariant flagged(variance.flagged);
    // A new label has no such property yet, and an invalid value differs from both true and false,
    // so the first call sets the colour in either case.
    if (shown->property("flagged") != flagged) {
        shown->setProperty("flagged", flagged);
        AppTheme::tintStrongText(shown, variance.flagged ? AppTheme::danger : AppTheme::mutedText);
    }
}

}  // namespace

// The page and its layout must exist before chooseView runs, because it ends in refresh, which
// writes to both. The order is taken by value, so the screen works on its own copy.
FactoryScreen::FactoryScreen(Container& container, ProductionOrderModel order, QWidget* parent)
    : Screen(container, parent), m_order(std::move(order)), m_topBar(new TopBar(this))
{
    setObjectName(QStringLiteral("FactoryScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    auto* content = new QWidget;
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(24, 20, 24, 24);
    // The stretch stays last and takes up the spare height. refresh inserts the body at index 0,
    // above it, which keeps the cards at the top of the page.
    m_content->addStretch();
    m_page = new StatePage(content);
    m_page->errorMessage()->setObjectName(QStringLiteral("factoryError"));
    m_page->emptyMessage()->setObjectName(QStringLiteral("factoryNotOpen"));
    setBody(m_topBar, m_page);
    // A change of the signed-in user or of their permissions can open or close the forms while the
    // screen is showing.
    connect(&container.read(currentActorProvider), &StateHolderBase::changed, this, &FactoryScreen::chooseView);
    chooseView();
}

// Permission is tested before the status, so a user who may not adjust stock is refused whatever
// state the order is in. The status is that of the order the screen was opened with.
void FactoryScreen::chooseView()
{
    View view = View::notOpen;
    if (!container().read(currentActorProvider).value().hasPermission(inventory_permission::adjust)) {
        view = View::refused;
    } else if (m_order.status == ProductionOrderStatus::confirmed) {
        view = View::approval;
    } else if (m_order.status == ProductionOrderStatus::inProgress) {
        view = View::report;
    }
    // An actor change that leads to the same view must not reload or rebuild anything under the
    // user's hands. m_chosen lets the first call through even when the view equals the initial
    // value of m_view.
    if (m_chosen && view == m_view) {
        return;
    }
    m_chosen = true;
    m_view = view;
    // Cuts off the holder of the previous view, whose later changes would otherwise rebuild a body
    // that no longer belongs to it.
    disconnect(m_loaded);
    // Both are cleared and at most one is set again below. The actions test these pointers to see
    // whether their view is the current one.
    m_detail = nullptr;
    m_draft = nullptr;
    const ProductionOrderKey key{QString(), m_order.id};
    if (view == View::approval) {
        m_detail = &container().read(productionOrderDetailProvider, key);
        // Connected before the reload, so that a change signalled during the reload itself is not
        // missed.
        m_loaded = connect(m_detail, &StateHolderBase::changed, this, &FactoryScreen::refresh);
        m_detail->reload();
    } else if (view == View::report) {
        m_draft = &container().read(productionReportDraftProvider, key);
        m_loaded = connect(m_draft, &StateHolderBase::changed, this, &FactoryScreen::refresh);
        m_draft->reload();
    }
    // Needed for the refused and closed views, which have no holder to signal a change. For the
    // other two it shows the present state at once, while the reload is under way.
    refresh();
}

// The labels and buttons of the body get their text when they are created, so a new language means
// building the body again through refresh.
void FactoryScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::factoryTitle));
    m_page->errorMessage()->setText(text(texts::somethingWentWrong));
    m_page->emptyMessage()->setText(text(texts::factoryNotOpen));
    refresh();
}

// Builds the new body before the old one is taken away. When the data is not ready, or the view
// has no form, the body stays null: the old one is removed and the page shows its own state.
void FactoryScreen::refresh()
{
    QWidget* body = nullptr;
    switch (m_view) {
    case View::refused:
        m_page->setState(StatePage::State::error);
        break;
    case View::notOpen:
        m_page->setState(StatePage::State::empty);
        break;
    case View::approval:
        m_page->showValue(m_detail->value(), false);
        if (m_detail->value().isReady()) {
            body = approvalBody(*m_detail->value().data);
        }
        break;
    case View::report:
        m_page->showValue(m_draft->value(), false);
        if (m_draft->value().isReady()) {
            // Must come before reportBody, which builds its rows from m_report.lines() and keeps
            // positions in that list.
            m_report.setLines(*m_draft->value().data);
            body = reportBody();
        }
        break;
    }
    if (m_body != nullptr) {
        // Deleted later: one of its buttons may be what led here.
        m_body->hide();
        // Taking the parent away removes the old body from the layout right now, so it holds no
        // space beside the new one until it is deleted.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = body;
    // These pointers belong to the old body, and showBusy must not reach a button that is about to
    // be deleted.
    m_actions.clear();
    if (m_body != nullptr) {
        m_content->insertWidget(0, m_body);
        // The search goes through all levels, so the recalculate button inside its card is found
        // as well as the main button below.
        m_actions = m_body->findChildren<QPushButton*>();
        // New buttons start out enabled. If the body is rebuilt while an action is running, this
        // disables them again.
        showBusy();
    }
}

// Lays out the quantities to produce, the raw materials they need and the list of gaps. The last
// two come from the loaded detail and do not follow what is typed above them. They change when the
// detail is loaded again.
QWidget* FactoryScreen::approvalBody(const ProductionOrderDetailModel& detail)
{
    const AppLocalizations& text = l10n();
    const Qt::LayoutDirection direction = text.direction();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QFrame* quantities = card("produceCard");
    auto* quantityRows = new QVBoxLayout(quantities);
    quantityRows->setContentsMargins(16, 12, 16, 12);
    for (const ProductionOrderLineModel& line : detail.order.lines) {
        auto* row = new QHBoxLayout;
        QLabel* name = label(line.itemName, "produceName");
        alignToStart(name, direction);
        row->addWidget(name, 1);
        row->addWidget(label(text(texts::factoryProduceQty), "produceCaption", "muted"));
        // The text is asked of the form and not taken straight from the line, so the form decides
        // what a rebuilt field shows.
        QLineEdit* field = quantityField("produceQtyField", m_approval.quantityText(line));
        field->setProperty("itemId", line.itemId);
        // The item id is copied into the handler because line refers to the loaded detail, which
        // can be replaced while the field is still there.
        connect(field, &QLineEdit::textEdited, this,
                [this, itemId = line.itemId](const QString& typed) { m_approval.setQuantityText(itemId, typed); });
        row->addWidget(field);
        quantityRows->addLayout(row);
    }
    QPushButton* recalculateButton = actionButton(text(texts::factoryRecalculate), "recalculateButton", false);
    quantityRows->addWidget(recalculateButton, 0, Qt::AlignTrailing);
    connect(recalculateButton, &QPushButton::clicked, this, [this] { recalculate(); });
    column->addWidget(quantities);

    column->addWidget(label(text(texts::factoryRawNeeded), "rawNeededHeading", "sectionHeading"));
    QFrame* bom = card("bomCard");
    auto* bomRows = new QVBoxLayout(bom);
    bomRows->setContentsMargins(12, 8, 12, 8);
    for (const BomExplosionLineModel& line : detail.bomLines) {
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("bomRow"));
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(8, 6, 8, 6);
        QLabel* name = label(withUnit(line.itemName, line.unit), "bomName");
        alignToStart(name, direction);
        name->setWordWrap(true);
        cells->addWidget(name, 2);
        const auto quantity = [direction](double value) {
            return quantityInDirection(formatStockQuantity(value), direction);
        };
        cells->addWidget(figure(text(texts::factoryNeeded), label(quantity(line.neededQty), "bomNeeded"), direction),
                         1);
        cells->addWidget(figure(text(texts::factoryOnHand), label(quantity(line.onHand), "bomOnHand"), direction), 1);
        // A line with a gap of 3 shows it in the danger colour and has its row tinted too. With a
        // gap of 0 it shows a muted dash and the row stays plain.
        const bool isShort = line.gapQty > 0;
        QLabel* gap = label(isShort ? quantity(line.gapQty) : QStringLiteral("—"), "bomGap");
        AppTheme::tintText(gap, isShort ? AppTheme::danger : AppTheme::mutedText);
        cells->addWidget(figure(text(texts::factoryGap), gap, direction), 1);
        if (isShort) {
            AppTheme::tintCard(row, AppTheme::danger);
        }
        bomRows->addWidget(row);
    }
    column->addWidget(bom);

    column->addWidget(label(text(texts::factoryGaps), "gapsHeading", "sectionHeading"));
    // approve picks its lines with the same function, so the gaps listed here are the ones sent
    // when the detail is unchanged.
    const QList<BomExplosionLineModel> shortLines = BomApproveForm::shortLines(detail.bomLines);
    for (const BomExplosionLineModel& line : shortLines) {
        QLabel* gapLine =
            label(QStringLiteral("• ") + line.itemName + QStringLiteral(": ") +
                      quantityInDirection(formatStockQuantity(line.gapQty), direction) + QLatin1Char(' ') + line.unit,
                  "gapLine");
        alignToStart(gapLine, direction);
        AppTheme::tintText(gapLine, AppTheme::danger);
        column->addWidget(gapLine);
    }
    if (shortLines.isEmpty()) {
        QLabel* noGaps = label(text(texts::factoryNoGaps), "noGapsLine");
        alignToStart(noGaps, direction);
        AppTheme::tintText(noGaps, AppTheme::success);
        column->addWidget(noGaps);
    }

    QPushButton* approveButton = actionButton(buttonText(text(texts::factoryApprove)), "approveButton", true);
    connect(approveButton, &QPushButton::clicked, this, [this] { approve(); });
    column->addWidget(approveButton);
    return body;
}

// Each field is tied to its line by position: i for the product and r for the raw material within
// it. This holds because refresh sets the lines and builds the body together, so positions from an
// older list go away with their widgets.
QWidget* FactoryScreen::reportBody()
{
    const AppLocalizations& text = l10n();
    const Qt::LayoutDirection direction = text.direction();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<ProductionReportLineModel>& lines = m_report.lines();
    for (int i = 0; i < lines.size(); ++i) {
        const ProductionReportLineModel& line = lines[i];
        QFrame* lineCard = card("reportCard");
        auto* rows = new QVBoxLayout(lineCard);
        rows->setContentsMargins(16, 12, 16, 12);
        auto* head = new QHBoxLayout;
        QLabel* name = label(withUnit(line.itemName, line.unit), "reportName");
        name->setProperty("strong", true);
        alignToStart(name, direction);
        head->addWidget(name, 1);
        head->addWidget(label(text(texts::factoryActualProduced), "producedCaption", "muted"));
        QLineEdit* produced = quantityField("producedField", m_report.producedText(i));
        connect(produced, &QLineEdit::textEdited, this,
                [this, i](const QString& typed) { m_report.setProducedText(i, typed); });
        head->addWidget(produced);
        rows->addLayout(head);

        for (int r = 0; r < line.rawMaterials.size(); ++r) {
            const ProductionReportRawModel& raw = line.rawMaterials[r];
            auto* rawRow = new QFrame;
            rawRow->setObjectName(QStringLiteral("rawRow"));
            auto* cells = new QHBoxLayout(rawRow);
            cells->setContentsMargins(0, 4, 0, 4);
            QLabel* rawName = label(withUnit(raw.rawItemName, raw.unit), "rawName");
            rawName->setWordWrap(true);
            alignToStart(rawName, direction);
            cells->addWidget(rawName, 1);
            cells->addWidget(label(text(texts::factoryExpected) + QStringLiteral(": ") +
                                       quantityInDirection(formatStockQuantity(raw.expectedConsumed), direction),
                                   "expectedLabel", "muted"));
            cells->addWidget(label(text(texts::factoryActualConsumed), "consumedCaption", "muted"));
            QLineEdit* consumed = quantityField("consumedField", m_report.consumedText(i, r));
            cells->addWidget(consumed);
            QLabel* variance = label(QString(), "varianceLabel");
            showVariance(variance, m_report.variance(i, r), direction);
            // Done after the first text and colour are set, so that the height is taken from the
            // label as it will look.
            variance->setFixedSize(kVarianceWidth, variance->sizeHint().height());
            cells->addWidget(variance);
            // Updates just the variance beside the field. Calling refresh here would replace the
            // field being typed in and lose the focus and the cursor.
            connect(consumed, &QLineEdit::textEdited, this, [this, i, r, variance, direction](const QString& typed) {
                m_report.setConsumedText(i, r, typed);
                showVariance(variance, m_report.variance(i, r), direction);
            });
            rows->addWidget(rawRow);
        }
        column->addWidget(lineCard);
    }
    QPushButton* submit = actionButton(text(texts::factorySubmitReport), "submitReportButton", true);
    connect(submit, &QPushButton::clicked, this, [this] { submitReport(); });
    column->addWidget(submit);
    return body;
}

// Covers the buttons of the current body and leaves the text fields open. In the refused and
// closed views there is no body, so the list is empty and it does not matter which form is asked.
void FactoryScreen::showBusy()
{
    const bool busy = m_view == View::approval ? m_approval.busy() : m_report.busy();
    for (QPushButton* button : m_actions) {
        button->setEnabled(!busy);
    }
}

// Saves the typed quantities for the order so that its raw materials can be worked out anew. The
// screen stays open, unlike after approve and submitReport.
QCoro::Task<void> FactoryScreen::recalculate()
{
    // Stops when another view is showing, when the detail is not loaded, or when an action of this
    // form is still running, so a second press does nothing.
    if (m_detail == nullptr || !m_detail->value().isReady() || m_approval.busy()) {
        co_return;
    }
    // Taken before anything is awaited. The screen may be closed while the request runs, and then
    // no member may be touched after the await.
    const Guard alive = guard();
    // A copy, so that the id and the lines sent belong together and do not depend on the holder,
    // whose value may be replaced.
    const ProductionOrderModel shown = m_detail->value().data->order;
    m_approval.setBusy(true);
    showBusy();
    auto saving = container()
                      .read(factoryActionNotifierProvider)
                      .recalculate(shown.id, m_approval.recalculatedLines(shown.lines));
    const SupplyOutcome<> saved = co_await std::move(saving);
    if (!alive) {
        co_return;
    }
    // Released on success and failure alike, because the user goes on working here. On failure the
    // body is not rebuilt, so the typed quantities stay in their fields for another try.
    m_approval.setBusy(false);
    showBusy();
    if (!saved.done()) {
        showError();
        co_return;
    }
    m_detail->reload();
}

// Sends the order's id with the gaps of the loaded detail. Text in the quantity fields is not
// passed along, so it has to go through recalculate first to have an effect.
QCoro::Task<void> FactoryScreen::approve()
{
    if (m_detail == nullptr || !m_detail->value().isReady() || m_approval.busy()) {
        co_return;
    }
    const Guard alive = guard();
    m_approval.setBusy(true);
    showBusy();
    auto approving = container()
                         .read(factoryActionNotifierProvider)
                         .approve(m_order.id, BomApproveForm::shortLines(m_detail->value().data->bomLines));
    const SupplyOutcome<> approved = co_await std::move(approving);
    if (alive) {
        closeAfter(approved.kind, texts::factoryApproved);
    }
}

// Builds the report from the form at the moment of the press, with the time of the container's
// clock. The busy flag is set before the call, so a double press does not submit twice.
QCoro::Task<void> FactoryScreen::submitReport()
{
    if (m_draft == nullptr || !m_draft->value().isReady() || m_report.busy()) {
        co_return;
    }
    const Guard alive = guard();
    m_report.setBusy(true);
    showBusy();
    // The report is booked under the session's tenant, whatever the order's document names.
    auto submitting = container()
                          .read(factoryActionNotifierProvider)
                          .submitReport(m_report.report(m_order, container().read(clockProvider).nowMs()));
    const SupplyOutcome<QString> submitted = co_await std::move(submitting);
    if (alive) {
        closeAfter(submitted.kind, texts::factoryReportSubmitted);
    }
}

// Shared ending of approve and submitReport; the caller must have checked that the screen is still
// alive. On success the form is left busy, so the buttons stay disabled while the screen closes.
void FactoryScreen::closeAfter(SupplyOutcomeKind outcome, TextPair done)
{
    if (outcome != SupplyOutcomeKind::done) {
        // This method is not told which form started the action, so it releases both. For the idle
        // one this changes nothing.
        m_approval.setBusy(false);
        m_report.setBusy(false);
        showBusy();
        showError();
        return;
    }
    // Shown before the pop, while this screen is still in place to serve as its anchor.
    showSnackBar(this, l10n()(done));
    // Without a navigator there is nothing to go back to, and the screen stays open with the
    // message.
    if (navigator() != nullptr) {
        navigator()->pop();
    }
}

}  // namespace velbay
