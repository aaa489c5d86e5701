/*
 * Shows a base64 PNG value as a picture with a bar of buttons that slides out on hover, and lets
 * the user load, export, clear, view, zoom and turn it. setField decodes the text, setPixmap puts
 * a picture in place, and getField encodes it again. Editors whose aliases differ by a suffix are
 * linked as preview and full picture, and a user's change in one is passed to the other. A value
 * that cannot be decoded is kept in refusedValue and given back unchanged until the user supplies
 * a picture. The second class sends the picture through a temporary file to an external program
 * and loads it again when that file changes.
 */
#include "fieldedits/fieldimageedit.h"

#include "objects/objectwidget.h"

#include "boundedimage.h"
#include "filewriter.h"
#include "guihelper.h"
#include "log.h"
#include "objecthelper.h"
#include "objectdataunit.h"
#include "objectdatahelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTransform>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Links two fields by alias: "Фото" is the preview of "Фото_полная". The literal is read with
// fromUtf8, so the file must stay in UTF-8.
const char *const fullSuffix = "_полная";
// Shared by the label, the veil, the height of the button bar, the scaling and the viewer's window
// size; changing it changes them together, and also the size at which previews are stored.
const int previewSide = 200;

// A null pixmap cannot be saved, so the buffer stays empty and the result is an empty text.
QString toBase64Png(const QPixmap &pixmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Gives a null pixmap when there is no systemUtils or no path, so callers test isNull before they
// style or turn the picture.
QPixmap defaultImage()
{
    const QString path = systemUtils ? systemUtils->getImage(QStringLiteral("default_image")) : QString();
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

// The mean brightness of the pixels that are not (nearly) transparent, or
// -1 when there are none.
int brightness(const QPixmap &pixmap)
{
    // This format has 32 bits per pixel with unmultiplied colours, which is what makes the cast of
    // a row to QRgb below valid.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // A 32-bit sum would overflow on large bright pictures: 4000 by 3000 white pixels add up to
    // about three thousand million.
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) <= 10)
                continue;
            // The weights add up to 1, so the result stays within 0 to 255. Pure green gives 182
            // and pure red 54, with fractions cut off.
            sum += int(0.212655 * qRed(line[x]) + 0.715158 * qGreen(line[x]) + 0.072187 * qBlue(line[x]));
            ++count;
        }
    }
    // The -1 for a wholly transparent picture also avoids a division by zero; it lies below the
    // limit of 200 in setPixmap, so such a picture gets the ordinary style.
    return count ? int(sum / count) : -1;
}

} // namespace

FieldImageEdit::FieldImageEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldImageEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fieldImageFrame"));
    // Hover and clicks on the frame are handled in eventFilter.
    frame->installEventFilter(this);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    image = new QLabel(frame);
    image->setObjectName(QStringLiteral("fieldImageLabel"));
    image->setFixedSize(previewSide, previewSide);
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    // A dark veil over the picture while the pointer is on it.
    mask = new QLabel(image);
    mask->setObjectName(QStringLiteral("fieldImageLabelMask"));
    mask->setGeometry(0, 0, previewSide, previewSide);
    mask->setStyleSheet(QStringLiteral("background: rgb(30, 30, 30);"));
    // Without this the veil, which covers the whole label, would be the target of the mouse events
    // meant for the picture.
    mask->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The veil is always there and merely starts fully transparent; animateHover fades this
    // effect, which it finds again through the mask.
    auto *veil = new QGraphicsOpacityEffect(mask);
    veil->setOpacity(0);
    mask->setGraphicsEffect(veil);
    // The button bar beside the preview (x 200, as high as the preview):
    // one column of buttons, view at the top, load at the bottom.
    buttonsFrame = new QFrame(frame);
    buttonsFrame->setObjectName(QStringLiteral("buttonsImageFrame"));
    buttonsFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    buttonsFrame->setFixedHeight(previewSide);
    auto *grid = new QGridLayout(buttonsFrame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // addButton makes a button but gives it no place, so the order of these four calls does not
    // matter; placeButtons sets the column.
    QToolButton *clear = addButton(QStringLiteral("clearImageButton"), QStringLiteral("editor/image_clear"),
                                   QStringLiteral("Очистить"), SLOT(clearButtonSlot()));
    QToolButton *load = addButton(QStringLiteral("loadImageButton"), QStringLiteral("editor/image_load"),
                                  QStringLiteral("Загрузить"), SLOT(loadButtonSlot()));
    QToolButton *save = addButton(QStringLiteral("saveImageButton"), QStringLiteral("editor/image_save"),
                                  QStringLiteral("Экспорт"), SLOT(saveButtonSlot()));
    QToolButton *view = addButton(QStringLiteral("viewImageButton"), QStringLiteral("editor/image_view"),
                                  QStringLiteral("Просмотр"), SLOT(viewButtonSlot()));
    placeButtons({view, clear, save, load});
    layout->addWidget(buttonsFrame);
    layout->addStretch();
    // Named with its class, so the base version runs and no override is called during
    // construction.
    FieldEdit::setReadOnly(!getEditable());
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("fieldImageEdit"));
    // No picture until the field gives one: the default image, and no
    // change reported.
    empty = true;
    // Assigned directly because setPixmap would end in setChanged(true).
    picture = defaultImage();
    image->setPixmap(getPreviewPixmap());
    // Starts with the bar collapsed; a duration of 1 skips the animation.
    animationImageButtonsGeometry(0, 1);
}

