/*
 * Shows one order request as a card per line, with its figures, a quantity field and an accept
 * chip, and saves it as a draft or submits it. The form m_form holds the state: widgets write user
 * input into it and the show methods read it back. Fields, chips and card labels sit in parallel
 * lists where position i belongs to line i of the form. A request that is not editable gets the
 * same cards disabled, without suggestion controls or save buttons.
 */
#include "features/inventory/ui/order_request_builder_screen.h"

#include "features/inventory/order_requests.h"
#include "features/inventory/quantity_format.h"
#include "features/inventory/ui/order_request_texts.h"
#include "features/inventory/ui/order_suggestion_controls.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velbay {
namespace {

// Joins a label and its value for one figure on a card, with the label in the current language.
QString orderFigure(const AppLocalizations& text, const TextPair& label, const QString& value)
{
    return text(label) + QStringLiteral(": ") + value;
}

// "+2", "-1.50" or "—": positive means more was used than the recipes account for.
QString orderVarianceText(double variance)
{
    // Only the plus has to be added, since a negative number brings its own minus. Zero has no
    // sign to show and becomes the dash.
    if (variance > 0) {
        return QLatin1Char('+') + formatStockQuantity(variance);
    }
    return variance < 0 ? formatStockQuantity(variance) : QStringLiteral("—");
}

QColor orderVarianceColour(double variance)
{
    // Using more than the recipes account for is marked as an error and using less as a success,
    // while zero stays muted like the dash that stands for it.
    return variance > 0 ? AppTheme::error : variance < 0 ? AppTheme::success : AppTheme::mutedText;
}

}  // namespace

