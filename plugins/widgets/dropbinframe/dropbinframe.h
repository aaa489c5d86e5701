#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QFrame>
#include <QPointer>

class QHBoxLayout;
class QLabel;

// The visible box of the drop bin: a bin image and the caption "Корзина".
// It follows the pointer over the form's root widget (redder towards the
// bottom of the form, lit while the pointer is over it) and reports a
// release over it.
class TrashBoxFrame : public QFrame
{
    Q_OBJECT

public:
    TrashBoxFrame();
    ~TrashBoxFrame() override;

    void applyStyle();
    // The not-selected background for a pointer at y of the root widget.
    void followPointer(int y);
    void setRootWidget(QWidget *widget) { rootWidget = widget; }
    void setImage(const QString &imageName);
    void setText(const QString &text);
    void setBackgrounds(const QString &notSelected, const QString &selected);
    QString getNotSelectedBackground() const { return notSelectedBackground; }
    QString getSelectedBackground() const { return selectedBackground; }

    static QString pointerColourName(int y, int height);

signals:
    void mouseReleaseOnTrashBox();
    void enterOnTrashBox();
    void leaveFromTrashBox();

public slots:
    void eventFilteredFromRootDropBinFrameWidget(QObject *obj, QEvent *event);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setSelected(bool selected);
    bool containsRootPoint(const QPoint &rootPoint) const;

    QString notSelectedBackground;
    QString selectedBackground;
    QPointer<QWidget> rootWidget;
    QHBoxLayout *boxLayout = nullptr;
    QLabel *imageLabel = nullptr;
    QLabel *textLabel = nullptr;
};

class DropBinFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit DropBinFrame(const ObjectPropertyList &properties);
    ~DropBinFrame() override;

signals:
    void mouseReleaseOnTrashBox();
    void enterOnTrashBox();
    void leaveFromTrashBox();

public slots:
    void trashBoxVisibleChanged(bool isVisible);
    void changeTrashBoxImage(QString imageName);
    void changeTrashBoxText(QString text);
    void changeTrashBoxBackgrounds(QString notSelectedBackground, QString selectedBackground);
    QWidget *getWidget() const override;
    void destructWidget() override;
    void refreshWidget() override;

private:
    QPointer<TrashBoxFrame> box;
};

class DropBinFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.DropBinFrameCreator" FILE "dropbinframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    DropBinFrameCreator();

    // Overrides only: the creator adds no methods of its own.
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
