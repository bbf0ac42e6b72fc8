/*
 * Runs the dialog that adds or changes one printer. m_form holds what is being edited: the
 * controls write into it as the user types or taps, and the show methods bring the widgets back in
 * line with it and with the scan and listing state. Scanning the network and listing the bridge's
 * printers are coroutines that may finish after the dialog has closed, so each takes a Guard on
 * m_open and stops if it has ended. Saving turns the form into m_answer and then answers the
 * modal, whose callback hands the result to editPrinter.
 */
#include "features/printer/ui/printer_editor_dialog.h"

#include "core/state/lifetime.h"
#include "features/printer/printer_discovery.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/digits_validator.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/spinner_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace velbay {
namespace {

// Width asked for in sizeHint. The frame itself is given qMin(640, 480), which is 480.
constexpr int kWidth = 640;
constexpr int kSpinnerSize = 20;

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("editorLabel"));
    return label;
}

// All chips of one row share an object name, so the name identifies the kind of chip, not a single
// one.
QPushButton* chip(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("role", QStringLiteral("chip"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A QButtonGroup is exclusive by default, so checking one choice unchecks the others in its group.
// The caller keeps one group for each question.
QPushButton* choice(const QString& text, const char* objectName, QButtonGroup* group, QWidget* parent)
{
    QPushButton* button = chip(text, objectName, parent);
    button->setCheckable(true);
    group->addButton(button);
    return button;
}

QCheckBox* toggle(const QString& text, const char* objectName, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setProperty("role", QStringLiteral("switch"));
    return box;
}

// Replaces the chips of `holder` (a FlowLayout's widget) with one per text; a tap puts its text into `field`.
void showChips(QWidget* holder, const QStringList& chipTexts, const char* objectName, QLineEdit* field)
{
    // findChildren returns a list of its own, so deleting children does not disturb the loop.
    // Deleting at once also takes the old chips out of the layout before new ones are added. This
    // must not be reached from a chip's own click, or the chip would be destroyed while still
    // emitting its signal.
    for (QPushButton* old : holder->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    for (const QString& text : chipTexts) {
        QPushButton* button = chip(text, objectName, holder);
        // setText emits textChanged, and through that connection the tapped value also reaches
        // m_form. With `field` as the context object, the connection ends when the field is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, field, [field, text] { field->setText(text); });
        holder->layout()->addWidget(button);
    }
    // An empty holder is hidden so that it takes no room or spacing in the section.
    holder->setVisible(!chipTexts.isEmpty());
}

}  // namespace

// The arguments are taken by value because a coroutine may outlive the expression that called it;
// `anchor` and `container` are not copied and must stay valid for as long as they are used.
QCoro::Task<std::optional<PrinterDevice>> editPrinter(QWidget* anchor, Container& container,
                                                      std::optional<PrinterDevice> printer, QString bridgeUrl,
                                                      RoutingData routing)
{
    auto* content = new PrinterEditorDialog(container, std::move(printer), std::move(bridgeUrl), std::move(routing));
    // Taken when the modal answers: the dialog is deleted with the modal soon after.
    std::optional<PrinterDevice> result;
    // Runs for every answer the modal gives. An empty optional (Cancel) does not equal true, so
    // `result` stays empty then. closed() is called either way, so that a scan or listing still
    // running does not touch the dialog afterwards.
    const ModalOptions editing{.onAnswer = [content, &result](std::optional<bool> answer) {
        if (answer == true) {
            result = content->answer();
        }
        content->closed();
    }};
    // `result` and `editing` live in the coroutine frame and so stay valid during the wait; the
    // callback writes to `result` by reference.
    auto asking = showModal(anchor, content, Modal::Kind::Dialog, editing);
    co_await std::move(asking);
    co_return result;
}

// The widgets are built first, from the form's starting values, then the show methods set their
// state, and the first listing of printers is started last. The order matters because the show
// methods use the widgets through member pointers.
PrinterEditorDialog::PrinterEditorDialog(Container& container, std::optional<PrinterDevice> printer, QString bridgeUrl,
                                         RoutingData routing, QWidget* parent)
    : DialogFrame({.width = qMin(kWidth, 480), .margins = {24, 20, 24, 16}}, parent),
      m_container(container),
      m_bridgeUrl(std::move(bridgeUrl)),
      m_routing(std::move(routing)),
      m_form(PrinterEditorForm::of(printer)),
      m_open(new Lifetime(this))
{
    const AppLocalizations& text = container.read(localeProvider).localizations();
    // Must be set before buildChannels and buildCategories, which use it to pick the language of
    // each option's label.
    m_arabic = text.isArabic();

    QVBoxLayout* outer = column();
    setTitle(text(m_form.edited ? texts::edit : texts::printerAdd));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editorBody"));
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    m_name = new QLineEdit(m_form.name, body);
    m_name->setObjectName(QStringLiteral("printerNameField"));
    m_name->setPlaceholderText(text(texts::printerName));
    column->addWidget(sectionLabel(text(texts::printerName), body));
    column->addWidget(m_name);
    // Each edit goes straight into the form, so submit has no need to read the widgets.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& value) { m_form.name = value; });
    connect(m_name, &QLineEdit::returnPressed, this, &PrinterEditorDialog::submit);

    column->addWidget(sectionLabel(text(texts::printerConnection), body));
    auto* connections = new QButtonGroup(this);
    auto* connectionRow = new QHBoxLayout;
    m_network = choice(text(texts::printerNetwork), "connectionNetwork", connections, body);
    m_usb = choice(text(texts::printerUsb), "connectionUsb", connections, body);
    connectionRow->addWidget(m_network);
    connectionRow->addWidget(m_usb);
    connectionRow->addStretch();
    column->addLayout(connectionRow);
    // clicked is used rather than toggled because it is not emitted by setChecked. showConnection
    // can therefore set the buttons without coming back to chooseConnection.
    connect(m_network, &QPushButton::clicked, this, [this] { chooseConnection(PrinterConnection::Network); });
    connect(m_usb, &QPushButton::clicked, this, [this] { chooseConnection(PrinterConnection::Usb); });

    m_networkSection = buildNetworkSection(text);
    m_usbSection = buildUsbSection(text);
    // The sections are created without a parent and get one here. Until then setVisible(true)
    // would open them as windows of their own, so showConnection must come later.
    column->addWidget(m_networkSection);
    column->addWidget(m_usbSection);

    column->addWidget(sectionLabel(text(texts::printerUsedFor), body));
    auto* roles = new QButtonGroup(this);
    auto* roleRow = new QHBoxLayout;
    const std::tuple<PrinterRole, const TextPair*, const char*> roleChoices[] = {
        {PrinterRole::Receipt, &texts::printerRoleReceipt, "roleReceipt"},
        {PrinterRole::Kitchen, &texts::printerRoleKitchen, "roleKitchen"},
        {PrinterRole::Label, &texts::printerRoleLabels, "roleLabels"},
    };
    for (const auto& [role, label, name] : roleChoices) {
        QPushButton* button = choice(text(*label), name, roles, body);
        button->setChecked(m_form.role == role);
        // The role is copied into the lambda because roleChoices is a local array that is gone
        // once the constructor returns.
        connect(button, &QPushButton::clicked, this, [this, role = role] { m_form.role = role; });
        roleRow->addWidget(button);
    }
    roleRow->addStretch();
    column->addLayout(roleRow);

    column->addWidget(sectionLabel(text(texts::printerPaperWidth), body));
    auto* widths = new QButtonGroup(this);
    auto* widthRow = new QHBoxLayout;
    // Pairs the stored number of characters with the label shown for it. PrinterCardWidget
    // compares with the same 48 to choose its label, so the two must change together.
    const std::tuple<int, const TextPair*, const char*> widthChoices[] = {
        {32, &texts::printerPaper58, "paper58"},
        {48, &texts::printerPaper80, "paper80"},
    };
    for (const auto& [chars, label, name] : widthChoices) {
        QPushButton* button = choice(text(*label), name, widths, body);
        // A width of neither choice shows none chosen and is kept unless one is chosen.
        button->setChecked(m_form.paperWidthChars == chars);
        connect(button, &QPushButton::clicked, this, [this, chars = chars] { m_form.paperWidthChars = chars; });
        widthRow->addWidget(button);
    }
    widthRow->addStretch();
    column->addLayout(widthRow);

    // Both of these add nothing when the routing data has no options for them, so the body may end
    // after the paper widths.
    buildChannels(column, text);
    buildCategories(column, text);
    column->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    QPushButton* cancel = addButton(text(texts::cancel), "cancelButton");
    QPushButton* save = addButton(text(texts::save), "saveButton", ButtonRole::Primary);
    // Cancel leaves m_answer empty and answers with no value, which editPrinter passes on as an
    // empty result.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Modal* modal = Modal::of(this)) {
            modal->answer(std::nullopt);
        }
    });
    connect(save, &QPushButton::clicked, this, &PrinterEditorDialog::submit);

    // Brings the widgets to their starting state: chip rows are hidden while they have no entries,
    // spinners are off, and the counts are taken from the form.
    showConnection();
    showScan();
    showSystemPrinters();
    showChannels();
    showTiles();
    // A printer that is already on USB gets its list without a tap. The task is not awaited: a
    // QCoro task starts at once and goes on after the returned object is dropped.
    if (m_form.connection == PrinterConnection::Usb) {
        loadSystemPrinters();
    }
}

