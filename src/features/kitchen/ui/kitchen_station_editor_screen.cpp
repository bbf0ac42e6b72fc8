/*
 * Builds the page that edits one station and keeps everything entered in m_form, which the widgets
 * update as they change. The constructor lays out the fixed widgets and connects them;
 * retranslate() fills in the texts and draws the chips, and a change of the catalogue, the menu
 * products or the printer settings redraws only the chips that depend on it. save() turns the form
 * into a station, announces it through saved() and leaves the page. Storing the station is left to
 * whoever receives that signal.
 */
#include "features/kitchen/ui/kitchen_station_editor_screen.h"

#include "core/repositories/menu_products.h"
#include "features/printer/printer_editor_form.h"
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_settings_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/top_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// The label starts without text; retranslate() sets it, so a change of language needs no new
// widget.
QLabel* heading(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setProperty("role", QStringLiteral("editorLabel"));
    return label;
}

QWidget* chipHolder(const char* objectName, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(objectName));
    // Constructing the layout with the holder as its parent installs it there; showChoices()
    // relies on finding it through layout().
    new FlowLayout(8, holder);
    return holder;
}

void clearHolder(QWidget* holder)
{
    // Only direct children are listed, since deeper ones are deleted along with them. Deletion is
    // immediate and takes each widget out of the layout, so this must not run from a signal of one
    // of the chips.
    for (QWidget* old : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
}

}  // namespace

// The headings and chip holders start as null because they are created with the page as their
// parent, which exists only in the body. The other widgets are created here and placed below.
KitchenStationEditorScreen::KitchenStationEditorScreen(Container& container, std::optional<KitchenStation> station)
    : Screen(container),
      m_form(KitchenStationForm::of(station)),
      m_topBar(new TopBar(this)),
      m_save(new QPushButton),
      m_nameLabel(nullptr),
      m_name(new QLineEdit),
      m_showOnKds(new QCheckBox),
      m_categoriesHeading(nullptr),
      m_categories(nullptr),
      m_productsHeading(nullptr),
      m_products(nullptr),
      m_modifiersHeading(nullptr),
      m_modifiers(nullptr),
      m_printersHeading(nullptr),
      m_printers(nullptr),
      m_noPrinters(new QLabel),
      m_footnote(new QLabel)
{
    setObjectName(QStringLiteral("KitchenStationEditorScreen"));
    m_save->setObjectName(QStringLiteral("saveStationButton"));
    m_save->setProperty("role", QStringLiteral("primary"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_topBar->addAction(m_save);
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);

    m_nameLabel = heading("stationNameLabel", page);
    m_name->setParent(page);
    m_name->setObjectName(QStringLiteral("stationNameField"));
    // The name and the switch are filled from the form before their signals are connected, so
    // showing a station does not count as editing it.
    m_name->setText(m_form.name);
    m_showOnKds->setParent(page);
    m_showOnKds->setObjectName(QStringLiteral("showOnKdsSwitch"));
    m_showOnKds->setProperty("role", QStringLiteral("switch"));
    m_showOnKds->setChecked(m_form.showOnKds);
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("stationDivider"));
    column->addWidget(m_nameLabel);
    column->addWidget(m_name);
    column->addWidget(m_showOnKds);
    column->addWidget(divider);

    m_categoriesHeading = heading("categoriesHeading", page);
    m_categories = chipHolder("categoryChips", page);
    m_productsHeading = heading("productsHeading", page);
    m_products = chipHolder("productChips", page);
    m_modifiersHeading = heading("modifiersHeading", page);
    m_modifiers = chipHolder("modifierChips", page);
    m_printersHeading = heading("printersHeading", page);
    m_printers = chipHolder("printerChips", page);
    m_noPrinters->setParent(page);
    m_noPrinters->setObjectName(QStringLiteral("noStationPrinters"));
    m_footnote->setParent(page);
    m_footnote->setObjectName(QStringLiteral("stationFootnote"));
    m_footnote->setWordWrap(true);
    // This list is the order from top to bottom. The chips for printers and the note that there
    // are none sit next to each other, and showPrinters() shows one of the two.
    for (QWidget* part : std::initializer_list<QWidget*>{m_categoriesHeading, m_categories, m_productsHeading,
                                                         m_products, m_modifiersHeading, m_modifiers, m_printersHeading,
                                                         m_printers, m_noPrinters}) {
        column->addWidget(part);
    }
    column->addSpacing(8);
    column->addWidget(m_footnote);
    column->addStretch();
    setBody(m_topBar, page);

    // textEdited reports typing only, not setText(), so the form changes just when the user
    // changes the name.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_form.name = text; });
    // Return in the name field does the same as the save button, including doing nothing for a
    // blank name.
    connect(m_name, &QLineEdit::returnPressed, this, &KitchenStationEditorScreen::save);
    connect(m_showOnKds, &QCheckBox::toggled, this, [this](bool on) { m_form.showOnKds = on; });
    connect(m_save, &QPushButton::clicked, this, &KitchenStationEditorScreen::save);
    // Each source redraws its own chips when it changes, so data that arrives after the page has
    // opened still appears. The connections end with this screen.
    connect(&container.read(printerRoutingDataProvider), &StateHolderBase::changed, this,
            &KitchenStationEditorScreen::showCatalogue);
    connect(&container.read(menuProductsProvider), &StateHolderBase::changed, this,
            &KitchenStationEditorScreen::showModifiers);
    connect(&container.read(printerSettingsProvider), &StateHolderBase::changed, this,
            &KitchenStationEditorScreen::showPrinters);
}

