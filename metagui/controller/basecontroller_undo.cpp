// Undo and redo of the changes the form's data sources report: a list of at
// most 50 entries, two tool buttons with drop-down menus of at most 15.
#include "controller/basecontroller.h"

#include "containers/basebuttons.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"

#include "guihelper.h"
#include "log.h"
#include "stylehelper.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using zvcontroller::codecText;

namespace {

const int maxDataChanges = 50;
const int maxMenuEntries = 15;

} // namespace

void BaseController::initializeDataChanges()
{
    if (!rootWidget)
        return;
    const auto attach = [this](const char *name, QPointer<QToolButton> &button, QPointer<QMenu> &menu) {
        if (button)
            return;
        auto *component = qobject_cast<BaseToolButton *>(
            rootWidget->findObjectInChildObjects(codecText(name), QStringLiteral("*"), QStringLiteral(".")));
        auto *tool = component ? qobject_cast<QToolButton *>(component->getWidget()) : nullptr;
        if (!tool)
            return;
        button = tool;
        menu = new QMenu(tool);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
        tool->setMenu(menu);
        if (styleHelper) {
            styleHelper->setStyleSheet(menu, QStringLiteral("topFrame"));
            styleHelper->refreshStyleSheet(tool);
        }
    };
    attach("КнопкаОтменыИзменений", undoButton, undoMenu);
    attach("КнопкаВозвратаИзменений", redoButton, redoMenu);
    if (!undoButton && !redoButton)
        return;
    for (const ObjectBasePointer &child : rootWidget->getOwnChildObjects()) {
        auto *source = qobject_cast<BaseDataSource *>(child.data());
        if (!source || source->haveMainDataSource())
            continue;
        disconnect(source, SIGNAL(dataChanged(QString,QVariantMap,QVariantMap)), this,
                   SLOT(dataChanged(QString,QVariantMap,QVariantMap)));
        connect(source, SIGNAL(dataChanged(QString,QVariantMap,QVariantMap)), this,
                SLOT(dataChanged(QString,QVariantMap,QVariantMap)), Qt::DirectConnection);
    }
    // The buttons follow the change list from the start: nothing to undo or
    // redo in a form just opened or read again.
    updateDataChanges();
}

void BaseController::dataChanged(QString caption, QVariantMap oldData, QVariantMap newData)
{
    auto *source = qobject_cast<BaseDataSource *>(sender());
    if (!source)
        return;
    BaseController *top = topController();
    ZV_LOG(Log::ObjectsData) << "BaseController::Data change" << caption << "in" << source->getObjectName()
                             << "old data" << oldData << "new data" << newData;
    if (top->fieldReportAddsNoEntry(source, caption, oldData, newData))
        return;
    if (top->dataChangesPos < top->dataChanges.size() - 1) {
        // The stored record lay among the entries undone: no undo reaches
        // it any more.
        if (top->storedChangesPos > top->dataChangesPos)
            top->storedChangesLost = true;
        top->dataChanges.erase(top->dataChanges.begin() + top->dataChangesPos + 1, top->dataChanges.end());
    }
    while (top->dataChanges.size() >= maxDataChanges) {
        top->dataChanges.removeFirst();
        // The state before the dropped entry cannot be brought back.
        if (--top->storedChangesPos < -1)
            top->storedChangesLost = true;
    }
    top->dataChanges.append(DataChange{source, caption, oldData, newData});
    top->dataChangesPos = top->dataChanges.size() - 1;
    // The source counts the change as one this list can undo.
    source->undoReportKept();
    top->updateDataChanges();
}

