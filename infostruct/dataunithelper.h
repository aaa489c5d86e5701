#pragma once

#include "zvinfostruct_global.h"

#include <QString>
#include <QStringList>

#include <functional>

class ObjectDataUnit;

// Reads the rows of one dictionary page by page through its content data
// unit and hands each row to a handler. Stateless: everything travels in
// the caller's SXDataUnit record.
class ZVINFOSTRUCT_EXPORT DataUnitHelper
{
public:
    struct SXDataUnit
    {
        ObjectDataUnit *dataUnit = nullptr;
        std::function<void(ObjectDataUnit *, int)> rowHandler;
        QString dictionaryAlias;
        QString errorText;
        QStringList whereConditions;
        QStringList fieldAliases;
        int itemsCount = 0;
        int pageSize = 200;
        int offset = 0;
        int limit = 0;
        bool deleteDataUnit = false;
    };

    DataUnitHelper &operator=(const DataUnitHelper &) { return *this; }

    // Opens and refreshes the unit of "Справочник.<dictionaryAlias>" (with
    // the row count); null with errorText set on failure.
    static ObjectDataUnit *getDataUnit(SXDataUnit &unit);
    // Delivers the rows from offset (limit of them, all when 0) page by
    // page; the number of rows handed to the handler. A page size below 1
    // or a missing handler delivers nothing.
    static int loadDataUnitItems(SXDataUnit &unit);
};
