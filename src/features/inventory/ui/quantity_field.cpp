/*
 * Builds the number field for cards and for item delegates, where typing is committed to the model
 * at once and the model's text is copied back in.
 */
#include "features/inventory/ui/quantity_field.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QModelIndex>
#include <QRegularExpressionValidator>

namespace velbay {

QLineEdit* newQuantityField(QWidget* parent, const char* objectName)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    return field;
}

QLineEdit* createQuantityField(const QAbstractItemDelegate& delegate, QWidget* parent, const char* objectName)
{
    QLineEdit* field = newQuantityField(parent, objectName);
    auto* committing = const_cast<QAbstractItemDelegate*>(&delegate);
    // textEdited fires for the user's typing but not for setText, so showQuantityInField can
    // refresh the field without setting off another commit.
    QObject::connect(field, &QLineEdit::textEdited, committing,
                     [committing, field] { emit committing->commitData(field); });
    return field;
}

void showQuantityInField(QWidget* field, const QModelIndex& index)
{
    auto* line = static_cast<QLineEdit*>(field);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) {
        line->setText(text);
    }
}

}  // namespace velbay
