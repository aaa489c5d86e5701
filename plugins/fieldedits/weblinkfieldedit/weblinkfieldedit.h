#pragma once

#include "fieldeditplugin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

class AdvancedLineEdit;

// The editor of "url" fields: a link made of an address and a text, kept as
// the compact JSON object {"addr": ..., "text": ...}. The view mode shows the
// link as a clickable label with an edit button; the edit mode two lines,
// "Адрес:" and "Текст:", with a save button. The value is read from the two
// lines in either mode.
class WebLinkFieldEdit : public FieldEdit
{
    Q_OBJECT

public:
    WebLinkFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parentWidget);
    ~WebLinkFieldEdit() override;

    QWidget *widget() const override;
    QWidget *focusWidget() const override;
    QList<QWidget *> widgets() const override;
    void connectSignals(QObject *parent, QMap<QString, QString> parentSignals) override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    // The anchor shown for a link: address and text HTML-escaped, so that a
    // stored value cannot put markup of its own into the label.
    static QString linkHref(const QString &addr, const QString &text);
    // Whether a link may be handed to the system: web and mail addresses
    // only, never a local file or program.
    static bool isOpenableAddress(const QString &addr);

    QLabel *getUrlLabel() const { return urlLabel.data(); }
    AdvancedLineEdit *getAddrLineEdit() const;
    AdvancedLineEdit *getTextLineEdit() const;
    QToolButton *getEditButton() const { return editButton.data(); }
    QToolButton *getSaveButton() const { return saveButton.data(); }
    bool isEditMode() const;

public slots:
    void setReadOnly(bool _isReadOnly) override;

private slots:
    void editButtonSlot();
    void saveButtonSlot();
    void updateUrlLabelText();
    void onLinkActivated(const QString &link);

private:
    void flipMode();

    QPointer<QFrame> frame;
    QHBoxLayout *layout = nullptr;
    QPointer<QLabel> urlLabel;
    QPointer<QLabel> addrLabel;
    QPointer<AdvancedLineEdit> addrLineEdit;
    QPointer<QLabel> textLabel;
    QPointer<AdvancedLineEdit> textLineEdit;
    QPointer<QToolButton> editButton;
    QPointer<QToolButton> saveButton;
    // A stored text that is no link, kept as the value until a line is edited.
    QString keptText;
};

class WebLinkFieldEditCreator : public FieldEditPluginCreator<WebLinkFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.WebLinkFieldEditCreator" FILE "weblinkfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("url"); }
};
