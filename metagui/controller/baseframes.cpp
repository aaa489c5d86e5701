/*
 * Builds the widgets behind three form elements: a quick-search bar, a plain frame that takes
 * children, and a scroll area around such a frame. Constructors create the widgets and pass the
 * property list to ObjectWidget; refreshWidget later looks properties up by name and applies them.
 * In the search bar, the buttons, Enter, the arrow keys, the clear action and a pause in typing
 * all end in runSearch, which emits the query and reads back whether something matched. Receivers
 * may delete the object, so search code that continues after an emit first tests a QPointer to
 * itself.
 */
#include "controller/baseframes.h"

#include "controller/controller_p.h"

#include "advancedlineedit.h"
#include "stylehelper.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using zvcontroller::codecText;

namespace {

// The search frame's own texts, translatable in its context; the two
// continuing buttons tell their "Поиск вверх" and "Поиск вниз" apart by
// their disambiguations.
QString frameText(const char *text, const char *disambiguation = nullptr)
{
    // The context is a literal, so it has to stay equal to the one in the translation files; with
    // no entry found, Qt returns the source text itself.
    return QCoreApplication::translate("BaseSearchFrame", text, disambiguation);
}

// These objects are built during static initialization and receive makeCreator by address, so no
// frame is constructed here. The creator classes get their definitions from the macros at the end.
const zvcontainers::CreatorPlace searchFramePlace(false, 10, &zvcontainers::makeCreator<BaseSearchFrameCreator>);
const zvcontainers::CreatorPlace simpleFramePlace(true, 2, &zvcontainers::makeCreator<BaseSimpleFrameCreator>);
const zvcontainers::CreatorPlace scrollAreaPlace(true, 3, &zvcontainers::makeCreator<BaseScrollAreaCreator>);

// Makes one flat 24 by 24 button of the search bar. It takes no focus, so clicking it leaves the
// cursor in the text field, which processKeyPress and keyPressed depend on.
QToolButton *searchButton(QFrame *parent, const char *name, const QString &text, const QString &toolTip,
                          const char *icon, const QString &shortText)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(24, 24);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(text);
    button->setToolTip(toolTip);
    if (styleHelper)
        styleHelper->setObjectIcon(button, QLatin1String(icon));
    // A theme without the icon: the button shows its text whole, widened
    // to it (in 24 px its word showed a few letters of its middle); the
    // two that go on from a match show an arrow rather than two words.
    // The name stays the word.
    button->setAccessibleName(text);
    if (button->icon().isNull()) {
        button->setText(shortText);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The hint is read after the text and the text-only style are set, because both change it.
        // A hint of 46 gives a 46 px button, a hint of 18 keeps 24. Without a styleHelper no icon
        // was set either, so that case ends here too.
        button->setFixedWidth(qMax(24, button->sizeHint().width()));
    }
    return button;
}

} // namespace

// ---- search frame --------------------------------------------------------------------------------

