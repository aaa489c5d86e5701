#pragma once

#include <QDialog>
#include <QList>
#include <QMultiMap>
#include <QPair>
#include <QString>

class QComboBox;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

// One position of the classifier loaded by a search.
struct DuplicateRecord
{
    quint64 id = 0;
    quint16 group = 0;       // 1 upward; 0 for no group
    double similarity = 0.0; // to the main record of its group
    QString uuid;
    QString value;
    QString action;
};

// The window that finds the positions of one classifier dictionary that
// duplicate each other (trigram similarity of one field's text at a level
// in percent), groups them, and merges them as the user marks them: the
// main record of a group stays, the others are archived with a successor
// row pointing at it, and the merged ones have every reference re-pointed.
// It deletes itself when closed.
class DuplicateClassifierDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DuplicateClassifierDialog(QWidget *parent = nullptr);
    ~DuplicateClassifierDialog() override;

    void setClassifierAlias(const QString &alias);
    void setCustomFilter(const QString &filter);
    void setClassifierCaption(const QString &caption);

    // The search and the merge, as the buttons run them.
    void search();
    bool merge();
    // The rights the merge needs on the tables it changes; false after the
    // refusal was shown.
    bool mergeAllowed();

    QList<DuplicateRecord> &recordList() { return records; }
    int getGroupsCount() const;
    QList<int> getGroupRecordIndexes(quint16 group) const;
    DuplicateRecord *findRecord(quint64 id);

    static const QString actionNone, actionArchive, actionMain, actionMerge;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The referencing (table, column) pairs of the classifier's table in
    // its own schema; false when they could not be read.
    virtual bool findForeignKeys(const QString &schema, const QString &table, QMultiMap<QString, QString> &references);

private slots:
    void on_pbExecute_clicked();
    void on_tableWidget_doubleClicked(const QModelIndex &index);
    void on_pbSave_clicked();
    void on_tableWidget_itemChanged(QTableWidgetItem *item);

private:
    quint64 readClassifierCatalogue();
    void loadRecords(quint64 id);
    QList<QPair<quint64, double>> findSimilarRecords(quint64 id, quint64 ownId, const QString &text, double level);
    void fillGroupsTable();
    bool moveRecordToArchive(const DuplicateRecord *record);
    bool addSuccessorRecord(const DuplicateRecord *archived, const DuplicateRecord *main);
    bool replaceReferences(const QString &schema, const QMultiMap<QString, QString> &references,
                           const QList<QPair<quint64, quint64>> &replacements);
    bool failMerge(const QString &message);

    QString classifierAlias;
    QString customFilter;
    QString fieldName;
    QString fieldAlias;
    QString tableName;
    QString tableSchema;
    quint64 classifierId = 0;
    QList<DuplicateRecord> records;
    bool isCommonTable = true;
    bool filling = false;

    QPushButton *pbSave = nullptr;
    QPushButton *pbExecute = nullptr;
    QSpinBox *sbValue = nullptr;
    QComboBox *cbFieldName = nullptr;
    QTableWidget *tableWidget = nullptr;
};
