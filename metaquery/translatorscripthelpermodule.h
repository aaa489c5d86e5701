#pragma once

#include "zvmetaquery_global.h"

#include <QObject>
#include <QScriptValue>

// The script module "objectTranslator": turns meta-query text into query
// objects through the process-wide translator.
class ZVMETAQUERY_EXPORT TranslatorScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    TranslatorScriptHelperModule();

public slots:
    // A query object for the text (an empty SELECT for an empty text), or an
    // invalid value when the text does not parse.
    QScriptValue translateToQuery(QScriptValue metaQueryTextValue);
};
