// The export settings dialog of the compare window.
#include "tablescompareexceldialog.h"

#include "comparecountrow.h"

#include "systemutils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The dialog has a translation context of its own, so a caption it shares with the compare window
// needs a separate translation entry here.
QString tr8(const char *text)
{
    return QCoreApplication::translate("TablesCompareExcelDialog", text);
}

// Decodes with the codec that systemUtils supplies, or as UTF-8 when there is no systemUtils.
// Unlike tr8, it does not look for a translation.
QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// Nothing is shown without systemUtils. The checks in on_runClicked still refuse the input in that
// case.
void message(const char *text)
{
    if (systemUtils)
        systemUtils->showInformationMessage(codecText(text), QString(), QString(),
                                            codecText("Выгрузка данных в excel"), 0);
}

// A count row: read-only count, check box, a spacer taking the width.
QHBoxLayout *countRow(QWidget *parent, const char *field, QLineEdit **edit, const char *box, QCheckBox **check,
                      const char *caption)
{
    // No layout name is given here, unlike in the compare window. The widget names are given and
    // are the same as there.
    return zvcompare::countRow(parent, nullptr, field, edit, box, check, tr8(caption), 70);
}

} // namespace

// Creates the widgets and connects the two buttons at the end. The counts, the filter boxes and
// the file name come from the caller through setCountRecords and setFileName before the dialog is
// shown.
TablesCompareExcelDialog::TablesCompareExcelDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TablesCompareExcelDialog"));
    setWindowTitle(tr8("Настройка выгрузки данных в Excel"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/icons/export_excel.png")));
    resize(584, 311);

    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout();
    auto *groupBox = new QGroupBox(tr8("Тип выгрузки"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *types = new QVBoxLayout(groupBox);
    // The three radio buttons share one parent, which makes them exclude each other. Since one is
    // checked from the start, exactly one is always checked, and on_runClicked relies on that.
    ui->rbAll = new QRadioButton(tr8("Обе таблицы"), groupBox);
    ui->rbAll->setObjectName(QStringLiteral("rbAll"));
    ui->rbAll->setChecked(true);
    ui->rbLeft = new QRadioButton(tr8("Только исходную таблицу"), groupBox);
    ui->rbLeft->setObjectName(QStringLiteral("rbLeft"));
    ui->rbRight = new QRadioButton(tr8("Только целевую таблицу"), groupBox);
    ui->rbRight->setObjectName(QStringLiteral("rbRight"));
    types->addWidget(ui->rbAll);
    types->addWidget(ui->rbLeft);
    types->addWidget(ui->rbRight);
    top->addWidget(groupBox);

    auto *groupBox2 = new QGroupBox(tr8("Фильтр выгружаемой информации"), this);
    groupBox2->setObjectName(QStringLiteral("groupBox_2"));
    auto *counts = new QVBoxLayout(groupBox2);
    // The rows appear as identical, added, only in source, modified, which is not the order of
    // their mask bits (1, 4, 8, 2). The position of a row must not be used to work out its bit.
    counts->addLayout(countRow(groupBox2, "leNone", &ui->leNone, "chbNone", &ui->chbNone, "Идентичные записи"));
    counts->addLayout(countRow(groupBox2, "leAdded", &ui->leAdded, "chbAdded", &ui->chbAdded,
                               "Дополнительные данные в целевой таблице"));
    counts->addLayout(countRow(groupBox2, "leDelited", &ui->leDelited, "chbDelited", &ui->chbDelited,
                               "Дополнительные данные в исходной таблице"));
    counts->addLayout(countRow(groupBox2, "leModified", &ui->leModified, "chbModified", &ui->chbModified,
                               "Отличающиеся записи"));
    top->addWidget(groupBox2);
    main->addLayout(top);

    auto *groupBox3 = new QGroupBox(tr8("Файл для выгрузки"), this);
    groupBox3->setObjectName(QStringLiteral("groupBox_3"));
    auto *fileBox = new QVBoxLayout(groupBox3);
    auto *fileRow = new QHBoxLayout();
    ui->leFileName = new QLineEdit(groupBox3);
    ui->leFileName->setObjectName(QStringLiteral("leFileName"));
    ui->tbFileSelect = new QToolButton(groupBox3);
    ui->tbFileSelect->setObjectName(QStringLiteral("tbFileSelect"));
    ui->tbFileSelect->setText(QStringLiteral("..."));
    fileRow->addWidget(ui->leFileName);
    fileRow->addWidget(ui->tbFileSelect);
    fileBox->addLayout(fileRow);
    auto *openRow = new QHBoxLayout();
    ui->cbOpenFile = new QCheckBox(tr8("Открыть файл по завершению выгрузки"), groupBox3);
    ui->cbOpenFile->setObjectName(QStringLiteral("cbOpenFile"));
    openRow->addWidget(ui->cbOpenFile);
    openRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    fileBox->addLayout(openRow);
    main->addWidget(groupBox3);
    // This spacer takes the spare height, so the groups stay at the top and the run button at the
    // bottom when the dialog grows.
    main->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *runRow = new QHBoxLayout();
    runRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->pbRun = new QPushButton(tr8("Выгрузить"), this);
    ui->pbRun->setObjectName(QStringLiteral("pbRun"));
    runRow->addWidget(ui->pbRun);
    main->addLayout(runRow);

    // The same four colours mark the states in the compare window, so a change here has to be made
    // there as well.
    ui->leNone->setStyleSheet(QStringLiteral("background-color: rgb(255,255,255);"));
    ui->leAdded->setStyleSheet(QStringLiteral("background-color: rgb(200,255,200);"));
    ui->leDelited->setStyleSheet(QStringLiteral("background-color: rgb(255,200,200);"));
    ui->leModified->setStyleSheet(QStringLiteral("background-color: rgb(200,200,255);"));

    connect(ui->tbFileSelect, &QToolButton::clicked, this, &TablesCompareExcelDialog::on_fileSelectClicked);
    connect(ui->pbRun, &QPushButton::clicked, this, &TablesCompareExcelDialog::on_runClicked);
}

TablesCompareExcelDialog::~TablesCompareExcelDialog()
{
    delete ui;
}

// The modified count comes before the added one, unlike on screen. All four counts are strings, so
// the compiler would not notice swapped arguments. A filter of 6 checks the modified (2) and added
// (4) boxes and unchecks the other two.
void TablesCompareExcelDialog::setCountRecords(const QString &countNone, const QString &countModified,
                                               const QString &countAdded, const QString &countDelited, uchar filter)
{
    ui->leNone->setText(countNone);
    ui->leModified->setText(countModified);
    ui->leAdded->setText(countAdded);
    ui->leDelited->setText(countDelited);
    ui->chbNone->setChecked(filter & 1);
    ui->chbModified->setChecked(filter & 2);
    ui->chbAdded->setChecked(filter & 4);
    ui->chbDelited->setChecked(filter & 8);
}

void TablesCompareExcelDialog::setFileName(const QString &fileName)
{
    ui->leFileName->setText(fileName);
}

void TablesCompareExcelDialog::on_fileSelectClicked(bool)
{
    const QString path = QFileDialog::getSaveFileName(nullptr, tr8("Выберите путь к файлу"), ui->leFileName->text(),
                                                      tr8("Лист Excel (*.xlsx);;Все файлы (*.*)"));
    // A cancelled file dialog returns an empty path, and the name entered before is then kept.
    if (!path.isEmpty())
        ui->leFileName->setText(path);
}

// Checks the file name, then emits the settings. Each failed check shows its message and returns
// with the dialog still open; after a successful export it is the compare window that closes it.
void TablesCompareExcelDialog::on_runClicked(bool)
{
    const QString fileName = ui->leFileName->text();
    if (fileName.isEmpty()) {
        message("Укажите файл для выгрузки данных");
        return;
    }
    const QFileInfo info(fileName);
    // Only the folder has to exist, not the file. A name without a folder is resolved against the
    // current working directory.
    if (!info.absoluteDir().exists()) {
        message("Указанная папка для выгрузки данных не существует");
        return;
    }
    // suffix() is the part after the last dot, and the upper-casing makes the test ignore case:
    // "a.b.XlsX" passes, while "report" has an empty suffix and is refused.
    if (info.suffix().toUpper() != QLatin1String("XLSX")) {
        message("Неверно указан тип файла. Должен быть \".xlsx\"");
        return;
    }
    // 1 is the source table, 2 the target table and 3 both. The 0 is only a starting value,
    // because one button is always checked.
    int type = 0;
    if (ui->rbLeft->isChecked())
        type = 1;
    if (ui->rbRight->isChecked())
        type = 2;
    if (ui->rbAll->isChecked())
        type = 3;
    // Uses the same bits as TablesCompare::setFilter. With no box checked the mask is 0, and it is
    // sent like any other value.
    uchar filter = 0;
    if (ui->chbNone->isChecked())
        filter |= 1;
    if (ui->chbModified->isChecked())
        filter |= 2;
    if (ui->chbAdded->isChecked())
        filter |= 4;
    if (ui->chbDelited->isChecked())
        filter |= 8;
    // The receiver lives in the same thread, so the export runs inside this emit, and by the time
    // it returns the dialog may already be closed.
    emit runToExcel(type, filter, fileName, ui->cbOpenFile->isChecked());
}
