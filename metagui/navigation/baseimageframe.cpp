// The image frame: theme images, GIF animations and stored PNG data in a label.
#include "navigation/baseimageframe.h"

#include "containers/containers_p.h"
#include "objects/objects_p.h"

#include "guihelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QBitmap>
#include <QEventLoop>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImage>
#include <QList>
#include <QLabel>
#include <QMovie>

using zvcontainers::addValueProperty;
using zvcontainers::choice;
using zvobjects::codecText;

namespace {

// Shows a picture in a label, either a still pixmap or a running movie. Stored data goes through
// showStoredImage, which decodes and scales it and keeps the result in a cache shared by the
// frames. Named pictures go through setImage or setGifImage, which ask systemUtils for a path.
// Still pictures end in setPixmap, where the alpha mask is applied, while a movie is handed to the
// label directly. One movie at most is owned at a time, and deleteMovie runs before another is
// made. Scaling, mask and loop settings are read when a picture is shown, so they must be set
// first.
const zvcontainers::CreatorPlace imageFramePlace(true, 7, &zvcontainers::makeCreator<BaseImageFrameCreator>);

struct Decoded
{
    QString data;
    QImage image;
};

QList<Decoded> &decodedPictures()
{
    static QList<Decoded> pictures;
    return pictures;
}

// Looks for the text among the pictures handed to keepDecoded before asking guiHelper to decode
// it. Empty text skips the search, since keepDecoded stores no empty key. Without guiHelper the
// result is a null pixmap, even for a picture already kept.
QPixmap imageFromData(const QVariant &data)
{
    if (!guiHelper)
        return QPixmap();
    const QString text = data.toString();
    if (!text.isEmpty()) {
        for (const Decoded &picture : qAsConst(decodedPictures())) {
            if (picture.data == text)
                return QPixmap::fromImage(picture.image);
        }
    }
    return QPixmap::fromImage(guiHelper->loadImageFromData(data, QStringLiteral("default_image")));
}

} // namespace

void BaseImageFrame::keepDecoded(const QString &data, const QImage &image)
{
    if (data.isEmpty() || image.isNull())
        return;
    QList<Decoded> &pictures = decodedPictures();
    // A known key only moves to the front and its stored image stays, so the image passed in is
    // ignored. The front is the newest entry, so adding a 33rd picture drops the one at the back.
    for (int i = 0; i < pictures.size(); ++i) {
        if (pictures.at(i).data == data) {
            pictures.move(i, 0);
            return;
        }
    }
    pictures.prepend(Decoded{data, image});
    while (pictures.size() > 32)
        pictures.removeLast();
}

// Unknown or empty text gives IgnoreAspectRatio, the same value the member starts with. The
// spellings must match those of scalingTypeText, or a value written by getProperties would not
// read back.
Qt::AspectRatioMode BaseImageFrame::scalingTypeFromText(const QString &text)
{
    if (text == QLatin1String("KeepAspectRatio"))
        return Qt::KeepAspectRatio;
    if (text == QLatin1String("KeepAspectRatioByExpanding"))
        return Qt::KeepAspectRatioByExpanding;
    return Qt::IgnoreAspectRatio;
}

QString BaseImageFrame::scalingTypeText(Qt::AspectRatioMode mode)
{
    switch (mode) {
    case Qt::KeepAspectRatio: return QStringLiteral("KeepAspectRatio");
    case Qt::KeepAspectRatioByExpanding: return QStringLiteral("KeepAspectRatioByExpanding");
    default: return QStringLiteral("IgnoreAspectRatio");
    }
}

BaseImageFrame::BaseImageFrame(const ObjectPropertyList &properties)
    : BaseLabel(ObjectPropertyList())
{
    Q_UNUSED(imageFramePlace)
    setObjectName(QStringLiteral("BaseImageFrame"));
    label->setObjectName(QStringLiteral("imageLabel"));
    label->setScaledContents(true);
    label->setToolTip(QString());
    label->setText(QString());
    // The base class gets an empty list, because virtual calls made during its construction would
    // not reach this class's overrides. The real list is applied here, once the members and the
    // label have their defaults.
    setProperties(properties);
}

BaseImageFrame::~BaseImageFrame()
{
    // The movie is created without a parent, so nothing else deletes it.
    deleteMovie();
}

QString BaseImageFrame::getObjectClassAlias() const
{
    return codecText("Изображение");
}