bool BaseController::fieldReportAddsNoEntry(BaseDataSource *source, const QString &caption,
                                           const QVariantMap &oldData, const QVariantMap &newData)
{
    // A field brought back to a value one of its changes started from (the
    // field's own Ctrl+Z, which may take back several reports in one step;
    // a letter typed and deleted again; a flag set and cleared) takes back
    // that change and the field's later ones, as "Отменить" would; the
    // other fields' changes stay, in their order. Kept as a change of its
    // own, the form stayed changed and its "Отменить" typed the undone text
    // back. Not past the stored place: what was saved stays reachable.
    const auto field = [](const QVariantMap &data) { return data.value(QStringLiteral("fma")).toString(); };
    // The values, not their views (a value a script set may have none yet),
    // with whether the editor takes them as valid: a password editor whose
    // two entries disagree reports the stored value, refused, and that
    // report is a change of its own (the save must meet its refusal).
    const auto value = [](const QVariantMap &data) {
        return QVariantList{data.value(QStringLiteral("cvl")), data.value(QStringLiteral("valid"))};
    };
    const QString alias = field(newData);
    if (oldData.contains(QStringLiteral("dataItem")) || alias.isEmpty() || field(oldData) != alias)
        return false;
    // A report that changes nothing (an editor that reports its own
    // formatting, or a key its mask refused) is no entry: kept, it made the
    // form changed with every value as it was.
    if (value(oldData) == value(newData)) {
        source->undoReportKept();
        return true;
    }
    const auto ofTheField = [&](const DataChange &change) {
        return change.dataSource == source && field(change.newData) == alias
               && !change.oldData.contains(QStringLiteral("dataItem"));
    };
    const int first = qMax(storedChangesPos + 1, 0);
    // The field's changes among those applied, the latest first; they go
    // from one value to the next, the latest ending at the reported old
    // value (else something beside the list changed the field).
    QList<int> fieldChanges;
    for (int i = qMin(dataChangesPos, dataChanges.size() - 1); i >= first; --i) {
        if (ofTheField(dataChanges.at(i)))
            fieldChanges.append(i);
    }
    if (fieldChanges.isEmpty() || value(dataChanges.at(fieldChanges.first()).newData) != value(oldData))
        return false;
    int from = -1;
    for (const int i : qAsConst(fieldChanges)) {
        if (value(dataChanges.at(i).oldData) == value(newData)) {
            from = i;
            break;
        }
    }
    if (from < 0 && joinsRefusalReport(source, caption, fieldChanges.first(), newData))
        return true;
    if (from < 0) {
        // Back at a value one of the field's changes before the stored place
        // started from (the line edit's own undo takes back letters typed
        // before a save with those typed after): the field's changes after
        // the stored place go, and one change from the value stored there to
        // this one takes their place. Kept as a change from the undone text,
        // "Отменить" typed that text back.
        bool beforeStored = false;
        for (int i = qMin(storedChangesPos, dataChangesPos); i >= 0 && !beforeStored; --i)
            beforeStored = ofTheField(dataChanges.at(i)) && value(dataChanges.at(i).oldData) == value(newData);
        if (!beforeStored)
            return false;
        ZV_LOG(Log::ObjectsData) << "BaseController::Data change takes back the field's changes since the save"
                                 << caption;
        const QVariantMap stored = dataChanges.at(fieldChanges.last()).oldData;
        if (dataChangesPos < dataChanges.size() - 1)
            dataChanges.erase(dataChanges.begin() + dataChangesPos + 1, dataChanges.end());
        for (const int i : qAsConst(fieldChanges))
            dataChanges.removeAt(i);
        dataChanges.append(DataChange{source, caption, stored, newData});
        dataChangesPos = dataChanges.size() - 1;
        source->undoReportKept();
        updateDataChanges();
        if (readyAndShowing)
            fillItemCaption();
        return true;
    }
    ZV_LOG(Log::ObjectsData) << "BaseController::Data change takes back the field's changes" << caption << "from"
                             << from;
    // A new change: what could be redone goes, as for any other.
    if (dataChangesPos < dataChanges.size() - 1) {
        if (storedChangesPos > dataChangesPos)
            storedChangesLost = true;
        dataChanges.erase(dataChanges.begin() + dataChangesPos + 1, dataChanges.end());
    }
    for (const int i : qAsConst(fieldChanges)) {
        if (i >= from)
            dataChanges.removeAt(i);
    }
    dataChangesPos = dataChanges.size() - 1;
    source->undoReportKept();
    // Back at the stored place, a part line edited and undone before is as
    // stored too (else the form stayed changed with every value as stored).
    dropPartsBackAsStored();
    updateDataChanges();
    // The title names the value the field is back at.
    if (readyAndShowing)
        fillItemCaption();
    return true;
}

bool BaseController::joinsRefusalReport(BaseDataSource *source, const QString &caption, int latest,
                                        const QVariantMap &newData)
{
    // The field's latest change that only marked its value refused (the
    // first key of a date typed, while its text is no date yet, is reported
    // at once with the held date, refused) and this report from there are
    // one change, in that change's place: from the value as it was taken. Kept
    // apart, "Отменить" gave the field its value marked refused; the editor,
    // showing the value, then told the record the refused text it still
    // showed, so the record kept the undone date while the field showed the
    // stored one, and a save stored the undone date.
    DataChange &change = dataChanges[latest];
    const QString cvl = QStringLiteral("cvl");
    const QString valid = QStringLiteral("valid");
    if (change.oldData.value(cvl) != change.newData.value(cvl)
        || !change.oldData.value(valid, true).toBool() || change.newData.value(valid, true).toBool())
        return false;
    ZV_LOG(Log::ObjectsData) << "BaseController::Data change joins the field's refused value" << caption;
    if (dataChangesPos < dataChanges.size() - 1) {
        if (storedChangesPos > dataChangesPos)
            storedChangesLost = true;
        dataChanges.erase(dataChanges.begin() + dataChangesPos + 1, dataChanges.end());
    }
    dataChanges[latest].caption = caption;
    dataChanges[latest].newData = newData;
    source->undoReportKept();
    updateDataChanges();
    return true;
}

