/*
 * Builds the picker from optional parts and keeps one current date in step across the navigator,
 * three grids and the day, month and year boxes. A change in any of these ends in
 * setCurrentDate(), which clamps the date and writes it back to all of them with the signals of
 * grids and boxes blocked. Optional parts leave their pointers null, and the methods test those
 * pointers to learn which parts exist. The constructor's create calls depend on each other's
 * widgets and layout positions, so their order matters.
 */
#include "calendarwidget.h"

#include "calendarviews.h"
#include "smallwidgets.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Converts the interface texts with the codec of systemUtils; when there is no systemUtils they
// are read as UTF-8, so the picker can be built without it.
QString text(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

} // namespace

CalendarWidget::CalendarWidget(bool haveDate, bool haveTime, bool haveButtons)
    : QFrame(nullptr)
{
    setObjectName(QStringLiteral("CalendarWidget"));
    mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName(QStringLiteral("CalendarWidget-mainLayout"));
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    // The date boxes come before the date frame because createDateFrame() ends in setDateRange(),
    // which already writes the first date into them.
    createSpinBoxDateFrame(haveDate);
    createDateFrame(haveDate);
    createTimeFrame(haveTime);
    createButtonsFrame(haveButtons);
    // Needs the navigator, timeTitleRow or buttonsLayout made above, depending on where the button
    // goes.
    createRejectButton(haveDate, haveTime, haveButtons);
    createSetCurrentDateTimeValueButton(haveDate, haveTime, haveButtons);
    // Must follow the button for the present moment, which finds its place by the index of
    // timeFrame in mainLayout; here timeFrame leaves that layout.
    createAdditionalSpinBoxFramesLayout(haveDate, haveTime);
    setTabOrders();
    // Set before the style sheet is applied, so that a selector on this property matches from the
    // start.
    setProperty("haveDateFrame", haveDate);
    if (styleHelper)
        styleHelper->setStyleSheet(this, QStringLiteral("calendarWidget"));
}

// The box is made without a parent and gets one when its row is added to a frame's layout. The
// sample, such as "0000" for a year, is measured in the box's own font, so the minimum width
// follows the font.
AdvancedSpinBox *CalendarWidget::makeSpinBox(const QString &name, int minimum, int maximum, const QString &sample)
{
    auto *box = new AdvancedSpinBox(nullptr, 2);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setMinimumSize(box->fontMetrics().boundingRect(sample).width() + 27, 22);
    return box;
}

void CalendarWidget::createSpinBoxDateFrame(bool haveDate)
{
    if (!haveDate)
        return;
    spinBoxDateFrame = new QFrame(this);
    spinBoxDateFrame->setObjectName(QStringLiteral("spinBoxDateFrame"));
    spinBoxDateFrame->setProperty("haveDateFrame", true);
    spinBoxDateColumn = new QVBoxLayout(spinBoxDateFrame);
    spinBoxDateColumn->setContentsMargins(0, 0, 0, 0);
    spinBoxDateColumn->setAlignment(Qt::AlignLeft);
    spinBoxDateColumn->setSpacing(5);
    dateTitle = new QLabel(text("Дата"), spinBoxDateFrame);
    dateTitle->setObjectName(QStringLiteral("spinBoxDateFrameTitle"));
    spinBoxDateRow = new QHBoxLayout();
    spinBoxDateRow->setContentsMargins(0, 0, 0, 0);
    spinBoxDateRow->setSpacing(0);
    spinBoxDateRow->setAlignment(Qt::AlignLeft);
    daySpinBox = makeSpinBox(QStringLiteral("spinBoxDateFrame_daySpinBox"), 1, 31, QStringLiteral("00"));
    monthSpinBox = makeSpinBox(QStringLiteral("spinBoxDateFrame_monthSpinBox"), 1, 12, QStringLiteral("00"));
    yearSpinBox = makeSpinBox(QStringLiteral("spinBoxDateFrame_yearSpinBox"), 1900, 2999, QStringLiteral("0000"));
    // Connected only once all three boxes exist and have their ranges: setRange() can itself move
    // a value and emit valueChanged, and the slot reads all three boxes.
    for (AdvancedSpinBox *box : {daySpinBox, monthSpinBox, yearSpinBox}) {
        spinBoxDateRow->addWidget(box);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &CalendarWidget::onSpinBoxDateValueChanged);
    }
    spinBoxDateColumn->addWidget(dateTitle);
    spinBoxDateColumn->addLayout(spinBoxDateRow);
}