QWidget* PrinterEditorDialog::buildNetworkSection(const AppLocalizations& text)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("networkSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* labels = new QHBoxLayout;
    // The stretch factors 3 and 1 are the same as in the row of fields below, so that each label
    // stands over its field.
    labels->addWidget(sectionLabel(text(texts::printerIp), section), 3);
    labels->addWidget(sectionLabel(text(texts::printerPort), section), 1);
    layout->addLayout(labels);
    auto* fields = new QHBoxLayout;
    m_host = new QLineEdit(m_form.host, section);
    m_host->setObjectName(QStringLiteral("hostField"));
    m_host->setPlaceholderText(text(texts::printerIpHint));
    m_host->setInputMethodHints(Qt::ImhPreferNumbers);
    m_port = new QLineEdit(m_form.port, section);
    m_port->setObjectName(QStringLiteral("portField"));
    m_port->setValidator(new DigitsValidator(m_port));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    fields->addWidget(m_host, 3);
    fields->addWidget(m_port, 1);
    layout->addLayout(fields);
    connect(m_host, &QLineEdit::textChanged, this, [this](const QString& value) { m_form.host = value; });
    // The port stays text in the form while it is edited. scanLan converts it with printerPortFrom
    // when a scan starts.
    connect(m_port, &QLineEdit::textChanged, this, [this](const QString& value) { m_form.port = value; });

    auto* scanRow = new QHBoxLayout;
    m_scan = new QPushButton(section);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_scanSpinner = new SpinnerWidget(kSpinnerSize, AppTheme::indigo, section);
    m_scanSpinner->setObjectName(QStringLiteral("scanSpinner"));
    scanRow->addWidget(m_scan);
    scanRow->addWidget(m_scanSpinner);
    scanRow->addStretch();
    layout->addLayout(scanRow);
    connect(m_scan, &QPushButton::clicked, this, [this] { scanLan(); });
    // Both texts are stored on the button so that showScan can switch between them without the
    // localizations.
    m_scan->setProperty("idleText", text(texts::printerScan));
    m_scan->setProperty("busyText", text(texts::printerScanning));

    m_foundHostChips = new QWidget(section);
    m_foundHostChips->setObjectName(QStringLiteral("foundHosts"));
    // Constructed with the holder as parent, the layout becomes that widget's layout, which
    // showChips looks up through holder->layout().
    new FlowLayout(8, m_foundHostChips);
    layout->addWidget(m_foundHostChips);
    return section;
}

