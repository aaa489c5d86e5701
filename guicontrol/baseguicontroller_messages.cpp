// Messages for unique-key violations and for records that others refer
// to, the simple-syntax properties, the about and theme dialogs.
#include "baseguicontroller.h"
#include "guicontrol_p.h"

#include "fieldedits/fieldpropertieslistedit.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectwidget.h"
#include "scriptexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFileInfo>
#include <QTextDocument>

using namespace zvguicontrol;

// ---- unique fields -----------------------------------------------------------------------------

void BaseGuiController::showErrorMessageWithUniques(QList<FieldInfo> fieldInfos, QMap<QString, QString> aliasFields,
                                                    QVariantMap lastErrorStrings)
{
    // The four entries are looked up by fixed keys; a missing one yields an empty string, so the
    // message is still built and only its details come out shorter.
    const QString query = lastErrorStrings.value(QStringLiteral("lastExecutedQueryString")).toString();
    const QString driverText = lastErrorStrings.value(QStringLiteral("lastErrorDriverText")).toString();
    const QString databaseText = lastErrorStrings.value(QStringLiteral("lastErrorDatabaseText")).toString();
    const QString code = lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString();

    const QString text = codecText("Возникла ошибка (код ошибки: ") + code + QStringLiteral(")");
    QString informative = codecText("Свяжитесь со специалистом для выявления источника данной ошибки");

    // The markers follow the wording of PostgreSQL's unique-violation detail, first Russian, then
    // English. From `Key (code, owner)=(A1, 7) already exists` the part between them is `code,
    // owner)=(A1, 7`. If the server words it otherwise, the key stays empty and the general advice
    // above is what the user sees.
    QString key = systemUtils->findValue(databaseText, codecText("Ключ \"("), codecText(")\" уже существует"),
                                         QString(), false);
    if (key.isEmpty())
        key = systemUtils->findValue(databaseText, QStringLiteral("Key ("), QStringLiteral(") already exists"),
                                     QString(), false);
    if (!key.isEmpty()) {
        // The joint `)=(` parts names from values: `code, owner)=(A1, 7` gives `code, owner` and
        // `A1, 7`.
        const QString columnPart = key.section(QStringLiteral(")=("), 0, 0);
        const QString valuePart = key.section(QStringLiteral(")=("), 1, 1);
        // A column without an alias is shown under its database name, so the message never has an
        // empty caption for it.
        const auto captionOf = [&aliasFields](const QString &column) {
            return aliasFields.contains(column) ? aliasFields.value(column) : column;
        };
        // A comma among the names means a composite key. Only the names are tested, because the
        // value of a single-column key may hold commas of its own and must then be shown whole.
        if (!columnPart.contains(QLatin1Char(','))) {
            informative = codecText("Поле \"%1\" содержит повторяющееся значение \"%2\", которое "
                                    "нарушает ограничение уникальности")
                              .arg(captionOf(columnPart), valuePart);
        } else {
            // Names and values are paired by position further down, so both lists are split on the
            // same separator.
            const QStringList columns = columnPart.split(QStringLiteral(", "), Qt::SkipEmptyParts);
            const QStringList values = valuePart.split(QStringLiteral(", "), Qt::SkipEmptyParts);
            QStringList captions;
            QStringList shown;
            for (int i = 0; i < columns.size(); ++i) {
                const QString column = columns.at(i).trimmed();
                FieldInfo field = FieldInfo::findFieldByName(fieldInfos, column);
                // A column that is not among the fields is still listed; only a known field of
                // another kind than these three is left out, and its value goes with it.
                if (!field.isEmpty()) {
                    const QString kind = field.fieldType.fieldKind;
                    if (kind != QLatin1String("field") && kind != QLatin1String("readonlyfield")
                        && kind != QLatin1String("viewfield"))
                        continue;
                }
                captions.append(captionOf(column));
                // Pairing by position holds only when both lists are equally long. A value
                // containing ", " or an empty value changes the count: `code, owner` with `A, B,
                // 7` gives 2 names and 3 values, and no value can be assigned to a name.
                if (values.size() == columns.size()) {
                    QString value = values.at(i).trimmed();
                    // A link field stores the id of another record, which tells the user little,
                    // so its view is looked up. The id has to be in currentValue before the call,
                    // since the field is all that getLinkFieldView() receives. Without a helper or
                    // with an empty view the raw id stays.
                    if (!field.isEmpty() && FieldInfo::isLinkedType(field.fieldType.editType)) {
                        field.currentValue = QVariant::fromValue<quint64>(value.toULongLong(nullptr, 10));
                        const QString view = objectDataHelper ? objectDataHelper->getLinkFieldView(field) : QString();
                        if (!view.isEmpty())
                            value = view;
                    }
                    shown.append(value);
                } else if (shown.isEmpty()) {
                    // With unequal counts the values are taken over unpaired and as a whole, once:
                    // on later columns the list is no longer empty and is left alone.
                    shown = values;
                }
            }
            // Both places are filled by one arg() call with two arguments. Chained calls would
            // search the inserted captions again, and a "%2" inside one would be replaced by the
            // values.
            informative = codecText("Поля \"%1\" содержат комбинацию повторяющихся значений \"%2\", "
                                    "которые нарушают ограничение уникальности")
                              .arg(captions.join(QStringLiteral(", ")), shown.join(QStringLiteral(", ")));
        }
    }
    const QString separator(46, QLatin1Char('-'));
    // The details put the query first, then the explanation, the driver's text and the database's
    // text, each parted by a dashed line, so that a specialist gets the raw texts even when the
    // key was recognised.
    QString detailed = QStringList{query, separator, informative, separator, driverText, separator, databaseText}.join(
        QLatin1Char('\n'));
    systemUtils->showErrorMessage(text, informative, detailed, QString(), 0, 3);
}