void CalendarWidget::createDateFrame(bool haveDate)
{
    if (!haveDate)
        return;
    navigator = new CalendarNavigator(this);
    viewsFrame = new QFrame(this);
    viewsFrame->setObjectName(QStringLiteral("views-frame"));
    viewsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewsLayout = new QStackedLayout(viewsFrame);
    viewsLayout->setContentsMargins(0, 0, 0, 0);
    viewsLayout->setSpacing(0);
    monthView = new CalendarMonthView(viewsFrame);
    yearView = new CalendarYearView(viewsFrame);
    decadeView = new CalendarDecadeView(viewsFrame);
    // The list type is spelled out because the three pointers have different types and none could
    // be deduced.
    for (CalendarView *view : std::initializer_list<CalendarView *>{monthView, yearView, decadeView}) {
        // A click in the year or decade grid leads on to the navigator's previous state. The month
        // grid has nothing finer to open, so its click is not connected.
        if (view != monthView)
            connect(view, &CalendarView::dateClicked, navigator, &CalendarNavigator::toPreviousState);
        // A double click accepts in any of the three grids, not only in the month grid.
        connect(view, &CalendarView::dateDoubleClicked, this, &CalendarWidget::acceptToolButtonClicked);
        // The grid that was used reports here, and setCurrentDate() then brings the other grids,
        // the navigator and the boxes to the same date.
        connect(view, &CalendarView::currentDateChanged, this, &CalendarWidget::setCurrentDate);
        connect(view, &CalendarView::tabNext, this, &CalendarWidget::tabNext);
        connect(view, &CalendarView::tabPrevious, this, &CalendarWidget::tabPrevious);
        viewsLayout->addWidget(view);
    }
    connect(navigator, &CalendarNavigator::stateChanged, this, &CalendarWidget::onNavigatorStateChanged);
    connect(navigator, &CalendarNavigator::previousPeriodButtonClicked, this,
            &CalendarWidget::onNavigatorPreviousPeriodButtonClicked);
    connect(navigator, &CalendarNavigator::nextPeriodButtonClicked, this,
            &CalendarWidget::onNavigatorNextPeriodButtonClicked);
    connect(navigator, &CalendarNavigator::currentDateChanged, this, &CalendarWidget::setCurrentDate);
    viewsLayout->setCurrentWidget(monthView);
    mainLayout->addWidget(navigator);
    mainLayout->addWidget(viewsFrame);
    // Comes last since it writes to the navigator and all three grids. It also sets the first
    // current date: the month grid's own, or today if that is invalid.
    setDateRange(QDate(1900, 1, 1), QDate(2999, 12, 31));
}

void CalendarWidget::createTimeFrame(bool haveTime)
{
    if (!haveTime)
        return;
    timeFrame = new QFrame(this);
    timeFrame->setObjectName(QStringLiteral("timeFrame"));
    timeColumn = new QVBoxLayout(timeFrame);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setAlignment(Qt::AlignLeft);
    timeColumn->setSpacing(5);
    timeTitle = new QLabel(text("Время"), timeFrame);
    timeTitle->setObjectName(QStringLiteral("timeFrameTitle"));
    timeRow = new QHBoxLayout();
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->setSpacing(0);
    timeRow->setAlignment(Qt::AlignLeft);
    // Left outside any layout here; createRejectButton() fills and places it when the picker has a
    // time part and buttons but no date part.
    timeTitleRow = new QHBoxLayout();
    timeTitleRow->setContentsMargins(0, 0, 0, 0);
    timeTitleRow->setSpacing(0);
    timeTitleRow->setAlignment(Qt::AlignLeft);
    hoursSpinBox = makeSpinBox(QStringLiteral("hoursSpinBox-timeFrame"), 0, 23, QStringLiteral("00"));
    minutesSpinBox = makeSpinBox(QStringLiteral("minutesSpinBox-timeFrame"), 0, 59, QStringLiteral("00"));
    secondsSpinBox = makeSpinBox(QStringLiteral("secondsSpinBox-timeFrame"), 0, 59, QStringLiteral("00"));
    timeRow->addWidget(hoursSpinBox);
    timeRow->addWidget(minutesSpinBox);
    timeRow->addWidget(secondsSpinBox);
    timeColumn->addWidget(timeTitle);
    timeColumn->addLayout(timeRow);
    // A temporary place when the picker is complete: createAdditionalSpinBoxFramesLayout() moves
    // the frame into the row it shares with the date boxes.
    mainLayout->addWidget(timeFrame);
}