// Like the network section, this is returned without a parent and the constructor places it. The
// printer name can be typed, tapped from the chips or filled in by loadSystemPrinters; all three
// pass through textChanged into the form.
QWidget* PrinterEditorDialog::buildUsbSection(const AppLocalizations& text)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("usbSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionLabel(text(texts::printerWindowsName), section));
    auto* row = new QHBoxLayout;
    m_usbName = new QLineEdit(m_form.usbName, section);
    m_usbName->setObjectName(QStringLiteral("usbNameField"));
    m_usbName->setPlaceholderText(text(texts::printerWindowsNameHint));
    m_loadPrinters = new QToolButton(section);
    m_loadPrinters->setObjectName(QStringLiteral("loadSystemPrintersButton"));
    m_loadPrinters->setText(QStringLiteral("⟳"));
    m_loadPrinters->setToolTip(text(texts::printerLoadInstalled));
    m_loadSpinner = new SpinnerWidget(kSpinnerSize, AppTheme::indigo, section);
    m_loadSpinner->setObjectName(QStringLiteral("loadSystemPrintersSpinner"));
    row->addWidget(m_usbName, 1);
    row->addWidget(m_loadPrinters);
    row->addWidget(m_loadSpinner);
    layout->addLayout(row);
    connect(m_usbName, &QLineEdit::textChanged, this, [this](const QString& value) { m_form.usbName = value; });
    connect(m_loadPrinters, &QToolButton::clicked, this, [this] { loadSystemPrinters(); });

    m_systemPrinterChips = new QWidget(section);
    m_systemPrinterChips->setObjectName(QStringLiteral("systemPrinters"));
    new FlowLayout(8, m_systemPrinterChips);
    layout->addWidget(m_systemPrinterChips);
    return section;
}

