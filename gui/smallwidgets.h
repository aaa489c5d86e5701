#pragma once

#include "zvgui_global.h"

#include <QMap>
#include <QPoint>
#include <QSpinBox>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

class QAction;

// An integer spin box that shows its value zero-padded to a number of
// digits (7 with 2 digits shows as 07; the sign counts in the width).
class ZVGUI_EXPORT AdvancedSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit AdvancedSpinBox(QWidget *parent = nullptr, int digits = 1);

protected:
    QString textFromValue(int value) const override;

private:
    int digits;
};

// A table widget with typed columns whose extra values live on the header
// items (role Qt::UserRole + i), and a sort of the visual column order by
// title.
class ZVGUI_EXPORT AdvancedTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit AdvancedTableWidget(QWidget *parent = nullptr);

    void addColumn(const QString &title, QVariant::Type &type, const QList<QVariant> &extraValues);
    QVariant getData(int column, int i) const;
    void sortColumns(int from);
    QVariant::Type getColumnType(int column) const { return columnTypes.value(column, QVariant::Invalid); }

private:
    QMap<int, QVariant::Type> columnTypes;
};

// An overlay showing a picture of another widget under a white veil; the
// user drags out a rectangle, which goes to the clipboard. Without a picture
// it does nothing, and a press without a move selects nothing.
class ZVGUI_EXPORT ScreenshotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenshotWidget(QWidget *parent);
    ~ScreenshotWidget() override;

    void grabPixmap(QWidget *widget);
    QRect selection() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap *picture = nullptr;
    QPoint startPoint;
    QPoint endPoint;
    bool selecting = false;
};

// QInputDialog::getText with a dialog wide enough for its whole title
// beside the title bar's buttons (the input's own width cuts a title
// longer than the field).
ZVGUI_EXPORT QString askTextWithTitle(QWidget *parent, const QString &title, const QString &label,
                                      const QString &text, bool *ok);

// A context menu of the visible ones of the actions (null ones skipped),
// named for the tests and deleted once closed, popped up at a global
// position; nothing when none is visible.
ZVGUI_EXPORT void popupVisibleActions(QWidget *parent, const QString &name, const QList<QAction *> &actions,
                                      const QPoint &at);