BaseSearchFrame::BaseSearchFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseSearchFrame"));
    // Created without a parent, so deletion is requested explicitly in the destructor and in
    // destructWidget; the field and the buttons are its children and go with it.
    searchFrame = new QFrame();
    searchFrame->setObjectName(QStringLiteral("searchFrame"));
    if (styleHelper)
        styleHelper->setStyleSheet(searchFrame, QStringLiteral("searchFrame"));
    parts.searchLayout = new QHBoxLayout(searchFrame);
    parts.searchLayout->setObjectName(QStringLiteral("BaseSearchFrameLayout"));
    parts.searchLayout->setSpacing(0);
    parts.searchLayout->setContentsMargins(0, 0, 0, 0);
    parts.searchTextLineEdit = new AdvancedLineEdit(searchFrame);
    parts.searchTextLineEdit->setObjectName(QStringLiteral("searchTextLineEdit"));
    parts.searchTextLineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    parts.searchTextLineEdit->setToolTip(frameText("Быстрый поиск"));
    parts.searchButton = searchButton(searchFrame, "searchButton", frameText("Поиск"), frameText("Поиск"),
                                      "menu/search", frameText("Поиск"));
    parts.searchLeftTopButton = searchButton(searchFrame, "searchLeftTopButton",
                                             frameText("Поиск вверх", "search->left->Top"),
                                             frameText("Поиск вверх с текущей записи", "search->left->Top"),
                                             "menu/previous",
                                             QString(QChar(0x25B2)));
    parts.searchRightBottomButton = searchButton(searchFrame, "searchRightBottomButton",
                                                 frameText("Поиск вниз", "search->right->bottom"),
                                                 frameText("Поиск вниз с текущей записи", "search->right->bottom"),
                                                 "menu/next",
                                                 QString(QChar(0x25BC)));
    parts.searchLayout->addWidget(parts.searchTextLineEdit);
    parts.searchLayout->addWidget(parts.searchButton);
    parts.searchLayout->addWidget(parts.searchLeftTopButton);
    parts.searchLayout->addWidget(parts.searchRightBottomButton);
    searchFrame->resize(300, 24);
    searchFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    searchFrame->setWindowTitle(frameText("Поиск"));
    // The widgets already exist when the properties are handed over. The lines below then set the
    // starting state, with the same values getProperties gives as defaults: search button shown,
    // field 300 px wide.
    ObjectWidget::setProperties(properties);
    searchButtonIsVisible = true;
    parts.searchButton->show();
    parts.searchLeftTopButton->hide();
    parts.searchRightBottomButton->hide();
    parts.searchTextLineEdit->setClearButtonEnabled(true);
    parts.searchTextLineEdit->setPlaceholderText(frameText("Поиск"));
    parts.searchTextLineEdit->setMinimumWidth(300);
    parts.searchTextLineEdit->setMaximumWidth(300);
    // Has to follow the hide calls and the field widths, since it adds them up: 300 for the field
    // plus 24 for the one icon button shown gives 324.
    updateFrameWidths();
    connect(parts.searchButton, &QToolButton::clicked, this, &BaseSearchFrame::searchButtonClicked);
    connect(parts.searchLeftTopButton, &QToolButton::clicked, this, &BaseSearchFrame::searchLeftTopButtonClicked);
    connect(parts.searchRightBottomButton, &QToolButton::clicked, this,
            &BaseSearchFrame::searchRightBottomButtonClicked);
    connect(parts.searchTextLineEdit, &QLineEdit::textChanged, this, &BaseSearchFrame::searchTextChanged);
    connect(parts.searchTextLineEdit, &QLineEdit::returnPressed, this, &BaseSearchFrame::searchTextLineReturnPressed);
    // QLineEdit creates its clear action when the clear button is enabled above, so the lookup has
    // to come after that call. With no action found, nothing is connected.
    if (QAction *clear = parts.searchTextLineEdit->findChild<QAction *>())
        connect(clear, &QAction::triggered, this, &BaseSearchFrame::clearActionTriggered);
    // The timer goes with the frame object.
    autoSearchTimer = new QTimer(this);
    autoSearchTimer->setSingleShot(true);
    connect(autoSearchTimer, &QTimer::timeout, this, &BaseSearchFrame::autoSearchTimerTimeout);
    autoSearchTimerInterval = 1000;
    // An empty last text means that a timeout with the field still empty starts no search.
    lastSearchText.clear();
    // Installed last because eventFilter uses autoSearchTimer without testing it, so the timer has
    // to exist before the first event arrives.
    parts.searchTextLineEdit->installEventFilter(this);
}

BaseSearchFrame::~BaseSearchFrame()
{
    if (searchFrame)
        searchFrame->deleteLater();
}

