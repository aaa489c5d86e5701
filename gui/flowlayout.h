#pragma once

#include "zvgui_global.h"

#include <QLayout>
#include <QStyle>

// Places the widgets of a container one after another, starting a new line
// when the next one does not fit (like words in a paragraph). With a maximum
// column width the items sit in columns of that width; in the vertical
// direction they flow downwards and wrap into new columns. Items without a
// widget (spacers, nested layouts) are counted but not placed.
class ZVGUI_EXPORT FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1,
                        int maxColumnWidth = 0);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1, int maxColumnWidth = 0);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    void insertWidget(int index, QWidget *widget);
    int horizontalSpacing() const;
    int verticalSpacing() const;
    void setHorizontalSpacing(int spacing);
    void setVerticalSpacing(int spacing);
    void setMaxColumnWidth(int width);
    int maxColumnWidth() const;
    Qt::Orientation directions() const;
    void setDirections(Qt::Orientation orientation);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem *> itemList;
    int hSpace;
    int vSpace;
    Qt::Orientation direction = Qt::Horizontal;
    int columnWidth;
};
