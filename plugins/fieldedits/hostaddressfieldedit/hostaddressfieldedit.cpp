#include "hostaddressfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"

const char *HostAddressFieldEdit::maskWithPort = "000.000.000.000:00000";
const char *HostAddressFieldEdit::maskWithoutPort = "000.000.000.000";

HostAddressFieldEdit::HostAddressFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                           QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("HostAddressFieldEdit"));
    frame = new QFrame(parentWidget);
    layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lineEdit = new AdvancedLineEdit(frame, false);
    lineEdit->setMinimumWidth(200);
    if (changesChecker)
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    clearButton = new QToolButton(frame);
    clearButton->setText(QStringLiteral("Очистить"));
    clearButton->setEnabled(fieldInfo.editable);
    connect(clearButton.data(), &QToolButton::clicked, this, &HostAddressFieldEdit::deleteIpv4AddressButtonSlot);
    layout->addWidget(lineEdit);
    layout->addWidget(clearButton);
    lineEdit->setInputMask(QLatin1String(maskWithPort));
    applyPortRule();
    connect(this, &FieldEdit::focusIn, this, &HostAddressFieldEdit::textStartedIpv4Address);
    connect(lineEdit.data(), &QLineEdit::textChanged, this, &HostAddressFieldEdit::textValidatorIpv4Address);
    connect(this, &FieldEdit::focusOut, this, &HostAddressFieldEdit::textFinishedIpv4Address);
    connect(lineEdit.data(), &QLineEdit::textEdited, this, [this]() { keptText.clear(); });
    setReadOnly(!fieldInfo.editable);
}

HostAddressFieldEdit::~HostAddressFieldEdit()
{
    if (changesChecker)
        changesChecker->removeObject(lineEdit);
    delete frame.data();
}

AdvancedLineEdit *HostAddressFieldEdit::getLineEdit() const
{
    return lineEdit.data();
}

QWidget *HostAddressFieldEdit::widget() const
{
    return frame.data();
}

QWidget *HostAddressFieldEdit::focusWidget() const
{
    return lineEdit.data();
}

QList<QWidget *> HostAddressFieldEdit::widgets() const
{
    return {frame.data(), lineEdit.data(), clearButton.data()};
}

void HostAddressFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    const QString key = QStringLiteral("textChanged(QString)");
    if (parent && parentSignals.contains(key))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent, parentSignals.value(key));
}

void HostAddressFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    keptText.clear();
    const QString text = lineEdit->isReadOnly() ? fieldInfo.currentView : fieldInfo.currentValue.toString();
    if (!editing)
        lineEdit->setInputMask(QLatin1String(maskWithoutPort));
    // The mask without a port has no room for one: a stored port would be
    // cut off and lost with the next save.
    if (text.contains(QLatin1Char(':')))
        lineEdit->setInputMask(QLatin1String(maskWithPort));
    lineEdit->setText(text);
    // Nor does a value without a port keep the port mask of the one shown
    // before: its empty port would read back as a colon, and a save would
    // write it into a record nobody edited. While editing, the mask stays.
    if (!editing)
        applyPortRule();
    // A text no mask holds (a host name, a group of four digits, a port of
    // six) came back from the mask mangled ("1000.0.0.1" as "100.0.0.01")
    // and a save wrote that over a value nobody had touched: it stays the
    // value, shown as it is, until the user edits the line.
    QString readBack = lineEdit->text();
    if (!text.contains(QLatin1Char(':')) && readBack.endsWith(QLatin1Char(':')))
        readBack.chop(1);
    if (!text.isEmpty() && readBack != text)
        keepText(text);
}

void HostAddressFieldEdit::keepText(const QString &text)
{
    keptText = text;
    if (editing)
        return;
    lineEdit->setInputMask(QString());
    lineEdit->setText(text);
}

FieldInfo HostAddressFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    const QString text = keptText.isEmpty() ? lineEdit->text() : keptText;
    if (isBlank(text)) {
        // The mask's dots and colon alone are no address: read as one, a
        // stored NULL was saved as "..." with every save of the record, and
        // a required address left empty passed the required-fields check.
        info.currentValue = fieldInfo.currentValue.toString().isEmpty() ? fieldInfo.currentValue : QVariant();
        info.currentView = QString();
        info.checkAndSetValid(alwaysValid);
        return info;
    }
    info.currentValue = text;
    info.currentView = text;
    info.checkAndSetValid(alwaysValid);
    return info;
}

void HostAddressFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, getField().necessaryField, true);
    else
        lineEdit->setReadOnly(readOnly);
}

void HostAddressFieldEdit::applyPortRule()
{
    const QStringList parts = lineEdit->text().split(QLatin1Char(':'));
    if (parts.size() == 2 && parts.at(1).isEmpty())
        lineEdit->setInputMask(QLatin1String(maskWithoutPort));
}

void HostAddressFieldEdit::deleteIpv4AddressButtonSlot()
{
    keptText.clear();
    lineEdit->setInputMask(QLatin1String(maskWithoutPort));
    lineEdit->clear();
    applyPortRule();
}

void HostAddressFieldEdit::textStartedIpv4Address()
{
    editing = true;
    lineEdit->setInputMask(QLatin1String(maskWithPort));
}

void HostAddressFieldEdit::textFinishedIpv4Address()
{
    editing = false;
    if (!keptText.isEmpty())
        keepText(keptText);
    else
        applyPortRule();
}

bool HostAddressFieldEdit::isBlank(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('.') && c != QLatin1Char(':') && !c.isSpace())
            return false;
    return true;
}

bool HostAddressFieldEdit::isWellFormed(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    const QString address = parts.size() == 2 ? parts.at(0) : text;
    const QStringList groups = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        if (i >= groups.size() || groups.at(i).isEmpty())
            return false;
        bool ok = false;
        const int number = groups.at(i).toInt(&ok, 10);
        if (!ok || number < 0 || number > 255)
            return false;
    }
    return true;
}

void HostAddressFieldEdit::textValidatorIpv4Address(QString text)
{
    Q_UNUSED(text)
    lineEdit->setStyleSheet(isWellFormed(lineEdit->text()) ? QStringLiteral("color: rgb(0, 0, 0);")
                                                           : QStringLiteral("color: rgb(255, 0, 0);"));
}