FieldImageEdit::~FieldImageEdit()
{
    // Takes the labels, the bar and the buttons along as children. The pointer is null when the
    // parent has deleted the frame first.
    delete frame.data();
}

// Returns the button unplaced. With a null slot the caller makes the connection itself, as
// FieldImagePlusEdit does for its two buttons.
QToolButton *FieldImageEdit::addButton(const QString &objectName, const QString &icon, const QString &toolTip,
                                       const char *slot)
{
    auto *tool = new QToolButton(buttonsFrame);
    tool->setObjectName(objectName);
    tool->setToolTip(toolTip);
    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tool->setAutoRaise(true);
    tool->setCursor(Qt::ArrowCursor);
    if (styleHelper)
        styleHelper->setObjectIcon(tool, icon);
    if (slot)
        connect(tool, SIGNAL(clicked()), this, slot);
    return tool;
}

// The column from top to bottom: the first button at the top, the last at
// the bottom, the others centred in their rows.
void FieldImageEdit::placeButtons(const QList<QToolButton *> &buttons)
{
    auto *grid = qobject_cast<QGridLayout *>(buttonsFrame->layout());
    if (!grid)
        return;
    // Removing a widget from a layout does not delete it, so the subclass can call this again with
    // the four existing buttons and its own two, and the rows are laid out anew.
    for (QToolButton *tool : buttons)
        grid->removeWidget(tool);
    for (int row = 0; row < buttons.size(); ++row) {
        Qt::Alignment alignment = Qt::AlignCenter;
        if (row == 0)
            alignment = Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter;
        else if (row == buttons.size() - 1)
            alignment = Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter;
        grid->addWidget(buttons.at(row), row, 0, alignment);
    }
}

