#pragma once

#include "zvmetagui_global.h"

#include "objects/objectwidget.h"

#include "dbserial.h"
#include "fieldinfo.h"
#include "objecthelper.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class ChangesChecker;
class FieldEdit;
class HierarchicalTreeWidget;
class Locker;
class ObjectDataUnit;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;

// The value cell of a property row: holds the editor's widget and keeps the
// row as tall as the editor needs.
class ZVMETAGUI_EXPORT PropertyFrame : public QFrame
{
    Q_OBJECT

public:
    PropertyFrame(HierarchicalTreeWidget *_tree, QTreeWidgetItem *_row, FieldEdit *_fieldEdit);
    ~PropertyFrame() override;

    void resizeToContents();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void fieldEditWidgetsChanged();

private:
    QPointer<HierarchicalTreeWidget> tree;
    QTreeWidgetItem *row = nullptr;
    QPointer<FieldEdit> fieldEdit;
};

// The properties of one object as a two-column tree (caption, editor). In
// unit mode the object is a metadata object and a save writes it with a
// system-log record; in fields mode the host hands over a field list and a
// save hands the edited list back.
class ZVMETAGUI_EXPORT PropertiesWidget : public QFrame
{
    Q_OBJECT

public:
    explicit PropertiesWidget(QWidget *parent = nullptr);
    ~PropertiesWidget() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void refresh();
    void clear(bool full);
    QVariant getObjectId() const;

    // For hosts and tests.
    HierarchicalTreeWidget *getTree() const { return treeWidget; }
    QToolButton *getSaveButton() const { return saveButton; }
    QToolButton *getRefreshButton() const { return refreshButton; }
    QList<FieldEdit *> getFieldEdits() const;
    FieldEdit *getFieldEdit(const QString &fieldMetaAlias) const;
    QList<FieldInfo> getLoadedFields() const { return loadedFields; }
    ChangesChecker *getChangesChecker() const { return changesChecker; }
    QLabel *getTypeLabel() const { return objectTypeLabel; }
    QLabel *getNameLabel() const { return objectNameLabel; }

    // "%1: %2 на %3" lines of the fields whose view or value differ.
    static QStringList changeLines(const QList<FieldInfo> &before, const QList<FieldInfo> &after);

signals:
    void createPropertiesEdit(ObjectHelper::ObjectUnit objectUnit, FieldInfo fieldInfo,
                              QList<FieldEditPointer> fieldEdits, ChangesChecker *checker,
                              HierarchicalTreeWidget *propertiesTreeWidget, FieldEdit **fieldEdit);
    void getPropertiesEditProperties(ObjectHelper::ObjectUnit objectUnit, FieldInfo fieldInfo, DBSerial objectId,
                                     DBSerial parentObjectId, QVariantMap &fieldInfoProperties);
    void propertiesChanged();
    void propertiesChanged(QString type, DBSerial id, QList<FieldInfo> fields);

public slots:
    void setForMetaData(bool _forMetaData);
    // True when nothing is pending, the user dropped the changes, or the save
    // succeeded; false when the user cancelled or the save failed (the
    // changes then stay pending).
    bool checkAndSave(bool showQuestion, bool canCancel);
    bool checkAndSave(bool showQuestion) { return checkAndSave(showQuestion, false); }
    bool checkAndSave() { return checkAndSave(true, false); }
    void changed(bool haveChanges);
    bool haveChanges();
    void objectSelected(QString type, DBSerial id, DBSerial parentId, QString path, bool isAddedManualy);
    void objectSelected(QString type, DBSerial id, QString name, QString typeName, QList<FieldInfo> fields);
    void objectSelectFirstProperty();
    void objectUnselected();
    void objectDeleted();
    void on_propertiesRefreshToolButton_clicked();
    void on_propertiesSaveToolButton_clicked();
    void onWidgetsChanged();

public:
    // The save behind the save button; true when it wrote (or, in fields
    // mode, handed over) the values.
    bool save();

private:
    struct CacheEntry
    {
        FieldEdit *fieldEdit = nullptr;
        QTreeWidgetItem *propertyRow = nullptr;
        QTreeWidgetItem *groupRow = nullptr;
    };

    void setupForm();
    bool saveUnit();
    void saveFields();
    ObjectDataUnit *metaDataUnit();

    // the form
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *buttonsFrame = nullptr;
    QToolButton *refreshButton = nullptr;
    QToolButton *saveButton = nullptr;
    QFrame *infoFrame = nullptr;
    QLabel *objectCaptionLabel = nullptr;
    QLabel *objectTypeLabel = nullptr;
    QLabel *objectNameLabel = nullptr;
    HierarchicalTreeWidget *treeWidget = nullptr;

    bool fieldsMode = false;
    ObjectHelper::ObjectUnit objectUnit;
    ObjectDataUnit *dataUnit = nullptr;
    DBSerial objectId = 0;
    DBSerial parentObjectId = 0;
    QString path;
    bool addedManually = false;
    QString type;
    QString typeName;
    QString name;
    QList<FieldInfo> fields;
    QList<FieldInfo> loadedFields;
    // The object's values as the last refresh (or save) read them from the
    // database: a value another session changed since is told apart.
    QList<FieldInfo> readFields;
    QMap<QString, QMap<QString, CacheEntry>> editCache;
    QList<FieldEditPointer> fieldEdits;
    Locker *locker = nullptr;
    ChangesChecker *changesChecker = nullptr;
    bool forMetaData = false;
};

Q_DECLARE_METATYPE(HierarchicalTreeWidget *)
Q_DECLARE_METATYPE(FieldEdit **)
