#include "durationfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "validators.h"

#include <QSpacerItem>

namespace {

struct PartRow
{
    const char *letters; // Cyrillic, then Latin, as UTF-8
    const char *unit;
    int labelWidth;
    quint64 seconds;
    const char *range;
};

const PartRow partRows[DurationFieldEdit::PartCount] = {
    {"ГY", " лет", 27, 32140800ULL, ""},
    {"МM", " месяцев", 48, 2678400ULL, ";0;11"},
    {"ДD", " дней", 35, 86400ULL, ";0;30"},
    {"ЧH", " часов", 38, 3600ULL, ";0;23"},
    {"мm", " минут", 39, 60ULL, ";0;59"},
    {"СS", " секунд", 40, 1ULL, ";0;59"},
};

} // namespace

DurationFieldEdit::DurationFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                     QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("DurationFieldEdit"));
    lineEdits.resize(PartCount);
    labels.resize(PartCount);
    frame = new QFrame(parentWidget);
    if (guiHelper)
        guiHelper->changeWidgetSize(frame, 24, 24, 0, 0);
    else
        frame->setFixedHeight(24);
    layout = new QHBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const QVector<bool> shown = shownParts(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    for (int part = 0; part < PartCount; ++part) {
        if (!shown.at(part))
            continue;
        auto *line = new AdvancedLineEdit(frame, false);
        if (!partPlaced) {
            line->setMaximumWidth(80);
            line->setInputMask(QStringLiteral("999999999"));
            partPlaced = true;
        } else {
            line->setMaximumWidth(30);
            // Two digits at most, by length rather than by an input mask:
            // a mask hands its blank to the validator, which would turn a
            // single digit ("5" hours) into 0.
            line->setMaxLength(2);
            line->setValidator(new IntValidator(QLatin1String(partRows[part].range), line));
        }
        line->setText(QStringLiteral("0"));
        layout->addWidget(line, 129);
        auto *label = new QLabel(QString::fromUtf8(partRows[part].unit), frame);
        // At least as wide as the unit word in the label's own font.
        label->setMaximumWidth(qMax(partRows[part].labelWidth,
                                    label->fontMetrics().horizontalAdvance(label->text()) + 4));
        layout->addWidget(label, 129);
        lineEdits[part] = line;
        labels[part] = label;
    }
    clearButton = new QToolButton(frame);
    clearButton->setText(QStringLiteral("Очистить"));
    clearButton->setEnabled(fieldInfo.editable);
    connect(clearButton.data(), &QToolButton::clicked, this, &DurationFieldEdit::deleteIntervalButtonSlot);
    layout->addWidget(clearButton, 0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Maximum));
    setReadOnly(!fieldInfo.editable);
    if (changesChecker) {
        for (const QPointer<AdvancedLineEdit> &line : qAsConst(lineEdits))
            if (line)
                changesChecker->addLineEdit(line, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    }
}

DurationFieldEdit::~DurationFieldEdit()
{
    if (changesChecker) {
        for (QWidget *each : widgets())
            changesChecker->removeObject(each);
    }
    delete frame.data();
}

QVector<bool> DurationFieldEdit::shownParts(const QString &selector)
{
    QVector<bool> shown(PartCount, selector.isEmpty());
    if (selector.isEmpty())
        return shown;
    for (int part = 0; part < PartCount; ++part) {
        const QString letters = QString::fromUtf8(partRows[part].letters);
        shown[part] = selector.contains(letters.at(0), Qt::CaseSensitive)
                      || selector.contains(letters.at(1), Qt::CaseSensitive);
    }
    return shown;
}

quint64 DurationFieldEdit::secondsPerUnit(Part part)
{
    return partRows[part].seconds;
}

QVector<quint64> DurationFieldEdit::split(quint64 seconds, const QVector<bool> &shown)
{
    QVector<quint64> counts(PartCount, 0);
    quint64 rest = seconds;
    for (int part = 0; part < Seconds; ++part) {
        if (!shown.value(part))
            continue;
        counts[part] = rest / partRows[part].seconds;
        rest %= partRows[part].seconds;
    }
    if (shown.value(Seconds))
        counts[Seconds] = rest;
    return counts;
}

