// The command buttons of a form: tool buttons the form template names by
// their well-known names are joined to the controller when it starts, so a
// record form's command bar needs no connections of its own (a generated
// form names its controller after the record's table, which a template
// cannot know).
//
//   "КнопкаСохранитьИЗакрыть"  save, then close the form
//   "КнопкаСохранить"          save and stay
//   "КнопкаЗакрыть"            close (the form asks about unsaved changes)
//   "КнопкаОтменыИзменений"    undo,  "КнопкаВозвратаИзменений" redo
//   "КнопкаПечати"             print the record
//   "КнопкаИсторииИзменений"   the change history of the record
//   "КнопкаНайтиСсылки"        records that refer to this one
//   "КнопкаИзбранного"         add the record to the favourites
//   "КнопкаПометкиУдаления"    set or clear the record's deletion mark
//   "КнопкаСправки"            the help of the form
//
// Printing, the search for links and the help end in procedures the
// program does not have yet; their buttons say so.
#include "controller/basecontroller.h"

#include "containers/basebuttons.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"

#include "log.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QKeySequence>
#include <QSet>
#include <QToolButton>

#include <functional>

using zvcontroller::codecText;
using zvcontroller::LaterFeature;

void BaseController::connectCommandButtons()
{
    if (!rootWidget)
        return;
    const struct
    {
        const char *name;
        const char *slot;
        std::function<void()> run;
    } commands[] = {
        {"КнопкаСохранитьИЗакрыть", SLOT(prepareForSaveAndClose()), nullptr},
        {"КнопкаСохранить", SLOT(prepareForSave()), nullptr},
        {"КнопкаЗакрыть", SIGNAL(close()), nullptr},
        {"КнопкаОтменыИзменений", SLOT(onUndo()), nullptr},
        {"КнопкаВозвратаИзменений", SLOT(onRedo()), nullptr},
        {"КнопкаИсторииИзменений", SLOT(showWriteHistory()), nullptr},
        {"КнопкаИзбранного", nullptr, [this] { addRecordToFavorites(); }},
        {"КнопкаПометкиУдаления", nullptr, [this] { toggleRecordDeletionMark(); }},
        // Printing, the link search and help run their procedures when the
        // project has them, and say the feature comes later when not.
        {"КнопкаПечати", nullptr, [this] { print(); }},
        {"КнопкаНайтиСсылки", nullptr,
         [this] {
             BaseController *top = topController();
             const DBSerial id = top->mainDataSource ? top->mainDataSource->getObjectInfo().objectId : 0;
             if (id == 0 && zvcontroller::featureReadyOrAnnounced(LaterFeature::FindLinks) && systemUtils)
                 systemUtils->showInformationMessage(codecText("Запись не сохранена"),
                                                     codecText("Ссылки ищутся на сохранённую запись."));
             else if (id != 0)
                 findLinks(id);
         }},
        {"КнопкаСправки", nullptr, [this] { showHelp(); }},
    };
    // A button the template joins itself keeps what the template says.
    QSet<QString> joinedByTemplate;
    QList<ObjectBasePointer> objects = rootWidget->getAllChildObjects();
    objects.append(ObjectBasePointer(rootWidget.data()));
    for (const ObjectBasePointer &object : qAsConst(objects)) {
        if (!object)
            continue;
        for (const QString &key : object->getCallHandlers().uniqueKeys())
            joinedByTemplate.insert(key);
    }
    for (const auto &command : commands) {
        const QString name = codecText(command.name);
        auto *button = qobject_cast<BaseToolButton *>(
            rootWidget->findObjectInChildObjects(name, QStringLiteral("*"), QStringLiteral(".")));
        if (!button || commandButtons.contains(button)
            || joinedByTemplate.contains(ObjectBase::makeCallKey(name, QStringLiteral("clicked()"))))
            continue;
        commandButtons.append(button);
        if (command.slot)
            connect(button, SIGNAL(clicked()), this, command.slot);
        else
            connect(button, &BaseToolButton::clicked, this, command.run);
    }
}

bool BaseController::saveByShortcut(int key, int modifiers)
{
    const QKeySequence pressed(key | (modifiers & ~int(Qt::KeypadModifier)));
    if (!QKeySequence::keyBindings(QKeySequence::Save).contains(pressed))
        return false;
    BaseController *top = topController();
    const QString name = codecText("КнопкаСохранить");
    for (const QPointer<BaseToolButton> &button : qAsConst(top->commandButtons)) {
        if (!button || button->getObjectName() != name)
            continue;
        // The button's own state says whether the form may be saved now
        // (a read-only form hides it, a form without changes may disable it).
        QToolButton *tool = button->getToolButton();
        if (!tool || !tool->isEnabled() || !tool->isVisibleTo(tool->window()))
            return true;
        tool->click();
        return true;
    }
    return false;
}

void BaseController::addRecordToFavorites()
{
    BaseController *top = topController();
    if (!top->mainDataSource)
        return;
    if (top->mainDataSource->getObjectInfo().objectId == 0) {
        if (systemUtils)
            systemUtils->showInformationMessage(codecText("Запись не сохранена"),
                                                codecText("Сохраните запись, чтобы добавить её в избранное."));
        return;
    }
    top->mainDataSource->addToFavorites();
}

void BaseController::toggleRecordDeletionMark()
{
    BaseController *top = topController();
    BaseDataSource *source = top->mainDataSource.data();
    if (!source || !systemUtils)
        return;
    const DBSerial id = source->getObjectInfo().objectId;
    if (id == 0) {
        systemUtils->showInformationMessage(codecText("Запись не сохранена"),
                                            codecText("Новую запись не нужно помечать на удаление: закройте её "
                                                      "без сохранения."));
        return;
    }
    if (top->readOnly || !top->hasEditAction())
        return;
    // The mark is written to the stored record: the form's own changes go first.
    if (!top->checkAndSave())
        return;
    ObjectDataUnit *unit = source->getObjectDataUnit();
    const bool marked = unit && unit->getObjectFieldValue(codecText("ПометкаУдаления"), 0).toBool();
    const QString question = marked ? codecText("Снять пометку удаления с записи?")
                                    : codecText("Пометить запись на удаление?");
    if (systemUtils->showQuestionMessage(question, QString(), QString(), QString(), QStringList(), 0, 4, true) == 0)
        return;
    ZV_LOG(Log::ObjectsData) << "BaseController::Deletion mark of" << id << "was" << marked;
    source->delMark(id);
    top->fillItemCaption();
    top->refreshParentObject();
}
