/*
 * Edits a password through two masked lines and hands the form a digest instead of the typed text.
 * Typing in the first line runs the policy script, whose message is kept in policyText; both lines
 * then feed the match message and the validity colouring. getField and saveRefusal judge by the
 * same state: the two texts, policyText, and loadedText, which holds a row of bullets when a
 * password is stored and is empty otherwise. setField must therefore set loadedText to exactly
 * what it puts in the lines, or an untouched password would look edited.
 */
#include "secretpairfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "passworddigest.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QKeyEvent>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

// The word "red" in this text is also read by policyMet, so a missing password counts as an unmet
// policy; another way of writing the colour would change that. mismatchText goes only to
// matchLabel, and its colour has no such effect.
const char policyEmptyText[] = "<span style=\"color: red;\">&nbsp;&nbsp;&#10005; Пароль не введен<br></span>";
const char mismatchText[] = "<span style=\"color: red;\">&nbsp;&nbsp;&#10005; Пароли не совпадают</span>";
const char matchText[] = "<span style=\"color: green;\">&nbsp;&nbsp;&#10004; Пароли совпадают</span>";

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A missing key gives the fallback. A value that is not a bool is read as an integer: 1 or "1" is
// true, 0 is false, and a text such as "yes" is false too because toInt gives 0 for it.
bool flagOf(const QVariantMap &map, const char *key, bool fallback)
{
    const QString name = QLatin1String(key);
    if (!map.contains(name))
        return fallback;
    const QVariant value = map.value(name);
    if (value.type() == QVariant::Bool)
        return value.toBool();
    return value.toInt() != 0;
}


} // namespace

