#pragma once

#include "zvmetagui_global.h"

#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class BaseSearchFrame;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

// A pop-up list for picking one entry of a key-to-text map, opened under a
// tool button of its owner, with a search line when the list is long.
class ZVMETAGUI_EXPORT ListWidget : public QFrame
{
    Q_OBJECT

public:
    ListWidget();
    ~ListWidget() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setItems(const QMap<QString, QString> &_items);
    QMap<QString, QString> getItems() const { return items; }
    QString getFirstItemKey() const;
    void selectItem(const QString &key);
    void setShowListButton(QToolButton *button);
    void refreshItems();

    QListWidget *getList() const { return listWidget; }
    BaseSearchFrame *getSearchFrame() const { return searchFrame; }

signals:
    void itemSelected(QString selectedItemKey);

public slots:
    void showListButtonClicked();
    void search(QVariantMap searchMap);
    void listWidgetItemClicked(QListWidgetItem *listWidgetItem);

private:
    QPointer<QToolButton> showListButton;
    QVBoxLayout *layout = nullptr;
    BaseSearchFrame *searchFrame = nullptr;
    QString filterText;
    QListWidget *listWidget = nullptr;
    QMap<QString, QString> items;
    QString selectedKey;
};
