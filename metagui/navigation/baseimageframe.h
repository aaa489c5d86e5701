#pragma once

#include "containers/baselabel.h"
#include "objects/objectbasecreator.h"

#include <QPixmap>
#include <QPointer>
#include <QVariant>

class QMovie;

// A picture in a form: a still theme image, a theme GIF (looped or played
// once) or base64 PNG data stored with the template, optionally cut by an
// alpha mask, scaled and faded. It is a label that shows a picture in place
// of text.
class ZVMETAGUI_EXPORT BaseImageFrame : public BaseLabel
{
    Q_OBJECT

public:
    explicit BaseImageFrame(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseImageFrame() override;

    QMovie *getMovie() const { return movie.data(); }
    bool isGifCircledFlag() const { return isGifCircled; }
    Qt::AspectRatioMode getScalingType() const { return scalingType; }
    QLabel *getImageLabel() const { return getLabel(); }

    static Qt::AspectRatioMode scalingTypeFromText(const QString &text);
    static QString scalingTypeText(Qt::AspectRatioMode mode);
    // A stored picture (PNG, base64) already decoded by whoever checked it,
    // so that a frame showing the same value does not decode it again: the
    // menu panels' elements are checked by the object source and shown by
    // their tiles moments later. A few are kept, the latest first.
    static void keepDecoded(const QString &data, const QImage &image);

signals:
    void movieFinished();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void refreshWidget() override;
    void setImage(QString imageName);
    void setGifImage(QString gifName, bool waitAndSetGifNotCircled);
    void setGifImage(QString gifName);
    void setTooltip(QString tooltip);
    void setImageOpacity(double opacity);
    void stopMovie();
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void setPixmap(QPixmap &pixmap);

private slots:
    void onMovieFinished();
    void deleteMovie();
    void onMovieFrameChanged(int frameNumber);

private:
    void showStoredImage(int width, int height);

    QVariant frameImage;
    QString imagePath;
    bool isImageIsGif = false;
    bool isGifCircled = true;
    QPointer<QMovie> movie;
    Qt::AspectRatioMode scalingType = Qt::IgnoreAspectRatio;
    bool isAlphaChannelMask = false;
    QString alphaChannelMaskName;
    int previousFrameNumber = -1;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseImageFrameCreator)
