/*
 * Turns a property list into a small framed widget and into a filter condition as text.
 * refreshWidget copies the given properties into fields, setValue changes the value, the operator
 * or the active flag later, and getValue composes the condition from those fields at each call, so
 * no composed text is kept that could go stale. The label shows the same cshow text that getValue
 * returns, which is why both writers end with showCondition.
 */
#include "testfilterelement.h"

#include "objecthelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Clears found both for a missing property and for one that is no ObjectQVariantProperty, as the
// cast gives null for either. A property that is there but holds an invalid QVariant still counts
// as found.
QVariant ownValue(const ObjectPropertyList &list, const QString &name, bool *found)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name));
    *found = !property.isNull();
    return property ? property->value : QVariant();
}

} // namespace

TestFilterElement::TestFilterElement(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("FilterFrame"));
    // Made without a parent, so destructWidget has to delete it; the two labels are its children
    // and go with it.
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("testFilterElement"));
    frame->setMinimumHeight(28);
    // Drags over the element reach it (and the editor refuses them there).
    frame->setAcceptDrops(true);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    pillow = new QLabel(QStringLiteral("⠿"), frame);
    pillow->setObjectName(QStringLiteral("pillowLabel"));
    text = new QLabel(frame);
    layout->addWidget(pillow);
    layout->addWidget(text, 1);
    ObjectWidget::setProperties(properties);
}

TestFilterElement::~TestFilterElement()
{
    TestFilterElement::destructWidget();
}

bool TestFilterElement::eventFilter(QObject *obj, QEvent *event)
{
    const bool drag = event && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                                || event->type() == QEvent::DragLeave || event->type() == QEvent::Drop);
    if (!drag || obj != frame.data())
        return ObjectWidget::eventFilter(obj, event);
    // The event is ignored before the signal goes out, so a directly connected slot can still
    // accept it. Returning true then keeps the frame from handling the drag itself.
    event->ignore();
    emit eventFiltered(obj, event);
    return true;
}

QWidget *TestFilterElement::getWidget() const
{
    return frame.data();
}

void TestFilterElement::destructWidget()
{
    // The QPointer turns null when the frame dies, here or with its parent widget, so a second
    // call does nothing.
    if (frame)
        delete frame.data();
}

void TestFilterElement::refreshWidget()
{
    ObjectWidget::refreshWidget();
    bool found = false;
    // One found flag serves all the lookups and is overwritten by each, so it has to be tested
    // before the next take. A property that is not found leaves its field as it was.
    const auto take = [&](const char *name) { return ownValue(properties, QLatin1String(name), &found); };
    QVariant value = take("fieldMetaAlias");
    if (found)
        fieldMetaAlias = value.toString();
    value = take("tableMetaAlias");
    if (found)
        tableMetaAlias = value.toString();
    value = take("dictPartMetaAlias");
    if (found)
        dictPartMetaAlias = value.toString();
    value = take("virtualPartTableMetaAlias");
    if (found)
        virtualPartTableMetaAlias = value.toString();
    value = take("fieldFrameCaption");
    if (found)
        caption = value.toString();
    value = take("currentFilterOperatorAlias");
    if (found)
        operatorAlias = value.toString();
    value = take("filterUuid");
    if (found)
        uuid = value.toString();
    value = take("filterFormatContent");
    if (found)
        content = value;
    value = take("isFilterArbitrary");
    if (found)
        arbitrary = value.toBool();
    value = take("isFilterActive");
    if (found)
        active = value.toBool();
    value = take("isFilterEditable");
    if (found)
        editable = value.toBool();
    value = take("isFilterPrefilled");
    if (found)
        prefilled = value.toBool();
    value = take("isNotForSaveInDB");
    if (found)
        notForSaveInDB = value.toBool();
    setObjectProperty(QStringLiteral("fieldMetaAlias"), fieldMetaAlias);
    // A given operator wins over the arbitrary flag: LIKE stays LIKE even when arbitrary is true.
    // Once filled in, the operator is also kept by later refreshes that bring no operator of their
    // own.
    if (operatorAlias.isEmpty())
        operatorAlias = arbitrary ? QStringLiteral("ARBITRARY") : QStringLiteral("=");
    showCondition();
}

