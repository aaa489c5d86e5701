/*
 * Shows text in a QLabel inside a frame, and builds a heading and a separator on the same pair of
 * widgets. The label itself holds the text, wrapping and alignment: refreshWidget writes the
 * stored properties into it and getProperties reads them back. fontSize is the configured size,
 * while font is the one in use, which fitFont may shrink. Label events pass through eventFilter,
 * which starts the fitting and emits clicked. The derived constructors run after the base one, so
 * they can change a label that already exists.
 */
#include "containers/baselabel.h"

#include <QPointer>

#include "containers/containers_p.h"

#include "guihelper.h"
#include "stylehelper.h"

#include <QEvent>
#include <QFontMetrics>

using namespace zvcontainers;

BaseLabel::BaseLabel(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseLabel"));
    // Has no parent, so destructWidget deletes it; the label is its child and goes with it.
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("baseLabelFrame"));
    frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("baseLabelFrameLayout"));
    frameLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(frame);
    label->setObjectName(QStringLiteral("baseLabel"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Clears only the mouse selection flag, so links in the text can still be clicked.
    label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::TextSelectableByMouse);
    frameLayout->addWidget(label);
    textConstantFileName = QStringLiteral("default");
    fontSize = 10;
    // Copied from the label so that family and style stay and only the size is replaced.
    font = label->font();
    font.setPointSize(fontSize);
    label->setFont(font);
    autoAdjustmentOfFontSize = false;
    // Label events reach eventFilter from here on, so autoAdjustmentOfFontSize, which it reads, is
    // set first.
    label->installEventFilter(this);
    minimumFontSize = 6;
    connect(label.data(), &QLabel::linkActivated, this, &BaseLabel::linkActivated);
    connect(label.data(), &QLabel::linkHovered, this, &BaseLabel::linkHovered);
    label->setText(QString());
    ObjectWidget::setProperties(properties);
}

BaseLabel::~BaseLabel()
{
    BaseLabel::destructWidget();
}

void BaseLabel::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
}

QString BaseLabel::getObjectClassAlias() const
{
    return codecText("Подпись");
}

ObjectPropertyList BaseLabel::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "labelCaption", getText(), "Подпись", QString(), group, "string");
    addValueProperty(this, list, "textConstant", textConstant, "Константа подписи", QString(), group, "string");
    addValueProperty(this, list, "textConstantFileName", textConstantFileName, "Имя файла константы подписи",
                     QStringLiteral("default"), group, "string");
    addValueProperty(this, list, "fontSize", fontSize, "Размер шрифта", 10, group, "integer");
    // The caption starts with a Latin "A", as it always has.
    addValueProperty(this, list, "autoAdjustmentOfFontSize", autoAdjustmentOfFontSize,
                     "Aвтоподбор размера шрифта", false, group, "bool");
    addValueProperty(this, list, "minimumFontSize", minimumFontSize, "Минимальный размер шрифта", 6, group,
                     "integer");
    addValueProperty(this, list, "wordWrap", label ? label->wordWrap() : true, "Автоперенос слов", true, group,
                     "bool");
    // Counts as centred only when centred both ways, which is what refreshWidget sets for true.
    addValueProperty(this, list, "centralTextAlign", label && label->alignment() == Qt::AlignCenter,
                     "Текст по центру", false, group, "bool");
    addValueProperty(this, list, "baseLabelLabelObjectName", label ? label->objectName() : QString(), "Имя QLabel",
                     QStringLiteral("baseLabel"), group, "string");
    addValueProperty(this, list, "textSelectableByMouse",
                     label && label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse),
                     "Разрешить выделение текста мышкой", false, group, "bool");
    return list;
}

QWidget *BaseLabel::getWidget() const
{
    return frame.data();
}

