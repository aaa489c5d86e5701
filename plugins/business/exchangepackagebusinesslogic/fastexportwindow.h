#pragma once

#include "dbserial.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class BaseTable;
class ChangesChecker;
class FieldEdit;
class QFrame;
class ParametersViewWidget;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The "+" and "-" buttons in the corner of the fast export's tabs.
class TabCornerWidgetPrivate : public QWidget
{
    Q_OBJECT

public:
    explicit TabCornerWidgetPrivate(QWidget *parent = nullptr);
    QToolButton *addButton = nullptr;
    QToolButton *removeButton = nullptr;

signals:
    void addClicked();
    void removeClicked();
};

// One object of the fast export: a dictionary (picked with the alias
// picker, among the classifiers and the user-data tables unless the
// project allows every object), optionally the protocol it
// is exported by with the values of its export parameters, and the records
// to export, picked in the dictionary's own list form embedded in the tab
// (nothing picked: every record). "Фильтр" narrows the embedded list to the
// picked records.
class ArbitraryUploadObjectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ArbitraryUploadObjectWidget(QWidget *parent = nullptr);
    ~ArbitraryUploadObjectWidget() override;
    QString getObjectAlias() const;
    quint64 getProtocolId() const;
    QList<DBSerial> getObjectIds() const { return objectIds; }
    // The values of the chosen protocol's export parameters (for the
    // exchange, not the shown texts).
    QVariantMap getProtocolParameters() const;
    ParametersViewWidget *parametersView() const { return parametersWidget; }
    void setObjectAlias(const QString &alias);
    // The table of the embedded form, once it has loaded.
    BaseTable *embeddedTable() const;
    QWidget *objectFormHolder() const { return objectWidget; }
    FieldEdit *objectEditor() const { return objectEdit; }
    // The dictionaries offered when the project does not allow every
    // object (option "БыстраяВыгрузкаПараметры" without "ВсеОбъекты").
    static QStringList offeredDictionaries();
    static bool allObjectsAllowed();

signals:
    void closeObjectWidjet();
    void objectChanged(QString objectName);

public slots:
    void onItemsSelected(QList<DBSerial> _objectIds);
    void onLoadingFinished();
    // The protocol choice for the chosen dictionary: "Без протокола" and
    // the first protocol whose main conversion rule is for it.
    void updateProtocols();
    // The parameters table's change (nothing to do here).
    void onParameterValueChanged();

private slots:
    void onObjectChanged();
    void onProtocolChanged(int _index);
    void on_pbSetFilter_toggled(bool _checked);

private:
    void embedObjectForm();
    // Closes the form embedded for the previous object.
    void closeEmbeddedForm();
    bool inClosedForm(const BaseTable *from) const;
    // The embedded list only picks records: its own export commands (the
    // list window's "Экспорт" drop-down of Excel and CSV) are hidden.
    void hideListExports();

    QFrame *objectFieldFrame = nullptr;
    FieldEdit *objectEdit = nullptr;
    ChangesChecker *objectChecker = nullptr;
    bool restricted = false;
    QStringList offered;
    QComboBox *cbProtocol = nullptr;
    QToolButton *pbSetFilter = nullptr;
    QWidget *objectWidget = nullptr;
    ParametersViewWidget *parametersWidget = nullptr;
    QString objectAlias;
    QList<DBSerial> objectIds;
    QPointer<QObject> table; // the embedded form's BaseTable
    QList<QPointer<QWidget>> closedForms; // closed, not yet deleted
};

// The window "Быстрая выгрузка данных": one tab per dictionary, the file,
// "Выгрузить". One object goes to an ".xml" file (an existing one is
// replaced), several (or a ".zip" name) into one package with a manifest.
// The window stays when closed.
class ArbitraryUploadWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ArbitraryUploadWidget(QWidget *parent = nullptr);

    // The upload of the current tabs into the file; false with the reasons
    // in lastResult (also shown to the user).
    bool uploadTo(const QString &fileName);
    QString lastResult() const { return resultText; }
    QTabWidget *tabs() const { return tabWidget; }
    QLineEdit *fileEdit() const { return editNameFile; }

private slots:
    void SelectFile();
    void updateFileName(QString _fileName, QString _fileType);
    void checkButtons();
    void onTbAddTabClicked();
    void onTbRemoveTabClicked();
    void on_pbUpload_clicked();
    void onObjectChanged(QString _objectName);
    void on_pbHelp_clicked();
    void showHelp();
    // A journal row for a fast export (the upload itself writes none).
    void writeRegistry(bool _success, QString _info = QString());

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TabCornerWidgetPrivate *cornerWidget = nullptr;
    QLineEdit *editNameFile = nullptr;
    QToolButton *btnSelectFile = nullptr;
    QTabWidget *tabWidget = nullptr;
    QPushButton *pbHelp = nullptr;
    QPushButton *pbUpload = nullptr;
    QString resultText;
};
