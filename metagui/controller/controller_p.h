#pragma once

// Helpers shared by the controller and the window components.

#include "containers/containers_p.h"
#include "objectproperty.h"

#include <QPointer>

#include <functional>

class BaseController;
class FieldEdit;
class QLayout;
class QWidget;
class ObjectBase;
class ObjectWidget;
class QObject;

namespace zvcontroller {

using zvobjects::codecText;
using zvcontainers::addValueProperty;

// The object a holding property holds (an object, a form object, an object
// widget or a widget property); null for any other property or when gone.
QObject *heldObject(const ObjectPropertyPointer &property);

// The first object below the root (the root itself included) whose class is
// objectClass ("*" any) and whose form name is objectName (a "*" in the name
// makes it a contains-match); null when none or without a root.
ObjectBase *objectByName(ObjectBase *root, const QString &objectClass, const QString &objectName);

// The value of a property searched first in the root object's list, then in
// the object's own list, aimed at the form name (or at nobody).
ObjectPropertyPointer templateProperty(const ObjectBase *object, const QString &name);

// The meta queries of the change history of the rows of a part table (or,
// linkedTable, of the table behind a virtual part) that belong to a record
// (bound as :currentItemId): the changes that linked or unlinked a row, and
// the other changes of the rows ever linked. Each SELECT list is the marker
// "@fields@"; historyType and historyAlias name the history dictionary,
// tableAlias its meta alias of the rows' table, schema and table that
// table's database names, linkColumn the link field's column.
QStringList partHistoryQueries(const QString &historyType, const QString &historyAlias, const QString &tableAlias,
                               const QString &schema, const QString &table, const QString &linkColumn,
                               bool linkedTable);

// Joins two objects of a form by the connection file of their classes and
// connects the handlers it brought.
void joinByConnectionFile(ObjectBase *sender, ObjectBase *receiver);

// The field editors of an object widget and its children.
QList<FieldEdit *> fieldEditsOf(ObjectWidget *widget);

// The controller a window or dialog binds: by name, else the one the root
// property "mainControllerTemplate" names.
BaseController *findWindowController(ObjectWidget *window, const QString &name);
// The binding of a window or dialog: the controller found as above, its
// geometry and show requests connected to the window's slots of the same
// names, and the connection file of the two classes applied; null when no
// controller is found (logged).
BaseController *bindWindowController(ObjectWidget *window, const QString &name);
// The window signals a window or dialog relays, connected to the component.
void relayWindowSignals(QWidget *windowWidget, ObjectWidget *component);
// "width" and "height" (both), "windowTitle" (through setTitle) and
// "windowImage" of a window or dialog.
void applyWindowBasics(ObjectWidget *component, QWidget *windowWidget, const std::function<void(QString)> &setTitle);
// The form's children of a window or dialog sit in a scroll area filling
// the host's layout: a form taller or wider than its window scrolls rather
// than pushing the window past the screen. Answers the widget the children
// go into (with a vertical layout of no margins).
QWidget *makeScrolledContent(QWidget *host, QLayout *hostLayout);
// A form's command bar (a child named "ПанельКоманд…": the record's save,
// close, undo buttons) stays put while the fields scroll: placed beside the
// scroll area of content in the host's layout, above the fields when it
// comes before any of them, below otherwise. False for any other child (it
// goes into content).
bool placeCommandBar(QWidget *content, QWidget *child, ObjectWidget *childObject);
// A top-level window as big as its form needs (the content of its scroll
// area), its frame included no bigger than the room of the screen it opens
// on; a window resized so is moved inside that room, one whose size stays
// keeps its place.
void fitWindowToScreen(QWidget *window);
// A window's stored geometry entry applied to it, and measured from it.
void applyWindowGeometry(QWidget *window, const QVariantMap &entry, bool isOnFullScreen);
QVariantMap windowGeometry(QWidget *window);
// The title a window shows for a text: the root's "windowTitle" aimed at
// the window wins.
QString windowTitleFor(ObjectWidget *window, const QString &text);
// Whether the window or dialog is opened in the template editor
// ("openInTemplateEditor").
bool inTemplateEditor(const ObjectBase *window);
// The window's modality that of a modal window or of a modeless one; a shown
// window is hidden first (Qt does not change the modality of a shown one).
void setWindowModal(QWidget *windowWidget, bool modal);
// The controller a window or dialog names in its own "baseController"
// property (default "КонтроллерСправочника") bound once, before the form's
// objects start, so that the caption, the stored geometry and the request
// to show that the controller sends while it starts reach the window. True
// when this call was the binding one (whether or not a controller was found).
bool bindOwnController(ObjectWidget *window, QString &name, QPointer<BaseController> &controller);
// The properties "width", "height" and "windowTitle" of a window or dialog
// with their descriptions, and the choice of its controller among the
// component's controllers ("baseController", only inside a component).
void addWindowSizeAndTitle(const ObjectWidget *window, ObjectPropertyList &list, const QWidget *windowWidget,
                           const char *widthText, const char *heightText, const QString &group);
void addControllerChoice(const ObjectWidget *window, ObjectPropertyList &list, const QString &controllerName,
                         const char *description, const QString &group);

} // namespace zvcontroller

namespace zvcontroller {

// Commands whose feature comes with a later version of the program: the
// command is offered and tells the user so instead of failing somewhere
// further down ("Шаблон графического интерфейса не найден").
enum class LaterFeature {
    Reports,        // the report executor behind printing
    FindLinks,      // the search for records that refer to a record
    Help,           // the help viewer
    FullTextSearch  // the search over every dictionary
};
// The title and the explanation shown for the feature.
QString laterFeatureTitle(LaterFeature feature);
QString laterFeatureText(LaterFeature feature);
// Shows the message (an information box).
void announceLaterFeature(LaterFeature feature);
// The procedure of the metadata that carries the feature ("ReportExecuter",
// "FindLinks", "Help"); empty for a feature no procedure carries.
QString laterFeatureProcedure(LaterFeature feature);
// Whether the procedure of that alias has a road of its own: a business
// logic made for it (a plug-in's creator under "<type alias>.<alias>") or a
// form template of its own ("<type alias>.<alias>.gui" in a storage, or its
// row in the templates dictionary). Without one, showing it would end in the
// general procedure window or in "Шаблон графического интерфейса не найден".
bool procedureHasOwnRoad(const QString &procedureAlias);
// True when the feature's procedure has its own road (the caller goes on
// and runs it); otherwise the feature is announced as a later one and the
// answer is false.
bool featureReadyOrAnnounced(LaterFeature feature);

} // namespace zvcontroller
