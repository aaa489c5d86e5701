/*
 * Carries out the work field frames share around their editor: caption width and icon, focus,
 * read-only state and the four format texts. The frame passes in its editor on each call, and a
 * null editor is accepted throughout, so a frame can call these before it has one. Format texts
 * live in two places, the Formats object and the properties of the editor's field description;
 * setting writes both, and reading prefers the editor. The caption icon keeps its own description
 * in its label, from which captionIconMap restores the property map.
 */
#include "fieldframes/fieldframe_p.h"

#include "controller/controller_p.h"
#include "fieldedits/fieldedit.h"

#include "systemutils.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace zvfieldframe {

bool isBigEditType(const QString &editType)
{
    return editType == QLatin1String("html") || editType == QLatin1String("formatted_text")
           || editType == QLatin1String("scripteditor") || editType == QLatin1String("bightml");
}

// Caps a word-wrapping caption that stands beside an editor which does not expand horizontally, so
// that the caption does not take the spare width. In other cases it stays unlimited.
void fitCaptionWidth(QLabel *caption, const QWidget *editor, bool beside)
{
    if (!caption)
        return;
    // The old limit is lifted first, so it does not outlive a change of editor, orientation or
    // wrapping.
    caption->setMaximumWidth(QWIDGETSIZE_MAX);
    if (!beside || !editor || !caption->wordWrap()
        || (editor->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag))
        return;
    // A minimum width of 120 gives a maximum of 120 and so a fixed width; without a minimum the
    // size hint is the limit.
    const int width = caption->minimumWidth() > 0 ? caption->minimumWidth() : caption->sizeHint().width();
    caption->setMaximumWidth(width);
}

QLabel *createCaptionIcon(QWidget *captionFrame, QHBoxLayout *captionLayout, const QVariantMap &properties)
{
    if (!captionFrame || !captionLayout)
        return nullptr;
    const QString name = properties.value(QStringLiteral("name")).toString();
    const int width = properties.value(QStringLiteral("width"), 20).toInt();
    const int height = properties.value(QStringLiteral("height"), 20).toInt();
    const QString orientation =
        properties.value(QStringLiteral("orientationRelativeToCaption"), QStringLiteral("Right")).toString();
    // An empty name, absent systemUtils or an image that fails to load ends in a null pixmap, and
    // the function returns before a label is made or the layout is touched.
    const QPixmap pixmap(name.isEmpty() || !systemUtils ? QString() : systemUtils->getImage(name));
    if (pixmap.isNull())
        return nullptr;
    auto *icon = new QLabel(captionFrame);
    icon->setFixedSize(width, height);
    // Name and orientation are stored on the label because captionIconMap has no other source for
    // them.
    icon->setProperty("name", name);
    icon->setProperty("orientationRelativeToCaption", orientation);
    icon->setPixmap(pixmap);
    icon->setScaledContents(true);
    // The comparison is exact: a value other than "Right" puts the icon before the caption.
    if (orientation == QLatin1String("Right"))
        captionLayout->addWidget(icon);
    else
        captionLayout->insertWidget(0, icon);
    return icon;
}

// Writes only what differs from the defaults of createCaptionIcon, so the 20 pixels and "Right"
// must stay equal in both functions. An icon on the right, 20 wide and 32 high, gives just its
// name and the height 32.
QVariantMap captionIconMap(const QLabel *icon)
{
    QVariantMap map;
    if (!icon || icon->property("name").toString().isEmpty())
        return map;
    map.insert(QStringLiteral("name"), icon->property("name"));
    const QString orientation = icon->property("orientationRelativeToCaption").toString();
    if (orientation != QLatin1String("Right"))
        map.insert(QStringLiteral("orientationRelativeToCaption"), orientation);
    if (icon->width() != 20)
        map.insert(QStringLiteral("width"), icon->width());
    if (icon->height() != 20)
        map.insert(QStringLiteral("height"), icon->height());
    return map;
}

// Answers 1 only for a key without modifiers while a listed widget has the focus. A parent of the
// focused widget does not count, so the list has to name the inner widgets.
int keyAnswer(const QList<QWidget *> &widgets, int modifiers)
{
    if (modifiers != 0)
        return 0;
    for (QWidget *widget : widgets) {
        if (widget && widget->hasFocus())
            return 1;
    }
    return 0;
}

// Falls back to the frame when there is no editor or the editor has no focus widget yet.
QWidget *focusWidgetOf(const FieldEdit *editor, QWidget *frame)
{
    return editor && editor->focusWidget() ? editor->focusWidget() : frame;
}

QWidget *effectWidgetOf(const FieldEdit *editor, QWidget *frame)
{
    return editor && editor->widget() ? editor->widget() : frame;
}

