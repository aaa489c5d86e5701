// The metabase schema model: the records that picture the database objects
// the metadata asks for, the script entries and the change-log entries.
//
// This file is included inside the declaration of class ObjectHelper (the
// records are nested types of it) and nowhere else; it has therefore no
// include guard and no includes of its own. ObjectInfo, DBSerial, QString,
// QStringList, QList, QMap and QVariant are already known at that point.

    // One data type, realised as a domain of the content schema.
    struct ZVMETABASE_EXPORT MetaBaseType
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString alias;
        QString name;
        QString dbType;
        QString comment;
    };

    // One stored column. A complex field is one record per component, all
    // sharing the field's identity, uuid and alias.
    struct ZVMETABASE_EXPORT MetaBaseField
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString alias;
        QString name;
        QString comment;
        QString typeUuid;
        QString typeName;
        DBSerial typeTableId = 0;
        QString typeTableUuid;
        QString typeTableSchema;
        QString typeTableName;
        QString typeTableAlias;
        QString typeTableIdField;
        QString deleteAction;
        bool forTextSearch = false;
        bool viewField = false;
        bool uniqueField = false;
        // One empty string when the column belongs to no unique group.
        QStringList uniqueFieldGroups;
        bool useUniqueFieldGroupsInDb = false;
        bool complexPart = false;
    };

    // One predefined row of a table.
    struct ZVMETABASE_EXPORT MetaBaseDefaultField
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString comment;
        bool forInsert = false;
    };

    struct ZVMETABASE_EXPORT MetaBaseTableIndexField
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString columnName;
        int viewOrder = 0;
        QString sortDirection;
    };

    // One explicit index; the database index is named after it with "_asc".
    struct ZVMETABASE_EXPORT MetaBaseTableIndex
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString name;
        QString description;
        QString accessMethod;
        QList<MetaBaseTableIndexField> fields;
    };

    struct ZVMETABASE_EXPORT MetaBaseTable
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString alias;
        QString name;
        QString schema;
        QString comment;
        int tableTypeId = 0;
        QString tableTypeAlias;
        bool untouchable = false;
        bool writeHistory = false;
        bool writeVersion = false;
        DBSerial moduleId = 0;
        bool positionInheritance = false;
        QString tablePurpose;
        int childTableCount = 0;
        QList<MetaBaseField> fields;
        QList<MetaBaseDefaultField> defaultFields;
        QList<MetaBaseTableIndex> indexes;
    };

    // A subscription realised as the trigger function s_content.tf_<name>.
    struct ZVMETABASE_EXPORT MetaBaseTrigger
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString alias;
        QString name;
        QString comment;
        QString eventType;
        QString scriptText;
        QList<DBSerial> tableIds;
    };

    struct ZVMETABASE_EXPORT MetaBaseStoredProcedure
    {
        ObjectInfo objectInfo;
        QString uuid;
        QString alias;
        // The function name with its argument list, as ALTER and COMMENT name it.
        QString name;
        QString schema;
        QString comment;
        // The complete creating statement, run as it stands.
        QString scriptText;
    };

    // Input of the table ordering: a table and the tables it links to.
    struct ZVMETABASE_EXPORT MetaBaseTableForSort
    {
        DBSerial tableId = 0;
        QList<DBSerial> references;
    };

    struct ZVMETABASE_EXPORT MetaBaseSchema
    {
        QList<MetaBaseType> types;
        // In creation order: every table after the tables it links to.
        QList<MetaBaseTable> tables;
        // Table id -> position of that very table in tables. A position
        // rather than a pointer, so that the lookup stays right when the
        // schema is copied (tables is implicitly shared and a pointer would
        // follow whichever copy detaches first). A copy whose tables are
        // rearranged must rebuild it.
        QMap<DBSerial, int> tableById;
        QList<MetaBaseTrigger> triggers;
        QList<MetaBaseStoredProcedure> storedProcedures;

        // The table of that id held in tables, or null.
        MetaBaseTable *findTable(DBSerial tableId);
        const MetaBaseTable *findTable(DBSerial tableId) const;
    };

    // One script statement or one message.
    struct ZVMETABASE_EXPORT MetaBaseChange
    {
        // The id is read as an unsigned 64-bit number, 0 when it holds none.
        MetaBaseChange(const QString &_text = QString(), const QVariant &_id = QVariant());

        QVariantMap toMap() const;

        QString text;
        DBSerial id = 0;
    };

    // One line of the change log of the update scripts.
    struct ZVMETABASE_EXPORT MetaBaseLogEntry
    {
        MetaBaseLogEntry() = default;
        MetaBaseLogEntry(const QString &_comment, const QString &_operation, const QString &_entity,
                         const QString &_entityAlias, const QString &_entityName,
                         const ObjectInfo &_entityObjectInfo, const QString &_fieldAlias,
                         const QString &_fieldName, const ObjectInfo &_fieldObjectInfo,
                         const QString &_oldValue, const QString &_newValue, const QVariant &_id);

        QVariantMap toMap() const;
        // The nine log columns: the captions and this entry's cells.
        static QStringList getHeader();
        static int getHeaderSize();
        static QString getHeaderData(int column);
        QString getData(int column) const;

        QString comment;
        QString operation;
        QString entity;
        QString entityAlias;
        QString entityName;
        ObjectInfo entityObjectInfo;
        QString fieldAlias;
        QString fieldName;
        ObjectInfo fieldObjectInfo;
        QString oldValue;
        QString newValue;
        DBSerial id = 0;
    };

    // The statement templates that the creation scripts and the update
    // scripts share, so that an object created anew by an update is made
    // exactly as a full creation makes it. Texts placed between single
    // quotes are written as SQL string literals; names stand as they are.
    struct ZVMETABASE_EXPORT MetaBaseStatements
    {
        // The text with every single quote doubled (no enclosing quotes).
        static QString literal(const QString &text);

        static QString createDomain(const MetaBaseType &type);
        // Empty when the develop group is not set.
        static QString domainOwner(const MetaBaseType &type);
        static QString commentDomain(const MetaBaseType &type);
        static QString dropDomain(const MetaBaseType &type);

        // Appends everything one new table needs, from its sequence to its
        // indexes, in creation order; every entry carries id. The helper
        // expands unique groups that hold components of complex fields.
        static void appendTableCreation(ObjectHelper &helper, const MetaBaseTable &table,
                                        const QString &ftsConfiguration, DBSerial id,
                                        QList<MetaBaseChange> &addChanges, QList<MetaBaseChange> &commentChanges);
        static QString historyTrigger(const QString &schema, const QString &tableName);
        static QString versionTrigger(const QString &schema, const QString &tableName);
        // "CREATE INDEX IF NOT EXISTS" of one column, with an access method
        // when one is given.
        static QString columnIndex(const QString &schema, const QString &tableName, const QString &indexName,
                                   const QString &method, const QString &fieldName);
        static QString linkIndex(const QString &schema, const QString &tableName, const QString &fieldName);
        static QString linkIndexName(const QString &tableName, const QString &fieldName);
        // The view column (a record's name) is found by its value: the
        // exchange's and the CSV import's searches, links by name.
        static QString viewIndex(const QString &schema, const QString &tableName, const QString &fieldName);
        static QString viewIndexName(const QString &tableName, const QString &fieldName);
        // Whether the field gets that index: the view column, not a link, of
        // a dictionary or a functional task.
        static bool viewIndexed(ObjectHelper &helper, const MetaBaseTable &table, const MetaBaseField &field);
        static QString ftsIndex(const QString &schema, const QString &tableName, const QString &columnName,
                                const QString &ftsConfiguration);
        static QString commentColumn(const QString &schema, const QString &tableName, const QString &columnName,
                                     const QString &comment);
        static QString commentTable(const MetaBaseTable &table);
        static QString insertDefaultRow(const MetaBaseTable &table, const QString &viewColumn,
                                        const MetaBaseDefaultField &row);
        // The name of the first view column, empty when there is none.
        static QString viewColumn(const MetaBaseTable &table);
        static QString createIndex(const QString &schema, const QString &tableName, const MetaBaseTableIndex &index);
        static QString commentIndex(const QString &schema, const MetaBaseTableIndex &index);

        // Unique groups of a table: group key -> members, each list sorted
        // case-insensitively. Key "" holds the columns unique on their own;
        // a key ends in "#true" when the group name names the constraint; a
        // component of a complex field is tagged "name#alias", which
        // getUniqueFieldCombinations turns into one column per combination.
        static QMap<QString, QStringList> uniqueGroups(const QList<MetaBaseField> &fields);
        // The "%3" of unique_%3_<table>: the group name (numbered when the
        // group gives several combinations) or the columns joined by "_".
        static QString uniqueNamePart(const QString &key, const QStringList &combination, int combinationCount,
                                      int &counter);
        static QString addUnique(const QString &schema, const QString &tableName, const QString &namePart,
                                 const QStringList &columns);
        static QString dropUnique(const QString &schema, const QString &tableName, const QString &namePart);

        static QString triggerFunction(const MetaBaseTrigger &trigger);
        static QString triggerFunctionOwner(const MetaBaseTrigger &trigger);
        static QString commentTriggerFunction(const MetaBaseTrigger &trigger);
        // The row trigger trg_<table>_<name> that calls the function on a table.
        static QString triggerCall(const MetaBaseTrigger &trigger, const MetaBaseTable &table);

        static QString createStoredProcedure(const MetaBaseStoredProcedure &procedure);
        static QString storedProcedureOwner(const MetaBaseStoredProcedure &procedure);
        static QString commentStoredProcedure(const MetaBaseStoredProcedure &procedure);
        static QString dropStoredProcedure(const MetaBaseStoredProcedure &procedure);
    };
