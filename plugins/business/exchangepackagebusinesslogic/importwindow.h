#pragma once

#include "dbserial.h"
#include "objecthelper.h"
#include "packagecheck.h"

#include <QList>
#include <QWidget>

struct ImportOptions;
class ChangesChecker;
class FieldEdit;
class ParametersViewWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The import window "Загрузка данных": the chosen file (an exchange XML, a
// CSV, a package or any other file) copied or unpacked into the temporary
// directory and listed, one protocol and set of options per file,
// "Загрузить данные" runs the import. When the chosen file cannot be
// prepared the reason stays on screen and a run says it again. Opened on a
// journal row it shows that row read-only. The window deletes itself when
// closed.
class LoadDataWidget : public QWidget
{
    Q_OBJECT

public:
    LoadDataWidget(const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo,
                   QWidget *parent = nullptr);
    ~LoadDataWidget() override;

    // Prepares and lists the file as the file dialog's choice would; false
    // with the reason (also shown in the information label) when nothing
    // can be imported from it.
    bool chooseFile(const QString &path);
    const QList<LoadFileManifestInfo> &fileList() const { return files; }
    QString preparationError() const { return prepareError; }
    QString lastResultMessage() const { return resultInfo; }
    QString informationText() const;
    FieldEdit *protocolEditor() const { return protocolEdit; }
    ParametersViewWidget *parametersView() const { return parametersWidget; }

public slots:
    void Run();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void SelectFile();
    void changeFlagLogFile(bool checked);
    void onProtocolChanged();
    void on_checkBox_2_clicked();
    void on_helpButton_clicked();
    void onCbFileInfoCurrentIndexChanged(int index);
    void setCurrentViewFile(int index);
    void updateFileInfo(int index);
    void updateObjectList();
    void readRegistry(quint64 id);
    // The journal row of an import run; the result is _success.
    bool writeRegistry(bool _success, QString _info);
    // A journal row "Загрузка данных" with resultDownload and the
    // information text as its name (reached by name only).
    void updateListLoadUpload(QString resultDownload = QString());
    // One file of the list: CSV through the CSV importer, any file by its
    // kind, a file neither CSV nor XML by its protocol's load script. A
    // failure of the last two is shown and journaled (a file without a
    // path: silently); the CSV step leaves its reason in resultInfo and
    // tells only an empty separator.
    bool runCsvImport(LoadFileManifestInfo &_object);
    bool loadObject(LoadFileManifestInfo &_object);
    bool loadCustomObject(LoadFileManifestInfo &_object);
    // The XSD of the protocol; false when it has none.
    bool loadXsdSchema(DBSerial _protocolId, QString &_xsdSchema);

private:
    void buildControls();
    void message(const QString &text, bool error = false);
    ImportOptions importOptions() const;
    bool loadOne(LoadFileManifestInfo &file, int kind);

    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    FieldEdit *protocolEdit = nullptr;
    ChangesChecker *protocolChecker = nullptr;
    QString tmpDir;
    QString resultInfo;
    QString prepareError;
    QString versionMetadata;
    bool hashMismatch = false;
    int currentFileIndex = -1;
    QList<LoadFileManifestInfo> files;

    QLineEdit *editNameFile = nullptr;
    QToolButton *btnSelectFile = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *cbFileInfo = nullptr;
    QLabel *label_2 = nullptr;
    QWidget *widgetProtocol = nullptr;
    QLabel *infoFile = nullptr;
    QCheckBox *checkBox_2 = nullptr;
    QWidget *widgetAdditionalOptions = nullptr;
    QCheckBox *checkBox = nullptr;
    QCheckBox *cbLogFile = nullptr;
    QLabel *lbLogFile = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *leSeparator = nullptr;
    QLabel *label_5 = nullptr;
    QLineEdit *leTextSeparator = nullptr;
    QCheckBox *cbTrimValuesBegin = nullptr;
    QCheckBox *cbTrimValuesEnd = nullptr;
    QCheckBox *cbClearBeforeLoad = nullptr;
    QCheckBox *cbArchiveOldItems = nullptr;
    ParametersViewWidget *parametersWidget = nullptr;
    QToolButton *helpButton = nullptr;
    QPushButton *btnRun = nullptr;
};
