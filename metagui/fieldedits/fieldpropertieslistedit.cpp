/*
 * Turns one text value into a row of widgets per named property and back again. The constructor
 * builds the rows from the field's list, and each input carries its name, type and caption as
 * dynamic Qt properties, so later passes need only the widgets. setField hands the stored text to
 * setPropertiesString, which fills the rows; getField has getPropertiesString rebuild the whole
 * text from them. An edit in a row only raises the changed flag. Both directions ask jsonForm
 * which notation applies, so they have to be altered together.
 */
#include "fieldedits/fieldpropertieslistedit.h"

#include "documenttext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The one type name with special handling: building a row, reading it, writing it and the save
// check all compare with it.
const char *const base64Type = "base64text";

// One list entry taken apart. An empty type is what marks a flag, so it decides between a check
// box and a text input.
struct Entry
{
    QString name;
    QString type;
    QString caption;
};

// Splits at the "#" first, then splits the head at "@": "size@int#Font size" gives name "size",
// type "int" and caption "Font size". An entry without "#", such as "bold", is its own caption,
// because section(-1) then returns the whole string.
Entry parseEntry(const QString &entry)
{
    Entry out;
    out.caption = entry.section(QLatin1Char('#'), -1);
    const QString head = entry.section(QLatin1Char('#'), 0, 0);
    out.name = head.section(QLatin1Char('@'), 0, 0);
    if (head.contains(QLatin1Char('@')))
        out.type = head.section(QLatin1Char('@'), 1, 1);
    return out;
}

QLabel *makeLabel(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("itemLabel"));
    label->setWordWrap(true);
    label->setMinimumHeight(20);
    label->setMaximumHeight(60);
    label->setToolTip(name);
    return label;
}

// Malformed text, an array and an empty object all come back as an empty map, so callers can treat
// "empty" as "not usable as JSON".
QVariantMap jsonObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

} // namespace

FieldPropertiesListEdit::FieldPropertiesListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                                 QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldPropertiesListEdit"));
    mainFrame = new QFrame(parent);
    mainLayout = new QVBoxLayout(mainFrame);
    mainLayout->setContentsMargins(0, 3, 0, 3);
    mainLayout->setSpacing(3);
    // Virtual calls made here run this class's getValues and addValues, even when a subclass
    // overrides them. The rows must exist before setReadOnly, which walks them to apply the state.
    addValues(getValues(fieldInfo));
    setReadOnly(!getEditable());
}

// Deleting the frame takes the rows with it, as they are its children. If the parent widget has
// already destroyed the frame, the QPointer is null and the delete does nothing.
FieldPropertiesListEdit::~FieldPropertiesListEdit()
{
    delete mainFrame.data();
}

QWidget *FieldPropertiesListEdit::widget() const
{
    return mainFrame.data();
}

QList<QWidget *> FieldPropertiesListEdit::widgets() const
{
    return {mainFrame.data(), mainFrame.data()};
}

// Returns the inputs in list order, leaving out those already destroyed; the raw pointers are
// meant for immediate use.
QList<QWidget *> FieldPropertiesListEdit::valueWidgets() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &widget : values)
        if (widget)
            out << widget.data();
    return out;
}

QStringList FieldPropertiesListEdit::getValues(const FieldInfo &field) const
{
    return field.properties.value(QStringLiteral("vs")).toStringList();
}

