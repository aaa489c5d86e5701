/*
 * Builds a one-line query entry with two icon buttons inside a frame, and wraps it in a field
 * editor. Text goes in through load() or accept() and comes out through read(), so the line edit
 * itself holds the current text between calls. The wrapper lets FieldEdit do its part first, then
 * applies the same step to the widgets. The widgets are held by guarded pointers, which turn null
 * when Qt deletes them with their parent, hence the null checks.
 */
#include "metaqueryentry.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "stylehelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QToolButton *makeButton(QFrame *parent, bool enabled, const char *icon, const char *caption, bool withText)
{
    auto *button = new QToolButton(parent);
    button->setEnabled(enabled);
    button->setAutoRaise(true);
    // The icon-only style keeps the text off the button while an icon is set, so a caption given
    // by withText need not fit the 22 pixel square.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setMinimumSize(22, 22);
    button->setMaximumSize(22, 22);
    if (styleHelper)
        styleHelper->setObjectIcon(button, QString::fromLatin1(icon));
    button->setToolTip(text(caption));
    button->setAccessibleName(text(caption));
    if (withText)
        button->setText(text(caption));
    return button;
}

} // namespace

MetaQueryEntry::MetaQueryEntry(FieldEdit *edit, const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                               QWidget *parent, const Names &names)
{
    conditionOnly = names.conditionOnly;
    containerFrame = new QFrame(parent);
    containerFrame->setObjectName(QStringLiteral("fieldEditContainer"));
    if (guiHelper) {
        guiHelper->changeWidgetSize(containerFrame, 24, 24, 0, 0);
    } else {
        containerFrame->setMinimumHeight(24);
        containerFrame->setMaximumHeight(24);
    }
    row = new QHBoxLayout(containerFrame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    lineEdit = new AdvancedLineEdit(containerFrame, false);
    lineEdit->setMinimumWidth(200);
    lineEdit->setObjectName(QString::fromLatin1(names.entryObjectName));
    if (changesChecker)
        changesChecker->addLineEdit(lineEdit, edit->getTableMetaAlias(), edit->getFieldMetaAlias());
    choose = makeButton(containerFrame, fieldInfo.editable, "menu/etc", "Выбрать", names.buttonTexts);
    clear = makeButton(containerFrame, fieldInfo.editable, "menu/link_delete", "Очистить", names.buttonTexts);
    row->addWidget(lineEdit);
    row->addWidget(choose);
    row->addWidget(clear);
}

void MetaQueryEntry::destroy(ChangesChecker *changesChecker)
{
    // The checker must let go of the entry before the frame is deleted, since that deletes the
    // entry as a child and nulls its pointer. If the parent has already taken the frame, both
    // steps do nothing, as does a second call.
    if (changesChecker && lineEdit)
        changesChecker->removeObject(lineEdit);
    delete containerFrame.data();
}

QList<QWidget *> MetaQueryEntry::widgets() const
{
    return {containerFrame.data(), lineEdit.data(), choose.data(), clear.data()};
}

void MetaQueryEntry::connectTextChanged(QObject *receiver, const QMap<QString, QString> &parentSignals)
{
    const QString key = QStringLiteral("textChanged(QString)");
    if (!receiver || !lineEdit || !parentSignals.contains(key))
        return;
    // The value carries its own slot or signal code ("1slot(QString)").
    const QByteArray member = parentSignals.value(key).toLatin1();
    // The string form of connect is needed because the receiver's member is known only at run
    // time.
    QObject::connect(lineEdit, SIGNAL(textChanged(QString)), receiver, member.constData());
}

namespace {

// A one-line entry holds 32,767 characters by default: a longer query is
// taken whole (cut there, it was saved cut without a word).
void setWholeText(QLineEdit *line, const QString &text)
{
    // The limit has to rise before setText(), which cuts at the current one: 40,000 characters
    // lift 32,767 to 40,000. It is not lowered again for a shorter text.
    if (line->maxLength() < text.size())
        line->setMaxLength(text.size());
    line->setText(text);
}

} // namespace

void MetaQueryEntry::load(const FieldInfo &field)
{
    if (!lineEdit)
        return;
    // The mode is looked at only here, so it has to be set before loading: a read-only entry shows
    // the field's display text, an editable one the stored value.
    setWholeText(lineEdit, lineEdit->isReadOnly() ? field.currentView : field.currentValue.toString());
}

FieldInfo MetaQueryEntry::read(FieldInfo field, bool alwaysValid) const
{
    // An empty entry is an empty text, never a null value.
    const QString value = lineEdit ? lineEdit->text() : QString();
    field.currentValue = value.isNull() ? QStringLiteral("") : value;
    field.currentView = field.currentValue.toString();
    // Validity is judged last, on the text just taken from the entry rather than on the value the
    // field came with.
    field.checkAndSetValid(alwaysValid);
    return field;
}

void MetaQueryEntry::setReadOnly(bool readOnly, bool necessary)
{
    if (!lineEdit)
        return;
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, necessary, true);
    else
        lineEdit->setReadOnly(readOnly);
}

void MetaQueryEntry::accept(const QString &queryText)
{
    if (lineEdit)
        setWholeText(lineEdit, queryText);
}

void MetaQueryEntry::clearText()
{
    if (lineEdit)
        lineEdit->clear();
}

ObjectWidget *MetaQueryEntry::openConstructor(QObject *receiver) const
{
    return openQueryConstructor(lineEdit ? lineEdit->text() : QString(), conditionOnly, receiver, "MetaQueryEntry");
}

MetaQueryEntryFieldEdit::MetaQueryEntryFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                                 QWidget *parent, const MetaQueryEntry::Names &names)
    : FieldEdit(fieldInfo, changesChecker, parent),
      parts(this, fieldInfo, changesChecker, parent, names)
{
}

MetaQueryEntryFieldEdit::~MetaQueryEntryFieldEdit()
{
    // MetaQueryEntry has no destructor that deletes its widgets, so this call removes them. The
    // inherited changesChecker member can still be read, as the base is destroyed after this body.
    parts.destroy(changesChecker);
}

QWidget *MetaQueryEntryFieldEdit::widget() const
{
    return parts.container();
}

QList<QWidget *> MetaQueryEntryFieldEdit::widgets() const
{
    return parts.widgets();
}

void MetaQueryEntryFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    parts.connectTextChanged(parent, parentSignals);
}

void MetaQueryEntryFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    parts.load(fieldInfo);
}

FieldInfo MetaQueryEntryFieldEdit::getField() const
{
    // The base supplies the field's description; value and view are then replaced by the entry's
    // text, so typed text is included.
    return parts.read(FieldEdit::getField(), alwaysValid);
}

void MetaQueryEntryFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    parts.setReadOnly(_isReadOnly, getField().necessaryField);
}

void MetaQueryEntryFieldEdit::acceptQueryText(const QString &queryText)
{
    parts.accept(queryText);
    // Reported after the text is in place, so that whoever reads the field on this change gets the
    // new query.
    setChanged(true);
}