void CalendarWidget::createButtonsFrame(bool haveButtons)
{
    if (!haveButtons)
        return;
    buttonsFrame = new QFrame(this);
    buttonsFrame->setObjectName(QStringLiteral("buttonsFrame"));
    // Only the horizontal policy changes; the vertical one is read back and kept.
    buttonsFrame->setSizePolicy(QSizePolicy::Expanding, buttonsFrame->sizePolicy().verticalPolicy());
    buttonsLayout = new QHBoxLayout(buttonsFrame);
    buttonsLayout->setAlignment(Qt::AlignRight);
    buttonsLayout->setContentsMargins(15, 8, 15, 8);
    acceptButton = new QToolButton(buttonsFrame);
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    acceptButton->setText(text("Выбрать"));
    acceptButton->setMinimumSize(24, 24);
    acceptButton->setSizePolicy(QSizePolicy::Expanding, acceptButton->sizePolicy().verticalPolicy());
    // The Return key triggers clicked and so accepts just like the mouse.
    acceptButton->setShortcut(QKeySequence(Qt::Key_Return));
    buttonsLayout->addWidget(acceptButton);
    connect(acceptButton, &QToolButton::clicked, this, &CalendarWidget::acceptToolButtonClicked);
    mainLayout->addWidget(buttonsFrame);
}

void CalendarWidget::createRejectButton(bool haveDate, bool haveTime, bool haveButtons)
{
    if (!haveButtons)
        return;
    rejectButton = new QToolButton(this);
    rejectButton->setObjectName(QStringLiteral("rejectButton"));
    rejectButton->setToolTip(text("Отмена"));
    rejectButton->setMinimumSize(24, 24);
    rejectButton->setAutoRaise(true);
    if (styleHelper)
        styleHelper->setObjectIcon(rejectButton, QStringLiteral("calendar/reject"));
    // The button goes to the top of the picker: into the navigator bar if there is a date part,
    // else into a row of its own above the time frame, where the stretch pushes it to the right.
    // With neither part it sits beside the accept button.
    if (haveDate) {
        navigator->buttonsLayout()->addWidget(rejectButton);
    } else if (haveTime) {
        timeTitleRow->addStretch();
        timeTitleRow->addWidget(rejectButton);
        mainLayout->insertLayout(0, timeTitleRow);
    } else {
        buttonsLayout->addWidget(rejectButton);
    }
    connect(rejectButton, &QToolButton::clicked, this, &CalendarWidget::rejectToolButtonClicked);
}

void CalendarWidget::createSetCurrentDateTimeValueButton(bool haveDate, bool haveTime, bool haveButtons)
{
    // With neither date nor time there is nothing to set, so no button is made.
    if (!haveButtons || (!haveDate && !haveTime))
        return;
    setCurrentFrame = new QFrame(this);
    setCurrentFrame->setObjectName(QStringLiteral("setCurrentDateTimeValueFrame"));
    setCurrentLayout = new QHBoxLayout(setCurrentFrame);
    setCurrentLayout->setAlignment(Qt::AlignLeft);
    setCurrentLayout->setContentsMargins(haveDate ? 10 : 0, 10, 0, 5);
    setCurrentButton = new QToolButton(setCurrentFrame);
    setCurrentButton->setObjectName(QStringLiteral("setCurrentDateTimeValueButton"));
    setCurrentButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCurrentLayout->addWidget(setCurrentButton);
    connect(setCurrentButton, &QToolButton::clicked, this, &CalendarWidget::on_setCurrentDateTimeValueButtonClicked);
    if (haveDate && haveTime) {
        setCurrentButton->setText(text("Установить текущие дату и время"));
        // timeFrame is still in mainLayout at this point. Otherwise indexOf() would give -1 and
        // insertWidget() would append the frame at the end, below the buttons.
        mainLayout->insertWidget(mainLayout->indexOf(timeFrame), setCurrentFrame);
    } else if (haveDate) {
        setCurrentButton->setText(text("Установить текущую дату"));
        mainLayout->insertWidget(mainLayout->indexOf(buttonsFrame), setCurrentFrame);
    } else {
        setCurrentButton->setText(text("Установить текущее время"));
        // Without a date part the button goes inside the time frame, above its title.
        timeColumn->insertWidget(timeColumn->indexOf(timeTitle), setCurrentFrame);
    }
}