quint64 DurationFieldEdit::sum(const QVector<quint64> &counts)
{
    quint64 total = 0;
    for (int part = 0; part < PartCount; ++part)
        total += counts.value(part) * partRows[part].seconds;
    return total;
}

AdvancedLineEdit *DurationFieldEdit::getPartLineEdit(Part part) const
{
    return lineEdits.value(part).data();
}

QLabel *DurationFieldEdit::getPartLabel(Part part) const
{
    return labels.value(part).data();
}

QWidget *DurationFieldEdit::widget() const
{
    return frame.data();
}

QWidget *DurationFieldEdit::focusWidget() const
{
    for (const QPointer<AdvancedLineEdit> &line : lineEdits)
        if (line)
            return line.data();
    return nullptr;
}

QList<QWidget *> DurationFieldEdit::widgets() const
{
    QList<QWidget *> list{frame.data()};
    for (const QPointer<AdvancedLineEdit> &line : lineEdits)
        if (line)
            list.append(line.data());
    list.append(clearButton.data());
    return list;
}

void DurationFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    const QString key = QStringLiteral("textChanged(QString)");
    if (!parent || !parentSignals.contains(key))
        return;
    for (const QPointer<AdvancedLineEdit> &line : qAsConst(lineEdits))
        if (line)
            connectByName(line, QStringLiteral("2textChanged(QString)"), parent, parentSignals.value(key));
}

void DurationFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    bool ok = false;
    quint64 seconds = fieldInfo.currentValue.toString().trimmed().toULongLong(&ok, 10);
    // No value, or one the parts cannot show (a negative count): the parts
    // show 0, and the stored value is what reads back until they change.
    keepStored = !ok;
    if (!ok)
        seconds = 0;
    QVector<bool> shown(PartCount);
    for (int part = 0; part < PartCount; ++part)
        shown[part] = !lineEdits.at(part).isNull();
    const QVector<quint64> counts = split(seconds, shown);
    // Nor does a rest the shown parts cannot carry (seconds hidden, no part
    // shown): read from the parts it was lost with the next save.
    if (ok && sum(counts) != seconds)
        keepStored = true;
    bool first = true;
    for (int part = 0; part < PartCount; ++part) {
        AdvancedLineEdit *line = lineEdits.at(part);
        if (!line)
            continue;
        const QString text = QString::number(counts.at(part));
        // The first part takes the rest of the value, however long: nine
        // digits are what may be typed, but a longer stored count cut to
        // them would be saved cut with the next save of the record.
        if (first)
            line->setInputMask(QString(qMax(text.size(), 9), QLatin1Char('9')));
        first = false;
        line->setText(text);
    }
    textsAtLoad = partTexts();
}

QStringList DurationFieldEdit::partTexts() const
{
    QStringList texts;
    for (const QPointer<AdvancedLineEdit> &line : lineEdits)
        if (line)
            texts.append(line->text());
    return texts;
}

FieldInfo DurationFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    if (keepStored && partTexts() == textsAtLoad) {
        info.currentView = info.currentValue.toString();
        info.checkAndSetValid(alwaysValid);
        return info;
    }
    QVector<quint64> counts(PartCount, 0);
    for (int part = 0; part < PartCount; ++part) {
        if (!lineEdits.at(part))
            continue;
        bool ok = false;
        const quint64 count = lineEdits.at(part)->text().trimmed().toULongLong(&ok, 10);
        counts[part] = ok ? count : 0;
    }
    const quint64 total = sum(counts);
    info.currentValue = QVariant::fromValue<quint64>(total);
    info.currentView = QString::number(total);
    info.checkAndSetValid(alwaysValid);
    return info;
}

void DurationFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    for (const QPointer<AdvancedLineEdit> &line : qAsConst(lineEdits))
        if (line)
            setWidgetProperties(line);
}

void DurationFieldEdit::setWidgetProperties(QWidget *widget)
{
    if (!widget)
        return;
    if (guiHelper)
        guiHelper->setWidgetProperties(widget, readOnly, getField().necessaryField, true);
    else if (auto *line = qobject_cast<AdvancedLineEdit *>(widget))
        line->setReadOnly(readOnly);
}

void DurationFieldEdit::deleteIntervalButtonSlot()
{
    keepStored = false;
    for (const QPointer<AdvancedLineEdit> &line : qAsConst(lineEdits))
        if (line)
            line->setText(QStringLiteral("0"));
}
