#pragma once

#include "zvtablescompare_global.h"

#include <QMap>
#include <QObject>
#include <QScriptValue>
#include <QString>

class Compare;
class CompareDataObject;
class ModelTableCompare;

// One named pair of comparison models, owned by the script module.
struct PairModels
{
    ModelTableCompare *leftModel = nullptr;
    ModelTableCompare *rightModel = nullptr;
    int countNone = 0;
    int countAdded = 0;
    int countDelited = 0;
    int countModified = 0;
};

// The script module "tablesCompare": scripts build pairs of comparison
// models under names of their own, fill them, compare them, read the result
// row by row or table by table, or hand a pair to the comparison frame
// (getModel). One instance per process, made by Compare::init.
class ZVTABLESCOMPARE_EXPORT TablesCompareScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit TablesCompareScriptHelperModule(QObject *parent = nullptr);
    ~TablesCompareScriptHelperModule() override;

    // The pairs by name (read by the tests).
    const QMap<QString, PairModels> &pairs() const { return mapModels; }

public slots:
    void clearMapModels();
    void clearModels();
    void clearModelData(const QString &_aliasPairModels = QString());
    void runCompare(const QString &_aliasPairModels = QString());
    void addFieldInfoToModel(const QScriptValue &_aliasPairModels, const QScriptValue &_toModel,
                             const QScriptValue &_columnAlias, const QScriptValue &_name, const QScriptValue &_type,
                             const QScriptValue &_toResult, const QScriptValue &_visibled,
                             const QScriptValue &_justified);
    void addRowToModel(const QScriptValue &_aliasPairModels, const QScriptValue &_toModel,
                       const QScriptValue &_rowData);
    // The rows of a meta query appended to one side of a pair, read and made
    // into cells here rather than handed to the script row by row: cells in
    // the order of the query's fields, each the text String() gives of the
    // value in a script (null as empty text). Bind values as an object of
    // names. The query runs under the user's rights; native SQL only for a
    // trusted script. The rows added, or -1 when the query failed or was
    // refused (the side then keeps the rows it had).
    QScriptValue addQueryToModel(const QScriptValue &_aliasPairModels, const QScriptValue &_toModel,
                                 const QScriptValue &_metaQuery, const QScriptValue &_bindValues = QScriptValue());
    QScriptValue getRowsCount(const QScriptValue &_aliasPairModels);
    QScriptValue getModel(const QScriptValue &_aliasPairModels);
    QScriptValue getRow(const QScriptValue &_aliasPairModels, const QScriptValue &_row);
    QScriptValue getRowData(const QScriptValue &_aliasPairModels, const QScriptValue &_fromModel,
                            const QScriptValue &_row);
    QScriptValue getCountInfo(const QScriptValue &_aliasPairModels);
    QScriptValue getAllDatas(const QScriptValue &_aliasPairModels, const QScriptValue &_fromModel);

private:
    PairModels &pairOf(const QString &name);
    void comparePair(PairModels &pair);

    Compare *compare = nullptr;
    QMap<QString, PairModels> mapModels;
    CompareDataObject *dataObject = nullptr;
};
