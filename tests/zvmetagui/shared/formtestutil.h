#pragma once

// Form helpers every form-layer test uses: a "gui" template built from the
// body of its root element, and a widget grabbed into the PNG directory
// (ZV_TEST_PNG_DIR, or "zvmetagui-png" in the temporary directory).

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QString>

class QWidget;

namespace zvformtest {

// Log capture and the core globals at the level on every call; true on the
// first call of the process only, when the caller creates its helpers and
// registers its creators.
bool initFormGlobals(int level);

// initFormGlobals, then on the first call the GUI side of a form test: the
// script library, the GUI and style helpers, and ObjectGuiHelper through
// preInit (and init when initGuiHelper is set). False on later calls.
bool initGuiFormGlobals(int level, bool initGuiHelper = true);

// A creator of a test widget class under a template class name.
template<class T>
class WidgetCreator : public ObjectWidgetCreator
{
public:
    explicit WidgetCreator(const QString &objectClass) { this->objectClass = objectClass; }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new T(properties); }
};

ObjectBaseTemplate *parseTemplate(const QString &body);
// The form, or nullptr (the template is then freed).
ObjectWidget *buildForm(const QString &body, const ObjectPropertyList &properties = ObjectPropertyList());
QString pngDir();
QString savePng(QWidget *widget, const QString &name);
// The first column of every row of a query on the named connection, as
// record ids (empty, with a warning, when the query fails).
QList<quint64> idsBySql(const QString &connectionName, const QString &sql);

} // namespace zvformtest
