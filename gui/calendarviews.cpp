/*
 * Shows dates as table cells, as a month of days, a year of months or a page of twelve years, and
 * steps between such periods with a navigator bar. The tables share one path: a pick or
 * setCurrentDate calls fillCells with the new date, then stores curDate, then lets
 * updateCellsEnabled apply the limits, and emits last. Each view supplies the steps that depend on
 * what its cells mean. The navigator keeps a date, limits and a state of its own; its period
 * buttons only announce a shifted date, which it shows once setCurrentDate is called with it.
 */
#include "calendarviews.h"

#include "stylehelper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {

// The calendar speaks the program's language whatever the system's locale.
const QLocale &calendarLocale()
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

// Russian names of months and days are written in lower case, so titles and cells need the capital
// added.
QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Keeps the day where the month has it: day 31 in a 30-day month gives the 30th. Without the limit
// QDate would be invalid and the cell could not be picked.
QDate clampedDay(int year, int month, int day)
{
    const int length = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, qMin(day, length));
}

// Starts without flags, so a cell cannot be selected or picked until setCellEnabled turns it on.
QTableWidgetItem *centredItem(const QString &text = QString())
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

} // namespace

// ---------------------------------------------------------------- base view

CalendarView::CalendarView(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every cell gets its item here and keeps it; the subclasses use item() without testing for
    // null. The table owns the items.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            setItem(r, c, centredItem());
    connect(this, &QTableWidget::cellClicked, this, &CalendarView::onCellClicked);
    connect(this, &QTableWidget::cellDoubleClicked, this, &CalendarView::onCellDoubleClicked);
}