// ---- referencing records -------------------------------------------------------------------

void BaseGuiController::showErrorMessageWithFindLinks(QString tableMetaAlias, QList<DBSerial> objectIds)
{
    // An empty list counts as the singular case: the question is asked, and the loop at the end
    // then has nothing to search for.
    const bool several = objectIds.size() >= 2;
    const QString text = codecText("Удаление %1 невозможно, так как на %2 ссылаются другие записи.")
                             .arg(codecText(several ? "выбранных записей" : "выбранной записи"),
                                  codecText(several ? "них" : "нее"));
    const QString informative =
        codecText("Для удаления необходимо удалить ссылающиеся записи или изменить значения ссылочных полей, в "
                  "которых %1.\n\n")
            .arg(codecText(several ? "указаны выбранные записи" : "указана выбранная запись"))
        + codecText(several ? "Для определения записей, имеющих зависимости, можно удалять записи по одной."
                            : "Для быстрого поиска записей, ссылающихся на выбранную, можно воспользоваться поиском "
                              "ссылок.");
    const QString title = codecText("Удаление невозможно");
    // A search for links is offered for one record only; for several the text advises deleting
    // them one by one, and the method ends with a warning.
    if (several) {
        systemUtils->showWarningMessage(text, informative, QString(), title, 0);
        return;
    }
    const int answer = systemUtils->showQuestionMessage(
        text, informative, QString(), title,
        QStringList{codecText("Поиск ссылок на запись#escape"), codecText("Отмена#default")}, 0, 2, true);
    // Answer 0 is the first button of the list, the search; any other answer leaves without doing
    // anything. The order of the buttons and this test must be changed together.
    if (answer != 0 || !objectHelper)
        return;
    // The alias is resolved to the table's own object, because findLinks() needs the table along
    // with the record's id.
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        tableMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // Lists of two or more have already returned, so this runs at most once.
    for (DBSerial id : objectIds) {
        if (objectGuiHelper)
            objectGuiHelper->findLinks(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), id), table, true);
    }
}

// ---- simple-syntax properties --------------------------------------------------------------