// Holds back the automatic search while the user is busy in the field. A key press reaches this
// filter before the text changes, so typing stops the timer here and searchTextChanged starts it
// again. A key that changes no text, such as Left, a click or a return of focus leaves it stopped
// until the next edit or explicit search. The event itself is only observed and goes on to the
// base class.
bool BaseSearchFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == parts.searchTextLineEdit && searchFrame) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::FocusIn)
            autoSearchTimer->stop();
    }
    return ObjectWidget::eventFilter(obj, event);
}

QString BaseSearchFrame::getObjectClassAlias() const
{
    return codecText("ФреймПоиска");
}

ObjectPropertyList BaseSearchFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    using zvcontroller::addValueProperty;
    // After destructWidget there is no field to ask, so the values below fall back to an empty
    // placeholder and widths of 300.
    AdvancedLineEdit *edit = searchFrame ? parts.searchTextLineEdit : nullptr;
    addValueProperty(this, list, "searchButtonIsVisible", searchButtonIsVisible, "Отображать кнопку поиска", true,
                     group, "bool");
    addValueProperty(this, list, "searchPlaceholder", edit ? edit->placeholderText() : QString(),
                     "Текст плейсхолдера", codecText("Поиск"), group, "string");
    addValueProperty(this, list, "searchMinWidth", edit ? edit->minimumWidth() : 300,
                     "Минимальная ширина поля поиска", 300, group, "string");
    addValueProperty(this, list, "searchMaxWidth", edit ? edit->maximumWidth() : 300,
                     "Максимальная ширина поля поиска", 300, group, "string");
    addValueProperty(this, list, "searchStretch", searchFrame ? searchFrame->sizePolicy().horizontalStretch() : 0,
                     "Растяжение поля поиска", 0, group, "string");
    addValueProperty(this, list, "autoSearchTimerInterval", autoSearchTimerInterval,
                     "Интервал таймера для автопоиска (мсек)", 1000, group, "string");
    return list;
}

QWidget *BaseSearchFrame::getWidget() const
{
    return searchFrame.data();
}

QList<QWidget *> BaseSearchFrame::getWidgets() const
{
    if (!searchFrame)
        return QList<QWidget *>();
    // Lists just the text field; the three buttons are left out.
    return QList<QWidget *>{parts.searchTextLineEdit};
}

// Fits the outer frame to the field plus the buttons currently shown, so it has to run after each
// change of button visibility or field width. With a 300 px field and 24 px buttons the frame is
// 324 wide, and 372 once a match has brought up the two continuing buttons.
void BaseSearchFrame::updateFrameWidths()
{
    if (!searchFrame)
        return;
    AdvancedLineEdit *edit = parts.searchTextLineEdit;
    // The field and the buttons shown beside it (the two that go on from
    // a match once a search found one): the field never covers a button.
    int buttons = 0;
    for (QToolButton *button : {parts.searchButton, parts.searchLeftTopButton, parts.searchRightBottomButton}) {
        // isHidden tells whether the button itself was hidden, whereas isVisible would also be
        // false while the form is not yet on screen. The buttons have a fixed width, so
        // minimumWidth is their real width.
        if (button && !button->isHidden())
            buttons += button->minimumWidth();
    }
    searchFrame->setMinimumWidth(edit->minimumWidth() + buttons);
    // QWIDGETSIZE_MAX is the largest size Qt accepts; a field with no upper limit plus the buttons
    // would go past it.
    searchFrame->setMaximumWidth(qMin(QWIDGETSIZE_MAX, edit->maximumWidth() + buttons));
}

void BaseSearchFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (!searchFrame)
        return;
    // Finds a property of this object by name. The result is null when it is missing or not an
    // ObjectQVariantProperty, and the blocks below then leave the current value as it is.
    const auto own = [this](const char *name) {
        return qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(getAllProperties(), QLatin1String(name), getObjectName()));
    };
    if (const auto p = own("searchButtonIsVisible")) {
        searchButtonIsVisible = p->value.toBool();
        parts.searchButton->setVisible(searchButtonIsVisible);
        parts.searchTextLineEdit->setProperty("searchButtonIsVisible", searchButtonIsVisible);
    }
    if (const auto p = own("searchPlaceholder"))
        parts.searchTextLineEdit->setPlaceholderText(p->value.toString());
    if (const auto p = own("searchMinWidth"))
        parts.searchTextLineEdit->setMinimumWidth(p->value.toInt());
    if (const auto p = own("searchMaxWidth"))
        parts.searchTextLineEdit->setMaximumWidth(p->value.toInt());
    // Runs after the button visibility and both field widths are applied, as the frame width is
    // computed from them.
    updateFrameWidths();
    if (const auto p = own("searchStretch")) {
        if (p->value.toInt() > 0) {
            QSizePolicy policy = searchFrame->sizePolicy();
            policy.setHorizontalStretch(p->value.toInt());
            searchFrame->setSizePolicy(policy);
        }
    }
    // Takes effect the next time the timer is started; one already running keeps its old interval.
    if (const auto p = own("autoSearchTimerInterval"))
        autoSearchTimerInterval = p->value.toInt();
    ObjectWidget::refreshWidgetFinished();
}

void BaseSearchFrame::destructWidget()
{
    // The widgets belong to the frame; the record of them goes once.
    if (searchFrame)
        searchFrame->deleteLater();
    // deleteLater acts only when control returns to the event loop. Clearing the pointer now makes
    // the searchFrame tests in the other methods fail at once, so a late timeout or call does not
    // reach into the emptied parts.
    searchFrame = nullptr;
    parts = SearchFrameParts();
}

// Reports 2 for a key pressed without modifiers while the text field has focus, and 0 otherwise;
// the key itself plays no part.
int BaseSearchFrame::processKeyPress(int key, int modifiers)
{
    Q_UNUSED(key)
    if (searchFrame && modifiers == 0 && parts.searchTextLineEdit->hasFocus())
        return 2;
    return 0;
}

// Up and Down repeat the search from the current match, but only while the continuing buttons are
// shown. Those two are shown and hidden together, so testing one is enough.
void BaseSearchFrame::keyPressed(int key, int modifiers)
{
    Q_UNUSED(modifiers)
    if (!searchFrame || !parts.searchTextLineEdit->hasFocus() || parts.searchLeftTopButton->isHidden())
        return;
    if (key == Qt::Key_Up)
        searchLeftTopButtonClicked();
    else if (key == Qt::Key_Down)
        searchRightBottomButtonClicked();
}

void BaseSearchFrame::setFocus()
{
    if (searchFrame)
        parts.searchTextLineEdit->setFocus(Qt::OtherFocusReason);
}

QString BaseSearchFrame::getSearchText() const
{
    return searchFrame ? parts.searchTextLineEdit->text() : QString();
}

// A text that differs from the present one makes the field emit textChanged, so setting it from
// code also hides the continuing buttons and starts the automatic search timer. Setting the same
// text does nothing.
void BaseSearchFrame::setSearchText(QString searchText)
{
    if (searchFrame)
        parts.searchTextLineEdit->setText(searchText);
}

// The one place where a search is carried out. The first signal passes the address of a local flag
// that a receiver sets on a match; the second repeats the query as a map with that flag included.
// The address is valid only during the emit, so a receiver of the first signal has to be connected
// directly, not queued. If nobody sets the flag, it counts as no match.
void BaseSearchFrame::runSearch(int startPosition, int direction, bool showContinueButtons)
{
    autoSearchTimer->stop();
    if (!searchFrame)
        return;
    // Remembered before the signals go out, so a later timeout with the same text does not repeat
    // this search.
    lastSearchText = parts.searchTextLineEdit->text();
    bool result = false;
    // A receiver may close the form, which can delete it before the signal
    // returns: the search ends there.
    const QPointer<BaseSearchFrame> self(this);
    // A local copy, so both signals carry the same text even if a receiver starts another search
    // and changes lastSearchText.
    const QString text = lastSearchText;
    emit search(text, startPosition, direction, &result);
    if (!self)
        return;
    emit search(QVariantMap{{QStringLiteral("text"), text},
                            {QStringLiteral("startPosition"), startPosition},
                            {QStringLiteral("direction"), direction},
                            {QStringLiteral("result"), result}});
    // self is tested first: if the object is gone, searchFrame must not be read. A receiver may
    // also have called destructWidget and left the object alive, which the second test covers.
    if (!self || !searchFrame)
        return;
    // The frame is widened in the same step, otherwise the two new buttons would have no room
    // beside the field.
    if (showContinueButtons && result) {
        parts.searchLeftTopButton->show();
        parts.searchRightBottomButton->show();
        updateFrameWidths();
    }
}

