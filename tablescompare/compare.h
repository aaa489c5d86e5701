#pragma once

#include "zvtablescompare_global.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class ModelTableCompare;

// One row taken into a group: its data row and its state.
struct CompareRowRef
{
    int row = 0;
    int state = 0;
};

// The rows of one compared-values string of one key on one side, in row
// order.
struct CompareValueRows
{
    QString values;
    QVector<CompareRowRef> refs;
};

// The rows of one key: per side, the compared-values strings in the order
// they were first met, each with its rows.
struct CompareGroup
{
    QString key;
    QVector<CompareValueRows> leftRows;
    QVector<CompareValueRows> rightRows;
    // Values string -> index into the list, kept only for a side with many
    // values strings (a few are searched in place).
    QHash<QString, int> leftIndex;
    QHash<QString, int> rightIndex;
};

// Compares two models: the rows of both are grouped by the key built from
// the key fields; rows with equal compared values pair as identical, a key
// that occurs once on each side with different values pairs as changed,
// the rest stay one-sided. With empty rows every row gets a counterpart
// line on the other side; both models are then ordered so that partners
// stand at the same position.
class ZVTABLESCOMPARE_EXPORT Compare : public QObject
{
    Q_OBJECT

public:
    Compare();
    ~Compare() override;

    // Registers the script module "tablesCompare" (once per process).
    static void init();

    void run(ModelTableCompare *left, ModelTableCompare *right, bool addEmptyRows);

    // The groups of the last run, in ascending order of their keys.
    QVector<CompareGroup> groups;
    bool addEmptyRows = false;
    ModelTableCompare *leftModel = nullptr;
    ModelTableCompare *rightModel = nullptr;
    int countNone = 0;
    int countAdded = 0;
    int countDelited = 0;
    int countModified = 0;

    // The key and compared-values strings of a data row.
    static QPair<QString, QString> getKeyString(const ModelTableCompare *model, int row);

private:
    static void recalcColumnJustified(ModelTableCompare *left, ModelTableCompare *right);
};
