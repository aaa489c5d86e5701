// The CSV import window.
#include "importcsvdatadialog.h"
#include "ui_importcsvdatadialog.h"

#include "csvdataimporter.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "smallwidgets.h"
#include "systemutils.h"

#include <QCloseEvent>
#include <QFileDialog>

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
    QString separator = askTextWithTitle(this, u("Выбор разделителя."), u("Введите разделитель"), QStringLiteral(";"), &ok);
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
    // A statement the database refuses during the import (a duplicate
    // value, a trigger's refusal) would show its own box, followed by the
    // import's: its box is kept back while the import runs, and its reason
    // goes into the one box the import shows. Afterwards the messages are
    // as they were before: shown or kept, the message kept before put back
    // (a caller that keeps them still has its own), and the import's boxes
    // follow that.
    SystemUtils::LastErrorMessage kept;
    SystemUtils::LastErrorMessage keptBefore;
    bool showingBefore = true;
    if (systemUtils) {
        showingBefore = systemUtils->getShowErrorMessages();
        keptBefore = systemUtils->getLastErrorMessage();
        systemUtils->setShowErrorMessages(false);
        // Clears the message kept from before.
        systemUtils->showErrorMessage(QString(), QString(), QString(), QString(), 0, 3);
    }
    importer.import(regulation, fileName);
    if (systemUtils) {
        kept = systemUtils->getLastErrorMessage();
        systemUtils->showErrorMessage(keptBefore.text, keptBefore.informativeText, keptBefore.detailedText,
                                      keptBefore.title, keptBefore.autoCloseTime, 3);
        systemUtils->setShowErrorMessages(showingBefore);
        systemUtils->hideWaitDialog(QString(), true);
    }
    const QString reason = kept.informativeText.isEmpty() ? kept.text : kept.informativeText;
    if (importer.getError()) {
        if (systemUtils)
            systemUtils->showErrorMessage(importer.getLastErrorText(), reason, kept.detailedText, QString(), 0, 3);
        return;
    }
    // A refusal the import went past is shown as it came.
    if (!kept.text.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(kept.text, kept.informativeText, kept.detailedText, kept.title, 0, 3);
    if (systemUtils)
        systemUtils->showInformationMessage(u("Данные успешно импортированы."), QString(), QString(), QString(), 0);
}

void ImportCsvDataDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    deleteLater();
}