SecretPairFieldEdit::SecretPairFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                         QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("SecretPairFieldEdit"));
    frame = new QFrame(parentWidget);
    auto *outer = new QHBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *entryColumn = new QFrame(parentWidget);
    auto *entryLayout = new QVBoxLayout(entryColumn);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(2);
    auto *messageColumn = new QFrame(parentWidget);
    auto *messageLayout = new QVBoxLayout(messageColumn);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(2);
    // The columns are created under parentWidget, but adding them to the frame's layout makes them
    // children of the frame. The captions, lines and labels move under their columns in the same
    // way, so the frame ends up owning the whole tree.
    outer->addWidget(entryColumn);
    outer->addWidget(messageColumn);

    auto caption = [parentWidget](const QString &text) {
        auto *label = new QLabel(text, parentWidget);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return label;
    };
    auto entry = [this, parentWidget](const QString &name) {
        auto *line = new AdvancedLineEdit(parentWidget, false);
        line->setObjectName(name);
        if (guiHelper)
            guiHelper->changeWidgetSize(line, 24, 24, 200, 0);
        else
            line->setFixedHeight(24);
        line->setMinimumWidth(200);
        // Masked while typing too: the typed text is never on the screen.
        line->setEchoMode(QLineEdit::Password);
        // Brings the line's key presses to eventFilter, which handles moving between the lines and
        // blocks the copy keys.
        line->installEventFilter(this);
        return line;
    };
    auto message = [parentWidget]() {
        auto *label = new QLabel(parentWidget);
        // Wrapped rather than cut at the form's edge: a verdict may list
        // several rules.
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->setMinimumWidth(200);
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        return label;
    };
    entryLayout->addWidget(caption(QStringLiteral("Введите пароль:")));
    passwordLineEdit = entry(QStringLiteral("passwordLineEdit"));
    entryLayout->addWidget(passwordLineEdit);
    entryLayout->addWidget(caption(QStringLiteral("Повторите пароль:")));
    repeatLineEdit = entry(QStringLiteral("repeatLineEdit"));
    entryLayout->addWidget(repeatLineEdit);
    policyLabel = message();
    matchLabel = message();
    messageLayout->addWidget(policyLabel);
    messageLayout->addWidget(matchLabel);

    // textChanged also fires for setText from code, while textEdited fires only for the user's
    // edits. Loading a value therefore recolours the lines without running the policy script on
    // the bullets.
    connect(passwordLineEdit.data(), &QLineEdit::textChanged, this, &SecretPairFieldEdit::fieldLineEditTextChanged);
    connect(repeatLineEdit.data(), &QLineEdit::textChanged, this, &SecretPairFieldEdit::fieldLineEditTextChanged);
    connect(passwordLineEdit.data(), &QLineEdit::textEdited, this, &SecretPairFieldEdit::fieldLineEditTextEdited1);
    connect(repeatLineEdit.data(), &QLineEdit::textEdited, this, &SecretPairFieldEdit::fieldLineEditTextEdited2);
    if (changesChecker) {
        changesChecker->addLineEdit(passwordLineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        changesChecker->addLineEdit(repeatLineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    }
    policy = readPolicy(fieldInfo.properties.value(QStringLiteral("ve")).toString());
}

SecretPairFieldEdit::~SecretPairFieldEdit()
{
    // Both lines are taken out of the checker while they can still exist; deleting the frame
    // destroys them. The frame pointer is null if the parent has already deleted it, and delete
    // then does nothing.
    if (changesChecker) {
        changesChecker->removeObject(passwordLineEdit);
        changesChecker->removeObject(repeatLineEdit);
    }
    delete frame.data();
}

// Starts from the defaults of Policy and replaces only what the text names. {"ml": 12, "cs": 0}
// gives a minimal length of 12 and no special character, with upper, lower and digit still
// required. An empty text or an absent systemUtils leaves all the defaults.
SecretPairFieldEdit::Policy SecretPairFieldEdit::readPolicy(const QString &formatText)
{
    Policy read;
    if (formatText.trimmed().isEmpty() || !systemUtils)
        return read;
    const QVariantMap map = systemUtils->variantMapFromJson(formatText);
    if (map.contains(QStringLiteral("ml")))
        read.minLength = map.value(QStringLiteral("ml")).toInt();
    read.upper = flagOf(map, "cu", read.upper);
    read.lower = flagOf(map, "cl", read.lower);
    read.number = flagOf(map, "cn", read.number);
    read.special = flagOf(map, "cs", read.special);
    return read;
}

QVariantMap SecretPairFieldEdit::policyGlobals(const QString &text, const Policy &policy)
{
    return {{QStringLiteral("text1"), text},
            {QStringLiteral("minLength"), policy.minLength},
            {QStringLiteral("checkUpper"), policy.upper},
            {QStringLiteral("checkLower"), policy.lower},
            {QStringLiteral("checkNumber"), policy.number},
            {QStringLiteral("checkSpecial"), policy.special}};
}

QString SecretPairFieldEdit::passwordDigest(const QString &text)
{
    return zvnet::passwordDigest(text);
}

// A stored digest has to be checked here and not by comparing it with a new passwordDigest: the
// random salt makes two digests of one password differ.
bool SecretPairFieldEdit::matchesDigest(const QString &text, const QString &digest)
{
    return zvnet::matchesPasswordDigest(text, digest);
}

// Keeps one digest for the last text. Without it each getField call would return a new value for
// an unchanged password, and would repeat the slow key derivation. The isEmpty test covers the
// first call, when digestedText has not been set.
QString SecretPairFieldEdit::digestOf(const QString &text) const
{
    if (digest.isEmpty() || digestedText != text) {
        digestedText = text;
        digest = passwordDigest(text);
    }
    return digest;
}

AdvancedLineEdit *SecretPairFieldEdit::getPasswordLineEdit() const
{
    return passwordLineEdit.data();
}

AdvancedLineEdit *SecretPairFieldEdit::getRepeatLineEdit() const
{
    return repeatLineEdit.data();
}

QWidget *SecretPairFieldEdit::widget() const
{
    return frame.data();
}

QList<QWidget *> SecretPairFieldEdit::widgets() const
{
    return {frame.data()};
}

bool SecretPairFieldEdit::policyMet() const
{
    // The script writes every unmet rule in red.
    return !policyText.contains(QLatin1String("red"));
}

// Equal texts are not enough: two equal entries with a failed policy on show do not agree. Two
// empty entries agree as long as no red message is shown.
bool SecretPairFieldEdit::entriesAgree() const
{
    return passwordLineEdit->text() == repeatLineEdit->text() && policyMet();
}

FieldInfo SecretPairFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    if (entriesAgree()) {
        const QString typed = passwordLineEdit->text();
        // Untouched bullets equal loadedText, so the value from the base class is kept. The second
        // condition covers a field loaded without a password: when both entries are still empty,
        // the value is set to an empty string, even if the field was loaded with the MD5 of an
        // empty text.
        if (typed != loadedText || loadedText.isEmpty()) {
            // An empty password stays empty: there is nothing to protect,
            // and a required field is then reported as not filled.
            const QString stored = typed.isEmpty() ? QString() : digestOf(typed);
            info.currentValue = stored;
            info.currentView = stored;
        }
        info.setValid(true);
    } else {
        info.setValid(false);
    }
    // Replaces only the view, and does so whether or not the entries are valid; currentValue is
    // not touched.
    if (!viewOverride.isEmpty())
        info.currentView = viewOverride;
    return info;
}