// A fresh search passes start position 0 and direction 0; the continuing ones pass 1 with
// direction 1 for up or 2 for down. Only this one may bring up the continuing buttons.
void BaseSearchFrame::searchButtonClicked()
{
    runSearch(0, 0, true);
}

void BaseSearchFrame::searchLeftTopButtonClicked()
{
    runSearch(1, 1, false);
}

void BaseSearchFrame::searchRightBottomButtonClicked()
{
    runSearch(1, 2, false);
}

// An edited text makes the earlier match obsolete, so the continuing buttons go and the next Enter
// starts afresh.
void BaseSearchFrame::searchTextChanged(QString searchText)
{
    if (!searchFrame)
        return;
    parts.searchLeftTopButton->hide();
    parts.searchRightBottomButton->hide();
    updateFrameWidths();
    const QPointer<BaseSearchFrame> self(this);
    emit onSearchStarted(searchText);
    if (!self)
        return;
    emit onSearchTextChanged(searchText);
    if (!self)
        return;
    // Starting a running timer restarts it, so the search waits for a pause: with 1000 ms and
    // changes at 0 and 400 ms, it fires once, at about 1400 ms.
    autoSearchTimer->start(autoSearchTimerInterval);
}

void BaseSearchFrame::searchTextLineReturnPressed()
{
    if (!searchFrame)
        return;
    const QPointer<BaseSearchFrame> self(this);
    emit onSearchStarted(parts.searchTextLineEdit->text());
    if (!self || !searchFrame)
        return;
    // Visible continuing buttons mean that this text has already been found. So the first Enter
    // after typing runs a fresh search, and after a match each further Enter moves on downwards.
    if (!parts.searchLeftTopButton->isHidden())
        searchRightBottomButtonClicked();
    else
        searchButtonClicked();
}

// Clearing the field emits textChanged within the clear call, and its receivers may delete this
// object, hence the test afterwards. The empty search then runs at once, and runSearch stops the
// timer that the change started.
void BaseSearchFrame::clearActionTriggered()
{
    if (!searchFrame)
        return;
    const QPointer<BaseSearchFrame> self(this);
    parts.searchTextLineEdit->clear();
    if (self && searchFrame)
        searchButtonClicked();
}

// Skips text that was already searched: after a search for "ab", typing "c" and deleting it within
// the interval leaves "ab", and nothing runs.
void BaseSearchFrame::autoSearchTimerTimeout()
{
    if (searchFrame && parts.searchTextLineEdit->text() != lastSearchText)
        searchButtonClicked();
}

// ---- simple frame --------------------------------------------------------------------------------

BaseSimpleFrame::BaseSimpleFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseSimpleFrame"));
    isExpandable = false;
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("baseSimpleFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    // A fixed vertical policy keeps the frame at the height of its size hint, matching the
    // isExpandable value of false set above.
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame->installEventFilter(this);
    frame->setContextMenuPolicy(Qt::NoContextMenu);
    ObjectWidget::setProperties(properties);
}

BaseSimpleFrame::~BaseSimpleFrame()
{
    if (frame)
        frame->deleteLater();
}

// Turns a resize of the inner widget into the resized signal of this object; the event itself
// still goes on to the base class.
bool BaseSimpleFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == frame && event->type() == QEvent::Resize)
        emit resized();
    return ObjectWidget::eventFilter(obj, event);
}