void CalendarView::setCellEnabled(QTableWidgetItem *item, bool enabled)
{
    item->setFlags(enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
}

// Moves the current cell and the selection together. The table then emits currentCellChanged,
// which the month view takes as a pick, so a refill of the cells blocks signals around this call.
void CalendarView::makeCurrent(int row, int column)
{
    setCurrentCell(row, column, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

void CalendarView::setMinimumDate(const QDate &_minimumDate)
{
    minDate = _minimumDate;
    updateCellsEnabled(minDate, maxDate);
}

void CalendarView::setMaximumDate(const QDate &_maximumDate)
{
    maxDate = _maximumDate;
    updateCellsEnabled(minDate, maxDate);
}

// Sets both limits before a single refresh. An invalid date means no limit on that side.
void CalendarView::setDateRange(const QDate &_minimumDate, const QDate &_maximumDate)
{
    minDate = _minimumDate;
    maxDate = _maximumDate;
    updateCellsEnabled(minDate, maxDate);
}

// The order matters. fillCells still needs the old curDate, by which the month view tells whether
// the month changes; updateCellsEnabled needs the new one, which the year view reads. The signal
// goes last, so that receivers find the view complete. An equal date returns early, which also
// ends a loop between two objects that pass the date to each other.
void CalendarView::setCurrentDate(const QDate &_currentDate)
{
    if (_currentDate == curDate)
        return;
    fillCells(_currentDate);
    curDate = _currentDate;
    updateCellsEnabled(minDate, maxDate);
    emit currentDateChanged(curDate);
}

void CalendarView::updateCellsEnabled(const QDate &, const QDate &) {}

void CalendarView::fillCells(const QDate &) {}

// Cells that hold no date give an invalid one, which pick refuses. The year view computes its
// dates instead of storing them.
QDate CalendarView::cellDate(int row, int column) const
{
    QTableWidgetItem *cell = item(row, column);
    return cell ? cell->data(Qt::UserRole).toDate() : QDate();
}

// Refuses disabled cells and cells without a date, then follows the same order as setCurrentDate.
// Picking the date already current changes nothing but still returns true, so the click is
// reported. The value of date counts only when the result is true.
bool CalendarView::pick(int row, int column, QDate &date)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell || !(cell->flags() & Qt::ItemIsEnabled))
        return false;
    date = cellDate(row, column);
    if (!date.isValid())
        return false;
    if (date != curDate) {
        fillCells(date);
        curDate = date;
        updateCellsEnabled(minDate, maxDate);
        emit currentDateChanged(curDate);
    }
    return true;
}

void CalendarView::onCellClicked(int row, int column)
{
    QDate date;
    if (pick(row, column, date))
        emit dateClicked(date);
}

void CalendarView::onCellDoubleClicked(int row, int column)
{
    QDate date;
    if (pick(row, column, date))
        emit dateDoubleClicked(date);
}

void CalendarView::keyPressEvent(QKeyEvent *event)
{
    // Caught before QTableWidget, which would use Tab to move between cells. Shift+Tab can arrive
    // as Key_Backtab or as Key_Tab with the modifier, so both are tested.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        if (event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier))
            emit tabPrevious();
        else
            emit tabNext();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void CalendarView::slide(const QPoint &start)
{
    auto *animation = new QPropertyAnimation(viewport(), "pos", this);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutBack);
    animation->setStartValue(start);
    // The viewport rests below the header, so its final place depends on whether the header is
    // shown; ending at 0 would slide the days over the day names.
    animation->setEndValue(QPoint(0, horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CalendarView::animatedSlideRight()
{
    // Named by the side it comes from: a viewport 280 wide starts at x = 140 and moves left into
    // place.
    slide(QPoint(viewport()->width() / 2, 0));
}

void CalendarView::animatedSlideLeft()
{
    slide(QPoint(-viewport()->width() / 2, 0));
}

void CalendarView::animatedSlideTop()
{
    slide(QPoint(0, -viewport()->height() / 2));
}

void CalendarView::animatedSlideBottom()
{
    slide(QPoint(0, viewport()->height() / 2));
}

// ---------------------------------------------------------------- month view

CalendarMonthView::CalendarMonthView(QWidget *parent)
    : CalendarView(6, 7, parent)
{
    setObjectName(QStringLiteral("CalendarMonthView"));
    for (int d = 1; d <= 7; ++d) {
        auto *head = new QTableWidgetItem(capitalised(calendarLocale().standaloneDayName(d, QLocale::ShortFormat)));
        head->setTextAlignment(Qt::AlignCenter);
        setHorizontalHeaderItem(d - 1, head);
    }
    verticalHeader()->hide();
    // Moving the current cell with the keyboard selects that date.
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { onCellClicked(row, column); });
}

QSize CalendarMonthView::minimumSizeHint() const
{
    return QSize(7 * horizontalHeader()->minimumSectionSize(),
                 horizontalHeader()->sizeHint().height() + 6 * verticalHeader()->minimumSectionSize());
}

void CalendarMonthView::fillCells(const QDate &date)
{
    if (!date.isValid())
        return;
    const QDate first(date.year(), date.month(), 1);
    // Counts the cells before day 1, with Monday as column 0. For a 31-day month that starts on a
    // Wednesday, lead is 2 and end is 33; day 15 falls in cell 16, which is row 2, column 2. At
    // most 6 + 31 = 37 cells are needed, so 42 suffice for any month.
    const int lead = first.dayOfWeek() - 1;
    const int length = first.daysInMonth();
    const int end = lead + length;
    const int dayCell = lead + date.day() - 1;
    // The days of this month are already in place, so only the marked cell moves. This relies on
    // curDate still being the old date.
    if (curDate.isValid() && curDate.year() == date.year() && curDate.month() == date.month()) {
        makeCurrent(dayCell / 7, dayCell % 7);
        return;
    }
    const QDate today = QDate::currentDate();
    auto fill = [&](int index, int day, const QDate &cellDate, bool inMonth) {
        QTableWidgetItem *cell = item(index / 7, index % 7);
        cell->setText(QString::number(day));
        QFont font = cell->font();
        font.setWeight(cellDate == today ? 75 : 50);
        cell->setFont(font);
        if (inMonth) {
            cell->setData(Qt::UserRole, cellDate);
            setCellEnabled(cell, true);
        }
    };
    // Otherwise moving the current cell would run onCellClicked in the middle of the refill. Only
    // the table's own signals stop, so the selection is still drawn, and the earlier state is put
    // back at the end.
    const bool blocked = blockSignals(true);
    for (int i = 0; i < 42; ++i) {
        QTableWidgetItem *cell = item(i / 7, i % 7);
        cell->setText(QString());
        cell->setData(Qt::UserRole, QDate());
        cell->setFlags(Qt::NoItemFlags);
        QFont font = cell->font();
        font.setWeight(50);
        cell->setFont(font);
    }
    const QDate previousMonth = first.addMonths(-1);
    const int previousLength = previousMonth.daysInMonth();
    // Fills backwards from the cell before day 1: with lead 2 and a 28-day previous month, cells 1
    // and 0 get 28 and 27. These days get no stored date and stay disabled.
    for (int i = lead - 1, day = previousLength; i >= 0; --i, --day)
        fill(i, day, QDate(previousMonth.year(), previousMonth.month(), day), false);
    for (int day = 1; day <= length; ++day)
        fill(lead + day - 1, day, QDate(date.year(), date.month(), day), true);
    const QDate nextMonth = first.addMonths(1);
    for (int i = end, day = 1; i < 42; ++i, ++day)
        fill(i, day, QDate(nextMonth.year(), nextMonth.month(), day), false);
    makeCurrent(dayCell / 7, dayCell % 7);
    blockSignals(blocked);
}

void CalendarMonthView::updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate)
{
    for (int i = 0; i < 42; ++i) {
        QTableWidgetItem *cell = item(i / 7, i % 7);
        const QDate date = cell->data(Qt::UserRole).toDate();
        // Days of the neighbouring months have no date and must not be enabled.
        if (!date.isValid())
            continue;
        setCellEnabled(cell, (!minimumDate.isValid() || date >= minimumDate)
                                 && (!maximumDate.isValid() || date <= maximumDate));
    }
}

// ---------------------------------------------------------------- year view

CalendarYearView::CalendarYearView(QWidget *parent)
    : CalendarView(3, 4, parent)
{
    setObjectName(QStringLiteral("CalendarYearView"));
    for (int m = 1; m <= 12; ++m)
        item((m - 1) / 4, (m - 1) % 4)->setText(capitalised(calendarLocale().standaloneMonthName(m, QLocale::ShortFormat)));
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

// Takes year and day from curDate and the month from the cell: row 1, column 2 is month 7. The day
// is cut to the length of that month.
QDate CalendarYearView::cellDate(int row, int column) const
{
    if (!curDate.isValid())
        return QDate();
    return clampedDay(curDate.year(), row * 4 + column + 1, curDate.day());
}

void CalendarYearView::fillCells(const QDate &date)
{
    if (!date.isValid())
        return;
    const bool blocked = blockSignals(true);
    makeCurrent((date.month() - 1) / 4, (date.month() - 1) % 4);
    blockSignals(blocked);
}

void CalendarYearView::updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate)
{
    if (!curDate.isValid())
        return;
    const int current = curDate.year();
    for (int m = 1; m <= 12; ++m) {
        // Months are numbered through the years, so that limits compare across them: November 2020
        // is 24251 and the October before it 24250. The day of a limit plays no part.
        const int key = current * 12 + m;
        const bool afterMin = !minimumDate.isValid() || key >= minimumDate.year() * 12 + minimumDate.month();
        const bool beforeMax = !maximumDate.isValid() || key <= maximumDate.year() * 12 + maximumDate.month();
        setCellEnabled(item((m - 1) / 4, (m - 1) % 4), afterMin && beforeMax);
    }
}

// ---------------------------------------------------------------- decade view

CalendarDecadeView::CalendarDecadeView(QWidget *parent)
    : CalendarView(3, 4, parent)
{
    setObjectName(QStringLiteral("CalendarDecadeView"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
}

void CalendarDecadeView::fillCells(const QDate &date)
{
    if (!date.isValid())
        return;
    // The page starts at a multiple of 12: 2023 gives 2016, so the cells run from 2016 to 2027 and
    // 2023 is cell 7, row 1, column 3. CalendarNavigator::updateButtons uses the same formula for
    // its title, and the two must stay alike.
    const int start = (date.year() / 12) * 12;
    const bool blocked = blockSignals(true);
    for (int i = 0; i < 12; ++i) {
        QTableWidgetItem *cell = item(i / 4, i % 4);
        cell->setText(QString::number(start + i));
        cell->setData(Qt::UserRole, clampedDay(start + i, date.month(), date.day()));
    }
    const int i = date.year() - start;
    makeCurrent(i / 4, i % 4);
    blockSignals(blocked);
}

void CalendarDecadeView::updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate)
{
    for (int i = 0; i < 12; ++i) {
        QTableWidgetItem *cell = item(i / 4, i % 4);
        const QDate date = cell->data(Qt::UserRole).toDate();
        if (!date.isValid())
            continue;
        setCellEnabled(cell, (!minimumDate.isValid() || date.year() >= minimumDate.year())
                                 && (!maximumDate.isValid() || date.year() <= maximumDate.year()));
    }
}

// ---------------------------------------------------------------- navigator

CalendarNavigator::CalendarNavigator(QWidget *parent)
    : QFrame(parent)
    , layout(new QHBoxLayout(this))
    , viewBtn(new QToolButton(this))
    , previousBtn(new QToolButton(this))
    , nextBtn(new QToolButton(this))
{
    setObjectName(QStringLiteral("CalendarNavigator"));
    layout->setContentsMargins(5, 5, 5, 10);
    layout->setSpacing(0);
    previousBtn->setObjectName(QStringLiteral("previous-period-button"));
    nextBtn->setObjectName(QStringLiteral("next-period-button"));
    viewBtn->setObjectName(QStringLiteral("view-button"));
    viewBtn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewBtn->setFocusPolicy(Qt::NoFocus);
    for (QToolButton *button : {previousBtn, nextBtn}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setMinimumSize(24, 24);
        button->setAutoRaise(true);
    }
    if (styleHelper) {
        styleHelper->setObjectIcon(previousBtn, QStringLiteral("calendar/previous_period"));
        styleHelper->setObjectIcon(nextBtn, QStringLiteral("calendar/next_period"));
    }
    layout->addWidget(previousBtn);
    layout->addWidget(nextBtn);
    layout->addWidget(viewBtn);
    connect(viewBtn, &QToolButton::clicked, this, &CalendarNavigator::onViewButtonClicked);
    connect(previousBtn, &QToolButton::clicked, this, &CalendarNavigator::onPreviousPeriodButtonClicked);
    connect(nextBtn, &QToolButton::clicked, this, &CalendarNavigator::onNextPeriodButtonClicked);
    // Connected after the slots above, and Qt calls receivers in the order of connection, so
    // currentDateChanged goes out before the signal for the click.
    connect(previousBtn, &QToolButton::clicked, this, &CalendarNavigator::previousPeriodButtonClicked);
    connect(nextBtn, &QToolButton::clicked, this, &CalendarNavigator::nextPeriodButtonClicked);
}

// Only stores the limits. The buttons follow at the next updateButtons, so set the range before
// the date or the states.
void CalendarNavigator::setDateRange(const QDate &_minimumDate, const QDate &_maximumDate)
{
    minDate = _minimumDate;
    maxDate = _maximumDate;
}

// Emits nothing, so a date announced by the period buttons can be handed back here without a loop.
void CalendarNavigator::setCurrentDate(const QDate &_currentDate)
{
    curDate = _currentDate;
    updateButtons();
}

void CalendarNavigator::setStates(const QList<int> &newStates)
{
    if (newStates.isEmpty())
        return;
    states = newStates;
    currentState = states.first();
    updateButtons();
    // There is no earlier state to report, so both arguments are the new one. Receivers must
    // expect them to be equal.
    emit stateChanged(currentState, currentState);
}

void CalendarNavigator::changeState(int state)
{
    const int previous = currentState;
    currentState = state;
    updateButtons();
    emit stateChanged(currentState, previous);
}

// Climbs from months (0) to years (1) to pages of twelve years (2), stepping over a state that is
// not in states. At the top nothing happens.
void CalendarNavigator::toNextState()
{
    if (currentState == 0) {
        if (states.contains(1))
            changeState(1);
        else if (states.contains(2))
            changeState(2);
    } else if (currentState == 1 && states.contains(2)) {
        changeState(2);
    }
}

void CalendarNavigator::toPreviousState()
{
    if (currentState == 1 && states.contains(0)) {
        changeState(0);
    } else if (currentState == 2) {
        if (states.contains(1))
            changeState(1);
        else if (states.contains(0))
            changeState(0);
    }
}

void CalendarNavigator::onViewButtonClicked()
{
    toNextState();
}

// Leaves curDate alone: the title and the buttons change only when setCurrentDate is called.
// addMonths and addYears cut the day to the target month, and the step of 12 years is exactly one
// page of the decade view.
void CalendarNavigator::onPreviousPeriodButtonClicked()
{
    if (currentState == 0)
        emit currentDateChanged(curDate.addMonths(-1));
    else if (currentState == 1)
        emit currentDateChanged(curDate.addYears(-1));
    else
        emit currentDateChanged(curDate.addYears(-12));
}

void CalendarNavigator::onNextPeriodButtonClicked()
{
    if (currentState == 0)
        emit currentDateChanged(curDate.addMonths(1));
    else if (currentState == 1)
        emit currentDateChanged(curDate.addYears(1));
    else
        emit currentDateChanged(curDate.addYears(12));
}

void CalendarNavigator::updateButtons()
{
    const bool minOk = minDate.isValid() && curDate.isValid();
    const bool maxOk = maxDate.isValid() && curDate.isValid();
    bool previousOff = false;
    bool nextOff = false;
    if (currentState == 0) {
        viewBtn->setText(QStringLiteral("%1 %2").arg(capitalised(calendarLocale().standaloneMonthName(curDate.month())))
                            .arg(curDate.year()));
        previousOff = minOk && minDate.year() >= curDate.year() && minDate.month() >= curDate.month();
        nextOff = maxOk && maxDate.year() <= curDate.year() && maxDate.month() <= curDate.month();
    } else if (currentState == 1) {
        viewBtn->setText(curDate.toString(QStringLiteral("yyyy")));
        previousOff = minOk && minDate.year() >= curDate.year();
        nextOff = maxOk && maxDate.year() <= curDate.year();
    } else {
        // Gives the title of the page that holds curDate, "2016 - 2027" for 2023.
        const int start = (curDate.year() / 12) * 12;
        viewBtn->setText(QStringLiteral("%1 - %2").arg(start).arg(start + 11));
        previousOff = minOk && curDate.year() - minDate.year() < 5;
        nextOff = maxOk && maxDate.year() - curDate.year() < 6;
    }
    previousBtn->setEnabled(!previousOff);
    nextBtn->setEnabled(!nextOff);
}