QString SecretPairFieldEdit::saveRefusal() const
{
    const QString typed = passwordLineEdit->text();
    const QString repeated = repeatLineEdit->text();
    // Both entries emptied over a stored password: the field keeps the
    // stored value (an empty line drops no password), and the save went on
    // with it without a word while the entries showed it cleared.
    if (typed.isEmpty() && repeated.isEmpty() && !loadedText.isEmpty())
        return QStringLiteral("пароль не введен");
    // Nothing typed, or the stored value untouched: nothing is lost (an
    // empty required field is the required-fields check's to report).
    if ((typed.isEmpty() && repeated.isEmpty()) || (typed == loadedText && repeated == loadedText))
        return QString();
    if (typed != repeated)
        return QStringLiteral("пароли не совпадают");
    if (policyMet())
        return QString();
    QStringList rules;
    // Turns the HTML message into a plain list: each <br> becomes a line end, and the cross and
    // the spaces around the rule are removed. A line shown as "✕ Нет цифры" gives "Нет цифры", and
    // the rules are joined with commas inside the brackets.
    for (const QString &line : QTextDocumentFragment::fromHtml(policyText).toPlainText().split(QLatin1Char('\n'))) {
        const QString rule = QString(line).remove(QChar(0x2715)).trimmed();
        if (!rule.isEmpty())
            rules.append(rule);
    }
    return QStringLiteral("пароль не отвечает требованиям (%1)").arg(rules.join(QStringLiteral(", ")));
}

// The mask is the same for every value, an empty one included, so it shows neither the length of a
// password nor whether one is set.
QString SecretPairFieldEdit::getView() const
{
    return QStringLiteral("******");
}

QVariant SecretPairFieldEdit::getValueForShow() const
{
    return QStringLiteral("******");
}

// Only the name "password" has an effect. It sets the view that getField reports, not the password
// itself, and an empty value turns that override off.
void SecretPairFieldEdit::setValue(QString name, QString param, QVariant value)
{
    Q_UNUSED(param)
    if (name != QLatin1String("password"))
        return;
    viewOverride = value.toString();
    setChanged(true);
}

void SecretPairFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    loadedText = fieldInfo.currentValue.toString();
    // The MD5 of an empty text stands for no password, so such a field is loaded with empty lines
    // and not with bullets.
    const QString emptyDigest = QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5).toHex());
    if (loadedText == emptyDigest)
        loadedText.clear();
    // The lines never hold the stored digest: a stored password shows as a
    // stand-in of fixed length, and the stand-in left untouched keeps the
    // stored value.
    if (!loadedText.isEmpty())
        loadedText = QString(8, QChar(0x2022));
    // Between these two calls the texts may differ, so the first can colour the lines as invalid.
    // The second makes them equal and the colouring is worked out again.
    passwordLineEdit->setText(loadedText);
    repeatLineEdit->setText(loadedText);
}

