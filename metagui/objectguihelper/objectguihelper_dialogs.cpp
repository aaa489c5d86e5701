// The message dialog of the data storage, and the procedures of the
// metadata that the helper opens: editors, help, test log, link search.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "objects/objectbasecreator.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"

#include "objectbasetemplate.h"
#include "objecttemplateproperties.h"

#include <QTimer>

using namespace zvguihelper;

namespace {

// Builds property lists and hands them on in one of two ways: to a message form created on the
// spot, or to a procedure found in the metadata by its alias. The error and question boxes share
// one property builder and one method that shows the form and reads its answer. The editors, help,
// test log and link search go through a common runner that performs a GET on the procedure found.
// Object infos that are empty are left out of the lists. The editors receive their lists by value,
// so what they append stays out of the caller's list.
ObjectPropertyPointer infoProperty(const QString &name, const ObjectHelper::ObjectInfo &objectInfo)
{
    return ObjectPropertyPointer(new ObjectInfoProperty(name, objectInfo, true));
}

// The text is nested in a map under the key "text", so the property's value is a QVariantMap and
// not a plain string.
ObjectPropertyPointer errorInfo(const char *message)
{
    return valueProperty(QStringLiteral("errorInfo"), QVariantMap{{QStringLiteral("text"), text(message)}});
}

// isDialog and modal are set here for both kinds of box, because showMessageDialog looks for the
// answer straight after showWidget returns. The default button is given by its name, not by its
// position.
ObjectPropertyList messageProperties(const QString &title, const QString &message, const QString &informativeText,
                                     const QString &detailedText, int messageType, const QString &buttons,
                                     const QString &defaultButton, int autoCloseTime)
{
    return ObjectPropertyList{valueProperty(QStringLiteral("isDialog"), true, false),
                              valueProperty(QStringLiteral("modal"), true, false),
                              valueProperty(QStringLiteral("messageBoxTitle"), title, false),
                              valueProperty(QStringLiteral("messageBoxText"), message, false),
                              valueProperty(QStringLiteral("messageBoxInformativeText"), informativeText, false),
                              valueProperty(QStringLiteral("messageBoxDetailedText"), detailedText, false),
                              valueProperty(QStringLiteral("messageBoxMessageType"), messageType, false),
                              valueProperty(QStringLiteral("buttonsNames"), buttons, false),
                              valueProperty(QStringLiteral("defaultButtonName"), defaultButton, false),
                              valueProperty(QStringLiteral("autoCloseTime"), autoCloseTime, false)};
}

} // namespace

// ---- message dialog ----------------------------------------------------------------------------

void ObjectGuiHelper::showMessageDialog(const ObjectPropertyList &properties, int *answer)
{
    // Deleted here only when no form comes out of it; after a successful creation this method does
    // not touch the template again.
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(QStringLiteral("messageDialog"));
    objectTemplate->setObjectName(text("ДиалогОтображенияСообщения"));
    // Held through QPointer because the form may be destroyed while it is shown. The pointer then
    // turns null instead of dangling, and the code after showWidget tests it.
    QPointer<ObjectWidget> form =
        ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    // On this way out *answer keeps the value the caller put there. showQuestionMessage relies on
    // that to tell a form that was never made from one that closed without a result.
    if (!form) {
        delete objectTemplate;
        return;
    }
    form->refreshWidget();
    form->showWidget();
    // The result is one of the form's own properties, so it is read before the form's deletion is
    // scheduled. A result that is missing or is not an ObjectQVariantProperty gives -1, and so
    // does a form that went away while it was shown.
    if (answer && form) {
        const ObjectPropertyPointer result =
            objectHelper ? objectHelper->findProperty(form->getAllProperties(), QStringLiteral("result"),
                                                      form->getObjectName())
                         : ObjectProperty::findInList(form->getAllProperties(), QStringLiteral("result"),
                                                      form->getObjectName());
        const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(result);
        *answer = value ? value->value.toInt() : -1;
    } else if (answer) {
        *answer = -1;
    }
    // The form goes as forms go, with the script engine its scripts ran in
    // (a plain deleteLater kept an engine for every message shown).
    if (form)
        QTimer::singleShot(0, this, [this, form]() {
            // Tested again, since the form may be destroyed between the scheduling and this turn
            // of the event loop. The helper is the timer's context object, so the lambda does not
            // run once the helper is gone.
            if (form)
                deleteObject(form);
        });
}