// Slides the button bar to a width; the frame's layout keeps it at the
// preview's right edge and as high as the preview. A short duration (the
// collapse of a new picture) takes the width at once.
void FieldImageEdit::animationImageButtonsGeometry(int width, int duration)
{
    if (!buttonsFrame)
        return;
    // Stops the running slide first, as two groups would otherwise set the same widths against
    // each other.
    if (slide)
        slide->stop();
    if (duration <= 1) {
        // Equal minimum and maximum fix the width, since the layout then has no room to choose.
        buttonsFrame->setMinimumWidth(width);
        buttonsFrame->setMaximumWidth(width);
        return;
    }
    auto *group = new QParallelAnimationGroup(buttonsFrame);
    for (const char *bound : {"minimumWidth", "maximumWidth"}) {
        auto *animation = new QPropertyAnimation(buttonsFrame, bound, group);
        animation->setDuration(duration);
        // Both bounds start from the present maximum, so a slide that is interrupted goes on from
        // where it stands: a bar stopped at 20 on its way to 36 closes from 20 to 0.
        animation->setStartValue(buttonsFrame->maximumWidth());
        animation->setEndValue(width);
        group->addAnimation(animation);
    }
    slide = group;
    // The group deletes itself when it ends or is stopped, so it must not be deleted elsewhere.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QToolButton *FieldImageEdit::button(const QString &objectName) const
{
    // Searches all descendants of the frame by object name; null for an unknown name or once the
    // frame is gone.
    return frame ? frame->findChild<QToolButton *>(objectName) : nullptr;
}

QWidget *FieldImageEdit::widget() const
{
    return frame.data();
}

bool FieldImageEdit::isBigEditor() const
{
    return true;
}

QVariant FieldImageEdit::getProperty(QString name)
{
    // Both sizes are those of the picture held, not of the scaled preview. For an empty field they
    // are the default image's; an unknown name gives an invalid QVariant.
    if (name == QLatin1String("height"))
        return picture.height();
    if (name == QLatin1String("width"))
        return picture.width();
    return QVariant();
}

QPixmap FieldImageEdit::getPreviewPixmap() const
{
    // Small pictures are never enlarged, and a null pixmap, 0 by 0, is returned here as it is.
    if (picture.height() <= previewSide && picture.width() <= previewSide)
        return picture;
    // The longer side becomes 200 and the other follows: 800 by 400 gives 200 by 100, and 400 by
    // 800 gives 100 by 200.
    return picture.height() > picture.width() ? picture.scaledToHeight(previewSide, Qt::SmoothTransformation)
                                              : picture.scaledToWidth(previewSide, Qt::SmoothTransformation);
}

// Called from each setField, so a partner that was not there the first time is looked for again,
// while one already found is kept.
void FieldImageEdit::findLinkedImageEdits()
{
    if (!rootWidget)
        return;
    const QList<FieldEdit *> edits = FieldEdit::toFieldEdits(rootWidget->getFieldEdits());
    // Stops at the first editor with the wanted alias. If that one is not an image editor the cast
    // gives null and the field stays unlinked.
    auto byAlias = [&edits](const QString &wanted) -> FieldImageEdit * {
        for (FieldEdit *edit : edits)
            if (edit && edit->getFieldMetaAlias() == wanted)
                return qobject_cast<FieldImageEdit *>(edit);
        return nullptr;
    };
    const QString alias = fieldInfo.fieldMetaAlias;
    const QString suffix = QString::fromUtf8(fullSuffix);
    // Only an alias that carries the suffix has a preview to look for.
    if (!previewPartner && alias.endsWith(suffix)) {
        QString previewAlias = alias;
        previewAlias.remove(suffix);
        previewPartner = byAlias(previewAlias);
    }
    if (!fullPartner)
        fullPartner = byAlias(alias + suffix);
    // An editor linked to itself would set its own picture twice, and getField would take it for a
    // preview and store the scaled picture.
    if (previewPartner == this)
        previewPartner = nullptr;
    if (fullPartner == this)
        fullPartner = nullptr;
}

// Replaces the picture for this editor and, when notify is set, for its partners. notify stands
// for an action of the user; the partners are called with it off, so two linked editors do not
// call each other endlessly. With isEmpty the default image is shown while getField reports an
// empty value.
void FieldImageEdit::setPixmap(const QPixmap &pixmap, bool isEmpty, bool notify)
{
    empty = isEmpty;
    picture = isEmpty ? defaultImage() : pixmap;
    // Kept when notify is off, because setField and showOwnValue fill refusedValue just before
    // they call here.
    if (notify)
        refusedValue.clear();
    if (notify) {
        // The user's picture replaces what the partners kept as stored.
        if (previewPartner) {
            previewPartner->refusedValue.clear();
            previewPartner->setPixmap(picture, isEmpty, false);
        }
        if (fullPartner) {
            fullPartner->refusedValue.clear();
            fullPartner->setPixmap(picture, isEmpty, false);
        }
    }
    if (!picture.isNull() && styleHelper)
        styleHelper->setStyleSheet(frame, brightness(picture) > 200 ? QStringLiteral("fieldImageEditWhite")
                                                                    : QStringLiteral("fieldImageEdit"));
    if (!picture.isNull())
        animationImageButtonsGeometry(0, 1);
    image->setPixmap(getPreviewPixmap());
    setChanged(true);
}

void FieldImageEdit::setButtonsVisible(bool)
{
}

void FieldImageEdit::setField(FieldInfo _fieldInfo)
{
    // The base class stores the field first; the lookup of partners and the decoding below read
    // fieldInfo.
    FieldEdit::setField(_fieldInfo);
    findLinkedImageEdits();
    const QString text = fieldInfo.currentValue.toString();
    QPixmap pixmap;
    BoundedImage::Status status = BoundedImage::Status::Empty;
    if (!text.isEmpty())
        pixmap = QPixmap::fromImage(BoundedImage::read(QByteArray::fromBase64(text.toLatin1()), "PNG", &status));
    // A picture past the bounds is not decoded, and one that is no PNG this
    // editor reads (a JPEG of another program, damaged bytes) does not
    // decode: the default image shows, and the value stays as stored until
    // the user gives another picture.
    const bool unread = !text.isEmpty() && (status == BoundedImage::Status::TooLarge || pixmap.isNull());
    // A readable value clears what an earlier record left here, otherwise getField would return
    // the old record's text.
    refusedValue = unread ? text : QString();
    if (!refusedValue.isEmpty())
        pixmap = defaultImage();
    // A preview takes its picture from its full field; a full field that
    // could not read its own has none to give (the default image it shows
    // would be stored over the preview's value by the next save), so the
    // preview shows and keeps its own.
    if (!fullPartner)
        setPixmap(pixmap, text.isEmpty(), false);
    else if (!fullPartner->refusedValue.isEmpty())
        showOwnValue();
    // The result does not depend on which linked field is set first. If the full field is refused
    // later, it calls showOwnValue on the preview here; if it was refused earlier, the preview's
    // own setField has done so above. A full field that reads well gives its picture to the
    // preview.
    if (previewPartner) {
        if (refusedValue.isEmpty())
            previewPartner->setPixmap(pixmap, text.isEmpty(), false);
        else
            previewPartner->showOwnValue();
    }
}

// Lets a preview stand on its own stored value when its full field could not be read.
void FieldImageEdit::showOwnValue()
{
    const QString text = fieldInfo.currentValue.toString();
    QPixmap pixmap;
    BoundedImage::Status status = BoundedImage::Status::Empty;
    if (!text.isEmpty())
        pixmap = QPixmap::fromImage(BoundedImage::read(QByteArray::fromBase64(text.toLatin1()), "PNG", &status));
    if (!text.isEmpty() && (status == BoundedImage::Status::TooLarge || pixmap.isNull()))
        pixmap = defaultImage();
    // Kept even if the text decoded well, so that getField returns the stored text exactly and
    // does not encode the picture again. An empty text leaves nothing to keep.
    refusedValue = text;
    // With notify off the line above survives and the unreadable full field is left alone.
    setPixmap(pixmap, text.isEmpty(), false);
}

FieldInfo FieldImageEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    // An editor with a full partner stores the scaled picture, one without stores it whole: a
    // picture of 1000 by 500 is saved as 200 by 100 in the preview field. The default image on
    // screen is not stored for an empty field.
    field.currentValue = empty ? QString(QLatin1String("")) : toBase64Png(fullPartner ? getPreviewPixmap() : picture);
    // A refused value takes precedence over the default image that is shown in its place.
    if (!refusedValue.isEmpty() && !empty)
        field.currentValue = refusedValue;
    field.currentView = QString();
    field.checkAndSetValid(alwaysValid);
    return field;
}