void PrinterEditorDialog::buildChannels(QVBoxLayout* column, const AppLocalizations& text)
{
    // Leaves m_modulesHeading null, which showChannels checks for, and does not touch the modules
    // already in the form.
    if (m_routing.channels.isEmpty()) {
        return;
    }
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("channelChips"));
    auto* flow = new FlowLayout(8, holder);
    for (const RoutingOption& channel : m_routing.channels) {
        QPushButton* button = chip(channel.label(m_arabic), "channelChip", holder);
        button->setCheckable(true);
        // Checked before the signal is connected, so that the starting state is not written back
        // into the form. The chips are in no button group, so several can be on at once.
        button->setChecked(m_form.modules.contains(channel.id));
        button->setProperty("optionId", channel.id);
        connect(button, &QPushButton::toggled, this, [this, id = channel.id](bool on) {
            setListed(m_form.modules, id, on);
            showChannels();
        });
        flow->addWidget(button);
    }
    m_modulesHeading = sectionLabel(text(texts::printerModules), nullptr);
    m_modulesHeading->setObjectName(QStringLiteral("modulesHeading"));
    // The plain heading is kept here because showChannels replaces the visible text with one that
    // includes a count.
    m_modulesHeading->setProperty("baseText", text(texts::printerModules));
    column->addWidget(m_modulesHeading);
    column->addWidget(holder);
}

void PrinterEditorDialog::buildCategories(QVBoxLayout* column, const AppLocalizations& text)
{
    // Products alone are enough to go on: a tile can stand without a category, and then has the
    // uncategorized title and no switch for the whole.
    if (m_routing.categories.isEmpty() && m_routing.products.isEmpty()) {
        return;
    }
    auto* heading = sectionLabel(text(texts::printerCategories), nullptr);
    heading->setObjectName(QStringLiteral("categoriesHeading"));
    column->addWidget(heading);
    for (const CategoryTile& tile : categoryTiles(m_routing)) {
        TileView view{tile, nullptr, nullptr, {}};
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("categoryTile"));
        frame->setProperty("role", QStringLiteral("card"));
        frame->setProperty("categoryId", tile.category ? tile.category->id : QString());
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(4, 4, 4, 4);
        frameLayout->setSpacing(0);

        auto* header = new QPushButton(frame);
        header->setObjectName(QStringLiteral("categoryTileHeader"));
        header->setCheckable(true);
        // A QPushButton takes its size hint from its own text and icon, not from a layout placed
        // inside it, so the two lines of text need this minimum height.
        header->setMinimumHeight(56);
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(8, 4, 8, 4);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        auto* titleLabel =
            new QLabel(tile.category ? tile.category->label(m_arabic) : text(texts::printerUncategorized), header);
        titleLabel->setObjectName(QStringLiteral("categoryTileTitle"));
        // The labels lie on top of the button; passing mouse events through lets a click on the
        // text open or close the tile.
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        view.subtitle = new QLabel(header);
        view.subtitle->setObjectName(QStringLiteral("categoryTileSubtitle"));
        view.subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        titles->addWidget(titleLabel);
        titles->addWidget(view.subtitle);
        headerLayout->addLayout(titles, 1);
        auto* arrow = new QLabel(QStringLiteral("▾"), header);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        headerLayout->addWidget(arrow);
        frameLayout->addWidget(header);

        auto* tileBody = new QWidget(frame);
        tileBody->setObjectName(QStringLiteral("categoryTileBody"));
        auto* bodyLayout = new QVBoxLayout(tileBody);
        bodyLayout->setContentsMargins(16, 4, 16, 8);
        // For a tile without a category view.whole stays null, and showTiles tests for that.
        if (tile.category) {
            view.whole = toggle(text(texts::printerWholeCategory), "wholeCategorySwitch", tileBody);
            bodyLayout->addWidget(view.whole);
            connect(view.whole, &QCheckBox::toggled, this, [this, id = tile.category->id](bool on) {
                setListed(m_form.categoryIds, id, on);
                showTiles();
            });
        }
        for (const ProductRoutingOption& product : tile.products) {
            QCheckBox* box = toggle(product.label(m_arabic), "productSwitch", tileBody);
            box->setProperty("productId", product.id);
            bodyLayout->addWidget(box);
            // Appended in the order of tile.products, since showTiles matches box and product by
            // index.
            view.products.append(box);
            connect(box, &QCheckBox::toggled, this, [this, id = product.id](bool on) {
                setListed(m_form.productIds, id, on);
                showTiles();
            });
        }
        // Tiles start closed, in step with the unchecked header and its downward arrow.
        tileBody->hide();
        frameLayout->addWidget(tileBody);
        connect(header, &QPushButton::toggled, tileBody, [tileBody, arrow](bool open) {
            tileBody->setVisible(open);
            arrow->setText(open ? QStringLiteral("▴") : QStringLiteral("▾"));
        });
        column->addWidget(frame);
        // append stores a copy, so the view must have its subtitle and switches filled in before
        // this point.
        m_tiles.append(view);
    }
}

