#pragma once

#include "fieldeditplugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

class AdvancedLineEdit;

// The editor of "ipv4address" fields: one masked line for a dotted IPv4
// address, a port after a colon while the editor has the focus, and a clear
// button. The text is coloured red while one of the four groups is missing
// or above 255; the value is the text as typed.
class HostAddressFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    HostAddressFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~HostAddressFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    // Whether the text holds nothing but the mask's separators.
    static bool isBlank(const QString &text);
    // Whether the four groups of an address text (a port after ":" is not
    // looked at) are numbers from 0 to 255.
    static bool isWellFormed(const QString &text);

    AdvancedLineEdit *getLineEdit() const;
    QToolButton *getClearButton() const { return clearButton.data(); }

    static const char *maskWithPort;
    static const char *maskWithoutPort;

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void deleteIpv4AddressButtonSlot();
    void textStartedIpv4Address();
    void textValidatorIpv4Address(QString text);
    void textFinishedIpv4Address();

private:
    void applyPortRule();
    void keepText(const QString &text);

    QPointer<QFrame> frame;
    QHBoxLayout *layout = nullptr;
    QPointer<AdvancedLineEdit> lineEdit;
    QPointer<QToolButton> clearButton;
    // Between focus in and focus out: the port mask stays for typing.
    bool editing = false;
    // A stored text the masks cannot hold, kept as the value until the user
    // edits the line.
    QString keptText;
};

class HostAddressFieldEditCreator : public FieldEditPluginCreator<HostAddressFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.HostAddressFieldEditCreator" FILE "hostaddressfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("ipv4address"); }
};