// Reads a file into the field as a change by the user. On failure it returns false and leaves the
// picture alone; the log entry is written in any case, the message only if tell is set.
bool FieldImageEdit::loadFile(const QString &fileName, bool tell)
{
    // A file that gives no picture cleared the field's picture and the
    // save stored none.
    BoundedImage::Status status = BoundedImage::Status::Read;
    const QImage image = BoundedImage::readFile(fileName, &status);
    // Both are tested, so a read that reports success but gives no image is refused too.
    if (status != BoundedImage::Status::Read || image.isNull()) {
        ZV_LOG(Log::ObjectsErrors) << "FieldImageEdit::No picture in" << fileName << int(status);
        if (tell && systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Изображение не прочитано"), fileName, QString(), QString(),
                                          0, 3);
        return false;
    }
    // notify is on, so a refused value is dropped and the partners receive the picture.
    setPixmap(QPixmap::fromImage(image), false, true);
    return true;
}

void FieldImageEdit::loadButtonSlot()
{
    const QString dir = systemUtils ? QStringLiteral("%1/images").arg(systemUtils->getLastDir()) : QString();
    const QString fileName = QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("Выберите изображение"), dir,
        QStringLiteral("Файлы изображений (*.png *.svg *.bmp *.gif *.jpg *.jpeg *.pbm *.pgm *.ppm *.tiff *.xbm "
                       "*.xpm);;Все файлы (*)"));
    // Cancelling the dialog ends here, before the last file name or the picture is touched.
    if (fileName.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    if (!loadFile(fileName, true))
        return;
    // The picture held is now the whole one, so the viewer must not fetch the record's full
    // picture in its place.
    fullPixmapPending = false;
    setChanged(true);
}

void FieldImageEdit::saveButtonSlot()
{
    const QString dir = systemUtils ? QStringLiteral("%1/images/image").arg(systemUtils->getLastDir()) : QString();
    const QString fileName = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Выберите файл изображения"), dir,
                                                          QStringLiteral("Файлы изображений (*.png);;Все файлы (*)"));
    if (fileName.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    // Encoded first, then written beside the name and renamed once whole:
    // a picture the disk refuses is told with the system's reason, and an
    // older file stays as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Stands for a failed encoding. The condition below stops at its first failure, so writeFile,
    // which receives the address of this text, is not reached in that case.
    QString error = QStringLiteral("изображение не преобразовано в PNG");
    // Exports the picture held, not the preview on screen, and as PNG whatever extension the user
    // typed.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")
        || !FileWriter::writeFile(fileName, bytes, &error)) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не удалось сохранить изображение"), QString(), error,
                                          QString(), 0, 3);
    }
}

