#pragma once

#include "fieldeditplugin.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

class AdvancedLineEdit;

// The editor of "password" fields: the password and its repetition in two
// masked lines, a policy message and a match message. Each edit of the
// password runs "checkPassword" of the platform script
// qtscripts/templates/secretPairFieldEdit.js with the policy settings of the
// field's format text "ve" ({"ml": minimal length, "cu", "cl", "cn", "cs":
// upper, lower, digit, special character required}); a message holding
// "red" is a failed policy. The field is valid and takes the typed text
// only while both lines agree and no failed policy is shown; otherwise the
// value stays as loaded. Copying and cutting by keyboard do nothing.
class SecretPairFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    struct Policy
    {
        int minLength = 8;
        bool upper = true;
        bool lower = true;
        bool number = true;
        bool special = true;
    };

    SecretPairFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~SecretPairFieldEdit() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QString saveRefusal() const override;

    static Policy readPolicy(const QString &formatText);
    // The stored form of a password: PBKDF2 with SHA-256 over a random
    // salt, "pbkdf2-sha256$<rounds>$<salt>$<key>" (both Base64). The form
    // never receives the typed text itself.
    static QString passwordDigest(const QString &text);
    static bool matchesDigest(const QString &text, const QString &digest);
    // The script's globals for a typed password.
    static QVariantMap policyGlobals(const QString &text, const Policy &policy);

    AdvancedLineEdit *getPasswordLineEdit() const;
    AdvancedLineEdit *getRepeatLineEdit() const;
    QLabel *getPolicyLabel() const { return policyLabel.data(); }
    QLabel *getMatchLabel() const { return matchLabel.data(); }
    QString getPolicyText() const { return policyText; }
    Policy getPolicy() const { return policy; }

public slots:
    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    QString getView() const override;
    QVariant getValueForShow() const override;
    void setValue(QString name, QString param, QVariant value) override;
    void setValue(QVariant value) override { FieldEdit::setValue(value); }
    void setFocus(Qt::FocusReason reason = Qt::TabFocusReason) override;
    void clearFocus() override;

private slots:
    void fieldLineEditTextChanged(QString text);
    void fieldLineEditTextEdited1(QString text);
    void fieldLineEditTextEdited2(QString text);

private:
    void setPolicyMessage(const QString &text);
    void focusAndSelect(AdvancedLineEdit *edit);
    // Whether the shown verdict names no unmet rule.
    bool policyMet() const;
    // Whether the entries agree and the policy is met.
    bool entriesAgree() const;
    QString digestOf(const QString &text) const;

    QPointer<QFrame> frame;
    QGridLayout *layout = nullptr;
    QPointer<AdvancedLineEdit> passwordLineEdit;
    QPointer<AdvancedLineEdit> repeatLineEdit;
    QPointer<QLabel> policyLabel;
    QPointer<QLabel> matchLabel;
    QString loadedText;
    QString viewOverride;
    QString policyText;
    Policy policy;
    // The digest of the last text read, so that reading the same text twice
    // gives the same value (the salt is random).
    mutable QString digestedText;
    mutable QString digest;
};

class SecretPairFieldEditCreator : public FieldEditPluginCreator<SecretPairFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SecretPairFieldEditCreator" FILE "secretpairfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("password"); }
};