void PrinterEditorDialog::closed()
{
    // From here on the Guards taken by scanLan and loadSystemPrinters test false, and those
    // coroutines return after their wait without using the dialog.
    m_open->end();
}

QSize PrinterEditorDialog::sizeHint() const
{
    // As tall as the window allows (the modal caps it), so that opening a tile or a list of chips seldom
    // has to scroll.
    return {kWidth, 900};
}

void PrinterEditorDialog::chooseConnection(PrinterConnection connection)
{
    // The fields of the other connection keep their text, so switching back and forth loses
    // nothing typed.
    m_form.connection = connection;
    showConnection();
    // The list is fetched when USB is chosen and none is there yet. After a failed or empty
    // listing the names are still empty, so choosing USB again tries once more.
    if (connection == PrinterConnection::Usb && m_systemPrinters.isEmpty() && !m_loadingPrinters) {
        loadSystemPrinters();
    }
}

QCoro::Task<void> PrinterEditorDialog::scanLan()
{
    if (m_scanning) {
        co_return;
    }
    // Taken before the first wait, while the dialog is sure to exist. The guard is a local of the
    // coroutine, so it can be tested afterwards even if `this` is gone.
    const Guard open(m_open);
    m_scanning = true;
    showScan();
    QStringList found;
    try {
        // The port is read once, at the start; changing the field during the scan affects the next
        // scan and not this one.
        auto scanning = m_container.read(printerDiscoveryProvider).discoverPrinters(printerPortFrom(m_form.port));
        found = co_await std::move(scanning);
    } catch (const std::exception&) {
        // A failed scan counts as one that found nothing: the chips of an earlier scan go away and
        // no error is shown.
        found.clear();
    }
    // Must come before any use of a member, because the dialog may have been deleted during the
    // wait.
    if (!open) {
        co_return;
    }
    m_foundHosts = found;
    m_scanning = false;
    // Drops the spinner and enables the button again, and replaces the chips of the previous scan,
    // which stayed up during this one.
    showScan();
}

QCoro::Task<void> PrinterEditorDialog::loadSystemPrinters()
{
    // Without a bridge URL there is nothing to ask, and the name can still be typed. The flag
    // keeps a second listing from starting while one runs, as this is reached from the
    // constructor, the button and the choice of USB.
    if (m_bridgeUrl.isEmpty() || m_loadingPrinters) {
        co_return;
    }
    const Guard open(m_open);
    m_loadingPrinters = true;
    showSystemPrinters();
    SystemPrinters listed;
    try {
        auto listing = m_container.read(printerDiscoveryProvider).listSystemPrinters(m_bridgeUrl);
        listed = co_await std::move(listing);
    } catch (const std::exception&) {
        // On failure both the names and the default are empty, so the chips disappear and the name
        // field is left alone.
        listed = {};
    }
    if (!open) {
        co_return;
    }
    m_systemPrinters = listed.names;
    m_loadingPrinters = false;
    // The field is looked at after the wait, so a name typed in the meantime wins over the
    // default. A field holding just spaces counts as empty and is filled.
    if (listed.defaultName && m_usbName->text().trimmed().isEmpty()) {
        m_usbName->setText(*listed.defaultName);
    }
    showSystemPrinters();
}

