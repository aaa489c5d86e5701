/*
 * Edits one field that holds a link, as a row of seven widgets in a frame, of which flipMode shows
 * either the label with the edit button or the two lines with the save button. setField splits the
 * stored JSON into the two lines, and getField puts them together again in whichever mode the row
 * is. A stored text that is not a link is carried in keptText, which takes precedence over the
 * lines until the user types in one. The mode has no field of its own: isEditMode reads it off the
 * save button's hidden state.
 */
#include "weblinkfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "log.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDesktopServices>
#include <QUrl>

WebLinkFieldEdit::WebLinkFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                   QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("WebLinkFieldEdit"));
    frame = new QFrame(parentWidget);
    if (guiHelper)
        guiHelper->changeWidgetSize(frame, 24, 24, 0, 0);
    else
        frame->setFixedHeight(24);
    layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    auto label = [this](const QString &name, const QString &text, int minWidth, QSizePolicy::Policy horizontal) {
        auto *made = new QLabel(text, frame);
        made->setObjectName(name);
        made->setMinimumWidth(minWidth);
        made->setSizePolicy(horizontal, QSizePolicy::Fixed);
        made->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return made;
    };
    auto line = [this](const QString &name) {
        auto *made = new AdvancedLineEdit(frame, false);
        made->setObjectName(name);
        made->setMinimumWidth(100);
        made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return made;
    };
    auto button = [this](const QString &text, const QString &icon) {
        auto *made = new QToolButton(frame);
        made->setText(text);
        made->setToolTip(text);
        made->setAutoRaise(true);
        if (styleHelper)
            styleHelper->setObjectIcon(made, icon);
        return made;
    };

    urlLabel = label(QStringLiteral("urlLabel"), QString(), 24, QSizePolicy::Fixed);
    urlLabel->setTextFormat(Qt::RichText);
    urlLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                      | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link is opened here rather than by the label, so that only web and
    // mail addresses reach the system's handler.
    urlLabel->setOpenExternalLinks(false);
    connect(urlLabel.data(), &QLabel::linkActivated, this, &WebLinkFieldEdit::onLinkActivated);
    addrLabel = label(QStringLiteral("addrLabel"), QStringLiteral("Адрес:"), 40, QSizePolicy::Minimum);
    addrLineEdit = line(QStringLiteral("addrLineEdit"));
    textLabel = label(QStringLiteral("textLabel"), QStringLiteral("Текст:"), 40, QSizePolicy::Minimum);
    textLineEdit = line(QStringLiteral("textLineEdit"));
    editButton = button(QStringLiteral("Редактировать"), QStringLiteral("editor/url-edit"));
    saveButton = button(QStringLiteral("Сохранить"), QStringLiteral("editor/url-save"));

    for (QWidget *hidden : {static_cast<QWidget *>(addrLabel.data()), static_cast<QWidget *>(addrLineEdit.data()),
                            static_cast<QWidget *>(textLabel.data()), static_cast<QWidget *>(textLineEdit.data()),
                            static_cast<QWidget *>(saveButton.data())})
        hidden->setVisible(false);
    // Both lines are registered under the same table and field alias because they are two halves
    // of one value. The destructor takes them out again.
    if (changesChecker) {
        changesChecker->addLineEdit(addrLineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        changesChecker->addLineEdit(textLineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    }
    editButton->setEnabled(fieldInfo.editable);
    saveButton->setEnabled(fieldInfo.editable);
    // Typing in a line makes the value the link of the two lines.
    for (AdvancedLineEdit *edited : {addrLineEdit.data(), textLineEdit.data()})
        connect(edited, &QLineEdit::textEdited, this, [this]() { keptText.clear(); });
    connect(editButton.data(), &QToolButton::clicked, this, &WebLinkFieldEdit::editButtonSlot);
    connect(saveButton.data(), &QToolButton::clicked, this, &WebLinkFieldEdit::saveButtonSlot);
    // All seven widgets share one row. A layout gives hidden widgets no room, so switching modes
    // takes no more than setVisible calls.
    for (QWidget *child : {static_cast<QWidget *>(urlLabel.data()), static_cast<QWidget *>(addrLabel.data()),
                           static_cast<QWidget *>(addrLineEdit.data()), static_cast<QWidget *>(textLabel.data()),
                           static_cast<QWidget *>(textLineEdit.data()), static_cast<QWidget *>(editButton.data()),
                           static_cast<QWidget *>(saveButton.data())})
        layout->addWidget(child);
    // The base call sets readOnly, which the next line reads.
    FieldEdit::setReadOnly(!fieldInfo.editable);
    editButton->setVisible(!readOnly);
    updateUrlLabelText();
}

WebLinkFieldEdit::~WebLinkFieldEdit()
{
    // The lines leave the checker before the frame is deleted, because they are children of the
    // frame and die with it. If a parent widget has deleted the frame earlier, the QPointer is
    // null and the delete below does nothing.
    if (changesChecker) {
        changesChecker->removeObject(addrLineEdit);
        changesChecker->removeObject(textLineEdit);
    }
    delete frame.data();
}

AdvancedLineEdit *WebLinkFieldEdit::getAddrLineEdit() const
{
    return addrLineEdit.data();
}

AdvancedLineEdit *WebLinkFieldEdit::getTextLineEdit() const
{
    return textLineEdit.data();
}

bool WebLinkFieldEdit::isEditMode() const
{
    // isHidden tells whether the button itself was hidden, while isVisible would also be false as
    // long as the form around it is not shown. The mode is therefore known before the form
    // appears.
    return saveButton && !saveButton->isHidden();
}

QWidget *WebLinkFieldEdit::widget() const
{
    return frame.data();
}

QWidget *WebLinkFieldEdit::focusWidget() const
{
    return isEditMode() ? static_cast<QWidget *>(addrLineEdit.data()) : static_cast<QWidget *>(urlLabel.data());
}

QList<QWidget *> WebLinkFieldEdit::widgets() const
{
    // The list follows the mode, so a caller that keeps it has to ask again on widgetsChanged. The
    // frame is in both variants.
    QList<QWidget *> list{frame.data()};
    if (isEditMode())
        list << addrLabel.data() << addrLineEdit.data() << textLabel.data() << textLineEdit.data()
             << saveButton.data();
    else
        list << urlLabel.data() << editButton.data();
    return list;
}

void WebLinkFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The leading 2 in the signal names below is the code that Qt's SIGNAL macro puts before a
    // signature. Both lines go to the same slot of the parent, and textChanged, unlike textEdited,
    // is also emitted when setField changes a line's text.
    const QString key = QStringLiteral("textChanged(QString)");
    if (!parent || !parentSignals.contains(key))
        return;
    connectByName(addrLineEdit, QStringLiteral("2textChanged(QString)"), parent, parentSignals.value(key));
    connectByName(textLineEdit, QStringLiteral("2textChanged(QString)"), parent, parentSignals.value(key));
}

void WebLinkFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    const QString json = fieldInfo.currentValue.toString();
    // setText does not emit textEdited, so filling the lines here does not run the handler that
    // clears keptText.
    addrLineEdit->setText(guiHelper ? guiHelper->getLinkAddr(json) : QString());
    textLineEdit->setText(guiHelper ? guiHelper->getLinkText(json) : QString());
    // A stored text that is no link object shows as two empty lines; read
    // back from them it would be replaced by an empty link and lost at the
    // next save of the record, so it stays the value until a line is edited.
    // A link holds at least one of its two parts; an object of another form
    // would lose its members the same way.
    const QVariantMap map = systemUtils ? systemUtils->variantMapFromJson(json) : QVariantMap();
    const bool isLink = map.contains(QStringLiteral("addr")) || map.contains(QStringLiteral("text"));
    // A plain text such as "see the archive" has neither key and is kept word for word, while
    // {"addr":"","text":""} has both and leaves keptText empty. Without systemUtils the map is
    // empty, so a value that is not blank is kept whole even when it is a link.
    keptText = json.trimmed().isEmpty() || isLink ? QString() : json;
    updateUrlLabelText();
}

FieldInfo WebLinkFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    // One filled line is enough for a link: an address without a text goes on to getLinkJson
    // below, although the label shows its prompt for it.
    if (keptText.isEmpty() && addrLineEdit->text().isEmpty() && textLineEdit->text().isEmpty()) {
        // Neither address nor text is no link: read as the object of two
        // empty strings, a stored NULL was saved as that object with every
        // save of the record, and a required link left empty passed the
        // required-fields check. What was stored empty stays as it was.
        const QString stored = fieldInfo.currentValue.toString();
        const QVariantMap map = systemUtils ? systemUtils->variantMapFromJson(stored) : QVariantMap();
        const bool storedEmpty = stored.trimmed().isEmpty()
                                 || ((map.contains(QStringLiteral("addr")) || map.contains(QStringLiteral("text")))
                                     && map.value(QStringLiteral("addr")).toString().isEmpty()
                                     && map.value(QStringLiteral("text")).toString().isEmpty());
        // If the stored link had an address and the user cleared both lines, the value becomes a
        // null QVariant. If the stored value was NULL, blank or a link object with two empty
        // parts, it is returned as it was, so an untouched record shows no change.
        info.currentValue = storedEmpty ? fieldInfo.currentValue : QVariant();
        info.currentView = info.currentValue.toString();
        // Validity is tested on a copy that holds an empty string, because a stored object with
        // two empty parts is itself a text of some length and would count as filled. Just the
        // verdict is taken over from the copy.
        FieldInfo empty = info;
        empty.currentValue = QString();
        empty.checkAndSetValid(alwaysValid);
        info.setValid(empty.isValid());
        return info;
    }
    // The kept text comes first, since the lines may be empty beside it and would give an empty
    // link.
    const QString json = !keptText.isEmpty() ? keptText
                         : guiHelper ? guiHelper->getLinkJson(addrLineEdit->text(), textLineEdit->text())
                                     : QString();
    info.currentValue = json;
    info.currentView = json;
    info.checkAndSetValid(alwaysValid);
    return info;
}

void WebLinkFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // Shown only in view mode: in edit mode the save button leads back.
    if (!isEditMode())
        editButton->setVisible(!readOnly);
}

void WebLinkFieldEdit::flipMode()
{
    // The target mode is read once, before anything changes: isEditMode looks at the save button,
    // which is itself switched below. The signal comes last so that a listener calling widgets()
    // gets the list of the new mode.
    const bool toEdit = !isEditMode();
    urlLabel->setVisible(!toEdit);
    editButton->setVisible(!toEdit && !readOnly);
    addrLabel->setVisible(toEdit);
    addrLineEdit->setVisible(toEdit);
    textLabel->setVisible(toEdit);
    textLineEdit->setVisible(toEdit);
    saveButton->setVisible(toEdit);
    emit widgetsChanged();
}

void WebLinkFieldEdit::editButtonSlot()
{
    flipMode();
}

void WebLinkFieldEdit::saveButtonSlot()
{
    // No value is stored here, as getField reads the lines in both modes. What is left to do is to
    // bring the label up to date with them.
    flipMode();
    updateUrlLabelText();
}

void WebLinkFieldEdit::updateUrlLabelText()
{
    const QString addr = addrLineEdit->text();
    const QString text = textLineEdit->text();
    // Both parts are needed for a clickable link: without a text there would be nothing to click,
    // without an address nowhere to go.
    if (addr.isEmpty() || text.isEmpty())
        urlLabel->setText(QStringLiteral("Введите адрес и текст ссылки"));
    else
        urlLabel->setText(linkHref(addr, text));
    urlLabel->adjustSize();
}

QString WebLinkFieldEdit::linkHref(const QString &addr, const QString &text)
{
    // The two-argument arg fills both places in one pass. With two chained calls, a "%2F" inside
    // the address would be taken for the place of the text.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(addr.toHtmlEscaped(), text.toHtmlEscaped());
}

bool WebLinkFieldEdit::isOpenableAddress(const QString &addr)
{
    const QUrl url(addr, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail address stands in the path of its URL and has no host, so it is tested apart from the
    // web schemes. "mailto:" with nothing after it is refused, and so is a bare site name, whose
    // scheme is empty.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void WebLinkFieldEdit::onLinkActivated(const QString &link)
{
    if (!isOpenableAddress(link)) {
        ZV_LOG(Log::ErrorMessages) << "WebLinkFieldEdit::Link not opened, not a web or mail address" << link;
        if (systemUtils)
            systemUtils->showWarningMessage(
                QStringLiteral("Ссылка не открыта: «%1» — не адрес сайта или почты.").arg(link));
        return;
    }
    // The link is parsed in the same strict mode as in isOpenableAddress, so the URL that is
    // opened is the one that was checked.
    QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}