// Puts the date boxes and the time frame side by side. With every part present the column then
// reads: navigator, grids, button for the present moment, this row, buttons.
void CalendarWidget::createAdditionalSpinBoxFramesLayout(bool haveDate, bool haveTime)
{
    if (!haveDate && !haveTime)
        return;
    extraRow = new QHBoxLayout();
    extraRow->setAlignment(Qt::AlignLeft);
    extraRow->setContentsMargins(15, 0, 15, 0);
    extraRow->setSpacing(15);
    if (spinBoxDateFrame)
        extraRow->addWidget(spinBoxDateFrame);
    if (timeFrame) {
        mainLayout->removeWidget(timeFrame);
        extraRow->addWidget(timeFrame);
    }
    // Inserted in front of the buttons so that they stay at the bottom.
    if (buttonsFrame)
        mainLayout->insertLayout(mainLayout->indexOf(buttonsFrame), extraRow);
    else
        mainLayout->addLayout(extraRow);
}

// Links the parts that exist group by group, each chain ending in the first widget of the next
// group present. With all parts the order is navigator, grids, date boxes, time boxes, accept,
// reject and back to the navigator; with time alone and no buttons, seconds lead back to hours.
void CalendarWidget::setTabOrders()
{
    auto chain = [](const QList<QWidget *> &widgets) {
        QWidget *previous = nullptr;
        for (QWidget *w : widgets) {
            // Null entries are skipped without breaking the chain: previous stays at the last real
            // widget, which is then linked to the next one.
            if (!w)
                continue;
            if (previous && previous != w)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    };
    auto firstOf = [](std::initializer_list<QWidget *> list) -> QWidget * {
        for (QWidget *w : list)
            if (w)
                return w;
        return nullptr;
    };
    if (navigator)
        chain({navigator, monthView, yearView, decadeView, firstOf({daySpinBox, acceptButton, navigator})});
    if (daySpinBox)
        chain({daySpinBox, monthSpinBox, yearSpinBox,
               firstOf({hoursSpinBox, acceptButton, navigator, daySpinBox})});
    if (hoursSpinBox)
        chain({hoursSpinBox, minutesSpinBox, secondsSpinBox, firstOf({acceptButton, navigator, hoursSpinBox})});
    if (acceptButton)
        chain({acceptButton, firstOf({rejectButton, navigator, hoursSpinBox})});
    if (rejectButton)
        chain({rejectButton, firstOf({navigator, hoursSpinBox, acceptButton})});
}

// Chooses views and boxes by the letters in the format. Case matters, as M is the month and m the
// minute: "dd.MM.yyyy" offers all three views and hides any time boxes, while "MM.yyyy" offers
// states 1 and 2 and hides the day box as well. An empty format is ignored and the last one stays
// in force.
void CalendarWidget::setFormatForShow(const QString &format)
{
    if (format.isEmpty())
        return;
    formatForShow = format;
    QList<int> states;
    if (format.contains(QLatin1Char('d')))
        states << 0;
    if (format.contains(QLatin1Char('M')))
        states << 1;
    if (format.contains(QLatin1Char('y')))
        states << 2;
    // A format with time letters only yields no states, and the navigator then keeps those it has.
    if (navigator && !states.isEmpty())
        navigator->setStates(states);
    auto show = [&](QWidget *w, char letter) {
        if (w)
            w->setVisible(format.contains(QLatin1Char(letter)));
    };
    show(daySpinBox, 'd');
    show(monthSpinBox, 'M');
    show(yearSpinBox, 'y');
    show(hoursSpinBox, 'h');
    show(minutesSpinBox, 'm');
    show(secondsSpinBox, 's');
}

// Returns an invalid date when there is no date part.
QDate CalendarWidget::getMinimumDate() const
{
    return monthView ? monthView->minimumDate() : QDate();
}

QDate CalendarWidget::getMaximumDate() const
{
    return monthView ? monthView->maximumDate() : QDate();
}

void CalendarWidget::setFocus()
{
    if (monthView)
        monthView->setFocus(Qt::OtherFocusReason);
    else if (setCurrentButton)
        setCurrentButton->setFocus(Qt::OtherFocusReason);
}

// Callers must have checked that the grids exist. blockSignals() is a switch and does not count,
// so one unblock ends every block, however many calls set it.
void CalendarWidget::blockViews(bool block)
{
    monthView->blockSignals(block);
    yearView->blockSignals(block);
    decadeView->blockSignals(block);
}

void CalendarWidget::setMinimumDate(const QDate &_minimumDate)
{
    // Goes through setDateRange() with the other limit unchanged, so the current date is clamped
    // again.
    setDateRange(_minimumDate, getMaximumDate());
}

void CalendarWidget::setMaximumDate(const QDate &_maximumDate)
{
    setDateRange(getMinimumDate(), _maximumDate);
}

void CalendarWidget::setDateRange(const QDate &_minimumDate, const QDate &_maximumDate)
{
    if (!monthView)
        return;
    // Keeps the grids from reporting a date while some of them still have the old range.
    blockViews(true);
    navigator->setDateRange(_minimumDate, _maximumDate);
    monthView->setDateRange(_minimumDate, _maximumDate);
    yearView->setDateRange(_minimumDate, _maximumDate);
    decadeView->setDateRange(_minimumDate, _maximumDate);
    blockViews(false);
    // Called after unblocking, because setCurrentDate() blocks and unblocks the grids itself. It
    // moves the current date into the new range if it fell outside.
    setCurrentDate(monthView->currentDate());
}

// Takes an invalid date as today, clamps it to the range and hands it to every part. With the
// range 1900-01-01 to 2999-12-31, the date 1850-05-01 becomes 1900-01-01. It does not emit the
// picker's currentDateChanged; that is left to accepting.
void CalendarWidget::setCurrentDate(const QDate &_currentDate)
{
    // Without a date part there is no range to clamp to, so the date is just stored.
    if (!monthView) {
        currentDate = _currentDate.isValid() ? _currentDate : QDate::currentDate();
        return;
    }
    const QDate minimum = monthView->minimumDate();
    const QDate maximum = monthView->maximumDate();
    QDate c = _currentDate.isValid() ? _currentDate : QDate::currentDate();
    if (minimum.isValid())
        c = qMax(c, minimum);
    // Applied after the minimum, so the maximum wins if the two limits cross.
    if (maximum.isValid())
        c = qMin(c, maximum);
    // Ends the round trip when a part reports back the date it has just been given.
    if (c == currentDate)
        return;
    blockViews(true);
    // Stored before the parts are told: the navigator's signals are not blocked, and a report of
    // the same date from it must already find currentDate equal.
    currentDate = c;
    currentDateCopy = c;
    navigator->setCurrentDate(c);
    monthView->setCurrentDate(c);
    yearView->setCurrentDate(c);
    decadeView->setCurrentDate(c);
    // The boxes change one at a time, so their signals are blocked. Going from 31 January to 29
    // February 2024, the month box changes first and would otherwise report 31 February.
    if (daySpinBox) {
        for (AdvancedSpinBox *box : {daySpinBox, monthSpinBox, yearSpinBox})
            box->blockSignals(true);
        if (monthSpinBox->value() != c.month())
            monthSpinBox->setValue(c.month());
        if (yearSpinBox->value() != c.year())
            yearSpinBox->setValue(c.year());
        if (daySpinBox->value() != c.day())
            daySpinBox->setValue(c.day());
        for (AdvancedSpinBox *box : {daySpinBox, monthSpinBox, yearSpinBox})
            box->blockSignals(false);
    }
    blockViews(false);
}

// Puts back the last date that setCurrentDate() applied. Signals are blocked so that the
// half-restored values do not call onSpinBoxDateValueChanged() again.
void CalendarWidget::restoreDateSpinBoxes()
{
    for (AdvancedSpinBox *box : {daySpinBox, monthSpinBox, yearSpinBox})
        box->blockSignals(true);
    monthSpinBox->setValue(currentDateCopy.month());
    yearSpinBox->setValue(currentDateCopy.year());
    daySpinBox->setValue(currentDateCopy.day());
    for (AdvancedSpinBox *box : {daySpinBox, monthSpinBox, yearSpinBox})
        box->blockSignals(false);
}

// The new value is not needed, as the date is composed from all three boxes. A day that does not
// exist is refused, not adjusted: with 31 January shown, setting the month to 2 gives 31 February,
// and the boxes return to 31 January.
void CalendarWidget::onSpinBoxDateValueChanged(int)
{
    if (!daySpinBox || !monthSpinBox || !yearSpinBox)
        return;
    const QDate composed(yearSpinBox->value(), monthSpinBox->value(), daySpinBox->value());
    if (composed.isValid())
        setCurrentDate(composed);
    else
        restoreDateSpinBoxes();
}

// Moves the focus from the grids to the first part present among date boxes, time boxes, accept
// button and navigator. The casts give the branches of the conditional one common type.
void CalendarWidget::tabNext()
{
    if (QWidget *w = daySpinBox ? static_cast<QWidget *>(daySpinBox)
                     : hoursSpinBox ? static_cast<QWidget *>(hoursSpinBox)
                     : acceptButton ? static_cast<QWidget *>(acceptButton)
                                    : static_cast<QWidget *>(navigator))
        w->setFocus(Qt::OtherFocusReason);
}

// Backwards, the navigator comes first, as it stands before the grids in the tab order.
void CalendarWidget::tabPrevious()
{
    if (QWidget *w = navigator ? static_cast<QWidget *>(navigator)
                     : acceptButton ? static_cast<QWidget *>(acceptButton)
                     : secondsSpinBox ? static_cast<QWidget *>(secondsSpinBox)
                                      : static_cast<QWidget *>(yearSpinBox))
        w->setFocus(Qt::OtherFocusReason);
}

QTime CalendarWidget::getCurrentTime() const
{
    if (!timeFrame)
        return QTime(0, 0, 0);
    // At most 23 * 3600 + 59 * 60 + 59 = 86399 seconds are added, so the sum never passes
    // midnight; 01:30:15 gives 5415.
    return QTime(0, 0, 0).addSecs(hoursSpinBox->value() * 3600 + minutesSpinBox->value() * 60
                                  + secondsSpinBox->value());
}

void CalendarWidget::setCurrentTime(const QTime &_currentTime)
{
    if (!timeFrame)
        return;
    // An invalid time means now, as an invalid date means today in setCurrentDate().
    const QTime time = _currentTime.isValid() ? _currentTime : QTime::currentTime();
    hoursSpinBox->setValue(time.hour());
    minutesSpinBox->setValue(time.minute());
    secondsSpinBox->setValue(time.second());
}

// Shows the grid for the navigator's state and slides it in. Going to a higher state uses the top
// slide and to a lower one the bottom slide, except that the jump from decade (2) straight to
// month (0) also uses the top slide.
void CalendarWidget::onNavigatorStateChanged(int state, int previousState)
{
    if (!viewsFrame)
        return;
    CalendarView *view = state == 0 ? static_cast<CalendarView *>(monthView)
                         : state == 1 ? static_cast<CalendarView *>(yearView)
                                      : static_cast<CalendarView *>(decadeView);
    viewsLayout->setCurrentWidget(view);
    if (!animated)
        return;
    if (state == 0 && previousState == 2)
        view->animatedSlideTop();
    else if (state < previousState)
        view->animatedSlideBottom();
    else if (state > previousState)
        view->animatedSlideTop();
}

// Only animates. The new date arrives separately through the navigator's currentDateChanged, which
// is connected to setCurrentDate().
void CalendarWidget::onNavigatorPreviousPeriodButtonClicked()
{
    if (animated && viewsLayout)
        if (auto *view = qobject_cast<CalendarView *>(viewsLayout->currentWidget()))
            view->animatedSlideTop();
}

void CalendarWidget::onNavigatorNextPeriodButtonClicked()
{
    if (animated && viewsLayout)
        if (auto *view = qobject_cast<CalendarView *>(viewsLayout->currentWidget()))
            view->animatedSlideBottom();
}

// Serves all variants of the button: setCurrentTime() does nothing without a time frame, and
// today's date is still clamped to the range. The picker stays open, so the user has yet to
// accept.
void CalendarWidget::on_setCurrentDateTimeValueButtonClicked()
{
    setCurrentTime(QTime::currentTime());
    setCurrentDate(QDate::currentDate());
}

// Both signals carry the date only; a receiver that wants the time calls getCurrentTime(). They
// are emitted before close(), so directly connected receivers run while the picker is still open.
void CalendarWidget::acceptToolButtonClicked()
{
    emit currentDateChanged(currentDate);
    emit activated(currentDate);
    close();
}

void CalendarWidget::rejectToolButtonClicked()
{
    close();
}

// Measured on the month grid whichever grid is shown, so switching views does not change the hint.
// The time and button frames add their present heights, not their hints.
QSize CalendarWidget::minimumSizeHint() const
{
    QSize size(-1, -1);
    if (viewsFrame)
        size = QSize(monthView->minimumSizeHint().width(),
                     monthView->minimumSizeHint().height() + navigator->minimumSizeHint().height());
    if (timeFrame)
        size.rheight() += timeFrame->height();
    if (buttonsFrame)
        size.rheight() += buttonsFrame->height();
    return size;
}