void SecretPairFieldEdit::focusAndSelect(AdvancedLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void SecretPairFieldEdit::setFocus(Qt::FocusReason reason)
{
    FieldEdit::setFocus(reason);
    passwordLineEdit->setFocus(reason);
    // Selecting everything lets typing replace the bullets as a whole. A character added to them
    // would give a nine-character text that differs from loadedText and counts as a new password,
    // bullets included.
    passwordLineEdit->selectAll();
}

void SecretPairFieldEdit::clearFocus()
{
    FieldEdit::clearFocus();
    passwordLineEdit->clearFocus();
    repeatLineEdit->clearFocus();
}

void SecretPairFieldEdit::setPolicyMessage(const QString &text)
{
    policyText = text;
    policyLabel->setText(text);
    policyLabel->setVisible(!text.isEmpty());
}

// The verdict is stored before the match message is renewed. That message is renewed here too,
// because a change in the first line can make or break the match with an unchanged second one.
void SecretPairFieldEdit::fieldLineEditTextEdited1(QString text)
{
    QVariant verdict;
    if (scriptHelper)
        verdict = scriptHelper->executeScriptFromFile(QStringLiteral("/templates/%1").arg(QStringLiteral("secretPairFieldEdit")),
                                                      QStringLiteral("checkPassword"), policyGlobals(text, policy),
                                                      QVariantList(), QString());
    setPolicyMessage(verdict.isNull() ? QString() : verdict.toString());
    fieldLineEditTextEdited2(repeatLineEdit->text());
}

// Expects the text of the second line and reads the first itself. "abc" against "ab" shows the
// mismatch, equal texts show the match, and two empty lines show nothing.
void SecretPairFieldEdit::fieldLineEditTextEdited2(QString text)
{
    const QString password = passwordLineEdit->text();
    if (text.isEmpty() && password.isEmpty())
        matchLabel->clear();
    else if (text == password)
        matchLabel->setText(utf8(matchText));
    else
        matchLabel->setText(utf8(mismatchText));
}

// Runs for typed and loaded text alike. Both lines are recoloured whichever one changed, since
// validity depends on the pair. An empty password then gets the fixed message in place of any
// script verdict, and a repetition left without a password is shown as a mismatch.
void SecretPairFieldEdit::fieldLineEditTextChanged(QString text)
{
    Q_UNUSED(text)
    const bool valid = entriesAgree();
    for (AdvancedLineEdit *entry : {passwordLineEdit.data(), repeatLineEdit.data()}) {
        if (guiHelper)
            guiHelper->setWidgetProperties(entry, !fieldInfo.editable, fieldInfo.necessaryField, valid);
        else
            entry->setReadOnly(!fieldInfo.editable);
    }
    if (!passwordLineEdit->text().isEmpty())
        return;
    setPolicyMessage(utf8(policyEmptyText));
    if (repeatLineEdit->text().isEmpty())
        matchLabel->clear();
    else
        matchLabel->setText(utf8(mismatchText));
}

bool SecretPairFieldEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return FieldEdit::eventFilter(watched, event);
    // The cast is valid only because other event types have already been passed on above.
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == passwordLineEdit && (key->key() == Qt::Key_Tab || enter)) {
        focusAndSelect(repeatLineEdit);
        event->accept();
        return true;
    }
    if (watched == repeatLineEdit && key->key() == Qt::Key_Backtab) {
        focusAndSelect(passwordLineEdit);
        event->accept();
        return true;
    }
    if (watched == repeatLineEdit && enter) {
        // Enter in the second line is sent again as Tab to leave the editor the way Tab does. The
        // new event passes through this filter too, matches none of the branches here and goes on
        // to FieldEdit::eventFilter, so it does not loop.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(), false, 1);
        QCoreApplication::sendEvent(repeatLineEdit, &tab);
        event->accept();
        return true;
    }
    // Returning true stops the event before the line edit sees it, so the shortcut has no effect
    // in either line.
    if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_C || key->key() == Qt::Key_X)) {
        event->accept();
        return true;
    }
    return FieldEdit::eventFilter(watched, event);
}
