#pragma once

#include "exchangeprotocol.h"
#include "exportrun.h"
#include "objecthelper.h"

#include <QTemporaryDir>
#include <QWidget>

class ChangesChecker;
class FieldEdit;
class ParametersViewWidget;
class QCheckBox;
class QFrame;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class WheresTreeWidget;

// The export window "Выгрузка данных": an exchange protocol with its
// parameters (first page) or a free choice of dictionaries, registers and
// function tables with selection conditions (second page), the file type,
// the archive flag, the file and a comment; "Выгрузить" runs the export.
// Opened on a journal row it shows that row read-only. The window deletes
// itself when closed.
class ChangeDataWidget : public QWidget
{
    Q_OBJECT

public:
    ChangeDataWidget(const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo,
                     QWidget *parent = nullptr);
    ~ChangeDataWidget() override;

    // The request "Выгрузить" would run with, from the window's controls.
    ExportRequest currentRequest();
    QString lastResultMessage() const { return resultMessage; }
    ParametersViewWidget *parametersView() const { return parametersWidget; }
    FieldEdit *protocolEditor() const { return protocolEdit; }
    QString workDirectory() const { return workDir.path(); }

    // Refreshes an open journal window of "ОбменДанными", when there is one.
    static void refreshJournalWindow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addFilter();
    void deleteFilter();
    void SelectFile();
    void on_listObjects_itemClicked(QTreeWidgetItem *item, int column);
    void on_listObjects_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void refreshInfoUpload(QString infoUpload);
    void on_helpButton_clicked();
    void on_tabTypeUpload_currentChanged(int index);
    void onProtocolChanged();
    void onFileTypeChanged();
    void updateFileName(QString _fileName, QString _fileType, bool _isArchive);
    void onParameterValueChanged();
    void Run2();
    // The export of the window's protocol and choices: one file per value
    // (per combination of values) of the list parameters; one export into
    // _fileName; the free choice's exchange into the work file.
    bool uploadData(QVariantMap _params, QVariantMap _listParams);
    bool uploadData(QVariantMap _params, QString _fileName);
    bool runCaseCasualUpload(int &ok, QVariantMap &paramExchange, QVariantMap &manifestData, QVariantMap _params);

private:
    // The request Run2 checked, for the export it starts.
    ExportRequest pendingRequest;
    bool pending = false;
    void buildControls();
    void loadJournalRecord(quint64 id);
    void fillObjectTree();
    QVariantList freeChoiceRules(QString *error);
    quint64 protocolId() const;
    void addUserMessage(const QString &text);

    bool hasServiceInfoField = false;
    FieldEdit *protocolEdit = nullptr;
    ChangesChecker *protocolChecker = nullptr;
    bool fileNameChosen = false;
    QTemporaryDir workDir;
    int uploadTab = 0;
    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    QTreeWidgetItem *objectsRoot = nullptr;
    ExchangeProtocol protocol;
    bool objectTreeEmpty = true;
    QString resultMessage;

    QRadioButton *rbXml = nullptr;
    QRadioButton *rbCsv = nullptr;
    QCheckBox *cbArhive = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *editNameFile = nullptr;
    QToolButton *btnSelectFile = nullptr;
    QLineEdit *editComment = nullptr;
    QTabWidget *tabTypeUpload = nullptr;
    QFrame *protocolFieldFrame = nullptr;
    QCheckBox *cbUnloadActualOnly = nullptr;
    QCheckBox *cbUnloadXsdSchema = nullptr;
    QLabel *lbCsvSeparator = nullptr;
    QLineEdit *leCsvSeparator = nullptr;
    ParametersViewWidget *parametersWidget = nullptr;
    QTreeWidget *listObjects = nullptr;
    QToolButton *addFilterButton = nullptr;
    QToolButton *deleteFilterButton = nullptr;
    WheresTreeWidget *listFilters = nullptr;
    QToolButton *helpButton = nullptr;
    QToolButton *btnRun = nullptr;
    QFrame *frameMessageUsers = nullptr;
    QTextEdit *textEdit = nullptr;
};
