// Fonts, images, texts, links and slider conversions of the GUI helper.

#include "guihelper.h"

#include "advancedtextedit.h"
#include "boundedimage.h"
#include "log.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "validators.h"
#include "zvconstants.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

namespace {

// Gives the shared SystemUtils, creating it on first use. The result of new is not stored here:
// the return value relies on the constructor putting the new object into systemUtils.
SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

} // namespace

void GuiHelper::loadFonts()
{
    SystemUtils *su = utils();
    const QString mainFont = su->getFilePath({su->getFontsDir(0), QStringLiteral("OpenSans-Light")}, QStringLiteral("ttf"));
    const int id = QFontDatabase::addApplicationFont(mainFont);
    if (id == 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        applicationFont = families.isEmpty() ? QApplication::font() : QFont(families.first());
    } else {
        applicationFont = QApplication::font();
    }
    // These fonts are only registered, which makes their families available by name;
    // applicationFont keeps the value set above. A missing directory or an unreadable font is
    // logged and skipped, so one bad file does not hold up the rest.
    for (int storage : {1, 0}) {
        const QString path = su->getDirPath({su->getDataDir(storage), QLatin1String("fonts")});
        ZV_LOG(Log::Messages) << "GuiHelper::loadFonts load fonts from data storage: " << su->getDataStorageName(storage)
                              << "from path" << path;
        QDir dir;
        if (!dir.cd(path)) {
            ZV_LOG(Log::Messages) << "GuiHelper::loadFonts can't change dir" << path;
            continue;
        }
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            ZV_LOG(Log::Messages) << "GuiHelper::loadFonts load font" << file.filePath();
            if (QFontDatabase::addApplicationFont(file.filePath()) == -1)
                ZV_LOG(Log::Messages) << "GuiHelper::loadFonts fail to load" << file.filePath();
        }
    }
}

// ---- images ---------------------------------------------------------------------------------

QImage GuiHelper::getScaledImage(const QPixmap &pixmap) const
{
    const QRect desktop = QApplication::desktop()->geometry();
    const int maxWidth = desktop.width() / 2;
    const int maxHeight = desktop.height() / 2;
    // Example: a desktop of 1920 by 1080 gives the bounds 960 by 540. A pixmap of 1200 by 600 is
    // too wide, and keeping its proportions it becomes 960 by 480. A smaller one is never
    // enlarged.
    if (pixmap.width() > maxWidth || pixmap.height() > maxHeight)
        return pixmap.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::FastTransformation).toImage();
    return pixmap.toImage();
}

QImage GuiHelper::loadImageFromData(const QVariant &data, const QString &imageName, const QSize &box)
{
    if (!data.isNull() && !data.toString().isEmpty()) {
        BoundedImage::Status status = BoundedImage::Status::Read;
        // fromBase64 skips characters outside its alphabet instead of failing, so damage in the
        // stored text shows only when the bytes are read as PNG.
        const QImage image =
            BoundedImage::readScaled(QByteArray::fromBase64(data.toString().toLatin1()), box, "PNG", &status);
        if (status != BoundedImage::Status::TooLarge)
            return image;
        ZV_LOG(Log::Messages) << "GuiHelper::loadImageFromData: a picture past" << BoundedImage::maxPixels
                              << "pixels shows" << imageName;
    }
    if (imageName.isEmpty())
        return QImage();
    const QString path = utils()->getImage(imageName);
    if (!path.isEmpty() && QFileInfo::exists(path))
        return BoundedImage::readFile(path, nullptr, box);
    return QImage();
}

// A null image writes nothing to the buffer, so the result is an empty text, which
// loadImageFromData takes as no picture.
QVariant GuiHelper::saveImageToData(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QVariant(QString::fromLatin1(bytes.toBase64()));
}

// ---- texts ----------------------------------------------------------------------------------

QString GuiHelper::getShortText(const QString &text, const QString &emptyText, int maxLength, bool multiLine)
{
    QString result = getConvertedText(text);
    if (result.isEmpty())
        result = emptyText;
    bool cut = false;
    if (!multiLine && result.contains(QLatin1Char('\n'))) {
        result = result.left(result.indexOf(QLatin1Char('\n')));
        cut = true;
    }
    if (result.length() > maxLength) {
        result = result.left(maxLength);
        cut = true;
    }
    // One flag for both cuts, so the dots are added once. With maxLength 5 and multiLine false, a
    // converted text of "Alpha beta", a line feed and "gamma" is cut to "Alpha beta", then to
    // "Alpha", and ends as "Alpha...".
    if (cut)
        result += QLatin1String("...");
    return result;
}

QString GuiHelper::getViewText(const QString &text, int maxLength)
{
    return getShortText(text, QString(), maxLength, false);
}

QString GuiHelper::getShortTextFromTextEdit(AdvancedTextEdit *edit)
{
    // A null edit counts as empty text and gives "Нет" ("None").
    return getShortText(edit ? edit->toPlainText() : QString(), QStringLiteral("Нет"), 100, false);
}

