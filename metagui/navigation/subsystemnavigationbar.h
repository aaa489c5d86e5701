#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "objecthelper.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QToolButton>

class BaseObjectSource;
class FlowLayout;
class QLabel;

// The path from the menu's root to the current subsystem, as a row of header
// labels with a back button. It asks the form's object source
// "ИсточникОбъектовЦентральнойКоллекции" whether a record continues the path.
class ZVMETAGUI_EXPORT SubsystemNavigationBar : public ObjectWidget
{
    Q_OBJECT

public:
    explicit SubsystemNavigationBar(const ObjectPropertyList &properties = ObjectPropertyList());
    ~SubsystemNavigationBar() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    int headersCount() const { return headers.size(); }
    QFrame *headerAt(int index) const { return index >= 0 && index < headers.size() ? headers.at(index) : nullptr; }
    QLabel *headerLabelAt(int index) const;
    QToolButton *getHeaderButton() const { return headerButton.data(); }
    // The chosen-header record of a header frame or label.
    static QVariantMap chosenHeaderRecord(const QObject *header, const char *textKey);
    // The object source the bar works with; set explicitly or looked up by
    // class and name among the form's objects.
    void setObjectSource(BaseObjectSource *source);

signals:
    void selectMenuItem(QVariant selectedMenu);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void makeHeaders(QVariant menuProperties);
    void addHeaderLabel(QVariant menuProperties);
    void clearNavigationBar();
    void onHeaderbuttonClicked();
    void showHelp();
    int processKeyPress(int key, int modifiers) override;

private:
    BaseObjectSource *findObjectSource() const;
    bool isChildOf(BaseObjectSource *source, QFrame *header, const QVariantMap &record) const;
    void removeHeader(int index);
    void setLinkLook(QLabel *label, bool link);

    QPointer<QFrame> mainFrame;
    QPointer<QFrame> headersFrame;
    FlowLayout *headersLayout = nullptr;
    QPointer<QToolButton> headerButton;
    QList<QFrame *> headers;
    QPointer<BaseObjectSource> objectSource;
};

class ZVMETAGUI_EXPORT SubsystemNavigationBarCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    SubsystemNavigationBarCreator();
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
