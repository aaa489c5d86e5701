#pragma once

#include "objecthelper.h"

#include <QFrame>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class BaseSearchFrame;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The panel in which the alias picker finds a metadata object: the tree of
// the objects as the object units of the metabase describe it (from the unit
// "root" down), two toggles for the captions (names, aliases, both) and a
// search line that keeps only the items whose caption holds the text, their
// ancestors and their descendants. The tree can be narrowed to some kinds
// (purposes) and, per kind, to some aliases; it tells whether the current
// item may be chosen and composes its value text.
class AliasEditObjectsWidget : public QFrame
{
    Q_OBJECT

public:
    // Item data roles of column 0.
    enum Roles {
        IdRole = Qt::UserRole,
        PurposeRole = Qt::UserRole + 10,
        CheckedRole = Qt::UserRole + 20,
        AliasRole = Qt::UserRole + 70
    };

    explicit AliasEditObjectsWidget(QWidget *parent = nullptr);
    ~AliasEditObjectsWidget() override;

    void setSelectionSettings(bool restrictToKinds, const QStringList &valueTemplates, const QStringList &shownKinds,
                              const QStringList &selectableKinds, const QMap<QString, QStringList> &aliasFilters);
    void refresh();
    QString getSelectedAlias() const;
    void setCurrentAlias(const QString &alias);
    bool isSelectableItem(QTreeWidgetItem *item) const;
    QString getItemAlias(QTreeWidgetItem *item) const;

    QTreeWidget *getTree() const { return tree; }
    BaseSearchFrame *getSearchFrame() const { return searchFrame; }
    QToolButton *getShowAliasesButton() const { return showAliasesButton; }
    QToolButton *getShowNamesAndAliasesButton() const { return showNamesAndAliasesButton; }

    // The view mode last chosen in any panel; a new panel starts with it.
    static bool lastShowAliases;
    static bool lastShowNamesAndAliases;

signals:
    void objectSelected(bool isSelected);
    void objectDoubleClick();

private slots:
    void on_objectsTreeWidget_currentItemChanged(QTreeWidgetItem *objectItem, QTreeWidgetItem *previousObjectItem);
    void on_objectsTreeWidget_itemActivated(QTreeWidgetItem *objectItem, int column);
    void on_objectsShowAliasesToolButton_clicked();
    void on_objectsShowNamesAndAliasesToolButton_clicked();
    void search(QVariantMap parameters);

private:
    void build();
    QTreeWidgetItem *addObjectItem(const ObjectHelper::ObjectInfo &objectInfo, QTreeWidgetItem *parentItem,
                                   bool parentMatched);
    QString getObjectItemCaption(const ObjectHelper::ObjectInfo &objectInfo, const QString &alias) const;
    void selectItemByAlias(QTreeWidgetItem *item, const QString &alias);
    void applyViewModeAndSearch();

    QVBoxLayout *layout = nullptr;
    QFrame *buttonsFrame = nullptr;
    QToolButton *showAliasesButton = nullptr;
    QToolButton *showNamesAndAliasesButton = nullptr;
    QTreeWidget *tree = nullptr;
    BaseSearchFrame *searchFrame = nullptr;
    bool showAliases = false;
    bool showNamesAndAliases = false;
    QString searchText;
    QString appliedSearchText;
    // A build runs (its wait dialog runs the events); another was asked for.
    bool building = false;
    bool rebuildAsked = false;
    bool restrictToKinds = false;
    QStringList valueTemplates;
    QStringList shownKinds;
    QStringList selectableKinds;
    QMap<QString, QStringList> aliasFilters;
};
