/*
 * Turns the picker's type format, view format and conditions into filters for an object tree, and
 * shows that tree in a dialog with Ok and Cancel. Static functions without state translate the
 * texts into object kinds and aliases; the constructor passes the results to the tree panel before
 * its first build. From then on the panel reports selection by signals, which switch Ok on and off
 * or accept the dialog. The chosen alias is not stored here but read from the panel on request.
 */
#include "aliaseditdialog.h"
#include "aliaseditobjectswidget.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// One line of a translation table: when at least one of the words occurs in the text, all the
// purposes are added.
struct KindRule {
    QStringList words;
    QStringList purposes;
};

// Decoded as UTF-8 because the words are Cyrillic; the purposes below are plain ASCII, so Latin-1
// is enough for them.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

QStringList purposes(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *purpose : list)
        result.append(QLatin1String(purpose));
    return result;
}

// Adds to result the purposes of each rule that matches, in rule order. Duplicates can occur, for
// instance when two words both bring "dict_table"; the lists are later only asked whether they
// contain a kind.
QStringList applyRules(const QString &text, const QList<KindRule> &rules, QStringList result)
{
    for (const KindRule &rule : rules) {
        for (const QString &word : rule.words) {
            // This is a case-sensitive substring test, not a comparison of whole words.
            // "ПоляТабличныхЧастей" therefore also triggers the rule for "Поля", and
            // "ТабличныеЧастиСправочников" the one for "ТабличныеЧасти".
            if (text.contains(word)) {
                result.append(rule.purposes);
                // One word is enough; going on could add the same purposes again.
                break;
            }
        }
    }
    return result;
}

} // namespace

// Keeps what stands before the first "#": "Таблицы#x" gives "Таблицы". A text without "#" is kept
// whole, apart from outer blanks.
QString AliasEditDialog::kindsText(const QString &typeFormat)
{
    return typeFormat.section(QLatin1Char('#'), 0, 0).trimmed();
}

// Lists the kinds the tree may display, including those that merely lead to a choosable one. The
// tree drops a branch at the first kind not listed, so "Поля" has to bring the tables as well as
// the fields.
QStringList AliasEditDialog::shownKinds(const QString &kindsText)
{
    const QList<KindRule> rules{
        {words({"Подсистемы"}), purposes({"subsystems", "subsystem"})},
        {words({"Процедуры"}), purposes({"procedure", "procedures"})},
        {words({"Таблицы", "ТабличныеЧасти", "Поля", "ГруппыПолей"}),
         purposes({"dict_tables", "dict_table", "function_tables", "function_table", "register_tables",
                   "register_table"})},
        {words({"Справочники", "ТабличныеЧастиСправочников"}), purposes({"dict_tables", "dict_table"})},
        {words({"Регистры"}), purposes({"register_tables", "register_table"})},
        {words({"ФункциональныеЗадачи"}), purposes({"function_tables", "function_table"})},
        {words({"Поля"}),
         purposes({"table_fields", "table_field", "register_dimension_fields", "register_dimension_field",
                   "register_value_fields", "register_value_field"})},
        {words({"ГруппыПолей"}), purposes({"table_field_groups", "table_field_group"})},
        {words({"ТабличныеЧасти", "ТабличныеЧастиСправочников"}), purposes({"part_tables", "part_table"})},
        {words({"ПоляТабличныхЧастей"}),
         purposes({"part_tables", "part_table", "part_table_fields", "part_table_field"})},
        {words({"Типы"}),
         purposes({"data_types", "system_types", "system_type", "linked_types", "linked_type", "complex_types",
                   "complex_type", "common_types", "common_type"})},
    };
    // "root" is always included, since the top item is tested like the others and the tree would
    // be empty without it.
    return applyRules(kindsText, rules, QStringList{QStringLiteral("root")});
}

// Lists the kinds that enable Ok. For "Регистры" only "register_table" can be chosen, while
// shownKinds also gives "root" and "register_tables". A text with none of the words gives an empty
// list, and then nothing can be chosen.
QStringList AliasEditDialog::selectableKinds(const QString &kindsText)
{
    // Since words match as substrings, the shorter "ФункциональныеЗадач" also finds the full
    // "ФункциональныеЗадачи".
    const QList<KindRule> rules{
        {words({"Подсистемы"}), purposes({"subsystem"})},
        {words({"Процедуры"}), purposes({"procedure", "procedures"})},
        {words({"Таблицы"}), purposes({"dict_table", "function_table", "register_table"})},
        {words({"Справочники"}), purposes({"dict_table"})},
        {words({"Регистры"}), purposes({"register_table"})},
        {words({"ФункциональныеЗадач"}), purposes({"function_table"})},
        {words({"Поля"}), purposes({"table_field", "register_dimension_field", "register_value_field"})},
        {words({"ГруппыПолей"}), purposes({"table_field_group"})},
        {words({"ТабличныеЧасти", "ТабличныеЧастиСправочников"}), purposes({"part_table"})},
        {words({"ПоляТабличныхЧастей"}), purposes({"part_table_field"})},
        {words({"Типы"}), purposes({"system_type", "linked_type", "complex_type", "common_type"})},
    };
    return applyRules(kindsText, rules, QStringList());
}