QString BaseSimpleFrame::getObjectClassAlias() const
{
    return codecText("ПростойФрейм");
}

ObjectPropertyList BaseSimpleFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    zvcontroller::addValueProperty(this, list, "isExpandable", isExpandable, "Растягиваться на все доступное место",
                                   false, getObjectClassAlias(), "bool");
    return list;
}

QWidget *BaseSimpleFrame::getWidget() const
{
    return frame.data();
}

void BaseSimpleFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(getAllProperties(), QStringLiteral("isExpandable"), getObjectName())))
        isExpandable = p->value.toBool();
    // Applied even when the property is missing, from the value the flag already has. Only the
    // vertical direction changes; horizontally the frame expands in both cases.
    if (frame)
        frame->setSizePolicy(QSizePolicy::Expanding, isExpandable ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    ObjectWidget::refreshWidgetFinished();
}

void BaseSimpleFrame::destructWidget()
{
    if (frame)
        frame->deleteLater();
}

bool BaseSimpleFrame::isCanAddChild() const
{
    return true;
}

// ---- scroll area ---------------------------------------------------------------------------------

BaseScrollArea::BaseScrollArea(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseScrollArea"));
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("baseScrollAreaFrame"));
    frame->installEventFilter(this);
    scrollArea = new QScrollArea();
    scrollArea->setObjectName(QStringLiteral("baseScrollArea"));
    scrollArea->setWidgetResizable(true);
    // The scroll area takes ownership of the frame here, so the destructor and destructWidget
    // delete the scroll area alone and the frame goes with it.
    scrollArea->setWidget(frame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("frame"));
    ObjectWidget::setProperties(properties);
}

BaseScrollArea::~BaseScrollArea()
{
    if (scrollArea)
        scrollArea->deleteLater();
}

bool BaseScrollArea::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == frame && event->type() == QEvent::Resize)
        emit resized();
    return ObjectWidget::eventFilter(obj, event);
}

QString BaseScrollArea::getObjectClassAlias() const
{
    return codecText("ОбластьПрокрутки");
}

// The outer widget, the one to place on the form. Children belong in the inner frame from
// getWidgetForChilds; put into the scroll area itself they would not scroll.
QWidget *BaseScrollArea::getWidget() const
{
    return scrollArea.data();
}

QList<QWidget *> BaseScrollArea::getWidgets() const
{
    return QList<QWidget *>();
}

QWidget *BaseScrollArea::getWidgetForChilds() const
{
    return frame.data();
}

void BaseScrollArea::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), QStringLiteral("styleSheet"), getObjectName()));
    const QString name = p ? p->value.toString() : QString();
    // An empty or missing name keeps the style the frame got in the constructor. Otherwise the
    // same name is applied to the inner frame and to the scroll area.
    if (!name.isEmpty() && styleHelper) {
        if (frame)
            styleHelper->setStyleSheet(frame, name);
        if (scrollArea)
            styleHelper->setStyleSheet(scrollArea, name);
    }
}

void BaseScrollArea::destructWidget()
{
    if (scrollArea)
        scrollArea->deleteLater();
}

bool BaseScrollArea::isCanAddChild() const
{
    return true;
}

// The last argument is an expression that the macro places in its own body, where the name
// properties has to be in scope. The search frame passes nullptr where the other two give a group
// text.
ZV_DEFINE_CONTAINER_CREATOR(BaseSearchFrameCreator, "baseSearchFrame", "Фрейм поиска",
                            "components/components_base_search_frame", nullptr, new BaseSearchFrame(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseSimpleFrameCreator, "baseSimpleFrame", "Простой фрейм",
                            "components/components_base_simple_frame", "Контейнеры", new BaseSimpleFrame(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseScrollAreaCreator, "baseScrollArea", "Область прокрутки",
                            "components/components_base_scroll_area", "Контейнеры", new BaseScrollArea(properties))