// The single button is also the default one, and the null answer pointer means that nothing is
// reported back to the caller.
void ObjectGuiHelper::showErrorMessage(QString text, QString informativeText, QString detailedText, QString title,
                                       int autoCloseTime, int messageType)
{
    // The parameter named text hides the function of the same name, hence the qualified call.
    const QString ok = zvguihelper::text("ОК");
    showMessageDialog(
        messageProperties(title, text, informativeText, detailedText, messageType, ok, ok, autoCloseTime), nullptr);
}

// Without buttonTexts the box offers Да and Нет, and the dialog's answer is turned into a flag: 0
// (the first button) gives 1, while 1 or -1 gives 0. With own buttons the answer is passed on as
// it came, so 2 stays 2 and -1 means that the dialog gave no result.
void ObjectGuiHelper::showQuestionMessage(QString text, int *result, QString informativeText, QString detailedText,
                                          QString title, QStringList buttonTexts, int autoCloseTime, int messageType)
{
    const bool yesNo = buttonTexts.isEmpty();
    // The dialog takes its buttons as one comma-separated text: a comma of
    // a button's own text ("Да, удалить") would make two buttons of it and
    // shift the answers of the buttons after it. It is shown as the like
    // low quotation mark (U+201A) instead.
    QStringList own = buttonTexts;
    own.replaceInStrings(QStringLiteral(","), QStringLiteral("\u201A"));
    const QString buttons = yesNo ? zvguihelper::text("Да,Нет") : own.join(QLatin1Char(','));
    // Taken after the replacement, so the default name matches its entry in buttons: for "Да,
    // удалить" both carry the low quotation mark. first() needs a list that is not empty, which
    // holds whenever yesNo is false.
    const QString defaultButton = yesNo ? zvguihelper::text("Да") : own.first();
    int answer = -1;
    bool shown = false;
    {
        // No form, no answer: the caller's value stays.
        int probe = -2;
        showMessageDialog(messageProperties(title, text, informativeText, detailedText, messageType, buttons,
                                            defaultButton, autoCloseTime),
                          &probe);
        // showMessageDialog writes the form's result or -1, and nothing at all when no form is
        // made, so an untouched -2 means that no box was shown. The form's own results must
        // therefore keep clear of -2.
        shown = probe != -2;
        answer = probe;
    }
    if (!shown || !result)
        return;
    *result = yesNo ? (answer == 0 ? 1 : 0) : answer;
}

// ---- procedures ----------------------------------------------------------------------------------

void ObjectGuiHelper::runProcedure(const QString &alias, const ObjectPropertyList &properties)
{
    // The procedure is looked up by alias on each call. isFindLinksAvailable repeats this lookup
    // with the same info and the same GET, so a change here has to be made there too.
    executeOperation(findObject(alias, QStringLiteral("procedure"), QStringLiteral("procedures")),
                     info(QStringLiteral("procedures")), QStringLiteral("GET"), properties);
}

void ObjectGuiHelper::showJsonEditor(ObjectPropertyList objectProperties, QObject *refreshReceiver,
                                     QString refreshMethod)
{
    // With a receiver, the list gets a connect entry that ties the dialog's
    // userSignal(int,QVariant) to the receiver's refreshMethod. Signal, dialog name and method are
    // plain strings, so the compiler does not notice when one of them is renamed. Without a
    // receiver no such entry is added.
    if (refreshReceiver)
        objectProperties.append(ObjectPropertyPointer(new ObjectCallHandlerProperty(
            QStringLiteral("connect"), QStringLiteral("userSignal(int,QVariant)"), text("ДиалогРедактораJson"),
            refreshMethod, refreshReceiver, true)));
    objectProperties.append(errorInfo("Не найдена процедура <b>Редактор JSON</b> (JsonEditor)"));
    runProcedure(QStringLiteral("JsonEditor"), objectProperties);
}

