// The fast export window of the exchange procedure.
#include "fastexportwindow.h"

#include "fastexport.h"

#include "exchangedata.h"
#include "objectguihelper/objectguihelper.h"
#include "dbtable.h"
#include "queryexecutor.h"
#include "translator.h"
#include "systemutils.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString emptyTabCaption = QStringLiteral("Выберите объект для выгрузки");
}

TabCornerWidgetPrivate::TabCornerWidgetPrivate(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    addButton = new QToolButton(this);
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(QStringLiteral("Добавить вкладку"));
    removeButton = new QToolButton(this);
    removeButton->setText(QStringLiteral("-"));
    removeButton->setToolTip(QStringLiteral("Удалить текущую вкладку"));
    layout->addWidget(addButton, 1);
    layout->addWidget(removeButton, 1);
    connect(addButton, &QToolButton::clicked, this, &TabCornerWidgetPrivate::addClicked);
    connect(removeButton, &QToolButton::clicked, this, &TabCornerWidgetPrivate::removeClicked);
}

ArbitraryUploadObjectWidget::ArbitraryUploadObjectWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QFormLayout(this);
    cbObject = new QComboBox(this);
    cbObject->setObjectName(QStringLiteral("cbObject"));
    cbObject->addItem(QString());
    cbProtocol = new QComboBox(this);
    cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
    cbProtocol->addItem(QStringLiteral("Без протокола"), QVariant::fromValue<qulonglong>(0));
    if (queryExecutor) {
        // The dictionaries the translator knows, by alias.
        QStringList dictionaries;
        if (objectTranslator) {
            for (const QString &alias : objectTranslator->getDBTables()) {
                const DBTablePointer table = objectTranslator->getDBTable(alias);
                if (table && table->getTypeNameFull().startsWith(QStringLiteral("Справочник")))
                    dictionaries << alias;
            }
        }
        dictionaries.sort();
        dictionaries.removeDuplicates();
        cbObject->addItems(dictionaries);
        const QueryExecutor::QueryResult protocols = queryExecutor->execQuery(
            QStringLiteral("SELECT ПротоколыОбмена.Код AS Код, ПротоколыОбмена.Наименование AS Наименование "
                           "FROM Спр.ПротоколыОбмена AS ПротоколыОбмена"),
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код"), QStringLiteral("Наименование")}), false,
            QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        if (protocols.result)
            for (const auto &record : protocols.records)
                cbProtocol->addItem(protocols.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                                    protocols.getRecordValue(QStringLiteral("Код"), record));
    }
    layout->addRow(QStringLiteral("Объект:"), cbObject);
    layout->addRow(QStringLiteral("Протокол обмена:"), cbProtocol);
    connect(cbObject, &QComboBox::currentTextChanged, this, &ArbitraryUploadObjectWidget::objectChanged);
}

QString ArbitraryUploadObjectWidget::getObjectAlias() const
{
    return cbObject->currentText();
}

quint64 ArbitraryUploadObjectWidget::getProtocolId() const
{
    return cbProtocol->currentData().toULongLong();
}

void ArbitraryUploadObjectWidget::setObjectAlias(const QString &alias)
{
    cbObject->setCurrentText(alias);
}

ArbitraryUploadWidget::ArbitraryUploadWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ArbitraryUploadWidget"));
    resize(1173, 685);
    setWindowTitle(QStringLiteral("Быстрая выгрузка данных"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout();
    fileRow->setContentsMargins(0, 2, 0, 0);
    auto *label = new QLabel(QStringLiteral("Файл:"), this);
    label->setFixedWidth(75);
    fileRow->addWidget(label);
    editNameFile = new QLineEdit(this);
    editNameFile->setObjectName(QStringLiteral("editNameFile"));
    editNameFile->setReadOnly(true);
    fileRow->addWidget(editNameFile);
    btnSelectFile = new QToolButton(this);
    btnSelectFile->setObjectName(QStringLiteral("btnSelectFile"));
    btnSelectFile->setText(QStringLiteral("..."));
    btnSelectFile->setFixedSize(25, 25);
    fileRow->addWidget(btnSelectFile);
    layout->addLayout(fileRow);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget, 1);
    auto *bottom = new QHBoxLayout();
    pbHelp = new QPushButton(QStringLiteral("Справка"), this);
    pbHelp->setObjectName(QStringLiteral("pbHelp"));
    bottom->addWidget(pbHelp);
    bottom->addStretch();
    pbUpload = new QPushButton(QStringLiteral("Выгрузить"), this);
    pbUpload->setObjectName(QStringLiteral("pbUpload"));
    bottom->addWidget(pbUpload);
    layout->addLayout(bottom);

    cornerWidget = new TabCornerWidgetPrivate(this);
    connect(cornerWidget, &TabCornerWidgetPrivate::addClicked, this, &ArbitraryUploadWidget::onTbAddTabClicked);
    connect(cornerWidget, &TabCornerWidgetPrivate::removeClicked, this, &ArbitraryUploadWidget::onTbRemoveTabClicked);
    tabWidget->setCornerWidget(cornerWidget, Qt::TopRightCorner);
    pbUpload->setEnabled(false);
    createExchangeData();
    connect(btnSelectFile, &QToolButton::clicked, this, &ArbitraryUploadWidget::SelectFile);
    connect(pbUpload, &QPushButton::clicked, this, &ArbitraryUploadWidget::on_pbUpload_clicked);
    connect(pbHelp, &QPushButton::clicked, this, &ArbitraryUploadWidget::on_pbHelp_clicked);
    onTbAddTabClicked();
}

