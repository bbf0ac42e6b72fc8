#pragma once

// The two controls of a suggestion, shared by the new-request dialog and the builder's header: the
// basis ("Recipe", "Actual", "Higher of both") as three chips, and the buffer line ("Buffer: 20%") over a
// slider from 0 to 50 in steps of 5.
#include "features/supply/order_request_model.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QSlider;

namespace velbay {

class AppLocalizations;

class OrderSuggestionControls : public QWidget {
    Q_OBJECT
public:
    OrderSuggestionControls(SuggestionBasis basis, int bufferPct, QWidget* parent = nullptr);

    SuggestionBasis basis() const { return m_basis; }
    int bufferPct() const;
    QSlider* slider() const { return m_slider; }
    // Picks the basis as a tap on its chip would.
    void chooseBasis(SuggestionBasis basis);

    void retranslate(const AppLocalizations& text);

signals:
    void basisChosen(SuggestionBasis basis);
    void bufferMoved(int percent);

private:
    void showBuffer();

    SuggestionBasis m_basis;
    QLabel* m_basisLabel;
    QButtonGroup* m_basisChips;
    QLabel* m_bufferLabel;
    QSlider* m_slider;
    QString m_bufferWord;
};

}  // namespace velbay