void FieldImageEdit::clearButtonSlot()
{
    // The null pixmap is not shown: isEmpty makes setPixmap take the default image, here and in
    // the partners.
    setPixmap(QPixmap(), true, true);
    fullPixmapPending = false;
    setButtonsVisible(true);
    setChanged(true);
}

// Turns the picture held by a signed angle, clockwise for positive degrees, and passes it on as a
// change by the user, so linked editors turn too.
void FieldImageEdit::turn(int degrees)
{
    if (picture.isNull())
        return;
    setPixmap(picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation), empty, true);
    // The viewer shows the turned picture with its sides swapped.
    if (viewLabel) {
        // The label's size is swapped rather than taken from the picture, which keeps the zoom: a
        // label of 600 by 300 becomes 300 by 600.
        const QSize size = viewLabel->size();
        viewLabel->setPixmap(picture);
        viewLabel->resize(size.height(), size.width());
        placeViewerLabel();
    }
}

void FieldImageEdit::turnLeftButtonSlot()
{
    turn(-90);
}

void FieldImageEdit::turnRightButtonSlot()
{
    turn(90);
}

// Fetches the full picture of a record from another table, described by the field's
// fieldEditProperties. Once fetched it is kept; a failed attempt leaves fullPicture null, so the
// next view tries again.
void FieldImageEdit::fillFullPixmap()
{
    if (!fullPicture.isNull() || !objectHelper || !objectDataHelper)
        return;
    const QVariantMap properties = fieldInfo.properties.value(QStringLiteral("fieldEditProperties")).toMap();
    if (properties.isEmpty())
        return;
    const QString table = properties.value(QStringLiteral("tableMetaAlias")).toString();
    const QString imageField = properties.value(QStringLiteral("fullImageFieldMetaAlias")).toString();
    const quint64 recordId = properties.value(QStringLiteral("recordId")).toULongLong();
    // Table and image field are both needed to build the query.
    if (table.isEmpty() || imageField.isEmpty())
        return;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
        objectHelper->getObjectByAlias(table), ObjectHelper::ObjectInfo(),
        ObjectHelper::ObjectInfo(QStringLiteral("ForFieldImageEdit")));
    if (!unit)
        return;
    // Asks for the one record by its Код and for the image field alone. The id is bound as a
    // parameter, not pasted into the condition.
    unit->refresh(QStringList{QStringLiteral("Код = :id")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("id"), QVariant::fromValue(recordId))},
                  QStringList(), QStringList(), QStringList{imageField}, true);
    // Anything but exactly one row is treated as not found.
    if (unit->getDataItemsCount() != 1 || !guiHelper)
        return;
    fullPicture = QPixmap::fromImage(
        guiHelper->loadImageFromData(unit->getObjectFieldValue(imageField, 0), QStringLiteral("default_image")));
}

