// The CSV import window.
#include "importcsvdatadialog.h"
#include "ui_importcsvdatadialog.h"

#include "csvdataimporter.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

void showError(const QString &text)
{
    if (systemUtils)
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
}

} // namespace

ImportCsvDataDialog::ImportCsvDataDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ImportCsvDataDialog)
{
    ui->setupUi(this);
    setWindowTitle(u("Импорт данных из csv."));
    // The encodings a file may come in: the program's own files and most
    // others are UTF-8 (a byte-order mark is taken either way), files of
    // older Windows programs windows-1251.
    ui->cbEncoding->addItem(u("UTF-8 (с BOM или без)"), QByteArray("UTF-8"));
    ui->cbEncoding->addItem(u("windows-1251"), QByteArray("windows-1251"));
    ui->leFile->setAccessibleName(u("Файл"));
    ui->leTextSeparator->setToolTip(u("Знак, в который заключено значение с разделителем, ограничителем или переводом "
                                      "строки внутри (внутри значения он удваивается); пусто: значения не "
                                      "заключаются"));
    fillList(ui->cbDataProvider, u("Справочник.УчастникиОбмена"), u("Ошибка получения справочника <b>Участники Обмена</b>"));
    fillList(ui->cbExchangeOrder, u("Справочник.РегламентОбмена"), u("Ошибка получения справочника <b>Регламент Обмена</b>"));
}

ImportCsvDataDialog::~ImportCsvDataDialog()
{
    delete ui;
}

void ImportCsvDataDialog::fillList(QComboBox *list, const QString &metaAlias, const QString &missingMessage)
{
    list->clear();
    ObjectDataUnit *unit =
        objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true) : nullptr;
    if (!unit) {
        showError(missingMessage);
        return;
    }
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    for (int i = 0; i < unit->getDataItemsCount(); ++i) {
        const quint64 id = unit->getObjectFieldValue(u("Код"), i).toULongLong();
        const QString name = unit->getObjectFieldValue(u("Наименование"), i).toString();
        list->insertItem(i, QIcon(), name, QVariant::fromValue<quint64>(id));
    }
}

void ImportCsvDataDialog::on_pbSelectFile_clicked()
{
    const QString fileName = QFileDialog::getOpenFileName(nullptr);
    if (!fileName.isEmpty())
        ui->leFile->setText(fileName);
}

void ImportCsvDataDialog::on_pbImport_clicked()
{
    const quint64 regulation = ui->cbExchangeOrder->currentData(Qt::UserRole).toULongLong();
    const QString fileName = ui->leFile->text();
    // The file's separator, as the CSV exports ask for it (it may be longer
    // than one character; empty means ";").
    bool ok = false;
    QString separator = QInputDialog::getText(this, u("Выбор разделителя."), u("Введите разделитель"),
                                              QLineEdit::Normal, QStringLiteral(";"), &ok);
    if (!ok)
        return;
    if (separator.isEmpty())
        separator = QStringLiteral(";");
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    CsvDataImporter importer;
    importer.setSeparator(separator);
    importer.setTextSeparator(ui->leTextSeparator->text());
    importer.setEncoding(ui->cbEncoding->currentData().toByteArray());
    importer.import(regulation, fileName);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    if (importer.getError())
        showError(importer.getLastErrorText());
    else if (systemUtils)
        systemUtils->showInformationMessage(u("Данные успешно импортированы."), QString(), QString(), QString(), 0);
}

void ImportCsvDataDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    deleteLater();
}
