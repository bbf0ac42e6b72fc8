#pragma once

// A row of items that wraps onto the next line when it runs out of width (chips, tags), starting at the
// leading side: the left, or the right in a right-to-left window.
//     auto* chips = new FlowLayout(8);
//     for (const QString& name : names) chips->addWidget(new QPushButton(name));
#include <QLayout>
#include <QList>

namespace velbay {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `apply`; answers the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
};

}  // namespace velbay