// Events of other watched objects are ignored. Nothing is returned, so the calling event filter
// decides whether the event goes on.
void passFocusEvent(FieldEdit *editor, QObject *watched, QEvent *event)
{
    if (!editor || watched != editor->focusWidget())
        return;
    if (event->type() == QEvent::FocusIn)
        editor->setFocusIn(int(static_cast<QFocusEvent *>(event)->reason()));
    else if (event->type() == QEvent::FocusOut)
        editor->setFocusOut(int(static_cast<QFocusEvent *>(event)->reason()));
}

// Prepares the events passFocusEvent relies on. Installing the filter anew leaves it registered
// once and puts it ahead of filters installed earlier.
void refilterFocusWidget(const FieldEdit *editor, QObject *frame)
{
    if (editor && editor->focusWidget()) {
        editor->focusWidget()->removeEventFilter(frame);
        editor->focusWidget()->installEventFilter(frame);
    }
}

// The list is taken by value, so the caller's own list stays unchanged.
QList<QWidget *> withEditorWidgets(QList<QWidget *> widgets, const FieldEdit *editor)
{
    if (editor)
        widgets.append(editor->widgets());
    return widgets;
}

// An editor that is not editable keeps its state, so passing false cannot unlock it.
void passReadOnly(FieldEdit *editor, bool readOnly)
{
    if (editor && editor->getEditable())
        editor->setReadOnly(readOnly);
}

void passRootWidget(FieldEdit *editor, ObjectWidget *rootWidget)
{
    if (editor)
        editor->setRootWidget(rootWidget);
}

// The description is changed as a local copy and reaches the editor only through setFieldInfo; its
// other properties are carried along unchanged.
void setEditorProperty(FieldEdit *editor, const char *key, const QString &value)
{
    if (!editor)
        return;
    FieldInfo described = editor->getFieldInfo();
    described.properties.insert(QLatin1String(key), value);
    editor->setFieldInfo(described);
}

// Each row ties the outer property name to the short key used in the field description and to the
// member holding the text. Lookup, reading and writing all run over this table, so a further
// format needs a row here and a larger array size.
const Formats::Entry Formats::entries[4] = {{"editFormat", "ve", &Formats::editFormat},
                                            {"viewFormat", "vf", &Formats::viewFormat},
                                            {"execFormat", "ef", &Formats::execFormat},
                                            {"logicParams", "lp", &Formats::logicParams}};

namespace {

const Formats::Entry *formatEntry(const QString &name)
{
    for (const Formats::Entry &entry : Formats::entries) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

} // namespace

// Empty texts are skipped, so a value already in the map under that key survives.
void Formats::writeInto(QVariantMap &properties) const
{
    for (const Entry &entry : entries) {
        if (!(this->*entry.member).isEmpty())
            properties.insert(QLatin1String(entry.key), this->*entry.member);
    }
}

// False means the name is no format, and nothing has changed then. Unlike writeInto, an empty text
// is passed on too and replaces the editor's value.
bool Formats::set(const QString &name, const QVariant &value, FieldEdit *editor)
{
    const Entry *entry = formatEntry(name);
    if (!entry)
        return false;
    this->*entry->member = value.toString();
    setEditorProperty(editor, entry->key, this->*entry->member);
    return true;
}

bool Formats::get(const QString &name, const FieldEdit *editor, QVariant *value) const
{
    const Entry *entry = formatEntry(name);
    if (!entry)
        return false;
    const QLatin1String key(entry->key);
    // The test is for presence, so an empty text in the editor still wins over the stored member.
    // For an unknown name the output is left untouched.
    if (editor && editor->getFieldInfo().properties.contains(key))
        *value = editor->getFieldInfo().properties.value(key);
    else
        *value = this->*entry->member;
    return true;
}

// Each row adds two keys, the Russian and the English name, for one property: ten rows give 20
// entries, or 18 without the necessary switch.
void addAvailableValues(QVariantMap &map, bool withNecessary)
{
    const char *const pairs[][3] = {{"Подпись", "Caption", "fieldFrameCaption"},
                                    {"ТипПоляВвода", "FieldEditType", "fieldEditType"},
                                    {"ОграничениеВыбора", "SelectionConstraint", "fieldEditSelectionConstraintQuery"},
                                    {"Значения", "Values", "fieldEditItems"},
                                    {"ФорматВвода", "EditFormat", "editFormat"},
                                    {"ФорматОтображения", "ViewFormat", "viewFormat"},
                                    {"ФорматЗапуска", "ExecFormat", "execFormat"},
                                    {"ПараметрыЛогики", "LogicParams", "logicParams"},
                                    {"Формула", "Formula", "calcFormula"},
                                    {"Обязательное", "Necessary", "necessaryField"}};
    for (const auto &pair : pairs) {
        if (!withNecessary && qstrcmp(pair[2], "necessaryField") == 0)
            continue;
        map.insert(zvcontroller::codecText(pair[0]), QLatin1String(pair[2]));
        map.insert(QLatin1String(pair[1]), QLatin1String(pair[2]));
    }
}

} // namespace zvfieldframe