void PrinterEditorDialog::submit()
{
    const std::optional<PrinterDevice> printer = m_form.answer();
    if (!printer) {
        return;  // a blank name is refused without a word
    }
    // Set before the modal is answered, because the callback in editPrinter reads answer() when it
    // receives true.
    m_answer = printer;
    if (Modal* modal = Modal::of(this)) {
        modal->answer(true);
    }
}

void PrinterEditorDialog::showConnection()
{
    // Every connection other than Network is shown as USB, so one of the two sections is visible
    // at a time.
    const bool network = m_form.connection == PrinterConnection::Network;
    // In an exclusive group setChecked(false) has no effect on the checked button. The choice
    // moves when the other button gets setChecked(true), which is why both are set.
    m_network->setChecked(network);
    m_usb->setChecked(!network);
    m_networkSection->setVisible(network);
    m_usbSection->setVisible(!network);
}

void PrinterEditorDialog::showScan()
{
    m_scan->setEnabled(!m_scanning);
    m_scan->setText(m_scan->property(m_scanning ? "busyText" : "idleText").toString());
    m_scanSpinner->setVisible(m_scanning);
    // The chips are rebuilt on each call, also when a scan begins; m_foundHosts still holds the
    // earlier results then.
    showChips(m_foundHostChips, m_foundHosts, "foundHostChip", m_host);
}

void PrinterEditorDialog::showSystemPrinters()
{
    m_loadPrinters->setEnabled(!m_loadingPrinters);
    // The button gives up its place to the spinner while a listing runs, unlike the scan button,
    // which stays visible with another text.
    m_loadPrinters->setVisible(!m_loadingPrinters);
    m_loadSpinner->setVisible(m_loadingPrinters);
    showChips(m_systemPrinterChips, m_systemPrinters, "systemPrinterChip", m_usbName);
}

void PrinterEditorDialog::showChannels()
{
    if (!m_modulesHeading) {
        return;
    }
    const int chosen = m_form.chosenChannelCount(m_routing.channels);
    const QString base = m_modulesHeading->property("baseText").toString();
    // Built from the stored base text each time, so counts do not pile up: with 2 chosen the
    // heading ends in "•  2", and with 0 it is the base text alone.
    m_modulesHeading->setText(chosen > 0 ? base + QStringLiteral("  •  ") + QString::number(chosen) : base);
}

void PrinterEditorDialog::showTiles()
{
    // Goes over all tiles after any switch changes, deriving every subtitle and switch from the
    // form, so that no tile has to track what another change did to it.
    const AppLocalizations& text = m_container.read(localeProvider).localizations();
    for (const TileView& view : m_tiles) {
        const bool whole = m_form.isWhole(view.tile);
        // Comes first, so a tile without products says so even when its whole category is chosen.
        // With 2 of 5 products chosen the last branch gives "2 / 5".
        if (view.tile.products.isEmpty()) {
            view.subtitle->setText(text(texts::printerNoProducts));
        } else if (whole) {
            view.subtitle->setText(text(texts::printerWholeCategory));
        } else {
            view.subtitle->setText(
                QStringLiteral("%1 / %2").arg(m_form.chosenCount(view.tile)).arg(view.tile.products.size()));
        }
        if (view.whole) {
            // Without the blockers, setChecked would run the toggled handlers: these would store
            // the displayed state in the form as if the user had tapped it, and call showTiles
            // again from within itself.
            const QSignalBlocker quiet(view.whole);
            view.whole->setChecked(whole);
        }
        for (qsizetype i = 0; i < view.products.size(); ++i) {
            QCheckBox* box = view.products[i];
            const QSignalBlocker quiet(box);
            box->setChecked(m_form.isChosen(view.tile, view.tile.products[i]));
            // While the whole category is chosen its products cannot be switched one by one; they
            // become available again when the whole is turned off.
            box->setEnabled(!whole);
        }
    }
}

}  // namespace velbay