QString TestFilterElement::literal(const QString &text)
{
    // O'Brien becomes 'O''Brien', and an empty text becomes a pair of quotes.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString TestFilterElement::containsPattern(const QString &text)
{
    // Characters are escaped one by one, so an added backslash is not escaped again: 100% gives
    // '%100\%%'. The quotes are doubled afterwards by literal, which makes '%''B%' of 'B.
    QString escaped;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return literal(QLatin1Char('%') + escaped + QLatin1Char('%'));
}

void TestFilterElement::showCondition()
{
    if (text)
        text->setText(getValue(QStringLiteral("filterInfo"), QString()).toMap().value(QStringLiteral("cshow")).toString());
}

void TestFilterElement::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    if (name == QLatin1String("value"))
        content = QVariantList{QVariantMap{{QStringLiteral("v"), value}}};
    else if (name == QLatin1String("operator"))
        operatorAlias = value.toString();
    else if (name == QLatin1String("active"))
        active = value.toBool();
    else
        return;
    // Reached just for the three known names; dataChanged goes out even when the new value equals
    // the old one.
    showCondition();
    emit dataChanged(true);
}

QVariant TestFilterElement::getValue(const QString &name, const QString &param) const
{
    Q_UNUSED(param)
    if (name == QLatin1String("isFilterEditable"))
        return editable;
    if (name == QLatin1String("isFilterPrefilled"))
        return prefilled;
    if (name != QLatin1String("filterInfo"))
        return QVariant();
    // Only the first entry of the content is read. An empty or differently shaped content ends as
    // an empty string, since each step falls back to an empty value.
    const QString value = content.toList().value(0).toMap().value(QStringLiteral("v")).toString();
    const QString column = QStringLiteral("%1.%2").arg(dictPartMetaAlias.isEmpty() ? tableMetaAlias : dictPartMetaAlias,
                                                       fieldMetaAlias);
    QString condition;
    QString shown;
    if (operatorAlias == QLatin1String("ARBITRARY")) {
        condition = value;
        shown = value;
    } else if (operatorAlias == QLatin1String("LIKE")) {
        condition = QStringLiteral("%1 LIKE %2").arg(column, containsPattern(value));
        shown = QStringLiteral("%1 содержит \"%2\"").arg(caption, value);
    } else {
        // The default "=" arrives here, as does each alias other than the two above.
        condition = QStringLiteral("%1 = %2").arg(column, literal(value));
        shown = QStringLiteral("%1 = \"%2\"").arg(caption, value);
    }
    QVariantMap info;
    info.insert(QStringLiteral("cmSQL"), condition);
    info.insert(QStringLiteral("cpSQL"), condition);
    info.insert(QStringLiteral("cshow"), shown);
    info.insert(QStringLiteral("fma"), fieldMetaAlias);
    info.insert(QStringLiteral("tma"), tableMetaAlias);
    info.insert(QStringLiteral("dpa"), dictPartMetaAlias);
    info.insert(QStringLiteral("vptma"), virtualPartTableMetaAlias);
    info.insert(QStringLiteral("af"), arbitrary);
    info.insert(QStringLiteral("a"), active);
    info.insert(QStringLiteral("e"), editable);
    info.insert(QStringLiteral("p"), prefilled);
    info.insert(QStringLiteral("uuid"), uuid);
    info.insert(QStringLiteral("fieldO"), operatorAlias);
    info.insert(QStringLiteral("c"), content);
    info.insert(QStringLiteral("nsdb"), notForSaveInDB);
    return info;
}

void TestFilterElement::changeDragPillowLabelCursor(ObjectWidget *objectWidget, QCursor cursor)
{
    // The request names the element it is meant for, so the others keep their cursor.
    if (objectWidget == this && pillow)
        pillow->setCursor(cursor);
}
