#pragma once

// What the order request builder holds while a manager reviews a request, and its rules, without a
// window: the suggestion under the chosen basis and buffer, the quantity texts that a change of either
// overwrites (typed ones too, of skipped lines as well), the accepted marks, the footer's counts and
// the lines a save sends. The builder screen (ui/order_request_builder_screen.h) shows a form and hands
// each tap to it.
//     OrderRequestForm form(request, editable);
//     form.setBasis(SuggestionBasis::recipe);      // every quantity text follows
//     form.setQuantityText(0, "2.5");
//     co_await requests.save(request.id, form.linesToSave(), OrderRequestStatus::submitted);
//
// The buffer and basis are the form's own: a save stores the lines only, so a reopened draft starts
// again from the request's stored buffer and basis, with the suggestions rather than what was typed,
// except that a line saved with a quantity whose suggestion is now nothing keeps the quantity saved. A
// request no longer a draft shows the quantities it holds.
#include "features/supply/order_request_model.h"

#include <QList>
#include <QString>

namespace velbay {

namespace inventory_permission {
inline const QString read = QStringLiteral("inventory.read");
inline const QString adjust = QStringLiteral("inventory.adjust");
}  // namespace inventory_permission

// The buffer's range and step on the screens, in percent.
inline constexpr int kOrderBufferMax = 50;
inline constexpr int kOrderBufferStep = 5;
inline constexpr int kOrderBufferDefault = 20;

// The quantity a typed text asks for: blanks around it ignored; 0 when it is no decimal number (1.2.3),
// is not finite or is negative.
double parseOrderQuantity(const QString& text);

class OrderRequestForm {
public:
    struct Counts {
        int accepted = 0;
        int skipped = 0;
        int factory = 0;  // manufactured lines, accepted or not
    };

    // Only a draft is editable, whatever `mayEdit` says.
    OrderRequestForm(OrderRequestModel request, bool mayEdit);

    const OrderRequestModel& request() const { return m_request; }
    const QList<OrderRequestLineModel>& lines() const { return m_request.lines; }
    bool editable() const { return m_editable; }
    int buffer() const { return m_buffer; }
    SuggestionBasis basis() const { return m_basis; }
    const QString& quantityText(int index) const { return m_quantities.at(index); }
    bool accepted(int index) const { return m_accepted.at(index); }

    // The line's suggestion under the form's basis and buffer.
    double suggestedFor(const OrderRequestLineModel& line) const;

    // Each overwrites every quantity text with its line's new suggestion.
    void setBasis(SuggestionBasis basis);
    void setBuffer(int percent);
    void recompute();

    void setQuantityText(int index, const QString& text);
    void setAccepted(int index, bool accepted);

    Counts counts() const;
    // One line per stored line, in order, with the typed quantity, the mark and today's suggestion.
    QList<OrderRequestLineModel> linesToSave() const;

private:
    OrderRequestModel m_request;
    bool m_editable;
    int m_buffer;
    SuggestionBasis m_basis;
    QList<QString> m_quantities;
    QList<bool> m_accepted;
};

}  // namespace velbay
