#pragma once

// What the tests of the frame plug-ins share: the form globals, the creator
// of a plug-in loaded from the build's platform storage, a property of a
// template, and the directory of the screenshots and PDF files.

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

class QWidget;

namespace zvframetest {

void initGlobals(int level = 0x00ff0000);
// The creator of libNAME.so of the widget plug-ins, or nullptr (with a warning).
ObjectWidgetCreator *loadCreator(const QString &name);
ObjectPropertyPointer value(const QString &name, const QVariant &value);
// <build>/test-screenshots, made when missing.
QString outputDir();
QString savePng(QWidget *widget, const QString &name);
// The output of a program (stdout), empty when it could not run.
QString run(const QString &program, const QStringList &arguments);

} // namespace zvframetest