void ObjectGuiHelper::showQueryEditor(ObjectPropertyList objectProperties, QObject *refreshReceiver,
                                      QString refreshMethod)
{
    // The same link as for the JSON editor, but under this dialog's own name.
    if (refreshReceiver)
        objectProperties.append(ObjectPropertyPointer(new ObjectCallHandlerProperty(
            QStringLiteral("connect"), QStringLiteral("userSignal(int,QVariant)"), text("ДиалогРедактораЗапросов"),
            refreshMethod, refreshReceiver, true)));
    objectProperties.append(errorInfo("Не найдена процедура <b>Редактор запросов</b> (QueryEditor)"));
    runProcedure(QStringLiteral("QueryEditor"), objectProperties);
}

void ObjectGuiHelper::showScriptEditor(ObjectPropertyList objectProperties,
                                       IntermediateRefreshMethodConnector *intermediateConnector)
{
    // Here the receiver and its method names travel as separate properties instead of one connect
    // entry. The leading 2 is the code Qt's SIGNAL() macro puts before a signature, so both names
    // denote signals of the connector, not slots. Dropping the digit or renaming a signal would
    // show up only at run time.
    if (intermediateConnector) {
        objectProperties.append(ObjectPropertyPointer(
            new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), intermediateConnector, true)));
        objectProperties.append(
            valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("2onRefreshMethodActivated(QVariant)")));
        objectProperties.append(valueProperty(QStringLiteral("closedMethod"), QStringLiteral("2finishWork()")));
    }
    objectProperties.append(errorInfo("Не найдена процедура <b>Редактор скриптов</b> (ScriptEditor)"));
    runProcedure(QStringLiteral("ScriptEditor"), objectProperties);
}

// An empty info is left out rather than sent empty, so the procedure gets properties only for the
// objects really given. modal is sent in every case.
void ObjectGuiHelper::showHelp(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                               ObjectHelper::ObjectInfo virtualPartObjectInfo, bool isModal)
{
    ObjectPropertyList properties;
    if (!objectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("objectInfo"), objectInfo));
    if (!parentObjectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("parentObjectInfo"), parentObjectInfo));
    if (!virtualPartObjectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("virtualPartObjectInfo"), virtualPartObjectInfo));
    properties.append(valueProperty(QStringLiteral("modal"), isModal));
    runProcedure(QStringLiteral("Help"), properties);
}

// Opens the same Help procedure by module name instead of by object. With an empty name only modal
// is sent.
void ObjectGuiHelper::showHelp(QString moduleName, bool isModal)
{
    ObjectPropertyList properties;
    if (!moduleName.isEmpty())
        properties.append(valueProperty(QStringLiteral("moduleName"), moduleName));
    properties.append(valueProperty(QStringLiteral("modal"), isModal));
    runProcedure(QStringLiteral("Help"), properties);
}

// Unlike help and link search, this call sends no modal property.
void ObjectGuiHelper::showTest(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo)
{
    ObjectPropertyList properties;
    if (!objectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("objectInfo"), objectInfo));
    if (!parentObjectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("parentObjectInfo"), parentObjectInfo));
    runProcedure(QStringLiteral("TestLog"), properties);
}

void ObjectGuiHelper::findLinks(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                bool isModal)
{
    ObjectPropertyList properties;
    if (!objectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("objectInfo"), objectInfo));
    if (!parentObjectInfo.isEmpty())
        properties.append(infoProperty(QStringLiteral("parentObjectInfo"), parentObjectInfo));
    properties.append(valueProperty(QStringLiteral("modal"), isModal));
    runProcedure(QStringLiteral("FindLinks"), properties);
}

bool ObjectGuiHelper::isFindLinksAvailable()
{
    // Asks about the very call that findLinks makes. If the alias were changed in one of the two
    // places only, the answer would concern another procedure.
    return isOperationAvailable(findObject(QStringLiteral("FindLinks"), QStringLiteral("procedure"),
                                           QStringLiteral("procedures")),
                                info(QStringLiteral("procedures")), QStringLiteral("GET"));
}
