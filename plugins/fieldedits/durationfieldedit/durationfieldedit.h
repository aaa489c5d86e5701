#pragma once

#include "fieldeditplugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QVector>

class AdvancedLineEdit;

// The editor of "interval" fields: a whole number of seconds shown as up to
// six parts, years down to seconds, with fixed unit lengths (a month of 31
// days, a year of 12 such months), and a clear button. The field's format
// text "ve" selects the parts by letter (Cyrillic or Latin: Г/Y, М/M, Д/D,
// Ч/H, м/m, С/S); an empty one shows all six. A part that is not shown
// passes its amount on to the next smaller part shown.
class DurationFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    enum Part { Years, Months, Days, Hours, Minutes, Seconds, PartCount };

    DurationFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~DurationFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    // The seconds of one unit of a part.
    static quint64 secondsPerUnit(Part part);
    // The counts of the shown parts for a number of seconds (a hidden part
    // gets 0 and its amount goes to the next smaller part shown), and the
    // number of seconds back from counts.
    static QVector<quint64> split(quint64 seconds, const QVector<bool> &shown);
    static quint64 sum(const QVector<quint64> &counts);
    // The parts a selector text shows.
    static QVector<bool> shownParts(const QString &selector);

    AdvancedLineEdit *getPartLineEdit(Part part) const;
    QLabel *getPartLabel(Part part) const;
    QToolButton *getClearButton() const { return clearButton.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void setWidgetProperties(QWidget *widget);

private slots:
    void deleteIntervalButtonSlot();

private:
    QPointer<QFrame> frame;
    QHBoxLayout *layout = nullptr;
    QVector<QPointer<AdvancedLineEdit>> lineEdits;
    QVector<QPointer<QLabel>> labels;
    QPointer<QToolButton> clearButton;
    bool partPlaced = false;
    // The stored value had no form in the parts (null, negative): it reads
    // back as stored while the parts still show what they were loaded with.
    bool keepStored = false;
    QStringList textsAtLoad;
    QStringList partTexts() const;
};

class DurationFieldEditCreator : public FieldEditPluginCreator<DurationFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.DurationFieldEditCreator" FILE "durationfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("interval"); }
};
