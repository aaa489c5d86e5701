/*
 * Searches for the records that point to one record and shows them as an HTML page.
 * executeOperation stores the record, its table and the modality in members, lets findReferences
 * write the page while a wait dialog is up, and then offers the page's URL first to a form of the
 * project, then to the procedure's script, and last to a window of its own. Clicks and help
 * requests from the form or the window come back to the same two slots, which use the modality
 * stored last.
 */
#include "referencesfinderprocedure.h"

#include "fulltextfindprocedure.h"
#include "searchwindow.h"

#include "helpviewerprocedure.h"
#include "objectproperty.h"
#include "objecttemplateproperties.h"

#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "systemutils.h"

ReferencesFinderProcedureBusinessLogic::ReferencesFinderProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                               const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ReferencesFinderProcedureBusinessLogic"));
}

void ReferencesFinderProcedureBusinessLogic::executeOperation(const QString &operation,
                                                              const ObjectPropertyList &properties)
{
    bool hasRecord = false;
    // Without "objectInfo" the record and table set earlier, for instance through setRecord, stay
    // in force, and a "parentObjectInfo" on its own is ignored.
    const ObjectInfo record = zvsearch::infoProperty(properties, QStringLiteral("objectInfo"), &hasRecord);
    if (hasRecord) {
        recordInfo = record;
        bool hasTable = false;
        const ObjectInfo table = zvsearch::infoProperty(properties, QStringLiteral("parentObjectInfo"), &hasTable);
        if (hasTable)
            tableInfo = table;
    }
    // When the property is absent the previous choice is kept, which is non-modal at first.
    const QVariant modalValue = zvsearch::propertyValue(properties, QStringLiteral("modal"));
    if (modalValue.isValid())
        modal = modalValue.toBool();
    // The search may be cancelled in the wait dialog: no page, no window.
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
    // An empty URL stands for a cancelled search as well as for a page that could not be written;
    // both end the operation below without a window.
    const QString url = findReferences();
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    if (url.isEmpty())
        return;
    // A form of the project's own shows the page ("searchResultHtmlFileURL")
    // and reports clicked links and help to this logic.
    ObjectPropertyList extended = properties;
    const QString dialog = QStringLiteral("ДиалогПоискаСсылокНаОбъект");
    // The leading "1" is the code Qt's SLOT macro puts before a signature. The connection is
    // described in text, so renaming or retyping either slot means changing these strings too; the
    // compiler will not notice.
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("onSearchResultWebFrameLinkClicked(QString)"), dialog,
        QStringLiteral("1onSearchResultLinkClicked(QString)"), this, true));
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("onShowHelpSignal()"), dialog, QStringLiteral("1showHelp()"), this,
        true));
    extended << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("searchResultHtmlFileURL"), url, false));
    // A project form takes over the whole display: the base class receives the extended list, and
    // neither the script call below nor the built-in window is reached.
    if (zvhelp::procedureHasOwnForm(zvhelp::procedureKey(QStringLiteral("FindLinks")))) {
        BaseBusinessLogic::executeOperation(operation, extended);
        return;
    }
    // The procedure's script answers first (it gets the page), as it does
    // before a form.
    if (answerByScript(operation, extended))
        return;
    // The pointer is a QPointer, so a destroyed window reads as null and is made anew. Connecting
    // only on creation matters: doing it on each run would make one click open its link several
    // times.
    if (!linksWindow) {
        linksWindow = new zvsearch::SearchWindow(QStringLiteral("ДиалогПоискаСсылокНаОбъект"),
                                                 QStringLiteral("Ссылки на объект"), false);
        connect(linksWindow, &zvsearch::SearchWindow::onSearchResultWebFrameLinkClicked, this,
                &ReferencesFinderProcedureBusinessLogic::onSearchResultLinkClicked);
        connect(linksWindow, &zvsearch::SearchWindow::onShowHelpSignal, this,
                &ReferencesFinderProcedureBusinessLogic::showHelp);
    }
    const QString caption = ObjectDataHelper::getItemCaption(tableInfo, recordInfo.objectId);
    linksWindow->setWindowTitle(caption.isEmpty() ? QStringLiteral("Ссылки на объект")
                                                  : QStringLiteral("Ссылки на объект: %1").arg(caption));
    // Set before show(), because Qt applies a change of modality to a visible window only once it
    // is hidden and shown again.
    linksWindow->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    linksWindow->setHtmlFilePath(url);
    linksWindow->show();
    // The window is reused, so it may already be open behind others, where show() alone would
    // change nothing.
    linksWindow->raise();
    linksWindow->activateWindow();
}

QString ReferencesFinderProcedureBusinessLogic::findReferences()
{
    // Reports to the wait dialog; the other overload lets a caller supply its own progress.
    return findReferences(zvsearch::waitDialogProgress());
}

QString ReferencesFinderProcedureBusinessLogic::findReferences(const zvsearch::SearchProgress &progress)
{
    int total = 0;
    bool cancelled = false;
    // If either id is 0 the search is skipped, but cancelled stays false and total stays 0, so a
    // page without links is still written and shown.
    const QList<zvsearch::FoundLink> links =
        tableInfo.objectId == 0 || recordInfo.objectId == 0
            ? QList<zvsearch::FoundLink>()
            : zvsearch::findReferringRecords(tableInfo, recordInfo.objectId, &total, progress, &cancelled);
    // Checked before writePage, so links gathered up to the cancel are dropped. The wait dialog is
    // hidden here as well because this method can be called without executeOperation.
    if (cancelled) {
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        return QString();
    }
    // checkRecordAccess is passed as a function, which leaves calling it to the page builder.
    return zvsearch::writePage(QStringLiteral("foundLinksResults.html"),
                               zvsearch::buildLinksPage(links, total, zvsearch::styleSheetText(),
                                                        zvsearch::checkRecordAccess));
}

void ReferencesFinderProcedureBusinessLogic::showHelp()
{
    // Without the GUI helper the request is dropped silently.
    if (objectGuiHelper)
        objectGuiHelper->showHelp(getObjectInfo(), ObjectInfo(), ObjectInfo(), modal);
}

void ReferencesFinderProcedureBusinessLogic::onSearchResultLinkClicked(QString urlString)
{
    // The URL text is parsed first, and the target opens with the modality of the last operation
    // that set one.
    zvsearch::openLink(zvsearch::parseLink(urlString), modal);
}

QString ReferencesFinderProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without the global helper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ReferencesFinderProcedureBusinessLogicCreator::getDestinationAlias()
{
    // The same name forms the key in executeOperation that decides whether the project has its own
    // form, so the two have to change together.
    return QStringLiteral("FindLinks");
}

BaseBusinessLogic *ReferencesFinderProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                         const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Each call makes a separate logic, so two of them share neither record, modality nor window.
    return new ReferencesFinderProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
