#pragma once

#include "fieldedits/fieldedit.h"

#include <QAbstractAnimation>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

class QDialog;
class QFileSystemWatcher;

// A picture stored in the field as the Base64 text of its PNG encoding (an
// empty text: no picture, the default image shows). A preview field X and a
// full field "X_полная" of one form pass pictures to each other; the
// preview keeps at most 200 pixels on its longer side.
class ZVMETAGUI_EXPORT FieldImageEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldImageEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldImageEdit() override;

    QWidget *widget() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

    virtual void setPixmap(const QPixmap &pixmap, bool isEmpty, bool notify);
    virtual void setButtonsVisible(bool visible);

    QPixmap getPixmap() const { return picture; }
    QPixmap getPreviewPixmap() const;
    bool isEmpty() const { return empty; }
    QLabel *imageLabel() const { return image.data(); }
    QLabel *maskLabel() const { return mask.data(); }
    QFrame *buttonColumn() const { return buttonsFrame.data(); }
    QToolButton *button(const QString &objectName) const;
    void findLinkedImageEdits();
    // Shows this editor's own stored value and keeps it as stored (a preview
    // whose full field could not read its picture).
    void showOwnValue();
    // Reads the full-size picture of the record named by the field's
    // "fieldEditProperties" ("tableMetaAlias", "fullImageFieldMetaAlias",
    // "recordId"), once; silent when any of it is missing.
    void fillFullPixmap();
    QPixmap getFullPixmap() const { return fullPicture; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The viewer while it is open, and its picture label.
    QDialog *getViewer() const { return viewer.data(); }
    QLabel *getViewerLabel() const { return viewLabel.data(); }

public slots:
    virtual void viewButtonSlot();
    bool isBigEditor() const override;
    QVariant getProperty(QString name);

protected slots:
    virtual void loadButtonSlot();
    virtual void saveButtonSlot();
    virtual void clearButtonSlot();
    virtual void turnLeftButtonSlot();
    virtual void turnRightButtonSlot();
    virtual void zoomInButtonSlot();
    virtual void zoomOutButtonSlot();
    virtual void sizeButtonSlot();

protected:
    QToolButton *addButton(const QString &objectName, const QString &icon, const QString &toolTip,
                           const char *slot);
    // Shows the picture of the file; a file that gives none (no picture, a
    // cut one, one past the bounds, none at all) leaves the picture as it
    // is and answers false, saying so when tell is set.
    bool loadFile(const QString &fileName, bool tell);
    void turn(int degrees);
    // Places the viewer's picture: centred where it is smaller than the
    // window, otherwise kept over the whole window.
    void placeViewerLabel(const QPoint &shift = QPoint());
    void zoomViewer(double factor);
    // Fades the mask and slides the button column in (entering the
    // picture) or out (leaving it).
    void animateHover(bool entering);
    // Slides the button bar to a width in that many milliseconds.
    void animationImageButtonsGeometry(int width, int duration);
    // Lays the buttons into the bar's column, top to bottom.
    void placeButtons(const QList<QToolButton *> &buttons);

    QPixmap picture;
    QPixmap fullPicture;
    QPointer<FieldImageEdit> previewPartner;
    QPointer<FieldImageEdit> fullPartner;
    QPointer<QFrame> frame;
    QPointer<QLabel> image;
    QPointer<QFrame> buttonsFrame;
    QPointer<QLabel> mask;
    bool empty = false;
    // The stored value kept as it is: a picture this editor cannot read
    // (it shows the default image), or a preview's own picture while its
    // full field reads none; cleared when the user gives a picture.
    QString refusedValue;
    bool fullPixmapPending = true;
    QPointer<QDialog> viewer;
    QPointer<QAbstractAnimation> slide;
    QPointer<QLabel> viewLabel;
    QPointer<QLabel> shadowLabel;
    QPointer<QLabel> whiteLabel;
    QPoint dragStart;
    bool dragging = false;
};

// An image that can also be handed to the system's image program: the
// picture is written to "image<uuid>.png" in the temporary directory and
// read back when that file changes.
class ZVMETAGUI_EXPORT FieldImagePlusEdit : public FieldImageEdit
{
    Q_OBJECT

public:
    FieldImagePlusEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);

    QString temporaryFile() const { return tmpFilePath; }

private slots:
    void editButtonSlot();
    void editLoadButtonSlot();
    void loadButtonSlot() override;

private:
    QString tmpFilePath;
    QPointer<QFileSystemWatcher> watcher;
};
