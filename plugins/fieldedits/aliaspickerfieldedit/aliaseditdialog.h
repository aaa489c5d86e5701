#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class AliasEditObjectsWidget;
class QDialogButtonBox;
class QSplitter;
class QVBoxLayout;

// The window "Выбор объекта" of the alias picker: the object tree narrowed
// by the type format (the kinds offered and choosable), the view format
// (value templates) and the field's conditions (aliases per kind), above Ok
// and Cancel; Ok is enabled only while a choosable object is current.
class AliasEditDialog : public QDialog
{
    Q_OBJECT

public:
    AliasEditDialog(const QString &typeFormat, const QString &viewFormat, const QStringList &conditions,
                    QWidget *parent = nullptr);
    ~AliasEditDialog() override;

    QString getSelectedAlias() const;
    void setCurrentAlias(const QString &alias);
    AliasEditObjectsWidget *getObjectsWidget() const { return objectsWidget; }
    QDialogButtonBox *getButtonBox() const { return buttonBox; }

    // The settings the dialog derives from its texts (also for tests).
    static QString kindsText(const QString &typeFormat);
    static QStringList shownKinds(const QString &kindsText);
    static QStringList selectableKinds(const QString &kindsText);
    static QMap<QString, QStringList> aliasFilters(const QStringList &conditions);

private slots:
    void objectSelected(bool isSelected);
    void objectDoubleClick();

private:
    AliasEditObjectsWidget *objectsWidget = nullptr;
    QVBoxLayout *layout = nullptr;
    QSplitter *splitter = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
