/*
 * Shows one order request and hands it back for saving. The screen owns an OrderRequestForm and
 * builds the line model on it, so edits from the list, the suggestion header and the save itself
 * all meet in that one object. A new basis or buffer goes into the form and the model is then told
 * to refresh, while the model's acceptedChanged leads back to the footer counts. The header and
 * the two save buttons are made for an editable form only, so the other methods test their
 * pointers for null.
 */
#include "features/supply/ui/order_request_builder_screen.h"

#include "features/supply/order_requests.h"
#include "features/supply/ui/order_line_list.h"
#include "features/supply/ui/order_request_texts.h"
#include "features/supply/ui/order_suggestion_controls.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

// m_lineModel is built on m_form, so the header has to keep m_form declared before it: members are
// initialised in the order of their declaration.
OrderRequestBuilderScreen::OrderRequestBuilderScreen(Container& container, OrderRequestModel request, bool mayEdit)
    : Screen(container),
      m_form(std::move(request), mayEdit),
      m_topBar(new TopBar(this)),
      m_lineModel(new OrderLineListModel(m_form, this)),
      m_lineList(new QListView),
      m_counts(new QLabel)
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
            // The form changes first, so that whatever reads it in answer to quantitiesChanged
            // finds the new quantities.
            m_form.setBasis(basis);
            m_lineModel->quantitiesChanged();
        });
        connect(m_suggestion, &OrderSuggestionControls::bufferMoved, this, [this](int percent) {
            m_form.setBuffer(percent);
            m_lineModel->quantitiesChanged();
        });
    }
    m_lineList->setObjectName(QStringLiteral("builderLines"));
    m_lineList->setModel(m_lineModel);
    auto* delegate = new OrderLineDelegate(m_lineList);
    m_lineList->setItemDelegate(delegate);
    // The view may then measure one card and use its size for the rest, which holds as long as the
    // delegate gives each line the same height.
    m_lineList->setUniformItemSizes(true);
    m_lineList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A press would scroll a card partly in view into sight half a second later, under the next tap.
    m_lineList->setAutoScroll(false);
    m_lineList->setSelectionMode(QAbstractItemView::NoSelection);
    // The field opens where it is tapped (the delegate), never on a tap elsewhere on the card.
    m_lineList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lineList->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_lineList, 1);
    connect(m_lineModel, &OrderLineListModel::acceptedChanged, this, &OrderRequestBuilderScreen::showFooter);

    auto* footer = new QFrame(page);
    footer->setObjectName(QStringLiteral("builderFooter"));
    footer->setProperty("role", QStringLiteral("card"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 16, 12);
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
        // Both buttons run the same coroutine. The returned task is dropped, and a QCoro task runs
        // on without it.
        connect(m_saveDraft, &QPushButton::clicked, this, [this] { save(false); });
        connect(m_submit, &QPushButton::clicked, this, [this] { save(true); });
    }
    column->addWidget(footer);
    setBody(m_topBar, page);
    showFooter();
}

void OrderRequestBuilderScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::orderRequestTitle) + QStringLiteral(" · ") +
                       text(texts::orderPeriodLabel(m_form.request().orderPeriod)));
    if (m_suggestion != nullptr) {
        m_suggestion->retranslate(text);
    }
    m_lineModel->setLanguage(text);
    // The two buttons are made together, so one null check covers both.
    if (m_saveDraft != nullptr) {
        m_saveDraft->setText(text(texts::orderSaveDraft));
        m_submit->setText(text(texts::orderSubmit));
    }
    showFooter();
}

void OrderRequestBuilderScreen::showFooter()
{
    const AppLocalizations& text = l10n();
    const OrderRequestForm::Counts counts = m_form.counts();
    // Joins a number and its word: 3 accepted, 1 skipped and 2 from the factory read "3 Accepted ·
    // 1 Skip · 2 Factory" in English.
    const auto count = [&text](int number, const TextPair& word) {
        return QString::number(number) + QLatin1Char(' ') + text(word);
    };
    m_counts->setText(count(counts.accepted, texts::orderAccepted) + QStringLiteral(" · ") +
                      count(counts.skipped, texts::orderSkip) + QStringLiteral(" · ") +
                      count(counts.factory, texts::orderSourceFactory));
}

// Carries m_saving over to the buttons, so it has to be called after a change of that flag.
void OrderRequestBuilderScreen::showSaving()
{
    if (m_saveDraft != nullptr) {
        m_saveDraft->setEnabled(!m_saving);
        m_submit->setEnabled(!m_saving);
    }
}

QCoro::Task<void> OrderRequestBuilderScreen::save(bool submit)
{
    // A public caller can reach this without the buttons, so a running save and a read-only form
    // are turned away here too.
    if (m_saving || !m_form.editable()) {
        co_return;
    }
    // Taken before the wait, because the screen may be gone when the answer comes. No member may
    // be touched after co_await until this has been tested.
    const Guard alive = guard();
    m_saving = true;
    showSaving();
    OrderRequestNotifier& requests = container().read(orderRequestNotifierProvider);
    const OrderRequestStatus status = submit ? OrderRequestStatus::submitted : OrderRequestStatus::draft;
    auto saving = requests.save(m_form.request().id, m_form.linesToSave(), status);
    const SupplyOutcome<> saved = co_await std::move(saving);
    if (!alive) {
        co_return;
    }
    if (!saved.done()) {
        // The flag is cleared on failure so that the user can try again.
        m_saving = false;
        showSaving();
        showSnackBar(this, l10n()(texts::somethingWentWrong), std::chrono::seconds(4), SnackBarTone::error);
        co_return;
    }
    // m_saving stays true after a success, so another tap does not save again while the screen
    // closes.
    showSnackBar(this, l10n()(submit ? texts::orderSubmitted : texts::orderDraftSaved));
    if (navigator() != nullptr) {
        navigator()->pop();
    }
}

}  // namespace velbay