// Reports current state: the object name and tooltip are read from the label itself, the rest from
// members. The defaults given here for scaling, looping and the flags equal the member
// initialisers in the header, so keep both in step.
ObjectPropertyList BaseImageFrame::getProperties() const
{
    ObjectPropertyList list = BaseLabel::getProperties();
    const QString group = codecText("Изображение");
    addValueProperty(this, list, "baseImageFrameLabelObjectName", label ? label->objectName() : QString(),
                     "Имя класса картинки", QStringLiteral("imageLabel"), group, "string");
    addValueProperty(this, list, "tooltip", label ? label->toolTip() : QString(), "Подсказка картинки", QString(),
                     group, "string");
    addValueProperty(this, list, "frameImage", frameImage, "Изображение", QVariant(), group, "image");
    addValueProperty(this, list, "imagePath", imagePath, "Путь к картинке", QString(), group, "string");
    addValueProperty(this, list, "isImageIsGif", isImageIsGif, "Картинка анимирована", false, group, "bool");
    addValueProperty(this, list, "isGifCircled", isGifCircled, "Зациклить анимацию", true, group, "bool");
    addValueProperty(this, list, "scalingType", scalingTypeText(scalingType), "Тип масштабирования",
                     QStringLiteral("IgnoreAspectRatio"), group, "list",
                     {choice("IgnoreAspectRatio", "Игнорировать пропорции"),
                      choice("KeepAspectRatio", "Сохранять пропорции"),
                      choice("KeepAspectRatioByExpanding", "Сохранять пропорции, расширяя изображение")});
    addValueProperty(this, list, "baseImageFrameIsAlphaChannelMask", isAlphaChannelMask,
                     "Накладывать маску альфа канала", false, group, "bool");
    addValueProperty(this, list, "baseImageFrameAlphaChannelMaskName", alphaChannelMaskName,
                     "Путь к маске альфа канала", QString(), group, "string");
    return list;
}

void BaseImageFrame::showStoredImage(int width, int height)
{
    // The panels' tiles repeat a few pictures (one per kind of element) at
    // one size: each is decoded and scaled once, the pixmaps shared. The
    // theme is part of the key (a picture past the bounds shows the theme's
    // default); the cache goes with the application.
    static QHash<QString, QPixmap> made;
    static const bool cleared = [] {
        // Pixmaps must not outlive the GUI application, while a function static would be destroyed
        // only after main returns. The post routine empties the cache when the application object
        // is destroyed, and the static flag registers it just once.
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    Q_UNUSED(cleared)
    const QString key = (systemUtils ? systemUtils->getTheme() : QString()) + QLatin1Char('\n')
                        + QString::number(width) + QLatin1Char('x') + QString::number(height) + QLatin1Char('/')
                        + QString::number(int(scalingType)) + QLatin1Char('\n') + frameImage.toString();
    // With IgnoreAspectRatio, whose value is 0, a 40 by 30 frame has 40x30/0 between the theme and
    // the picture data. Anything new that changes the decoded or scaled pixmap has to join this
    // key.
    const auto found = made.constFind(key);
    if (found != made.constEnd()) {
        QPixmap shared = found.value();  // a mask set on it detaches the copy
        setPixmap(shared);
        return;
    }
    QPixmap pixmap = imageFromData(frameImage);
    // The mode decides the resulting size: a 100 by 50 picture asked for at 40 by 40 becomes 40 by
    // 40 when proportions are ignored, 40 by 20 when kept, and 80 by 40 when expanding.
    if (!pixmap.isNull())
        pixmap = pixmap.scaled(width, height, scalingType, Qt::SmoothTransformation);
    if (made.size() >= 64)
        made.clear();
    // Stored before setPixmap, which may cut its argument by the mask. The cache thus holds the
    // unmasked picture, and frames with different masks can share it.
    made.insert(key, pixmap);
    setPixmap(pixmap);
}

void BaseImageFrame::refreshWidget()
{
    BaseLabel::refreshWidget();
    if (!label)
        return;
    // A frame that holds a picture shows no caption text: a caption handed
    // to every child of an item component is meant for its caption label.
    if (widgetProperty(QStringLiteral("frameImage")) || widgetProperty(QStringLiteral("imagePath")))
        label->setText(QString());
    // Scaling and mask settings are read before the pictures, since showStoredImage and setPixmap
    // use them at once. A property that is absent leaves its member as it was.
    if (const auto property = widgetProperty(QStringLiteral("scalingType")))
        scalingType = scalingTypeFromText(property->value.toString());
    if (const auto property = widgetProperty(QStringLiteral("baseImageFrameIsAlphaChannelMask")))
        isAlphaChannelMask = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("baseImageFrameAlphaChannelMaskName")))
        alphaChannelMaskName = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("frameImage"))) {
        // An empty value keeps the previous picture. A stored picture is drawn here only if both
        // minimum sizes are given, as they are its target size.
        if (!property->value.toString().isEmpty()) {
            frameImage = property->value;
            const auto width = widgetProperty(QStringLiteral("minimumWidth"));
            const auto height = widgetProperty(QStringLiteral("minimumHeight"));
            if (width && height)
                showStoredImage(width->value.toInt(), height->value.toInt());
        }
    }
    if (const auto property = widgetProperty(QStringLiteral("isImageIsGif")))
        isImageIsGif = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("isGifCircled")))
        isGifCircled = property->value.toBool();
    // Handled after the two GIF flags, which choose the loader and the way it plays. Coming after
    // frameImage, a non-empty path replaces the stored picture on the label.
    if (const auto property = widgetProperty(QStringLiteral("imagePath"))) {
        if (!property->value.toString().isEmpty()) {
            imagePath = property->value.toString();
            if (isImageIsGif)
                setGifImage(imagePath, false);
            else
                setImage(imagePath);
        }
    }
    if (const auto property = widgetProperty(QStringLiteral("baseImageFrameLabelObjectName")))
        label->setObjectName(property->value.toString());
    if (const auto property = widgetProperty(QStringLiteral("tooltip")))
        label->setToolTip(property->value.toString());
    if (guiHelper)
        guiHelper->initCaptionLabel(label);
    refreshWidgetFinished();
}

