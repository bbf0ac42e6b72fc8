/*
 * Lets a cashier pick a variant and modifier options for a product and returns the configured
 * item. The picks live in m_model: a click changes the model, and refresh then sets the marks,
 * price, rule message and add button from it. The add button stores the built item in m_result
 * before it answers the modal, and showConfigureItemSheet reads it from there after the await.
 */
#include "features/pos/ui/configure_item_sheet.h"

#include "core/utils/money.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/text_alignment.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

const AppLocalizations& localizations(bool arabic)
{
    return AppLocalizations::of(arabic ? AppLanguage::Arabic : AppLanguage::English);
}

QWidget* sectionTitle(const QString& title, const std::optional<QString>& hint, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 4);
    auto* label = new QLabel(title, row);
    label->setProperty("role", QStringLiteral("sectionHeading"));
    layout->addWidget(label);
    layout->addStretch();
    if (hint) {
        auto* helper = new QLabel(*hint, row);
        helper->setObjectName(QStringLiteral("groupHint"));
        helper->setProperty("role", QStringLiteral("muted"));
        layout->addWidget(helper);
    }
    return row;
}

// A row that takes a tap anywhere on it for its mark: a radio button or check box answers only on its
// circle and its words, and a finger aims at the line.
class ConfigureChoiceRow : public QWidget {
public:
    ConfigureChoiceRow(QAbstractButton* mark, QWidget* parent) : QWidget(parent), m_mark(mark)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes this row the receiver of the release. An ignored press would pass
    // to the parent, and the release with it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_mark->isEnabled()) {
            // click() emits clicked as a direct tap on the mark does, so both ways run the same
            // handler.
            m_mark->click();
        }
    }

private:
    QAbstractButton* m_mark;
};

// One choice: its mark and name, its price delta at the far end.
QWidget* choiceRow(QAbstractButton* mark, Piastres delta, bool arabic, QWidget* parent)
{
    auto* row = new ConfigureChoiceRow(mark, parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    // The mark becomes a child of the row, so the row's pointer to it stays good for as long as
    // the row takes taps.
    mark->setParent(row);
    mark->setMinimumHeight(40);
    mark->setCursor(Qt::PointingHandCursor);
    layout->addWidget(mark, 1);
    const QString deltaText = priceDeltaText(delta, arabic);
    if (!deltaText.isEmpty()) {
        auto* price = new QLabel(deltaText, row);
        price->setProperty("role", QStringLiteral("muted"));
        layout->addWidget(price);
    }
    return row;
}

}  // namespace

QString priceDeltaText(Piastres delta, bool arabic)
{
    if (delta == 0) {
        return {};
    }
    // The amount is formatted without its sign, which goes in front: -500 gives the minus sign, a
    // space and the text for 500. Zero has returned an empty string above, and choiceRow then adds
    // no price label.
    const QString sign = delta > 0 ? QStringLiteral("+ ") : QStringLiteral("\u2212 ");
    return sign + formatMoney(delta > 0 ? delta : -delta, localizations(arabic).localeName());
}