QString GuiHelper::getHintText(const QString &text, int lineLength)
{
    QString result = getConvertedText(text);
    // The counter is the position in the current line: 0 at the very first
    // character, 1 at the first character after a line feed.
    int counter = 0;
    for (int i = 0; i < result.length(); ++i) {
        if (i > 0)
            ++counter;
        if (result.at(i) == QLatin1Char('\n')) {
            // Replacing the space in place keeps the length, so the loop index stays right. With
            // lineLength 5, "one two three four" breaks at index 7 (counter 7) and at index 13
            // (counter 6), giving the lines "one two", "three" and "four"; the space at index 3
            // comes too early. Words are never split, so a long one runs past the limit.
            counter = 0;
        } else if (result.at(i) == QLatin1Char(' ') && counter > lineLength) {
            result[i] = QLatin1Char('\n');
            counter = 0;
        }
    }
    return result;
}

QString GuiHelper::getHtml(const QString &plainText)
{
    // Going through a document makes markup characters in the text show as they are and turns line
    // feeds into paragraphs. The result is a whole HTML document, not a fragment.
    QTextDocument document;
    document.setPlainText(plainText);
    return document.toHtml();
}

QString GuiHelper::settingName(const QString &name, const QString &key)
{
    return QStringLiteral("valuesOf(") + name + QLatin1Char(',') + key + QLatin1Char(')');
}

// ---- links ----------------------------------------------------------------------------------

QString GuiHelper::getLinkJson(const QString &addr, const QString &text)
{
    return utils()->variantMapToJson({{QStringLiteral("addr"), addr}, {QStringLiteral("text"), text}}, true);
}

QString GuiHelper::getLinkAddr(const QString &linkJson)
{
    // A key that is absent from the parsed map gives an empty string, here and in getLinkText.
    return utils()->variantMapFromJson(linkJson).value(QStringLiteral("addr")).toString();
}

QString GuiHelper::getLinkText(const QString &linkJson)
{
    return utils()->variantMapFromJson(linkJson).value(QStringLiteral("text")).toString();
}

// The two-argument arg() fills both places in one pass. Two chained calls would take a "%2" inside
// the address for the place of the text.
QString GuiHelper::getLinkHref(const QString &linkJson)
{
    // Escaped: a stored text with "<" or "&" is shown as it is (it lost its
    // end), and a label draws no markup a stored value brings.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(getLinkAddr(linkJson).toHtmlEscaped(), getLinkText(linkJson).toHtmlEscaped());
}

QString GuiHelper::getLinkHref(const QString &addr, const QString &text)
{
    return getLinkHref(getLinkJson(addr, text));
}

QFrame *GuiHelper::createLinkFieldFrame(DBSerial objectId, const QString &objectPurpose, const QString &linkType,
                                        QObject *receiver, const char *member)
{
    auto *frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(frame));
    const bool isFile = linkType == QLatin1String("file");
    struct ButtonSpec
    {
        QString name, icon, toolTip;
    };
    QList<ButtonSpec> specs;
    if (isFile) {
        specs << ButtonSpec{QStringLiteral("openFileButton"), QStringLiteral("menu/open_file"),
                            QStringLiteral("Открыть файл")}
              << ButtonSpec{QStringLiteral("loadFileButton"), QStringLiteral("menu/save_file"),
                            QStringLiteral("Скачать файл")};
    }
    specs << ButtonSpec{QStringLiteral("openButton"), QStringLiteral("menu/link_view"),
                        isFile ? QStringLiteral("Информация о файле") : QStringLiteral("Открыть")};
    for (const ButtonSpec &spec : specs) {
        auto *button = new QToolButton(frame);
        button->setObjectName(spec.name);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (styleHelper)
            styleHelper->setObjectIcon(button, spec.icon);
        button->setToolTip(spec.toolTip);
        // clicked() does not name the linked object, so the button itself holds the object's id
        // and purpose; one slot can serve every button by reading these properties from its
        // sender. The id is stored as quint64, so toULongLong() reads it back in full.
        button->setProperty("objectId", QVariant::fromValue<quint64>(objectId));
        button->setProperty("objectPurpose", objectPurpose);
        button->setMinimumSize(24, 24);
        if (receiver && member)
            connect(button, SIGNAL(clicked()), receiver, member);
        layout->addWidget(button);
    }
    return frame;
}

// ---- sliders --------------------------------------------------------------------------------

namespace {

// Gives the limits as text. A null validator or one of another class gives false, since
// qobject_cast returns null for both; the callers rely on this and use validator only after a true
// result.
bool sliderRange(QValidator *validator, QString &min, QString &max)
{
    if (auto *v = qobject_cast<IntValidator *>(validator)) {
        min = v->getRange().first;
        max = v->getRange().second;
        return true;
    }
    if (auto *v = qobject_cast<FloatValidator *>(validator)) {
        min = v->getRange().first;
        max = v->getRange().second;
        return true;
    }
    return false;
}

} // namespace