void BaseImageFrame::setImage(QString imageName)
{
    // The movie goes first so that it cannot keep drawing over the still picture. An empty name or
    // path leaves the pixmap null, which clears the label.
    deleteMovie();
    QPixmap pixmap;
    if (systemUtils && !imageName.isEmpty()) {
        const QString path = systemUtils->getImage(imageName);
        if (!path.isEmpty())
            pixmap.load(path);
    }
    setPixmap(pixmap);
}

void BaseImageFrame::setGifImage(QString gifName)
{
    setGifImage(gifName, false);
}

void BaseImageFrame::setGifImage(QString gifName, bool waitAndSetGifNotCircled)
{
    if (waitAndSetGifNotCircled) {
        if (movie && movie->isValid() && isGifCircled) {
            // Wait for the end of the running loop. The wait also ends when
            // the movie is stopped, replaced or deleted, or this frame goes:
            // a nested loop nobody ends would hang the caller for good.
            const QPointer<BaseImageFrame> self(this);
            // Guarded pointers are needed because the nested loop runs other events, which may
            // delete the frame or swap its movie before exec returns.
            const QPointer<QMovie> running(movie);
            QEventLoop loop;
            connect(this, &BaseImageFrame::movieFinished, &loop, &QEventLoop::quit);
            connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
            connect(running.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
            connect(running.data(), &QMovie::stateChanged, &loop, [&loop](QMovie::MovieState state) {
                if (state == QMovie::NotRunning)
                    loop.quit();
            });
            // A movie already stopped would send no further signal to end the loop, so it is not
            // waited for.
            if (running->state() != QMovie::NotRunning)
                loop.exec();
            if (!self)
                return;
        }
        // Set only after the wait, so the old movie loops until its end is announced and the new
        // one is created to play once.
        isGifCircled = false;
    }
    deleteMovie();
    QString path;
    if (systemUtils)
        path = systemUtils->getGifImage(gifName);
    movie = new QMovie(path, QByteArray());
    if (movie->isValid()) {
        if (isGifCircled) {
            // Slots run in the order of connection, so listeners hear movieFinished before
            // onMovieFinished restarts the movie.
            connect(movie.data(), &QMovie::finished, this, &BaseImageFrame::movieFinished);
            connect(movie.data(), &QMovie::finished, this, &BaseImageFrame::onMovieFinished);
        }
        // A GIF that repeats itself (its loop count) never finishes: the
        // end of each loop is seen when the first frame comes again, and a
        // movie played once stops at its last frame.
        previousFrameNumber = -1;
        // The mode is stored on the movie itself, so a later change of isGifCircled does not alter
        // one that is already playing.
        movie->setProperty("zvPlayOnce", !isGifCircled);
        connect(movie.data(), &QMovie::frameChanged, this, &BaseImageFrame::onMovieFrameChanged);
        if (label)
            label->setMovie(movie);
        movie->start();
        return;
    }
    QPixmap empty;
    setPixmap(empty);
    deleteMovie();
}

void BaseImageFrame::setTooltip(QString tooltip)
{
    if (label)
        label->setToolTip(tooltip);
}

void BaseImageFrame::setImageOpacity(double opacity)
{
    if (!label)
        return;
    QGraphicsEffect *effect = label->graphicsEffect();
    if (!effect) {
        auto *opacityEffect = new QGraphicsOpacityEffect();
        opacityEffect->setOpacity(opacity);
        label->setGraphicsEffect(opacityEffect);
        return;
    }
    // An existing effect is reused, and the label owns the one set on it. If another kind of
    // effect is installed, it stays and the opacity is not applied.
    if (auto *opacityEffect = qobject_cast<QGraphicsOpacityEffect *>(effect))
        opacityEffect->setOpacity(opacity);
}

void BaseImageFrame::stopMovie()
{
    if (movie)
        movie->stop();
}

void BaseImageFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    if (name == QLatin1String("frameImage")) {
        // Both calls with an empty name drop the movie and the old picture, so an empty value
        // leaves the label blank. A non-empty one is then drawn at the widget's minimum size.
        setGifImage(QString(), false);
        setImage(QString());
        if (!value.toString().isEmpty()) {
            frameImage = value;
            QWidget *widget = getWidget();
            showStoredImage(widget ? widget->minimumWidth() : 0, widget ? widget->minimumHeight() : 0);
        }
    }
    BaseLabel::setValue(name, param, value);
}