void ArbitraryUploadWidget::SelectFile()
{
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Выберите путь к файлу"), editNameFile->text(),
                                                      QStringLiteral("XML файлы (*.xml);;ZIP файлы (*.zip)"));
    if (!name.isEmpty()) {
        if (systemUtils)
            systemUtils->setLastFileName(name);
        editNameFile->setText(name);
        updateFileName(editNameFile->text(), QStringLiteral("xml"));
    }
    checkButtons();
}

void ArbitraryUploadWidget::updateFileName(QString _fileName, QString _fileType)
{
    const QString name = _fileName.trimmed();
    if (name.isEmpty())
        return;
    const QString suffix = QFileInfo(name).suffix();
    const QString base = suffix.isEmpty() ? name + QLatin1Char('.') : name.left(name.size() - suffix.size());
    const QString newSuffix = tabWidget->count() >= 2 || suffix.toLower() == QLatin1String("zip") ? QStringLiteral("zip")
                                                                                                   : _fileType.toLower();
    editNameFile->setText(base + newSuffix);
}

void ArbitraryUploadWidget::checkButtons()
{
    bool allChosen = true;
    for (int i = 0; i < tabWidget->count(); ++i) {
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(tabWidget->widget(i));
        if (tab && tab->getObjectAlias().isEmpty())
            allChosen = false;
    }
    pbUpload->setEnabled(!editNameFile->text().isEmpty() && allChosen);
    cornerWidget->addButton->setEnabled(allChosen);
    cornerWidget->removeButton->setEnabled(tabWidget->count() != 1);
}

void ArbitraryUploadWidget::onTbAddTabClicked()
{
    auto *tab = new ArbitraryUploadObjectWidget(this);
    connect(tab, &ArbitraryUploadObjectWidget::objectChanged, this, &ArbitraryUploadWidget::onObjectChanged);
    tabWidget->setCurrentIndex(tabWidget->addTab(tab, emptyTabCaption));
    checkButtons();
    updateFileName(editNameFile->text(), QStringLiteral("xml"));
}

void ArbitraryUploadWidget::onTbRemoveTabClicked()
{
    tabWidget->removeTab(tabWidget->currentIndex());
    updateFileName(editNameFile->text(), QStringLiteral("xml"));
    checkButtons();
}

void ArbitraryUploadWidget::onObjectChanged(QString _objectName)
{
    tabWidget->setTabText(tabWidget->currentIndex(), _objectName.isEmpty() ? emptyTabCaption : _objectName);
    checkButtons();
}

void ArbitraryUploadWidget::on_pbHelp_clicked()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(QStringLiteral("Окно.БыстраяВыгрузкаДанных"), false);
}

void ArbitraryUploadWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1)
        on_pbHelp_clicked();
    QWidget::keyPressEvent(event);
}

bool ArbitraryUploadWidget::uploadTo(const QString &fileName)
{
    QVariantList objects;
    for (int i = 0; i < tabWidget->count(); ++i) {
        auto *tab = qobject_cast<ArbitraryUploadObjectWidget *>(tabWidget->widget(i));
        if (!tab)
            continue;
        QVariantMap object{{QStringLiteral("objectAlias"), tab->getObjectAlias()}};
        if (tab->getProtocolId() != 0)
            object.insert(QStringLiteral("protocolId"), QVariant::fromValue<qulonglong>(tab->getProtocolId()));
        objects << object;
    }
    if (objects.isEmpty()) {
        resultText = QStringLiteral("Нет объектов для выгрузки.");
        return false;
    }
    QTemporaryDir work((systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath()) + QStringLiteral("/fast-XXXXXX"));
    QVariantMap options{{QStringLiteral("temporaryDir"), work.isValid() ? work.path() : QString()}};
    if (objects.size() >= 2 || fileName.toLower().endsWith(QLatin1String(".zip")))
        options.insert(QStringLiteral("compressOutput"), true);
    ArbitraryUploader uploader;
    const bool ok = uploader.upload(fileName, objects, options);
    resultText = ok ? QStringLiteral("Выгрузка выполнена успешно.") : uploader.errorText();
    return ok;
}

void ArbitraryUploadWidget::on_pbUpload_clicked()
{
    if (tabWidget->count() == 0) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Нет объектов для выгрузки."));
        return;
    }
    const QString wait = systemUtils ? systemUtils->showWaitDialog(false, false) : QString();
    const bool ok = uploadTo(editNameFile->text());
    if (systemUtils) {
        systemUtils->hideWaitDialog(wait, true);
        if (ok)
            systemUtils->showInformationMessage(resultText);
        else
            systemUtils->showErrorMessage(resultText);
    }
}