void BaseController::updateDataChanges()
{
    const bool canUndo = dataChangesPos >= 0;
    const bool canRedo = dataChangesPos < dataChanges.size() - 1;
    featuresMap.insert(QStringLiteral("undo"), canUndo);
    featuresMap.insert(QStringLiteral("redo"), canRedo);
    if (undoButton && undoMenu) {
        undoButton->setEnabled(canUndo);
        if (canUndo)
            fillDataChangesMenu(QStringLiteral("undo"), undoMenu, false);
    }
    if (redoButton && redoMenu) {
        redoButton->setEnabled(canRedo);
        if (canRedo)
            fillDataChangesMenu(QStringLiteral("redo"), redoMenu, false);
    }
    // An undo or a redo may bring the stored record back (or leave it): the
    // title follows.
    if (readyAndShowing && captionNeedsChangeMark() != captionMarked)
        fillItemCaption();
}

void BaseController::fillDataChangesMenu(QString operation, QMenu *menu, bool showFullMenu)
{
    if (!menu)
        return;
    menu->clear();
    const bool undo = operation == QLatin1String("undo");
    int first = undo ? 0 : dataChangesPos + 1;
    int last = undo ? dataChangesPos : dataChanges.size() - 1;
    bool truncated = false;
    if (last - first + 1 > maxMenuEntries && !showFullMenu) {
        truncated = true;
        if (undo)
            first = last - (maxMenuEntries - 1);
        else
            last = first + maxMenuEntries - 1;
    }
    for (int i = first; i <= last && i >= 0 && i < dataChanges.size(); ++i) {
        const DataChange &change = dataChanges.at(i);
        FieldInfo shown;
        shown.deserializeFromMap(change.newData);
        const QString text = guiHelper ? guiHelper->getShortText(shown.currentView, codecText("Очистка"), 100, false)
                                       : shown.currentView;
        auto *action = new QAction(QStringLiteral("%1: %2").arg(change.caption, text), menu);
        action->setProperty("dataChangesPos", undo ? i : i - 1);
        action->setProperty("operation", operation);
        connect(action, SIGNAL(triggered()), this, SLOT(onDataChangeSelected()));
        if (undo && !menu->actions().isEmpty())
            menu->insertAction(menu->actions().first(), action);
        else
            menu->addAction(action);
    }
    if (truncated) {
        menu->addSeparator();
        auto *all = new QAction(codecText("Посмотреть всё"), menu);
        all->setProperty("showAll", true);
        all->setProperty("operation", operation);
        connect(all, SIGNAL(triggered()), this, SLOT(onDataChangeSelected()));
        menu->addAction(all);
    }
}

void BaseController::onUndo()
{
    BaseController *top = topController();
    if (top != this) {
        top->onUndo();
        return;
    }
    if (dataChangesPos < 0)
        return;
    if (dataChangesPos < dataChanges.size()) {
        const DataChange &change = dataChanges.at(dataChangesPos);
        if (change.dataSource)
            change.dataSource->restoreData(change.oldData);
    }
    --dataChangesPos;
    dropPartsBackAsStored();
    updateDataChanges();
}

void BaseController::dropPartsBackAsStored()
{
    // Back at the stored place of the list: a part whose every change was
    // an entry of the list (a line edited, then undone) is as stored again.
    if (mainDataSource && !storedChangesLost && dataChangesPos == storedChangesPos)
        mainDataSource->dropPartsKeptByUndo();
}

void BaseController::onRedo()
{
    BaseController *top = topController();
    if (top != this) {
        top->onRedo();
        return;
    }
    if (dataChangesPos >= dataChanges.size() - 1)
        return;
    ++dataChangesPos;
    if (dataChangesPos >= 0 && dataChangesPos < dataChanges.size()) {
        const DataChange &change = dataChanges.at(dataChangesPos);
        if (change.dataSource)
            change.dataSource->restoreData(change.newData);
    }
    dropPartsBackAsStored();
    updateDataChanges();
}

void BaseController::onDataChangeSelected()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString operation = action->property("operation").toString();
    if (action->property("showAll").toBool()) {
        auto *menu = qobject_cast<QMenu *>(action->parent());
        auto *button = menu ? qobject_cast<QToolButton *>(menu->parent()) : nullptr;
        if (button) {
            fillDataChangesMenu(operation, menu, true);
            button->showMenu();
        }
        return;
    }
    const int target = action->property("dataChangesPos").toInt();
    const int position = dataChangesPos;
    if (operation == QLatin1String("undo")) {
        for (int i = position; i >= target; --i) {
            dataChangesPos = i;
            onUndo();
        }
    } else {
        for (int i = position; i <= target; ++i) {
            dataChangesPos = i;
            onRedo();
        }
    }
}