int GuiHelper::convertValueToSliderValue(QValidator *validator, const QString &value)
{
    QString minText;
    QString maxText;
    if (!sliderRange(validator, minText, maxText))
        return 0;
    const QLocale locale = validator->locale();
    // A range of one value has a step of 0, which could not be divided by below, so it is settled
    // here: the single allowed value stands at 100, anything else at 0.
    if (FloatValidator::compareStringNumbers(minText, maxText) == 0)
        return FloatValidator::compareStringNumbers(value, minText) == 0 ? 100 : 0;
    if (FloatValidator::compareStringNumbers(value, minText) <= 0)
        return 0;
    if (FloatValidator::compareStringNumbers(value, maxText) >= 0)
        return 100;
    const double min = locale.toDouble(minText);
    const double max = locale.toDouble(maxText);
    // The value is read in the C locale, with a point as decimal separator, while the limits
    // follow the validator's locale.
    const double v = QLocale::c().toDouble(value);
    // Each limit is divided before the subtraction, so the difference of two very large limits
    // does not overflow. For 0 to 200 the step is 2, and the value 51 gives 25.5, cut to 25.
    const double step = max / 100 - min / 100;
    return int(std::abs(std::trunc(v / step - min / step)));
}

QVariant GuiHelper::convertValueFromSliderValue(QValidator *validator, int sliderValue) const
{
    QString minText;
    QString maxText;
    if (!sliderRange(validator, minText, maxText))
        return QVariant(QStringLiteral("0"));
    if (sliderValue == 0)
        return FieldInfo::getFloatFromText(minText, QString());
    if (sliderValue == 100)
        return FieldInfo::getFloatFromText(maxText, QString());
    const QLocale locale = validator->locale();
    const double min = locale.toDouble(minText);
    const double max = locale.toDouble(maxText);
    const double d = min + sliderValue * (max / 100 - min / 100);
    // Cut toward zero: position 50 in a range of -5 to 0 gives -2.5 and returns -2.
    if (qobject_cast<IntValidator *>(validator))
        return QVariant(qlonglong(std::trunc(d)));
    // The cast is not null here: sliderRange accepts two classes, and the integer one has returned
    // above. Two fraction digits, for example, make the format 0.[00].
    const int fraction = qobject_cast<FloatValidator *>(validator)->getPartsMaxLength().second;
    const QString format = QStringLiteral("0.[%1]").arg(QString(fraction, QLatin1Char('0')));
    return FieldInfo::getFloatFromText(FieldInfo::getFloatText(d, format), QString());
}

QPixmap GuiHelper::createSliderPixmap(const QVariantMap &settings)
{
    const QString editType = settings.value(QStringLiteral("editType")).toString();
    const QString format = settings.value(QStringLiteral("ve")).toString();
    QValidator *validator = nullptr;
    // The validator exists only to supply the range for the position and has no parent, so it is
    // deleted by hand right after use. Any type other than "integer" is handled as a float.
    if (editType == QLatin1String("integer"))
        validator = new IntValidator(format, nullptr);
    else
        validator = new FloatValidator(format, nullptr);
    const int p = convertValueToSliderValue(validator, settings.value(QStringLiteral("value")).toString());
    delete validator;

    const QVariantMap vp =
        settings.value(QStringLiteral("slider")).toMap().value(QStringLiteral("vp")).toMap();
    const QString pattern = QStringLiteral("editor/fieldEditSlider/%1");
    // An image name from the settings is used as it stands; only the fallback gets the folder
    // prefix, so "step_blue" becomes editor/fieldEditSlider/step_blue.
    auto name = [&](const char *key, const char *fallback) {
        const QString value = vp.value(QLatin1String(key)).toString();
        return value.isEmpty() ? pattern.arg(QLatin1String(fallback)) : value;
    };
    const int stepWidth = vp.value(QStringLiteral("stepWidth"), 1).toInt();
    const int height = vp.value(QStringLiteral("height"), 12).toInt();
    const int edgeWidth = vp.value(QStringLiteral("edgeWidth"), 6).toInt();

    // With the default sizes the width is 1 * 100 + 6 * 2 = 112. The pixmap is 18 high in any
    // case: the height setting only moves the images, so 12 puts them 3 pixels down, and does not
    // scale them.
    QPixmap pixmap(stepWidth * 100 + edgeWidth * 2, 18);
    // A new QPixmap holds undefined pixels; without this fill they would show wherever an image is
    // missing or transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int top = (18 - height) / 2;
    SystemUtils *su = utils();
    auto draw = [&](int x, const QString &imageName) {
        const QString path = su->getImage(imageName);
        if (!path.isEmpty())
            painter.drawPixmap(x, top, QPixmap(path));
    };
    draw(0, p >= 1 ? name("filled_start", "start_blue") : name("emty_start", "start_white"));
    const QString filledStep = name("filled_step", "step_blue");
    const QString emptyStep = name("emty_step", "step_white");
    // Position 25 fills steps 0 to 24 and leaves 25 to 99 empty. The end piece turns filled only
    // at 100, while the start piece does so from 1.
    for (int i = 0; i < 100; ++i)
        draw(edgeWidth + i * stepWidth, i < p ? filledStep : emptyStep);
    draw(pixmap.width() - edgeWidth, p == 100 ? name("filled_end", "end_blue") : name("emty_end", "end_white"));
    return pixmap;
}
