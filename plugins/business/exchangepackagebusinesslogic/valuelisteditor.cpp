// The list editor of list parameters and its value dialog.
#include "valuelisteditor.h"
#include "focusrouter.h"
#include "bigeditorpopup.h"

#include "changeschecker.h"
#include "fieldedits/fieldeditcreator.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// ---- the value dialog ---------------------------------------------------------------------------

FieldsDialog::FieldsDialog(const FieldInfo &field, ChangesChecker *checker)
    : QDialog(nullptr), fieldInfo(field), changesChecker(checker)
{
    setWindowTitle(QStringLiteral("Выбор значения"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    auto *buttonsFrame = new QFrame(this);
    buttonsFrame->setObjectName(QStringLiteral("buttonsFrame"));
    auto *buttons = new QHBoxLayout(buttonsFrame);
    buttons->setSpacing(6);
    auto *plus = new QToolButton(buttonsFrame);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("Добавить значение"));
    plus->setMinimumSize(24, 24);
    connect(plus, &QToolButton::clicked, this, &FieldsDialog::onPlusButton);
    buttons->addWidget(plus);
    if (fieldInfo.fieldType.editType == QLatin1String("link")) {
        auto *all = new QToolButton(buttonsFrame);
        all->setObjectName(QStringLiteral("addAllButton"));
        all->setText(QStringLiteral("*"));
        all->setToolTip(QStringLiteral("Добавить все значения"));
        all->setMinimumSize(24, 24);
        connect(all, &QToolButton::clicked, this, &FieldsDialog::onAddAllButtonClicked);
        buttons->addWidget(all);
    }
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(buttonsFrame);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fieldEditsScrollArea"));
    scroll->setWidgetResizable(true);
    fieldEditsFrame = new QFrame();
    fieldEditsFrame->setObjectName(QStringLiteral("fieldEditsFrame"));
    fieldEditsLayout = new QVBoxLayout(fieldEditsFrame);
    fieldEditsLayout->setContentsMargins(0, 0, 0, 0);
    fieldEditsLayout->setSpacing(0);
    fieldEditsLayout->addStretch();
    scroll->setWidget(fieldEditsFrame);
    layout->addWidget(scroll);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    resize(qMin(800, desktop.width()), 60);
}

FieldsDialog::~FieldsDialog()
{
    clearRows();
}

void FieldsDialog::clearRows()
{
    for (const Row &row : rows) {
        delete row.edit;
        delete row.widget;
        delete row.popup.data();
    }
    rows.clear();
}

void FieldsDialog::applySizeRule()
{
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = qMin(qMin(rows.size() * 20 + 60, 800), desktop.height());
    resize(qMin(width(), desktop.width()), height);
}

FieldEdit *FieldsDialog::addFieldEdit(const QVariant &value)
{
    FieldEdit *edit = FieldEditCreator::createFieldEdit(fieldInfo, changesChecker, fieldEditsFrame, false);
    Row row;
    if (!edit) {
        // No editor for the type: the value stays in the list as it came,
        // shown as its text.
        if (value.isNull())
            return nullptr;
        auto *kept = new QLabel(value.toString(), fieldEditsFrame);
        kept->setObjectName(QStringLiteral("keptValueLabel"));
        row.widget = kept;
        row.keptValue = value;
        fieldEditsLayout->insertWidget(fieldEditsLayout->count() - 1, kept);
        rows << row;
        return nullptr;
    }
    edit->setRootWidget(nullptr);
    edit->setField(fieldInfo);
    BigEditorPopup *big = nullptr;
    if (edit->isBigEditor()) {
        // The row shows the value's text; the editor opens in its pop-up.
        big = BigEditorPopup::wrap(edit, fieldInfo.editable, fieldEditsFrame, fieldEditsLayout,
                                   fieldEditsLayout->count() - 1, false);
        row.widget = big->mask();
        row.popup = big->popup();
    } else if (QWidget *w = edit->widget()) {
        fieldEditsLayout->insertWidget(fieldEditsLayout->count() - 1, w);
    }
    if (fieldInfo.fieldType.editType == QLatin1String("bool"))
        edit->setValue(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    else
        edit->setValue(value);
    if (big)
        big->showText(QString());
    FieldEditFocusRouter::attach(edit);
    row.edit = edit;
    rows << row;
    return edit;
}

void FieldsDialog::setValues(const QVariantList &values)
{
    clearRows();
    if (values.isEmpty())
        addFieldEdit(QVariant());
    for (const QVariant &value : values)
        addFieldEdit(value);
    applySizeRule();
}

QVariantList FieldsDialog::getValues() const
{
    const bool link = fieldInfo.fieldType.editType == QLatin1String("link");
    QVariantList values;
    for (const Row &row : rows) {
        // An editor keeps what was typed until its change timer fires:
        // prepare hands it over now.
        if (row.edit)
            row.edit->prepare();
        const QVariant value = row.edit ? row.edit->getValue() : row.keptValue;
        if (value.isNull() || (value.type() == QVariant::String && value.toString().isEmpty()))
            continue;
        // An empty link editor answers the id 0, which is no record.
        bool number = false;
        if (link && row.edit && value.toULongLong(&number) == 0 && number)
            continue;
        values << value;
    }
    return values;
}

QString FieldsDialog::getView() const
{
    QStringList texts;
    for (const Row &row : rows) {
        if (row.edit)
            row.edit->prepare();
        const QString text = row.edit ? row.edit->getView() : row.keptValue.toString();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(QStringLiteral(", "));
}

void FieldsDialog::onPlusButton()
{
    addFieldEdit(QVariant());
    applySizeRule();
}

void FieldsDialog::onAddAllButtonClicked()
{
    const QString dictionary = fieldInfo.tableMetaAlias;
    if (!queryExecutor || dictionary.isEmpty())
        return;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %1.Код AS Код FROM Справочник.%1 AS %1 ").arg(dictionary),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false, QueryBindValueList(),
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return;
    QVariantList codes;
    for (const QVariant &record : result.records)
        codes << result.getRecordValue(QStringLiteral("Код"), record);
    if (codes.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("В справочнике %1 отсутствуют записи").arg(dictionary));
        return;
    }
    if (!systemUtils ||
        systemUtils->showQuestionMessage(
            QStringLiteral("Добавить %1 значений справочника %2 в список?").arg(codes.size()).arg(dictionary)) != 1)
        return; // with the default buttons "Да" answers 1
    systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("Добавление значений..."), codes.size());
    clearRows();
    for (int i = 0; i < codes.size(); ++i) {
        systemUtils->refreshWaitDialog(i, true);
        addFieldEdit(codes.at(i));
    }
    applySizeRule();
    systemUtils->hideWaitDialog();
}

// ---- the list editor -----------------------------------------------------------------------------

ValueListEditor::ValueListEditor(const FieldInfo &field, ChangesChecker *checker, QWidget *parent)
    : FieldEdit(field, checker, parent)
{
    setObjectName(QStringLiteral("ValueListEditor"));
    editorFrame = new QFrame(parent);
    editorFrame->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(editorFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    valuesLineEdit = new QLineEdit(editorFrame);
    valuesLineEdit->setObjectName(QStringLiteral("valuesLineEdit"));
    valuesLineEdit->setReadOnly(true);
    valuesLineEdit->setMinimumWidth(200);
    chooseButton = new QToolButton(editorFrame);
    chooseButton->setObjectName(QStringLiteral("chooseButton"));
    chooseButton->setText(QStringLiteral("..."));
    if (styleHelper)
        styleHelper->setObjectIcon(chooseButton, QStringLiteral("menu/etc"));
    chooseButton->setToolTip(QStringLiteral("Выбрать"));
    chooseButton->setMinimumWidth(24);
    layout->addWidget(valuesLineEdit);
    layout->addWidget(chooseButton);
    connect(chooseButton, &QToolButton::clicked, this, &ValueListEditor::onEditButton);
    if (checker)
        checker->addLineEdit(valuesLineEdit, field.tableMetaAlias, field.fieldMetaAlias);
    editorFrame->setFocus();
}

ValueListEditor::~ValueListEditor()
{
    if (getChangesChecker() && valuesLineEdit)
        getChangesChecker()->removeObject(valuesLineEdit);
    delete valuesDialog;
    delete editorFrame.data();
}

QWidget *ValueListEditor::widget() const
{
    return editorFrame;
}

void ValueListEditor::clean()
{
    values.clear();
    viewText.clear();
    valuesLineEdit->clear();
    if (valuesDialog)
        valuesDialog->setValues(QVariantList());
}

QVariant ValueListEditor::getValue() const
{
    return values;
}

QString ValueListEditor::getView() const
{
    return viewText;
}

void ValueListEditor::setValue(QVariant _value)
{
    values = _value.type() == QVariant::List ? _value.toList() : (_value.isNull() ? QVariantList() : QVariantList{_value});
    delete valuesDialog;
    valuesDialog = new FieldsDialog(getFieldInfo(), getChangesChecker());
    valuesDialog->setValues(values);
    viewText = valuesDialog->getView();
    valuesLineEdit->setText(viewText);
}

void ValueListEditor::onEditButton()
{
    if (!valuesDialog) {
        valuesDialog = new FieldsDialog(getFieldInfo(), getChangesChecker());
        valuesDialog->setValues(values);
        viewText = valuesDialog->getView();
    }
    if (valuesDialog->exec() == QDialog::Accepted) {
        values = valuesDialog->getValues();
        viewText = valuesDialog->getView();
        valuesLineEdit->setText(viewText);
    }
    delete valuesDialog;
    valuesDialog = nullptr;
}