void BaseGuiController::getSimpleSyntaxPropertiesSlot(ObjectPropertyList &properties, QString fileName,
                                                      ObjectHelper::ObjectInfo objectInfo,
                                                      ObjectHelper::ObjectInfo parentObjectInfo)
{
    // Only the name part of the requested name is used: the files stay in
    // the temporary directory whatever the caller passes.
    fileName = QFileInfo(fileName).fileName();
    // A path ending in a slash has an empty name part, and "a/.." has "..": neither can name a
    // file, so a fixed name replaces them. "../x/types" arrives here as "types".
    if (fileName.isEmpty() || fileName == QLatin1String("..") || fileName == QLatin1String("."))
        fileName = QStringLiteral("simpleSyntax");
    // Without an object the scripts run on an executor that has no form: nothing is opened above
    // and nothing has to be closed at the end.
    const bool withObject = !objectInfo.isEmpty();
    auto *executor = new ScriptExecutor(withObject);
    const QString waitDialog = systemUtils->showWaitDialog(false, true);
    if (withObject && objectGuiHelper) {
        ObjectPropertyList open;
        open.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("silentMode"), true, false)));
        // The executor is passed as the receiver of the created widget, so it must exist before
        // the operation is executed.
        open.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("createdReceiver"), executor, false)));
        // The leading "1" is the code Qt's SLOT() macro puts before a signature. It is written by
        // hand here because the slot travels as a string; without it Qt would not recognise the
        // text as a slot.
        open.append(ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("createdMethod"), QStringLiteral("1onObjectWidgetCreated(ObjectWidgetPointer)"), false)));
        executor->beginOperation();
        objectGuiHelper->executeOperation(objectInfo, parentObjectInfo, QStringLiteral("GET"), open);
        executor->endOperation();
    }
    // The scripts below are executed only after this wait, when the executor has started.
    executor->waitForStarted();
    const QString directory = systemUtils->getTmpDir(true);
    // For "types" the two files are "types.json" and "types_simpleSyntaxTypes.json". The same name
    // requested again leads to the same paths.
    const QString hintsPath = QStringLiteral("%1/%2.json").arg(directory, fileName);
    const QString typesPath = QStringLiteral("%1/%2_simpleSyntaxTypes.json").arg(directory, fileName);
    const QString script = QStringLiteral("simplesyntax/operateSimpleSyntax");
    // A result that is not a map, or not a list in the next call, converts to an empty one, so the
    // files are written in either case.
    const QVariantMap hints = executor->executeScript(QStringLiteral("getAllObjectProperties()"), script).toMap();
    const QVariantList types = executor->executeScript(QStringLiteral("getSimpleSyntaxTypes()"), script).toList();
    systemUtils->writeTextToFile(hintsPath, systemUtils->variantMapToJson(hints, false), true);
    systemUtils->writeTextToFile(typesPath, systemUtils->variantListToJson(types, false), true);
    // The form is closed after both scripts have returned, since they work on it, and the executor
    // is let go only once it has completed.
    if (withObject) {
        executor->executeScript(QStringLiteral("closeForm()"), script);
        executor->waitForCompleted();
    }
    // Deletion is left to the event loop, so events or signals still on their way to the executor
    // do not meet a destroyed object.
    executor->deleteLater();
    systemUtils->hideWaitDialog(waitDialog, true);
    QVariantMap info;
    // Each entry is a list, here with a single path. The result is appended to the caller's
    // properties, whose earlier contents stay.
    info.insert(QStringLiteral("hintFilePaths"), QStringList{hintsPath});
    info.insert(QStringLiteral("typesFilePaths"), QStringList{typesPath});
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("simpleSyntaxHelpInfo"), info, false)));
}

// ---- about ----------------------------------------------------------------------------------------