// The request is moved into the form, so the rest of the code reads it through m_form. Whether it
// is editable is asked here to decide which controls exist; they are not added or removed later.
OrderRequestBuilderScreen::OrderRequestBuilderScreen(Container& container, OrderRequestModel request, bool mayEdit)
    : Screen(container), m_form(std::move(request), mayEdit), m_topBar(new TopBar(this)), m_counts(new QLabel)
{
    setObjectName(QStringLiteral("OrderRequestBuilderScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);
    if (m_form.editable()) {
        m_suggestion = new OrderSuggestionControls(m_form.basis(), m_form.buffer(), page);
        m_suggestion->setObjectName(QStringLiteral("builderHeader"));
        column->addWidget(m_suggestion);
        connect(m_suggestion, &OrderSuggestionControls::basisChosen, this, [this](SuggestionBasis basis) {
            // The form has to change first, because showQuantities() reads the new quantities from
            // it.
            m_form.setBasis(basis);
            showQuantities();
        });
        connect(m_suggestion, &OrderSuggestionControls::bufferMoved, this, [this](int percent) {
            m_form.setBuffer(percent);
            showQuantities();
        });
    }
    // Each lineCard() call appends to the three lists, so it must run once per line and in this
    // order for the positions to match the lines.
    for (int i = 0; i < m_form.lines().size(); ++i) {
        column->addWidget(lineCard(i));
    }
    column->addStretch();

    auto* footer = new QFrame(page);
    footer->setObjectName(QStringLiteral("builderFooter"));
    footer->setProperty("role", QStringLiteral("card"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 16, 12);
    // The label was made in the initialiser list without a parent, and it gets one now that the
    // footer exists.
    m_counts->setParent(footer);
    m_counts->setObjectName(QStringLiteral("builderCounts"));
    footerRow->addWidget(m_counts, 1);
    if (m_form.editable()) {
        m_saveDraft = new QPushButton(footer);
        m_saveDraft->setObjectName(QStringLiteral("saveDraftButton"));
        m_submit = new QPushButton(footer);
        m_submit->setObjectName(QStringLiteral("submitButton"));
        m_submit->setProperty("role", QStringLiteral("primary"));
        footerRow->addWidget(m_saveDraft);
        footerRow->addWidget(m_submit);
        connect(m_saveDraft, &QPushButton::clicked, this, [this] { save(false); });
        connect(m_submit, &QPushButton::clicked, this, [this] { save(true); });
    }
    column->addWidget(footer);
    setBody(m_topBar, page);
    showFooter();
}

// Builds the card of one line and records its widgets. The labels stay empty apart from the name;
// showCardTexts() and showChip() fill the rest.
QWidget* OrderRequestBuilderScreen::lineCard(int index)
{
    const OrderRequestLineModel& line = m_form.lines()[index];
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("orderLineCard"));
    card->setProperty("role", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* name = new QLabel(line.itemName, card);
    name->setObjectName(QStringLiteral("lineName"));
    name->setProperty("strong", true);
    auto* tag = new QLabel(card);
    tag->setObjectName(QStringLiteral("lineSource"));
    tag->setProperty("role", QStringLiteral("muted"));
    top->addWidget(name, 1);
    top->addWidget(tag);
    column->addLayout(top);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(16);
    CardTexts labels{
        name, tag, new QLabel(card), new QLabel(card), new QLabel(card), new QLabel(card), new QLabel(card)};
    labels.onHand->setObjectName(QStringLiteral("lineOnHand"));
    labels.recipe->setObjectName(QStringLiteral("lineRecipe"));
    labels.actual->setObjectName(QStringLiteral("lineActual"));
    labels.variance->setObjectName(QStringLiteral("lineVariance"));
    // Set once here and not with the texts, because the colour depends on the line's variance and
    // not on the language.
    AppTheme::tintText(labels.variance, orderVarianceColour(line.variance));
    for (QLabel* label : {labels.onHand, labels.recipe, labels.actual, labels.variance}) {
        figures->addWidget(label);
    }
    figures->addStretch();
    column->addLayout(figures);

    auto* entry = new QHBoxLayout;
    labels.quantity->setObjectName(QStringLiteral("lineQtyLabel"));
    auto* field = new QLineEdit(card);
    field->setObjectName(QStringLiteral("lineQty"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Allows digits and dots, so a minus sign cannot be typed. An empty field matches as well. The
    // text goes to the form as it was typed.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    field->setEnabled(m_form.editable());
    field->setText(m_form.quantityText(index));
    // textEdited reports the user's typing but not setText(). With textChanged, the quantities
    // written by showQuantities() would come back to the form as if they had been typed.
    connect(field, &QLineEdit::textEdited, this,
            [this, index](const QString& text) { m_form.setQuantityText(index, text); });
    auto* chip = new QPushButton(card);
    chip->setObjectName(QStringLiteral("acceptChip"));
    chip->setProperty("role", QStringLiteral("chip"));
    chip->setCheckable(true);
    // Set before toggled is connected. The handler calls showChip(), which looks this chip up in
    // m_chips, and the chip is added there only at the end of this method.
    chip->setChecked(m_form.accepted(index));
    chip->setEnabled(m_form.editable());
    connect(chip, &QPushButton::toggled, this, [this, index](bool accepted) {
        m_form.setAccepted(index, accepted);
        showChip(index);
        showFooter();
    });
    entry->addWidget(labels.quantity);
    entry->addWidget(field, 1);
    entry->addWidget(chip);
    column->addLayout(entry);

    m_quantities.append(field);
    m_chips.append(chip);
    m_cardTexts.append(labels);
    return card;
}

// Rewrites the texts that depend on the language. The quantity fields are left alone, since their
// content is the same in both languages.
void OrderRequestBuilderScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::orderRequestTitle) + QStringLiteral(" · ") +
                       text(texts::orderPeriodLabel(m_form.request().orderPeriod)));
    if (m_suggestion != nullptr) {
        m_suggestion->retranslate(text);
    }
    for (int i = 0; i < m_cardTexts.size(); ++i) {
        showCardTexts(i);
        showChip(i);
    }
    // Both buttons are created together, so testing one is enough for the two.
    if (m_saveDraft != nullptr) {
        m_saveDraft->setText(text(texts::orderSaveDraft));
        m_submit->setText(text(texts::orderSubmit));
    }
    showFooter();
}

void OrderRequestBuilderScreen::showCardTexts(int index)
{
    const AppLocalizations& text = l10n();
    const OrderRequestLineModel& line = m_form.lines()[index];
    const CardTexts& card = m_cardTexts[index];
    // A Latin item name on an Arabic screen still starts at the screen's start.
    alignToStart(card.name, text.direction());
    // Any source other than manufactured is labelled as a purchase.
    card.tag->setText(
        text(line.source == ItemSource::manufactured ? texts::orderSourceFactory : texts::orderSourcePurchase));
    // Of the four figures, this one carries the unit.
    card.onHand->setText(
        orderFigure(text, texts::orderOnHand, formatStockQuantity(line.onHand) + QLatin1Char(' ') + line.unit));
    card.recipe->setText(orderFigure(text, texts::orderRecipe, formatStockQuantity(line.recipeCons)));
    card.actual->setText(orderFigure(text, texts::orderActual, formatStockQuantity(line.actualCons)));
    card.variance->setText(orderFigure(text, texts::orderVariance, orderVarianceText(line.variance)));
    card.quantity->setText(text(texts::orderQty));
}

// Writes the form's quantities into all the fields after the basis or the buffer changes. Because
// setText() does not emit textEdited, nothing flows back to the form.
void OrderRequestBuilderScreen::showQuantities()
{
    for (int i = 0; i < m_quantities.size(); ++i) {
        m_quantities[i]->setText(m_form.quantityText(i));
    }
}

// The chip's text follows the accepted state in the form, so this is called after the form has
// been updated, and again when the language changes.
void OrderRequestBuilderScreen::showChip(int index)
{
    m_chips[index]->setText(l10n()(m_form.accepted(index) ? texts::orderAccepted : texts::orderSkip));
}

// Recounts from the form each time. Counts of 3, 1 and 2 give "3", "1" and "2", each followed by
// its word and separated by dots.
void OrderRequestBuilderScreen::showFooter()
{
    const AppLocalizations& text = l10n();
    const OrderRequestForm::Counts counts = m_form.counts();
    const auto count = [&text](int number, const TextPair& word) {
        return QString::number(number) + QLatin1Char(' ') + text(word);
    };
    m_counts->setText(count(counts.accepted, texts::orderAccepted) + QStringLiteral(" · ") +
                      count(counts.skipped, texts::orderSkip) + QStringLiteral(" · ") +
                      count(counts.factory, texts::orderSourceFactory));
}

// Makes the buttons follow m_saving. A request that cannot be edited has no buttons, so there is
// nothing to do.
void OrderRequestBuilderScreen::showSaving()
{
    if (m_saveDraft != nullptr) {
        m_saveDraft->setEnabled(!m_saving);
        m_submit->setEnabled(!m_saving);
    }
}

// Saves the lines as they are at the click, with the status the button stands for. It returns at
// once while another save is running, so a double click writes once.
QCoro::Task<void> OrderRequestBuilderScreen::save(bool submit)
{
    if (m_saving || !m_form.editable()) {
        co_return;
    }
    const Guard alive = guard();
    m_saving = true;
    showSaving();
    OrderRequestNotifier& requests = container().read(orderRequestNotifierProvider);
    const OrderRequestStatus status = submit ? OrderRequestStatus::submitted : OrderRequestStatus::draft;
    bool saved = false;
    try {
        auto saving = requests.save(m_form.request().id, m_form.linesToSave(), status);
        co_await std::move(saving);
        // Reached only if the wait ended without an exception. The result is kept in a flag so
        // that the check for a closed screen below covers both success and failure.
        saved = true;
    } catch (const std::exception&) {
        saved = false;
    }
    // The screen may have been closed during the save. Its members must not be touched then, and
    // no message is shown.
    if (!alive) {
        co_return;
    }
    if (!saved) {
        // Only a failure unlocks the buttons, and the entered quantities are still in the form for
        // another try. After a success they stay disabled while the screen is left.
        m_saving = false;
        showSaving();
        showSnackBar(this, l10n()(texts::somethingWentWrong), std::chrono::seconds(4), SnackBarTone::error);
        co_return;
    }
    // Shown before pop(), while this screen is still there to show it from.
    showSnackBar(this, l10n()(submit ? texts::orderSubmitted : texts::orderDraftSaved));
    if (navigator() != nullptr) {
        navigator()->pop();
    }
}

}  // namespace velbay