// Appends to the existing rows without clearing them, so a second call adds a second set.
void FieldPropertiesListEdit::addValues(const QStringList &entries)
{
    for (const QString &text : entries) {
        const Entry entry = parseEntry(text);
        auto *row = new QFrame(mainFrame);
        row->setObjectName(QStringLiteral("itemFrame"));
        auto *layout = new QHBoxLayout(row);
        layout->setObjectName(QStringLiteral("itemFrameLayout"));
        layout->setContentsMargins(0, 0, 0, 0);
        mainLayout->addWidget(row);
        QWidget *input = nullptr;
        if (entry.type.isEmpty()) {
            auto *box = new QCheckBox(row);
            box->setObjectName(QStringLiteral("itemCheckBox"));
            box->setFixedSize(20, 20);
            connect(box, &QCheckBox::stateChanged, this, &FieldPropertiesListEdit::onItemCheckBoxStateChanged);
            layout->addWidget(box);
            layout->addWidget(makeLabel(entry.caption, row, entry.name));
            input = box;
        } else if (entry.type == QLatin1String(base64Type)) {
            layout->addWidget(makeLabel(QStringLiteral("%1:").arg(entry.caption), row, entry.name));
            auto *edit = new QPlainTextEdit(row);
            edit->setObjectName(QStringLiteral("itemPlainTextEdit"));
            edit->setMinimumHeight(20);
            edit->setMaximumHeight(60);
            connect(edit, &QPlainTextEdit::textChanged, this, &FieldPropertiesListEdit::onItemPlaneTextTextChanged);
            layout->addWidget(edit);
            input = edit;
        } else {
            layout->addWidget(makeLabel(QStringLiteral("%1:").arg(entry.caption), row, entry.name));
            auto *edit = new QLineEdit(row);
            edit->setObjectName(QStringLiteral("itemLineEdit"));
            edit->setFixedHeight(20);
            connect(edit, &QLineEdit::textChanged, this, &FieldPropertiesListEdit::onItemLineEditTextChanged);
            layout->addWidget(edit);
            input = edit;
        }
        // These properties are how the rest of the class recognises a row; without the name, its
        // value could be neither written nor matched on loading.
        input->setProperty("propertyName", entry.name);
        input->setProperty("propertyType", entry.type);
        input->setProperty("propertyCaption", entry.caption);
        input->setToolTip(entry.name);
        values << input;
    }
}

// The match ignores case and accepts the word anywhere in the edit format.
bool FieldPropertiesListEdit::jsonForm() const
{
    return fieldInfo.properties.value(QStringLiteral("ve")).toString().toUpper().contains(QLatin1String("JSON"));
}

// Walks the rows in list order and leaves out cleared flags and blank texts, so absence stands for
// "off" or "empty". With "bold" checked and "size" holding 12, the result is bold_size:12, or
// {"bold":true,"size":"12"} in JSON, where the number stays a string.
QString FieldPropertiesListEdit::getPropertiesString() const
{
    const bool json = jsonForm();
    QVariantMap map;
    QStringList items;
    for (QWidget *widget : valueWidgets()) {
        const QString name = widget->property("propertyName").toString();
        const QString type = widget->property("propertyType").toString();
        if (type.isEmpty()) {
            auto *box = qobject_cast<QCheckBox *>(widget);
            if (!box || !box->isChecked())
                continue;
            if (json)
                map.insert(name, true);
            else
                items << name;
            continue;
        }
        QString text;
        bool base64 = type == QLatin1String(base64Type);
        if (base64) {
            auto *edit = qobject_cast<QPlainTextEdit *>(widget);
            if (!edit)
                continue;
            // With its no-break spaces (the plain text makes them spaces).
            text = DocumentText::of(edit->document()).trimmed();
        } else {
            auto *edit = qobject_cast<QLineEdit *>(widget);
            if (!edit)
                continue;
            text = edit->text().trimmed();
        }
        if (text.isEmpty())
            continue;
        // Base64 is used only in the properties text: its alphabet has neither "_" nor ":", so any
        // content survives the splitting; "Hi" under "note" becomes note:SGk=. JSON does its own
        // escaping and takes the text as typed. Passing both arguments in one arg() call keeps a
        // "%1" inside a value from being replaced.
        if (json)
            map.insert(name, text);
        else
            items << QStringLiteral("%1:%2").arg(
                         name, base64 ? QString::fromLatin1(text.toUtf8().toBase64()) : text);
    }
    if (json)
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
    return items.join(QLatin1Char('_'));
}

// In the properties text an "_" parts the items: a one-line value holding
// one was read back cut, or as a flag of another row, and the next save
// stored it so. Such a value refuses the save; the JSON form and the
// multi-line rows (written in base64) keep any text.
QString FieldPropertiesListEdit::saveRefusal() const
{
    if (jsonForm())
        return FieldEdit::saveRefusal();
    for (QWidget *widget : valueWidgets()) {
        const QString type = widget->property("propertyType").toString();
        if (type.isEmpty() || type == QLatin1String(base64Type))
            continue;
        // Checks the same trimmed text that would be written. For example, "a_b" under "size"
        // would be written as size:a_b and split on loading into "size:a" and "b".
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (edit && edit->text().trimmed().contains(QLatin1Char('_')))
            return QStringLiteral("в значении «%1» знак «_», который в тексте свойств разделяет свойства; уберите его")
                .arg(widget->property("propertyCaption").toString());
    }
    return FieldEdit::saveRefusal();
}