void BaseImageFrame::setPixmap(QPixmap &pixmap)
{
    if (isAlphaChannelMask && !alphaChannelMaskName.isEmpty() && systemUtils && !pixmap.isNull()) {
        QPixmap mask(systemUtils->getImage(alphaChannelMaskName));
        if (!mask.isNull()) {
            // The mask is stretched to the picture's size, as setMask needs equal sizes. The
            // pixmap is changed in place, so the caller's object is cut too.
            mask = mask.scaled(pixmap.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (!mask.isNull())
                pixmap.setMask(mask.mask());
        }
    }
    if (label)
        label->setPixmap(pixmap);
}

void BaseImageFrame::onMovieFinished()
{
    if (!movie)
        return;
    // The end of this loop is announced already: the first frame coming
    // back with the restart is no further end.
    previousFrameNumber = -1;
    movie->start();
}

void BaseImageFrame::onMovieFrameChanged(int frameNumber)
{
    auto *sender = qobject_cast<QMovie *>(QObject::sender());
    // Signals from a movie that has been replaced, and direct calls without a sender, are ignored
    // so they cannot disturb previousFrameNumber.
    if (!sender || sender != movie.data())
        return;
    const int previous = previousFrameNumber;
    previousFrameNumber = frameNumber;
    // A movie of one picture that repeats itself shows its first frame
    // again with no other between: that too ends a loop (its frame count
    // may be unknown, 0).
    const bool cameAgain = frameNumber == 0 && previous == 0;
    if (movie->property("zvPlayOnce").toBool()) {
        // With 3 frames, last is 2 and the movie pauses there, leaving that frame visible. An
        // unknown count of 0 gives -1, so only a repeated first frame can stop it.
        const int last = movie->frameCount() - 1;
        if ((last > 0 && frameNumber == last) || cameAgain)
            movie->setPaused(true);
        return;
    }
    // For a looping movie of 3 frames the numbers run 0, 1, 2, 0, and the second 0 arrives with
    // previous at 2, which announces the end. The very first 0 finds -1 and stays silent.
    if (frameNumber == 0 && (previous > 0 || cameAgain))
        emit movieFinished();
}

void BaseImageFrame::deleteMovie()
{
    if (!movie)
        return;
    QMovie *old = movie.data();
    // The member is cleared before the label lets go and the object is deleted, so code run by the
    // destroyed signal finds no movie here. That signal also ends a wait in setGifImage.
    movie = nullptr;
    if (label && label->movie() == old)
        label->setMovie(nullptr);
    delete old;
}

BaseImageFrameCreator::BaseImageFrameCreator()
{
    objectClass = QStringLiteral("baseImageFrame");
    objectDescription = codecText("Изображение");
    objectIconName = QStringLiteral("components/components_base_caption_label");
}

ObjectBase *BaseImageFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseImageFrame(properties);
}