void BaseLabel::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // Without a label there is nothing to apply, but the end of the refresh is still reported.
    if (!label) {
        refreshWidgetFinished();
        return;
    }
    if (const auto property = widgetProperty(QStringLiteral("labelCaption")))
        label->setText(property->value.toString());
    if (const auto property = widgetProperty(QStringLiteral("textConstant")))
        textConstant = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("textConstantFileName")))
        textConstantFileName = property->value.toString();
    // Comes after labelCaption so that a constant wins over it. The current text is passed as the
    // default, and the file name has to be read before this call.
    if (!textConstant.isEmpty() && styleHelper)
        label->setText(
            styleHelper->getConstant(textConstant, label->text(), textConstantFileName, QVariantMap()).toString());
    // A size below 1 point is no size: Qt would keep 1 and fitting would
    // never finish, so 0 and negative sizes are ignored.
    if (const auto property = widgetProperty(QStringLiteral("fontSize"))) {
        const int size = property->value.toInt();
        if (size >= 1) {
            // Sets the label back to the configured size, undoing an earlier fit until the next
            // resize. A size of 14 replaces the old one; 0 leaves fontSize, font and label as they
            // were.
            fontSize = size;
            font.setPointSize(fontSize);
            label->setFont(font);
        }
    }
    if (const auto property = widgetProperty(QStringLiteral("autoAdjustmentOfFontSize")))
        autoAdjustmentOfFontSize = property->value.toBool();
    // Taken as it comes, even 0 or negative; fitFont applies the lower bound of 1.
    if (const auto property = widgetProperty(QStringLiteral("minimumFontSize")))
        minimumFontSize = property->value.toInt();
    if (const auto property = widgetProperty(QStringLiteral("wordWrap")))
        label->setWordWrap(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("centralTextAlign")))
        label->setAlignment(property->value.toBool() ? Qt::AlignCenter : Qt::AlignLeft);
    if (const auto property = widgetProperty(QStringLiteral("textSelectableByMouse"))) {
        // Starts from the current flags, so that switching selection on or off keeps the others,
        // such as those for links.
        Qt::TextInteractionFlags flags = label->textInteractionFlags();
        flags.setFlag(Qt::TextSelectableByMouse, property->value.toBool());
        label->setTextInteractionFlags(flags);
    }
    if (const auto property = widgetProperty(QStringLiteral("baseLabelLabelObjectName")))
        label->setObjectName(property->value.toString());
    if (guiHelper)
        guiHelper->initCaptionLabel(label);
    refreshWidgetFinished();
}

void BaseLabel::destructWidget()
{
    ObjectWidget::destructWidget();
    // Deletion is deferred because a click handler may close the form while the label is still
    // handling that click. A second call finds frame null and does nothing.
    if (frame)
        frame->deleteLater();
    frame = nullptr;
}

// Starts from fontSize each time, not from the last result, so the text grows again when the label
// gets larger. With sizes 10 and 6 it measures 10, 9, 8 and 7 in turn and stops at the first that
// fits; if none does, it takes 6 without measuring.
void BaseLabel::fitFont()
{
    // A style sheet may change the label's font when it is polished, so that is done before the
    // comparison at the end.
    label->ensurePolished();
    font.setPointSize(fontSize);
    // Qt refuses point sizes below 1, so with a lower minimum the loop could never reach its end.
    const int lowest = qMax(1, minimumFontSize);
    while (font.pointSize() > lowest) {
        const QRect needed = QFontMetrics(font).boundingRect(label->rect(), Qt::TextWordWrap, label->text());
        // Width and height must both fit: a single word wider than the label shrinks the font even
        // when there is height to spare.
        if (label->rect().contains(needed))
            break;
        font.setPointSize(font.pointSize() - 1);
    }
    // Setting a font can change the layout and bring another resize, which leads back here.
    // Skipping an unchanged size lets that cycle end.
    if (font.pointSize() != label->font().pointSize())
        label->setFont(font);
}

bool BaseLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (label && watched == label.data()) {
        // An empty text has nothing to measure, so the font stays as it is.
        if (autoAdjustmentOfFontSize && event->type() == QEvent::Resize && !label->text().isEmpty())
            fitFont();
        // The signal comes on the press, not the release, and for any mouse button. Returning true
        // after a deletion keeps Qt from passing the event on to the label.
        if (event->type() == QEvent::MouseButtonPress) {
            // A handler of the click may close the form and delete the
            // label with it: the event then ends here.
            const QPointer<BaseLabel> self(this);
            emit clicked();
            if (!self)
                return true;
        }
    }
    return ObjectWidget::eventFilter(watched, event);
}

void BaseLabel::setText(const QString &text)
{
    // Does not fit the font to the new text; that happens at the next resize of the label.
    if (label)
        label->setText(text);
}

QString BaseLabel::getText() const
{
    return label ? label->text() : QString();
}

bool BaseLabel::haveText() const
{
    // Text made only of spaces or line breaks counts as none, as in calculateHeight.
    return !getText().trimmed().isEmpty();
}

void BaseLabel::setTextVisible(bool visible)
{
    if (label)
        label->setVisible(visible);
}

// Gives the height the text needs when wrapped at the given width, or 0 for a blank text. A width
// of 0 or less means the label's present width: with a label 200 pixels wide, calculateHeight(0)
// wraps at 200.
int BaseLabel::calculateHeight(int width)
{
    if (!label || label->text().trimmed().isEmpty())
        return 0;
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    if (width <= 0)
        width = label->width();
    // The width decides where lines break. The 1024 is just the height of the layout rectangle and
    // does not cap the result.
    return metrics.boundingRect(QRect(0, 0, width, 1024), Qt::TextWordWrap, label->text()).height();
}

QVariant BaseLabel::getValue(const QString &name, const QString &param) const
{
    // Answered from the label, so text set through setText or a constant is returned, not the
    // stored property.
    if (name == QLatin1String("labelCaption"))
        return getText();
    return ObjectWidget::getValue(name, param);
}

