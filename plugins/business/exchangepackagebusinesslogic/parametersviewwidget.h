#pragma once

#include "fieldinfo.h"

#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QWidget>

class FieldEdit;
class QLabel;
class QTableView;
class QToolButton;

// The protocol parameters panel of the exchange windows: one row per
// parameter of the chosen protocol (name, required, value), a value edited
// with the platform's field editor of the parameter's type (the list editor
// for list parameters), the values handed to the export as a map, and the
// set values saved to and loaded from a parameter file (".par").
class ParametersViewWidget : public QWidget
{
    Q_OBJECT

public:
    enum Roles {
        ParameterIdRole = Qt::UserRole + 1,
        ParameterTypeAliasRole = Qt::UserRole + 2,
        ParameterValueRole = Qt::UserRole + 3,
        ParameterValueSetRole = Qt::UserRole + 4,
        ParameterListRole = Qt::UserRole + 5
    };

    explicit ParametersViewWidget(QWidget *parent = nullptr);
    ~ParametersViewWidget() override;

    static QString placeholderText();

    void setProtocol(quint64 protocolId, const QVariantMap &values);
    quint64 getProtocol() const { return protocolId; }
    // name -> value (or the shown text with asViewText); recomputes the
    // required flag.
    QVariantMap getParameterValues(bool asViewText);
    bool isRequiredParametersFilled() const { return requiredParametersFilled; }
    QStandardItemModel *getModel();
    void setModel(QStandardItemModel *model);
    int getParametersCount() const;
    static QVariantMap getModelValues(QStandardItemModel *model);
    void setReadOnly(bool value);
    void setTitle(const QString &title);
    void setExportMode(bool forExport);
    static bool hasDirectionFields();

    // Puts a value into a row as a finished edit does (value, shown text).
    bool setParameterValue(const QString &name, const QVariant &value, const QString &text);

    // The set values as a parameter file, and such a file read back: the
    // table is rebuilt for the protocol and the file's values put into the
    // rows they name. A file that does not read whole changes nothing and
    // answers false.
    bool saveToFile(const QString &path, QString *reason = nullptr);
    bool loadFromFile(const QString &path);
    // What the panel's two buttons do with the file their dialog gave: a
    // saved file gets ".par"; a failure is told (its path as text), a file
    // past ParameterFile::MaxFileSize is refused unread.
    bool saveChosenFile(QString path);
    bool loadChosenFile(const QString &path);

    // The metabase type alias for a parameter type name: the type whose
    // full name is that name, else whose alias is it, else the type that
    // stands for a base type of the exchange ("Строка" a text, "Число" a
    // fractional number, "Булево" a boolean).
    static QString typeAliasForTypeName(const QString &typeName);
    // The description of one value of a type (the common type of that alias
    // as a field); empty when there is no such type.
    static FieldInfo valueField(const QString &typeAlias);

signals:
    void parameterValueChanged();

private slots:
    void on_tbSave_clicked();
    void on_tbLoad_clicked();

private:
    void showModel(QStandardItemModel *model);

    QLabel *label = nullptr;
    QToolButton *tbSave = nullptr;
    QToolButton *tbLoad = nullptr;
    QTableView *tvParameters = nullptr;
    QList<QPointer<QStandardItemModel>> ownModels;
    bool requiredParametersFilled = true;
    // The last read of the protocol's parameters failed: the rows shown are
    // not its own, so its required parameters are not all given.
    bool parametersUnread = false;
    bool readOnly = false;
    bool directionFieldsPresent = false;
    bool exportMode = true;
    quint64 protocolId = 0;
};

// The delegate of the value column: opens the field editor of the row's
// type in the cell and writes what it returns into the row.
class ParameterValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ParameterValueDelegate(QTableView *view, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The field editor of the cell editor opened last (null once it is
    // gone).
    FieldEdit *openFieldEdit() const { return currentFieldEdit; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:

    // Writes an editor's outcome into the row (the delegate's own step,
    // shared with ParametersViewWidget::setParameterValue).
    static void storeValue(QTableView *view, QAbstractItemModel *model, const QModelIndex &index, const QString &typeName,
                           QVariant value, QString view_);

private:
    mutable QPointer<FieldEdit> currentFieldEdit;
    mutable QString currentTypeName;
    QTableView *tableView;
};