// Also the first fill: the constructor sets no labels and draws no chips, so they are missing
// until this has run.
void KitchenStationEditorScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    // The form remembers the station it was opened with, and that alone decides between the title
    // for editing and the one for a new station.
    m_topBar->setTitle(text(m_form.edited ? texts::kitchenStationEdit : texts::kitchenStationNew));
    m_save->setText(text(texts::save));
    m_nameLabel->setText(text(texts::kitchenStationName));
    m_name->setPlaceholderText(text(texts::kitchenStationNameHint));
    m_showOnKds->setText(text(texts::kitchenStationShowOnKds));
    m_categoriesHeading->setText(text(texts::kitchenStationCategoriesHeading));
    m_productsHeading->setText(text(texts::kitchenStationProductsHeading));
    m_modifiersHeading->setText(text(texts::kitchenStationModifiersHeading));
    m_printersHeading->setText(text(texts::kitchenStationPrintersHeading));
    m_noPrinters->setText(text(texts::kitchenStationNoPrinters));
    m_footnote->setText(text(texts::kitchenStationFootnote));
    // Chip labels can depend on the language, so the chips are built anew. The selection survives
    // because it is kept in m_form and not in the chips.
    showCatalogue();
    showModifiers();
    showPrinters();
}

void KitchenStationEditorScreen::save()
{
    const std::optional<KitchenStation> station = m_form.answer();
    if (!station) {
        return;  // a blank name: the page stays as it is, without a word
    }
    // The station is announced before the page is left, and popping comes last so that nothing of
    // this screen is used after it.
    emit saved(*station);
    if (Navigator* stack = navigator()) {
        stack->pop();
    }
}

// One function serves all four kinds of choice: the member pointer selects which id list of the
// form the chips show and change. An id in that list without an offered option gets no chip but
// stays in the form; with ids a and x and only a on offer, a is shown checked and x is kept
// unseen.
void KitchenStationEditorScreen::showChoices(QWidget* holder, const QList<RoutingOption>& options,
                                             QStringList KitchenStationForm::*ids, const char* chipName)
{
    // The chips are always rebuilt from the form, so calling this again neither doubles them nor
    // loses a choice.
    clearHolder(holder);
    // A dash stands in for an empty list, so that the heading above it is not left with nothing
    // below.
    if (options.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("—"), holder);
        none->setObjectName(QStringLiteral("noChoices"));
        holder->layout()->addWidget(none);
        return;
    }
    const bool arabic = l10n().isArabic();
    for (const RoutingOption& option : options) {
        auto* chip = new QPushButton(option.label(arabic), holder);
        chip->setObjectName(QString::fromLatin1(chipName));
        chip->setProperty("role", QStringLiteral("chip"));
        // The id is kept on the chip as a property, since its label is display text that changes
        // with the language.
        chip->setProperty("optionId", option.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setCheckable(true);
        // Set before the signal is connected, otherwise drawing a chosen chip would report a
        // toggle and write to the form.
        chip->setChecked((m_form.*ids).contains(option.id));
        // The id is captured by value because the option belongs to a list that may be gone by the
        // time the chip is clicked.
        connect(chip, &QPushButton::toggled, this,
                [this, ids, id = option.id](bool on) { setListed(m_form.*ids, id, on); });
        holder->layout()->addWidget(chip);
    }
}

void KitchenStationEditorScreen::showCatalogue()
{
    // Empty while the catalogue loads or after it failed.
    const RoutingData routing = container().read(printerRoutingDataProvider).value().data.value_or(RoutingData{});
    // Products are reduced to an id and two names, the form that showChoices() takes for every
    // kind of option.
    QList<RoutingOption> products;
    for (const ProductRoutingOption& product : routing.products) {
        products.append(RoutingOption{product.id, product.en, product.ar});
    }
    showChoices(m_categories, routing.categories, &KitchenStationForm::categoryIds, "categoryChip");
    showChoices(m_products, products, &KitchenStationForm::productIds, "productChip");
}

void KitchenStationEditorScreen::showModifiers()
{
    // Without loaded products the list is empty, and the modifiers show the dash until the
    // provider changes.
    const SharedList<ProductRow> products =
        container().read(menuProductsProvider).value().data.value_or(SharedList<ProductRow>());
    showChoices(m_modifiers, kitchenModifierOptions(products.rows()), &KitchenStationForm::modifierIds, "modifierChip");
}

void KitchenStationEditorScreen::showPrinters()
{
    QList<RoutingOption> printers;
    for (const PrinterDevice& printer : stationPrinterChoices(container().read(printerSettingsProvider).current())) {
        // A printer has a single name, so it fills both language slots and the chip reads the same
        // in either language.
        printers.append(RoutingOption{printer.id, printer.name, printer.name});
    }
    // Exactly one of the two is visible: the chips when there are printers, the note when there
    // are none.
    m_printers->setVisible(!printers.isEmpty());
    m_noPrinters->setVisible(printers.isEmpty());
    // Called for an empty list too, which clears chips left from earlier settings; the dash it
    // then adds stays hidden with its holder.
    showChoices(m_printers, printers, &KitchenStationForm::printerIds, "printerChip");
}

}  // namespace velbay