void BaseLabel::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    if (!label)
        return;
    // Only these two names have an effect; others are ignored.
    if (name == QLatin1String("baseLabelLabelObjectName"))
        label->setObjectName(value.toString());
    else if (name == QLatin1String("labelCaption"))
        label->setText(value.toString());
}

void BaseLabel::setBackgroundColor(const QString &color)
{
    // Replaces the frame's whole style sheet. The rule has no selector, so Qt applies it to the
    // label inside as well.
    if (frame)
        frame->setStyleSheet(QStringLiteral("background-color: %1").arg(color));
}

void BaseLabel::setFontColor(const QString &color)
{
    // Replaces any style sheet set on the label itself, so of two calls the last one counts.
    if (label)
        label->setStyleSheet(QStringLiteral("color: %1").arg(color));
}

// ---- caption label -------------------------------------------------------------------------------

BaseCaptionLabel::BaseCaptionLabel(const ObjectPropertyList &properties) : BaseLabel(properties)
{
    setObjectName(QStringLiteral("BaseCaptionLabel"));
    label->setObjectName(QStringLiteral("captionLabel"));
    // The heading size; the configured size (the start of fitting) stays.
    QFont heading = font;
    // Only font and the label get 20; fontSize keeps its value. If the list has a fontSize
    // property, the next refresh puts that size in place of 20.
    heading.setPointSize(20);
    font = heading;
    label->setFont(font);
    setProperties(properties);
}

QString BaseCaptionLabel::getObjectClassAlias() const
{
    return codecText("Заголовок");
}

ObjectPropertyList BaseCaptionLabel::getProperties() const
{
    return BaseLabel::getProperties();
}

// ---- separator label -----------------------------------------------------------------------------

BaseSeparatorLabel::BaseSeparatorLabel(const ObjectPropertyList &properties, const QString &_orientation)
    : BaseLabel(properties), orientation(_orientation)
{
    setObjectName(QStringLiteral("BaseSeparatorLabel"));
    // A separator shows no text: its refresh does not read labelCaption, so the label stays empty
    // unless text is set directly.
    label->setText(QString());
    if (styleHelper)
        styleHelper->setStyleSheet(label, QStringLiteral("separatorLabel"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setProperties(properties);
}

QString BaseSeparatorLabel::getObjectClassAlias() const
{
    return codecText("Разделитель");
}

ObjectPropertyList BaseSeparatorLabel::getProperties() const
{
    // Skips BaseLabel's list on purpose of the separator's own: no caption or font properties are
    // listed, only the orientation.
    ObjectPropertyList list = ObjectWidget::getProperties();
    addValueProperty(this, list, "baseSeparatorOrientation", orientation, "Ориентация", QStringLiteral("horizontal"),
                     getObjectClassAlias(), "list",
                     {choice("horizontal", "Горизонтальная"), choice("vertical", "Вертикальная")});
    return list;
}

QVariant BaseSeparatorLabel::getValue(const QString &name, const QString &param) const
{
    if (name == QLatin1String("baseSeparatorOrientation"))
        return orientation;
    return ObjectWidget::getValue(name, param);
}

void BaseSeparatorLabel::refreshWidget()
{
    // Calls ObjectWidget directly, so none of BaseLabel's caption and font steps run for a
    // separator.
    ObjectWidget::refreshWidget();
    if (const auto property = widgetProperty(QStringLiteral("baseSeparatorOrientation")))
        orientation = property->value.toString();
    if (label) {
        // Only the exact word "vertical" counts; other values, an empty one included, give a
        // horizontal line. Exactly one of the two properties is true, so a style sheet can select
        // on either.
        const bool vertical = orientation == QLatin1String("vertical");
        label->setProperty("vertical", vertical);
        label->setProperty("horizontal", !vertical);
    }
    refreshWidgetFinished();
}

ZV_DEFINE_CONTAINER_CREATOR(BaseLabelCreator, "baseLabel", "Подпись", "components/components_base_label", nullptr,
                            new BaseLabel(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseCaptionLabelCreator, "baseCaptionLabel", "Заголовок",
                            "components/components_base_caption_label", nullptr, new BaseCaptionLabel(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseSeparatorLabelCreator, "baseSeparatorLabel", "Разделитель",
                            "components/components_base_separator_label", nullptr,
                            new BaseSeparatorLabel(properties, QStringLiteral("horizontal")))

namespace {
// As with the frames, these constants are there for their constructors, which run at load time; no
// code here reads them.
const CreatorPlace labelPlace(true, 6, &makeCreator<BaseLabelCreator>);
const CreatorPlace separatorPlace(true, 11, &makeCreator<BaseSeparatorLabelCreator>);
const CreatorPlace captionPlace(false, 8, &makeCreator<BaseCaptionLabelCreator>);
} // namespace