void FieldImageEdit::viewButtonSlot()
{
    // An empty field has nothing to view. The second test prevents another viewer while exec below
    // runs its event loop.
    if (empty || viewer)
        return;
    QPixmap shown = picture;
    // If the fetch gives nothing, the viewer falls back on the picture held.
    if (fullPixmapPending) {
        fillFullPixmap();
        if (!fullPicture.isNull())
            shown = fullPicture;
    }
    // The dialog is a child of the image label and could be deleted with it while exec runs; the
    // QPointer then turns null and the delete at the end does nothing.
    QPointer<QDialog> dialog = new QDialog(image, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    viewer = dialog;
    dialog->setObjectName(QStringLiteral("viewDialog"));
    dialog->setWindowTitle(QStringLiteral("Просмотр изображения"));
    dialog->installEventFilter(this);
    auto *layout = new QHBoxLayout(dialog.data());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The picture, its shadow and its white background are placed over the
    // whole window by the event filter; the button column stands over the
    // window's right edge.
    shadowLabel = new QLabel(dialog);
    shadowLabel->setObjectName(QStringLiteral("shadowBackgroundLabelView"));
    shadowLabel->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90);"));
    auto *blur = new QGraphicsBlurEffect(shadowLabel);
    blur->setBlurRadius(25);
    shadowLabel->setGraphicsEffect(blur);
    // Siblings are drawn in the order they are made: shadow, white background, picture, then the
    // buttons on top.
    whiteLabel = new QLabel(dialog);
    whiteLabel->setObjectName(QStringLiteral("whiteBackgroundLabelView"));
    whiteLabel->setStyleSheet(QStringLiteral("background: white;"));
    viewLabel = new QLabel(dialog);
    viewLabel->setObjectName(QStringLiteral("viewImageLabel"));
    // The label scales its pixmap to its own size, so zooming is a plain resize and the pixmap is
    // left as it is. The label is not put into the layout, which would otherwise set its size and
    // place.
    viewLabel->setScaledContents(true);
    viewLabel->installEventFilter(this);
    // Pushes the button column to the right edge.
    layout->addStretch(1);

    auto *buttons = new QFrame(dialog);
    buttons->setObjectName(QStringLiteral("buttonsFrameView"));
    auto *column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Captures by reference, which holds because it is used within this call only.
    auto viewButton = [&](const QString &name, const QString &icon, const QString &toolTip, const char *slot) {
        auto *tool = new QToolButton(buttons);
        tool->setObjectName(name);
        tool->setToolTip(toolTip);
        tool->setText(toolTip);
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setCursor(Qt::ArrowCursor);
        if (styleHelper)
            styleHelper->setObjectIcon(tool, icon);
        connect(tool, SIGNAL(clicked()), this, slot);
        column->addWidget(tool);
        return tool;
    };
    column->addStretch();
    viewButton(QStringLiteral("zoomInButtonView"), QStringLiteral("editor/image_zoom_in_view"), QStringLiteral("Увеличить"),
               SLOT(zoomInButtonSlot()));
    viewButton(QStringLiteral("zoomOutButtonView"), QStringLiteral("editor/image_zoom_out_view"),
               QStringLiteral("Уменьшить"), SLOT(zoomOutButtonSlot()));
    viewButton(QStringLiteral("sizeButtonView"), QStringLiteral("editor/image_original_size_view"),
               QStringLiteral("Размер"), SLOT(sizeButtonSlot()));
    column->addStretch();
    // Hidden when the field is read-only, because turning in the viewer changes the field's
    // picture and not just the view.
    viewButton(QStringLiteral("turnLeftButtonView"), QStringLiteral("editor/image_turn_left"),
               QStringLiteral("Поворот влево"), SLOT(turnLeftButtonSlot()))
        ->setVisible(!readOnly);
    viewButton(QStringLiteral("turnRightButtonView"), QStringLiteral("editor/image_turn_right"),
               QStringLiteral("Поворот вправо"), SLOT(turnRightButtonSlot()))
        ->setVisible(!readOnly);
    layout->addWidget(buttons);

    const QSize desktop = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize()
                                                        : QSize(1920, 1080);
    viewLabel->setPixmap(shown);
    const QSize pictureSize(qMin(shown.width(), desktop.width()), qMin(shown.height(), desktop.height()));
    viewLabel->resize(pictureSize);
    // Clears a drag that the previous viewer may have left unfinished.
    dragging = false;
    dialog->setMinimumSize(200, 200);
    // The window is the picture's size (220 for a side of at most 200).
    const auto windowSide = [](int side, int limit) { return qMin(side <= previewSide ? 220 : side, limit); };
    // With a screen of 1920 by 1080, a picture of 150 by 600 gets a window of 220 by 600: the side
    // of 150 is raised to 220, the other is taken as it is.
    dialog->resize(windowSide(pictureSize.width(), desktop.width()), windowSide(pictureSize.height(), desktop.height()));
    // Blocks until the window is closed; the button slots and the event filter run meanwhile.
    dialog->exec();
    // The labels and buttons of the viewer go with the dialog.
    delete dialog.data();
}

void FieldImageEdit::zoomViewer(double factor)
{
    if (!viewLabel || !viewer)
        return;
    const int width = int(viewLabel->width() * factor);
    const int height = int(viewLabel->height() * factor);
    // The point at the middle of the window stays where it is.
    const QPoint centre = viewer->rect().center();
    // Taken before the resize, since the resize event makes the filter call placeViewerLabel,
    // which may move the label.
    const QPoint from = viewLabel->pos() - centre;
    viewLabel->resize(width, height);
    // With the centre at (300, 200) and the label at (100, 50), the offset is (-200, -150); a
    // factor of 1.5 makes it (-300, -225) and puts the label at (0, -25). placeViewerLabel then
    // corrects the place if a gap would show.
    viewLabel->move(centre + QPoint(int(from.x() * factor), int(from.y() * factor)));
    placeViewerLabel();
}

void FieldImageEdit::zoomInButtonSlot()
{
    if (!viewLabel)
        return;
    // One side under 2000 after the step is enough: 1600 by 900 may grow to 2400 by 1350, while
    // 1500 by 1400 would pass 2000 on both sides and is left alone.
    if (int(viewLabel->width() * 1.5) < 2000 || int(viewLabel->height() * 1.5) < 2000)
        zoomViewer(1.5);
}