ConfigureItemSheet::ConfigureItemSheet(const ProductRow& product, Piastres unitPrice, bool arabic, QWidget* parent)
    : BottomSheet({.kind = BottomSheet::Height::Fraction, .percent = 75}, parent),
      m_model(product, unitPrice),
      m_arabic(arabic),
      m_price(new QLabel(this)),
      m_message(new QLabel(this)),
      m_add(new QPushButton(this))
{
    const AppLocalizations& l10n = localizations(arabic);
    setLayoutDirection(l10n.direction());
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* name = new QLabel(arabic ? product.nameAr : product.nameEn, this);
    name->setObjectName(QStringLiteral("configureItemName"));
    name->setProperty("role", QStringLiteral("heading"));
    header->addWidget(name, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(l10n(texts::cancel));
    connect(close, &QToolButton::clicked, this, [this] {
        // Outside a modal there is nothing to answer, and the button does nothing.
        if (Modal* modal = Modal::of(this)) {
            modal->answer(std::nullopt);
        }
    });
    header->addWidget(close);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    if (!m_model.variants().isEmpty()) {
        rows->addWidget(sectionTitle(l10n(texts::posSizeVariant), std::nullopt, list));
        for (const ProductVariant& variant : m_model.variants()) {
            auto* mark = new QRadioButton(arabic ? variant.nameAr : variant.nameEn);
            mark->setObjectName(QStringLiteral("variant_") + variant.id);
            // Qt's own exclusivity is off, because the model decides which mark is checked and
            // refresh sets each of them.
            mark->setAutoExclusive(false);
            // Bound to clicked and not to toggled: setChecked in refresh emits toggled, which
            // would call back into the handler. The id is copied, as the loop's reference does not
            // last until the click.
            connect(mark, &QRadioButton::clicked, this, [this, id = variant.id] {
                m_model.selectVariant(id);
                refresh();
            });
            m_marks << mark;
            rows->addWidget(choiceRow(mark, variant.priceDeltaPiastres, arabic, list));
        }
    }
    for (const ModifierGroup& group : m_model.groups()) {
        rows->addWidget(sectionTitle(arabic ? group.nameAr : group.nameEn, m_model.groupHelper(group, l10n), list));
        for (const ModifierOption& option : group.options) {
            // A maximum of 1 gives round marks and a maximum of 3 gives boxes. Both call
            // togglePick, so only the look differs here.
            QAbstractButton* mark = group.max < 2 ? static_cast<QAbstractButton*>(new QRadioButton)
                                                  : static_cast<QAbstractButton*>(new QCheckBox);
            mark->setText(arabic ? option.nameAr : option.nameEn);
            mark->setObjectName(QStringLiteral("option_%1_%2").arg(group.id, option.id));
            mark->setAutoExclusive(false);
            // refresh reads the two ids from these properties. The object name could not be split
            // reliably: option_a_b_c may be group a with option b_c or group a_b with option c.
            mark->setProperty("groupId", group.id);
            mark->setProperty("optionId", option.id);
            connect(mark, &QAbstractButton::clicked, this, [this, group, id = option.id] {
                m_model.togglePick(group, id);
                refresh();
            });
            m_marks << mark;
            rows->addWidget(choiceRow(mark, option.priceDeltaPiastres, arabic, list));
        }
    }
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_price->setObjectName(QStringLiteral("previewPrice"));
    m_price->setProperty("role", QStringLiteral("heading"));
    alignToStart(m_price, l10n.direction());
    column->addWidget(m_price);
    m_message->setObjectName(QStringLiteral("ruleMessage"));
    AppTheme::tintText(m_message, AppTheme::error);
    m_message->setWordWrap(true);
    alignToStart(m_message, l10n.direction());
    column->addWidget(m_message);
    m_add->setObjectName(QStringLiteral("addToCartButton"));
    m_add->setProperty("role", QStringLiteral("primary"));
    m_add->setMinimumHeight(52);
    m_add->setText(l10n(texts::posAddToCart));
    connect(m_add, &QPushButton::clicked, this, [this] {
        // validate returns a message while a rule is broken and nothing once the picks can be
        // added, so a value here means stop.
        if (m_model.validate(localizations(m_arabic))) {
            return;
        }
        // Stored before the answer, since showConfigureItemSheet reads the result as soon as the
        // answer resumes it.
        m_result = m_model.build();
        if (Modal* modal = Modal::of(this)) {
            modal->answer(true);
        }
    });
    column->addWidget(m_add);
    // The marks were made unchecked, so this first pass shows the picks, price and message the
    // model starts with.
    refresh();
}

// Finds a mark by its full object name, such as variant_ followed by the id, and returns null when
// none matches.
QAbstractButton* ConfigureItemSheet::mark(const QString& name) const
{
    for (QAbstractButton* mark : m_marks) {
        if (mark->objectName() == name) {
            return mark;
        }
    }
    return nullptr;
}

// Sets the widgets from the model and can be run at any time. A click has already flipped its mark
// when this runs, so a pick that the model did not take is put back here.
void ConfigureItemSheet::refresh()
{
    const AppLocalizations& l10n = localizations(m_arabic);
    const auto& variant = m_model.selectedVariant();
    for (QAbstractButton* mark : std::as_const(m_marks)) {
        const QString name = mark->objectName();
        if (name.startsWith(QLatin1String("variant_"))) {
            // With no variant selected, each variant mark is unchecked.
            mark->setChecked(variant && name == QStringLiteral("variant_") + variant->id);
        } else {
            mark->setChecked(
                m_model.isPicked(mark->property("groupId").toString(), mark->property("optionId").toString()));
        }
    }
    m_price->setText(formatMoney(m_model.previewUnitPrice(), l10n.localeName()));
    const std::optional<QString> message = m_model.validate(l10n);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    m_add->setEnabled(!message);
}

// Product and price come by value, so they do not depend on the caller's variables during the
// await. A closed or dismissed sheet gives nullopt, the same as no choice.
QCoro::Task<std::optional<ConfiguredItem>> showConfigureItemSheet(QWidget* anchor, bool arabic, ProductRow product,
                                                                  Piastres unitPrice)
{
    // The sheet may be deleted before the coroutine resumes. The QPointer is null then, which is
    // tested before the result is read.
    QPointer<ConfigureItemSheet> sheet = new ConfigureItemSheet(product, unitPrice, arabic);
    const std::optional<bool> answer = co_await showModal(anchor, sheet, Modal::Kind::BottomSheet);
    if (answer != true || !sheet) {
        co_return std::nullopt;
    }
    co_return sheet->result();
}

}  // namespace velbay