// Turns conditions of the form "key=alias" into the aliases allowed per kind. "Таблица=x.goods"
// allows "goods" for "dict_table", "function_table" and "register_table". Kinds without an entry
// are not restricted.
QMap<QString, QStringList> AliasEditDialog::aliasFilters(const QStringList &conditions)
{
    const QMap<QString, QStringList> keys{
        {QStringLiteral("Подсистема"), purposes({"subsystem"})},
        {QStringLiteral("Таблица"), purposes({"dict_table", "function_table", "register_table"})},
        {QStringLiteral("Поле"), purposes({"table_field", "register_dimension_field", "register_value_field"})},
        {QStringLiteral("Группа полей"), purposes({"table_field_group"})},
        {QStringLiteral("ТабличнаяЧасть"), purposes({"part_table"})},
        {QStringLiteral("Поле табличной части"), purposes({"part_table_field"})},
        {QStringLiteral("Тип"), purposes({"system_type", "linked_type", "complex_type", "common_type"})},
    };
    QMap<QString, QStringList> filters;
    for (const QString &condition : conditions) {
        if (!condition.contains(QLatin1Char('=')))
            continue;
        const QString key = condition.section(QLatin1Char('='), 0, 0).trimmed();
        // Only the text up to a second "=" counts: "Тип=a=b" gives "a".
        QString alias = condition.section(QLatin1Char('='), 1, 1).trimmed();
        // Tree items are compared by their own alias, so only the last part of a dotted path is
        // kept.
        if (alias.contains(QLatin1Char('.')))
            alias = alias.section(QLatin1Char('.'), -1, -1);
        // A key missing from the table is taken as the name of a kind itself.
        const QStringList targets = keys.value(key, QStringList{key});
        // Aliases add up, so several conditions on one kind are alternatives: an item passes if it
        // has one of them.
        for (const QString &purpose : targets)
            filters[purpose].append(alias);
    }
    return filters;
}

AliasEditDialog::AliasEditDialog(const QString &typeFormat, const QString &viewFormat, const QStringList &conditions,
                                 QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    const QString kinds = kindsText(typeFormat);
    // Created without a parent; adding it to the splitter below gives it one, and with it an
    // owner.
    objectsWidget = new AliasEditObjectsWidget(nullptr);
    // The settings have to be in place before refresh(), because the build reads them.
    objectsWidget->setSelectionSettings(true, viewFormat.split(QLatin1Char('|'), Qt::SkipEmptyParts),
                                        shownKinds(kinds), selectableKinds(kinds), aliasFilters(conditions));
    objectsWidget->refresh();
    // Connected after the first build, because objectSelected() uses the button box, which is
    // created further down.
    connect(objectsWidget, &AliasEditObjectsWidget::objectSelected, this, &AliasEditDialog::objectSelected);
    connect(objectsWidget, &AliasEditObjectsWidget::objectDoubleClick, this, &AliasEditDialog::objectDoubleClick);

    layout = new QVBoxLayout();
    layout->setSpacing(0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(objectsWidget);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Ok stays off until the panel reports a choosable current item.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(splitter);
    layout->addWidget(buttonBox);
    setLayout(layout);
    resize(1200, 800);
    setWindowTitle(QStringLiteral("Выбор объекта"));
}

AliasEditDialog::~AliasEditDialog() = default;

QString AliasEditDialog::getSelectedAlias() const
{
    return objectsWidget->getSelectedAlias();
}

// Making an item current also runs the panel's selection signal, so Ok follows a preset alias too.
void AliasEditDialog::setCurrentAlias(const QString &alias)
{
    objectsWidget->setCurrentAlias(alias);
}

void AliasEditDialog::objectSelected(bool isSelected)
{
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(isSelected);
}

void AliasEditDialog::objectDoubleClick()
{
    // Asking the button keeps a double click from accepting what Ok would refuse.
    if (buttonBox->button(QDialogButtonBox::Ok)->isEnabled())
        accept();
}