void FieldImageEdit::zoomOutButtonSlot()
{
    if (!viewLabel)
        return;
    // One side above 100 after the step is enough: 400 by 150 shrinks to 200 by 75, while 200 by
    // 200 would come to exactly 100 and stays.
    if (int(viewLabel->width() * 0.5) > 100 || int(viewLabel->height() * 0.5) > 100)
        zoomViewer(0.5);
}

void FieldImageEdit::sizeButtonSlot()
{
    if (!viewLabel)
        return;
    const QSize desktop = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize()
                                                        : QSize(1920, 1080);
    // The label's own pixmap is measured first because it may be the fetched full picture, whose
    // size differs from the picture held.
    const QPixmap shown = viewLabel->pixmap(Qt::ReturnByValue);
    const QSize own = shown.isNull() ? picture.size() : shown.size();
    viewLabel->resize(qMin(own.width(), desktop.width()), qMin(own.height(), desktop.height()));
    placeViewerLabel();
}

// Puts the label where it belongs in the window, treating the two axes separately; shift is the
// wish of a drag and is limited by the same rules.
void FieldImageEdit::placeViewerLabel(const QPoint &shift)
{
    if (!viewLabel || !viewer)
        return;
    const QSize area = viewer->size();
    QPoint position = viewLabel->pos() + shift;
    // A label that fits is centred and cannot be shifted. A wider one may move only as far as its
    // edges: 900 in a window of 600 allows x from -300 to 0, so no gap opens on either side.
    if (viewLabel->width() <= area.width())
        position.setX((area.width() - viewLabel->width()) / 2);
    else
        position.setX(qBound(area.width() - viewLabel->width(), position.x(), 0));
    if (viewLabel->height() <= area.height())
        position.setY((area.height() - viewLabel->height()) / 2);
    else
        position.setY(qBound(area.height() - viewLabel->height(), position.y(), 0));
    // Leaves out a move to the same place.
    if (position != viewLabel->pos())
        viewLabel->move(position);
}

void FieldImageEdit::animateHover(bool entering)
{
    if (!mask || !buttonsFrame)
        return;
    if (auto *veil = qobject_cast<QGraphicsOpacityEffect *>(mask->graphicsEffect())) {
        auto *fade = new QPropertyAnimation(veil, "opacity", veil);
        fade->setDuration(300);
        // Starts from the present opacity, so leaving in the middle of a fade does not make the
        // veil jump.
        fade->setStartValue(veil->opacity());
        fade->setEndValue(entering ? 0.2 : 0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The bar opens to 36 pixels; 200 milliseconds is above the limit of 1 that would set the
    // width at once.
    animationImageButtonsGeometry(entering ? 36 : 0, 200);
}

bool FieldImageEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frame) {
        switch (event->type()) {
        // A press on the picture arrives here because a plain QLabel does not accept it and Qt
        // passes it to the parent; the tool buttons accept their own. The call returns when the
        // viewer is closed.
        case QEvent::MouseButtonPress:
            viewButtonSlot();
            break;
        case QEvent::Enter:
            setButtonsVisible(true);
            animateHover(true);
            break;
        case QEvent::Leave:
            // A disabled mask keeps the veil and the bar as they are.
            if (mask && mask->isEnabled()) {
                setButtonsVisible(false);
                if (image)
                    image->setPixmap(getPreviewPixmap());
                animateHover(false);
            }
            break;
        default:
            break;
        }
        return FieldEdit::eventFilter(watched, event);
    }
    if (viewer && watched == viewer && event->type() == QEvent::Wheel) {
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() < 1)
            zoomOutButtonSlot();
        else
            zoomInButtonSlot();
        // Consumed, so the wheel does nothing else in the window.
        return true;
    }
    // Not consumed: the dialog still has to lay out its button column for the new size.
    if (viewer && watched == viewer && event->type() == QEvent::Resize)
        placeViewerLabel();
    if (viewLabel && watched == viewLabel) {
        switch (event->type()) {
        case QEvent::Resize:
            // During a drag the mouse handler places the label itself.
            if (!dragging)
                placeViewerLabel();
            break;
        case QEvent::Move:
            // Shadow and background follow the label on its move event; the shadow reaches 10
            // pixels further on each side.
            if (shadowLabel)
                shadowLabel->setGeometry(viewLabel->geometry().adjusted(-10, -10, 10, 10));
            if (whiteLabel)
                whiteLabel->setGeometry(viewLabel->geometry());
            break;
        case QEvent::MouseButtonPress:
            // A drag starts only if the label is larger than the window on at least one side;
            // otherwise there is nothing to shift.
            if (viewer && (viewLabel->width() > viewer->width() || viewLabel->height() > viewer->height())) {
                dragging = true;
                dragStart = static_cast<QMouseEvent *>(event)->pos();
                viewLabel->setCursor(Qt::ClosedHandCursor);
            }
            break;
        case QEvent::MouseMove:
            // Both points are in the label's coordinates and the label moves with the pointer, so
            // the difference is the shift still to make. Grabbed at (50, 40) with the pointer now
            // at (60, 45), it moves by (10, 5), which brings the pointer back to (50, 40) on the
            // label.
            if (dragging)
                placeViewerLabel(static_cast<QMouseEvent *>(event)->pos() - dragStart);
            break;
        case QEvent::MouseButtonRelease:
            if (dragging) {
                dragging = false;
                viewLabel->setCursor(Qt::ArrowCursor);
            }
            break;
        default:
            break;
        }
    }
    return FieldEdit::eventFilter(watched, event);
}