namespace {

// Builds a label's link. Both parts are escaped, quotes included, so a quote in the target cannot
// end the href attribute. The two-argument arg() also keeps percent sequences of an address, such
// as "%20" or "%2", from being taken for placeholders.
QString linkText(const QString &target, const QString &text)
{
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
               "p, li { white-space: pre-wrap; }\n"
               "</style></head><body style=\" font-family:'Arial'; font-size:10pt; font-weight:400; "
               "font-style:normal;\">\n"
               "<p><a href=\"%1\"><span style=\" text-decoration: underline; color:#0000ff;\">%2</span></a></p>"
               "</body></html>")
        .arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

// A caption of the project's settings as the label shows it: a text that
// a label would take for markup ("a<b и c>d", "<b>Склад</b>") is put in as
// escaped rich text, so nothing of it is dropped or drawn as a tag.
QString shownAsWritten(const QString &text)
{
    // Plain text is returned untouched. WhiteSpaceNormal lets the escaped text wrap in the label,
    // where the function's default mode would preserve the spacing as written.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// These stand in when the description setting lacks the matching key. A key that is present but
// empty wins over them and shows an empty caption.
const char defaultPhone[] = "+7 (000) 000-00-00";
const char defaultEmail[] = "support@zv.invalid";
const char defaultSite[] = "https://zv.invalid";

} // namespace

// Collects the project's settings, the versions and the connection data as captions, each aimed at
// a label of the dialog by name, then creates the dialog with them. The label names must match
// those in the dialog's form.
void BaseGuiController::about()
{
    const auto setting = [](const char *name) {
        return objectDataHelper ? objectDataHelper->getProjectSetting(codecText(name), false, false).toString().trimmed()
                                : QString();
    };
    const QString name = setting("Наименование");
    const QString rawDescription = setting("Описание");
    // The description setting may be plain text or a set of properties, in JSON or in another
    // notation. The flag tells the two notations apart and decides below whether values are
    // decoded.
    bool isJson = false;
    const QVariantMap parsed = FieldPropertiesListEdit::parseProperties(rawDescription, isJson);
    // Outside JSON the description and the address are base64 of UTF-8 text: "WlY=" becomes "ZV".
    // In JSON the same values are taken as they stand, so decoding them would garble them.
    const auto decoded = [&](const char *key, bool decode) {
        const QString value = parsed.value(QLatin1String(key)).toString();
        return (decode && !isJson) ? QString::fromUtf8(QByteArray::fromBase64(value.toLatin1())) : value;
    };
    // A setting without a "description" key is shown whole, which covers a description written as
    // ordinary text.
    const QString description =
        parsed.contains(QStringLiteral("description")) ? decoded("description", true) : rawDescription;
    // The phone and the e-mail are plain in both notations, hence no decoding.
    const QString phone = parsed.contains(QStringLiteral("phone")) ? decoded("phone", false)
                                                                   : QString::fromLatin1(defaultPhone);
    const QString email = parsed.contains(QStringLiteral("email")) ? decoded("email", false)
                                                                   : QString::fromLatin1(defaultEmail);
    const QString site = parsed.contains(QStringLiteral("address")) ? decoded("address", true)
                                                                    : QString::fromLatin1(defaultSite);
    QString platform = setting("ВерсияПлатформы");
    // Each version falls back to the built-in one on its own, so one setting may be filled in and
    // the other left out.
    if (platform.isEmpty())
        platform = platformVersion;
    QString metadata = setting("ВерсияМетаданных");
    if (metadata.isEmpty())
        metadata = projectVersion;

    ObjectPropertyList properties;
    // Many properties here share the name "labelCaption"; only the target name tells which label
    // each belongs to. An empty target adds none, as for the window's title and modality.
    const auto add = [&properties](const QString &propertyName, const QVariant &value, const QString &target,
                                   bool privateProperty) {
        auto property = ObjectPropertyPointer(new ObjectQVariantProperty(propertyName, value, privateProperty));
        if (!target.isEmpty())
            property->targetNames.append(target);
        properties.append(property);
    };
    const QString caption = QStringLiteral("labelCaption");
    add(QStringLiteral("windowTitle"), codecText("Информация о программе"), QString(), false);
    add(QStringLiteral("modal"), true, QString(), true);
    add(caption, shownAsWritten(name), codecText("ПодписьИмяПрограммы"), false);
    add(caption, shownAsWritten(description), codecText("ПодписьОписаниеПрограммы"), false);
    add(caption, shownAsWritten(QStringLiteral("%1: %2").arg(platform, metadata)), codecText("ПодписьВерсия_Т"), false);
    add(caption, shownAsWritten(QStringLiteral("%1(%2)").arg(projectVersion, QStringLiteral("x64"))),
        codecText("ПодписьНомерСборки_Т"), false);
    add(caption, shownAsWritten(globalProjectSettings.getModeAuthorization()), codecText("ПодписьРежим_Т"), false);
    add(caption, shownAsWritten(globalProjectSettings.getDbHostName()), codecText("ПодписьСервер_Т"), false);
    add(caption, globalProjectSettings.getDbPort(), codecText("ПодписьПорт_Т"), false);
    add(caption, shownAsWritten(globalProjectSettings.getDbDatabaseName()), codecText("ПодписьБд_Т"), false);
    add(caption, shownAsWritten(systemUtils->cdUpDir(systemUtils->getDataDir(1), 1)), codecText("ПодписьКаталог_Т"),
        false);
    add(caption, shownAsWritten(phone), codecText("ПодписьТелефон_Т"), false);
    // The address serves as both target and text; only the target carries the "mailto:" scheme.
    // linkText() escapes them, so shownAsWritten() must not be applied on top, or the label would
    // show the markup itself.
    add(caption, linkText(QStringLiteral("mailto:") + email, email), codecText("ПодписьАдрес_Т"), false);
    add(caption, linkText(site, site), codecText("ПодписьСайт"), false);
    if (ObjectWidget *window =
            createDialog(QStringLiteral("ProgrammInfoDialog"), codecText("ОкноИнформацииОПрограмме"), properties)) {
        window->refreshWidget();
        window->showWidget();
    }
}

// ---- theme -------------------------------------------------------------------------------------

void BaseGuiController::showSelectThemeDialog()
{
    // The tree takes its rows as nested data, one column per row: a theme "dark" becomes
    // {"columns": [{"caption": "dark"}]}.
    QVariantList rows;
    for (const QString &alias : systemUtils->getAllThemeAliases()) {
        QVariantMap column;
        column.insert(QStringLiteral("caption"), alias);
        QVariantMap row;
        row.insert(QStringLiteral("columns"), QVariantList{column});
        rows.append(row);
    }
    QVariantMap columnCaption;
    columnCaption.insert(QStringLiteral("caption"), codecText("Имя темы"));
    QVariantMap current;
    // The current row is described by "text", not by "caption" as the rows are; the choice is read
    // back under the same key below.
    current.insert(QStringLiteral("text"), systemUtils->getThemeAlias());
    ObjectPropertyList properties;
    // Columns, rows and current row are handed over as JSON strings, which is why the choice has
    // to be parsed from JSON again.
    properties << ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("baseTreeWidgetColumns"), systemUtils->variantListToJson(QVariantList{columnCaption}, true), false));
    properties << ObjectPropertyPointer(
        new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetRows"), systemUtils->variantListToJson(rows, true), false));
    properties << ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("baseTreeWidgetCurrentRow"), systemUtils->variantListToJson(QVariantList{current}, true), false));
    ObjectWidget *dialog = createDialog(QStringLiteral("selectThemeDialog"), codecText("ДиалогВыбораТемы"), properties);
    if (!dialog)
        return;
    dialog->refreshWidget();
    dialog->showWidget();
    // The selection is read right after showWidget() returns, so this relies on that call lasting
    // until the dialog is closed. If it returned at once, the preset theme would be read and
    // nothing would change.
    ObjectWidget *tree = findChildWidget(dialog, QStringLiteral("baseTreeView"), codecText("СписокТем"));
    if (!tree)
        return;
    // The cast gives null both when the property is missing and when it is of another type, so one
    // test covers the two.
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(tree->getAllProperties(), QStringLiteral("baseTreeWidgetCurrentRow"), QString()));
    if (!property)
        return;
    const QVariantList chosenRows = systemUtils->variantListFromJson(property->value.toString());
    if (chosenRows.isEmpty())
        return;
    // Should several rows be reported, the last one counts.
    const QVariantMap chosen = chosenRows.last().toMap();
    if (!chosen.contains(QStringLiteral("text")))
        return;
    const QString alias = chosen.value(QStringLiteral("text")).toString();
    // Closing the dialog without another choice leaves the preset alias and ends here, with no
    // reload and no write to the options.
    if (alias == systemUtils->getThemeAlias())
        return;
    // The alias is only what the list shows; both the reload and the saved option take the theme
    // it stands for.
    const QString theme = systemUtils->getThemeByAlias(alias);
    if (styleHelper)
        styleHelper->reloadAppTheme(theme);
    // The option is saved under the current user's id, and also when there is no style helper to
    // apply the theme at once.
    if (objectDataHelper)
        objectDataHelper->saveOptionValue(globalProjectSettings.getUser().id, codecText("ТемаРедактораМетаданных"),
                                          theme);
}