// Sets every row, not just those named in the text, so a property missing from it is cleared and
// nothing lingers from the previous value.
void FieldPropertiesListEdit::setPropertiesString(const QString &text)
{
    // An empty map also sends a JSON field down the properties-text path below. A field switched
    // to JSON can thus still load bold_size:12, and getPropertiesString then writes it as JSON.
    const QVariantMap map = jsonForm() ? jsonObject(text) : QVariantMap();
    // The items of a properties text: a flag is set when it is an item of
    // its own, not when its name is only a part of another item.
    const QStringList items = text.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // The colon belongs to the prefix, so "size" does not match "size2:5". The first matching item
    // wins, and everything after that first colon is kept: "path:a:b" yields "a:b" for "path".
    auto itemValue = [&items](const QString &name) {
        const QString prefix = name + QLatin1Char(':');
        for (const QString &item : items)
            if (item.startsWith(prefix))
                return item.mid(prefix.size());
        return QString();
    };
    for (QWidget *widget : valueWidgets()) {
        const QString name = widget->property("propertyName").toString();
        const bool base64 = widget->property("propertyType").toString() == QLatin1String(base64Type);
        QString value;
        bool on = false;
        if (!map.isEmpty()) {
            value = map.value(name).toString();
            on = map.value(name).toBool();
        } else {
            value = itemValue(name);
            // Undoes the encoding from getPropertiesString; values from a JSON object skip this
            // since they are stored plain.
            if (base64)
                value = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
            on = items.contains(name);
        }
        if (auto *box = qobject_cast<QCheckBox *>(widget))
            box->setChecked(on);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->setPlainText(value);
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setText(value);
    }
}

// The base call comes first because the rows are filled from the fieldInfo member, not from the
// argument.
void FieldPropertiesListEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    setPropertiesString(fieldInfo.currentValue.toString());
}

FieldInfo FieldPropertiesListEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString text = getPropertiesString();
    // A QVariant holding a null string reports isNull(), so a result with no items is turned into
    // an empty, non-null string.
    field.currentValue = text.isNull() ? QString(QLatin1String("")) : text;
    field.currentView = field.currentValue.toString();
    field.checkAndSetValid(alwaysValid);
    return field;
}

// Being static, it has no edit format to ask and judges by content: "{}" leaves isJson false. From
// bold_size:12 it returns only size = 12, and base64 values stay encoded.
QVariantMap FieldPropertiesListEdit::parseProperties(const QString &text, bool &isJson)
{
    const QVariantMap map = jsonObject(text);
    isJson = !map.isEmpty();
    if (isJson)
        return map;
    QVariantMap out;
    for (const QString &part : text.split(QLatin1Char('_'), Qt::SkipEmptyParts))
        if (part.contains(QLatin1Char(':')))
            out.insert(part.section(QLatin1Char(':'), 0, 0), part.section(QLatin1Char(':'), -1));
    return out;
}

// Text inputs become read-only, which still lets the user select and copy, while a check box has
// no such mode and is disabled. The rows follow the readOnly member after the base call, not the
// argument.
void FieldPropertiesListEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    for (QWidget *widget : valueWidgets()) {
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setReadOnly(readOnly);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            plain->setReadOnly(readOnly);
        else
            widget->setEnabled(!readOnly);
    }
}

// Here and in the two slots below the flag is enough, since getField collects the value from the
// rows when asked.
void FieldPropertiesListEdit::onItemCheckBoxStateChanged(int)
{
    setChanged(true);
}

void FieldPropertiesListEdit::onItemPlaneTextTextChanged()
{
    setChanged(true);
}

void FieldPropertiesListEdit::onItemLineEditTextChanged(QString)
{
    setChanged(true);
}
