#pragma once

// The frame of every dialog: white with rounded corners (the theme's "dialog"), a column of content with the
// house's margins, an optional title in the dialog's type and a row of buttons at the bottom after a stretch.
// A dialog derives from DialogFrame (or fills one in place), lays its content out on column() and is shown
// with showModal as a dialog:
//     auto* dialog = new DialogFrame({.title = text(texts::addDelivery)});
//     dialog->column()->addWidget(amountField);
//     dialog->addAnswerButton(text(texts::cancel), "refuseButton", false);
//     dialog->addAnswerButton(text(texts::addAction), "confirmButton", true, ButtonRole::Primary);
//     auto showing = showModal(anchor, dialog, Modal::Kind::Dialog);
//     const std::optional<bool> answer = co_await std::move(showing);
// The modal places the dialog in the middle of the window at the size it asks for, so a dialog sets only its
// width rule; a button of its own answers with Modal::of(this)->answer(...).
#include <QFrame>
#include <QMargins>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velbay {

struct DialogLook {
    // The title line at the top; none while empty (setTitle adds it later).
    QString title = {};
    bool wrapTitle = false;
    // The least width, or the only one when `fixedWidth`.
    int width = 360;
    bool fixedWidth = false;
    QMargins margins{24, 24, 24, 16};
    // Between the lines of the column; a negative value keeps the style's own.
    int spacing = 12;
};

// How a button of the row stands out: plain, the dialog's one action (indigo) or a destructive one (red).
enum class ButtonRole { Plain, Primary, Danger };

class DialogFrame : public QFrame {
    Q_OBJECT
public:
    explicit DialogFrame(const DialogLook& look = {}, QWidget* parent = nullptr);

    // Where the content goes, below the title.
    QVBoxLayout* column() const { return m_column; }
    // The title line, or null before it is set.
    QLabel* title() const { return m_title; }
    // Sets the title line, putting it at the top the first time: for a dialog that words it again (a change
    // of language).
    void setTitle(const QString& text);

    // The row of buttons, made the first time it is asked for and put after what the column holds then.
    QHBoxLayout* buttonRow();
    // A button at the end of the row, for the dialog to connect.
    QPushButton* addButton(const QString& text, const char* objectName, ButtonRole role = ButtonRole::Plain);
    // A button at the end of the row that closes the dialog answering `answer`.
    QPushButton* addAnswerButton(const QString& text, const char* objectName, bool answer,
                                 ButtonRole role = ButtonRole::Plain);

private:
    QVBoxLayout* m_column;
    bool m_wrapTitle;
    QLabel* m_title = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

}  // namespace velbay