// ---- FieldImagePlusEdit -----------------------------------------------------------------------

FieldImagePlusEdit::FieldImagePlusEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldImageEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldImagePlusEdit"));
    // The null slot leaves the connection to the line after it. The base constructor has already
    // placed its four buttons, so the whole column is laid out again below.
    QToolButton *edit = addButton(QStringLiteral("editImageButton"), QStringLiteral("editor/image_edit"),
                                  QStringLiteral("Редактировать"), nullptr);
    connect(edit, &QToolButton::clicked, this, &FieldImagePlusEdit::editButtonSlot);
    QToolButton *editLoad =
        addButton(QStringLiteral("editLoadImageButton"), QStringLiteral("editor/image_load_edited"),
                  QStringLiteral("Загрузить отредактированное изображение"), nullptr);
    connect(editLoad, &QToolButton::clicked, this, &FieldImagePlusEdit::editLoadButtonSlot);
    // There is no file to load until editButtonSlot has written one.
    editLoad->setEnabled(false);
    // The column: view, edit, edit-load, clear, export, load.
    placeButtons({button(QStringLiteral("viewImageButton")), edit, editLoad, button(QStringLiteral("clearImageButton")),
                  button(QStringLiteral("saveImageButton")), button(QStringLiteral("loadImageButton"))});
}

// Writes the picture to a temporary file, watches that file and opens it in the program the system
// uses for it. Changes come back through editLoadButtonSlot.
void FieldImagePlusEdit::editButtonSlot()
{
    // The name is made once and used again for later edits; the UUID keeps two editors from
    // sharing a file.
    if (tmpFilePath.isEmpty()) {
        const QString dir = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
        QDir().mkpath(dir);
        tmpFilePath = QStringLiteral("%1/image%2.png").arg(dir, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // The picture whole in the private directory before the editor opens it:
    // a disk that refuses it is told, and no cut picture is opened.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QString error = QStringLiteral("изображение не преобразовано в PNG");
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")
        || !FileWriter::writeFile(tmpFilePath, bytes, &error, FileWriter::Private)) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не удалось сохранить изображение"), QString(), error,
                                          QString(), 0, 3);
        // Leaves before the old watcher is touched, so an earlier edit can still be loaded.
        return;
    }
    // The watcher is renewed after the write, so the new one starts from the finished file.
    delete watcher.data();
    watcher = new QFileSystemWatcher(QStringList{tmpFilePath}, this);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &FieldImagePlusEdit::editLoadButtonSlot);
    QDesktopServices::openUrl(QUrl::fromLocalFile(tmpFilePath));
    if (QToolButton *editLoad = button(QStringLiteral("editLoadImageButton")))
        editLoad->setEnabled(true);
}

// Reached from the button and from the watcher, which sender() tells apart: a failed read is shown
// to the user unless the watcher caused it.
void FieldImagePlusEdit::editLoadButtonSlot()
{
    if (tmpFilePath.isEmpty())
        return;
    // An editor that writes a new file in place of the old one ends the
    // watch: watch the path again.
    if (watcher && !watcher->files().contains(tmpFilePath) && QFileInfo::exists(tmpFilePath))
        watcher->addPath(tmpFilePath);
    // The watcher reports the file removed or cut while the program writes
    // it: the picture stays until a whole one comes; the button says it.
    if (!loadFile(tmpFilePath, !watcher || sender() != watcher))
        return;
    setChanged(true);
}

void FieldImagePlusEdit::loadButtonSlot()
{
    // The base slot clears fullPixmapPending after a successful load. The earlier value is put
    // back, so the viewer goes on asking for the record's full picture if it did so before.
    const bool pending = fullPixmapPending;
    FieldImageEdit::loadButtonSlot();
    fullPixmapPending = pending;
}
