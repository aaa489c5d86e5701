#pragma once

#include "fieldeditplugin.h"
#include "webpagescript.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "basewebview.h"
#include <QFrame>
#include <QWebEngineView>

// The editor of "bightml" fields, long HTML texts edited visually in the
// rich-text editor page of the platform storage
// ("templates/htmleditor4/htmleditor_engine.html", TinyMCE) shown in a
// web-engine view with the platform's BaseWebPage; the editor is the page's
// channel object "fieldEdit". It pushes the field's HTML to the page, pulls
// it back when the field is read, switches the page between design and
// read-only mode, and hands the page the link list of its link dialog,
// made by the script named in the field's editor settings
// ("СкриптПолученияСсылок": a file of qtscripts/templates of the platform
// storage whose getLinkList returns the list). A big editor: table cells
// do not edit it in place.
//
// The waits (page load, page scripts) end on the page's answer, on the end
// of its render process, or after a time limit (webpagescript.h).
class RichHtmlFieldEdit : public zvwebfieldedit::PageFieldEdit
{
    Q_OBJECT

public:
    RichHtmlFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent);
    ~RichHtmlFieldEdit() override;

    BaseWebPage *page() const { return qobject_cast<BaseWebPage *>(webPage.data()); }
    QString linkScriptName() const { return linkScript; }

signals:
    void textChanged(QString text);
    void linkListChanged(QVariantList linkList);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    bool isBigEditor() const override;
    void setText(QString text);
    QString getText();
    void refreshText();
    void setChanges(bool _isHaveChanges);
    QVariantList getLinkList();
    void refreshLinkList();

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    void prepare() override;

private:
    void applyMode();

    QString linkScript;
};

class RichHtmlFieldEditCreator : public FieldEditPluginCreator<RichHtmlFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.RichHtmlFieldEditCreator" FILE "richhtmlfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("bightml"); }
    QStringList getEditTypes() const override { return {QStringLiteral("bightml")}; }
};
