/*
 * Offers the basis as exclusive chips and the buffer as a slider, and reports each choice by a
 * signal. The slider counts steps, not percent; bufferPct() converts them, and the label, the
 * tooltip and the signal all use its result. Chips are found by the enum value they carry as their
 * group id. The texts stay empty until retranslate() has run.
 */
#include "features/supply/ui/order_suggestion_controls.h"

#include "features/supply/order_request_form.h"
#include "features/supply/ui/order_request_texts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velbay {
namespace {

// The order of the chips on screen. The constructor and retranslate() walk the same array, so each
// id looked up there has a button.
constexpr SuggestionBasis kOrderBases[] = {SuggestionBasis::recipe, SuggestionBasis::actual, SuggestionBasis::higher};

}  // namespace

OrderSuggestionControls::OrderSuggestionControls(SuggestionBasis basis, int initialPct, QWidget* parent)
    : QWidget(parent),
      m_basis(basis),
      m_basisLabel(new QLabel(this)),
      m_basisChips(new QButtonGroup(this)),
      m_bufferLabel(new QLabel(this)),
      m_slider(new QSlider(Qt::Horizontal, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_basisLabel->setObjectName(QStringLiteral("basisLabel"));
    column->addWidget(m_basisLabel);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const SuggestionBasis each : kOrderBases) {
        auto* chip = new QPushButton(this);
        chip->setObjectName(QStringLiteral("basis_") + suggestionBasisWire(each));
        chip->setProperty("role", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(each == basis);
        chip->setCursor(Qt::PointingHandCursor);
        m_basisChips->addButton(chip, static_cast<int>(each));
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    m_basisChips->setExclusive(true);
    // idClicked follows a click and not setChecked(), so marking the initial chip above announces
    // nothing.
    connect(m_basisChips, &QButtonGroup::idClicked, this, [this](int id) {
        m_basis = static_cast<SuggestionBasis>(id);
        emit basisChosen(m_basis);
    });

    m_bufferLabel->setObjectName(QStringLiteral("bufferLabel"));
    column->addWidget(m_bufferLabel);
    // Whole steps of the slider, so the buffer is always a multiple of five.
    m_slider->setObjectName(QStringLiteral("bufferSlider"));
    // With a maximum of 50 and a step of 5 the slider runs from 0 to 10.
    m_slider->setRange(0, kOrderBufferMax / kOrderBufferStep);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    // Rounds to the nearest step: with a step of 5, 12 gives (12 + 2) / 5 = 2, shown as 10%, and
    // 13 gives 3, shown as 15%. The value is set before the connection below, so it sends no
    // bufferMoved.
    m_slider->setValue((initialPct + kOrderBufferStep / 2) / kOrderBufferStep);
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        showBuffer();
        emit bufferMoved(bufferPct());
    });
}

int OrderSuggestionControls::bufferPct() const
{
    return m_slider->value() * kOrderBufferStep;
}

void OrderSuggestionControls::chooseBasis(SuggestionBasis basis)
{
    // A click, unlike setChecked(), also emits basisChosen, even when the chip was already chosen.
    m_basisChips->button(static_cast<int>(basis))->click();
}

void OrderSuggestionControls::retranslate(const AppLocalizations& text)
{
    // Kept because a move of the slider rewrites the label when no localizations are at hand.
    m_bufferWord = text(texts::orderBuffer);
    m_basisLabel->setText(text(texts::orderSuggestBasedOn));
    for (const SuggestionBasis each : kOrderBases) {
        m_basisChips->button(static_cast<int>(each))->setText(text(texts::suggestionBasisLabel(each)));
    }
    showBuffer();
}

void OrderSuggestionControls::showBuffer()
{
    const QString percent = QString::number(bufferPct()) + QLatin1Char('%');
    m_bufferLabel->setText(m_bufferWord + QStringLiteral(": ") + percent);
    m_slider->setToolTip(percent);
}

}  // namespace velbay
