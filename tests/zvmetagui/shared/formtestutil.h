#pragma once

// Form helpers every form-layer test uses: a "gui" template built from the
// body of its root element, and a widget grabbed into the PNG directory
// (ZV_TEST_PNG_DIR, or "zvmetagui-png" in the temporary directory).

#include "objects/objectwidget.h"

#include <QString>

class QWidget;

namespace zvformtest {

ObjectBaseTemplate *parseTemplate(const QString &body);
// The form, or nullptr (the template is then freed).
ObjectWidget *buildForm(const QString &body, const ObjectPropertyList &properties = ObjectPropertyList());
QString pngDir();
QString savePng(QWidget *widget, const QString &name);

} // namespace zvformtest
