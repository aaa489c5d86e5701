/*
 * Declares the three date grids and the bar that switches between them. The grids share their
 * range, current date, signals and slide animations through CalendarView and differ by overriding
 * its virtual hooks. Grids and bar do not know each other: each holds its own minimum, maximum and
 * current date, so the owner must pass a change on to all of them. CalendarWidget does this in
 * setDateRange() and setCurrentDate(), and reacts to their signals.
 */
#pragma once

#include <QDate>
#include <QFrame>
#include <QTableWidget>

class QHBoxLayout;
class QToolButton;

// The grids of the calendar picker: each date cell carries its date in
// Qt::UserRole; disabled cells have no flags.
class CalendarView : public QTableWidget
{
    Q_OBJECT

public:
    explicit CalendarView(int rows, int columns, QWidget *parent = nullptr);

    // CalendarWidget::setCurrentDate() clamps only against limits that are valid, so an invalid
    // limit leaves that end open there.
    QDate minimumDate() const { return minDate; }
    QDate maximumDate() const { return maxDate; }
    QDate currentDate() const { return curDate; }

signals:
    void currentDateChanged(QDate date);
    // CalendarWidget connects this for the year and decade grids only, to move the navigator to
    // its previous state.
    void dateClicked(QDate date);
    void dateDoubleClicked(QDate date);
    // The two tab signals let the owner move the focus out of the grid, as the grid does not know
    // its neighbours.
    void tabNext();
    void tabPrevious();

public slots:
    void setMinimumDate(const QDate &_minimumDate);
    void setMaximumDate(const QDate &_maximumDate);
    void setDateRange(const QDate &_minimumDate, const QDate &_maximumDate);
    void setCurrentDate(const QDate &_currentDate);
    void animatedSlideRight();
    void animatedSlideLeft();
    void animatedSlideTop();
    void animatedSlideBottom();

protected:
    // These hooks are virtual but not pure, so a grid that leaves one out gets the base behaviour.
    // Called from the CalendarView constructor they would not reach the overrides.
    virtual void updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate);
    virtual void fillCells(const QDate &date);
    virtual QDate cellDate(int row, int column) const;
    void keyPressEvent(QKeyEvent *event) override;
    static void setCellEnabled(QTableWidgetItem *item, bool enabled);
    void makeCurrent(int row, int column);

protected slots:
    void onCellClicked(int row, int column);
    void onCellDoubleClicked(int row, int column);

private:
    bool pick(int row, int column, QDate &date);
    void slide(const QPoint &start);

protected:
    QDate minDate;
    QDate maxDate;
    QDate curDate;
};

class CalendarMonthView : public CalendarView
{
    Q_OBJECT

public:
    explicit CalendarMonthView(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate) override;
    void fillCells(const QDate &date) override;
};

class CalendarYearView : public CalendarView
{
    Q_OBJECT

public:
    explicit CalendarYearView(QWidget *parent = nullptr);

protected:
    void updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate) override;
    void fillCells(const QDate &date) override;
    QDate cellDate(int row, int column) const override;
};

class CalendarDecadeView : public CalendarView
{
    Q_OBJECT

public:
    explicit CalendarDecadeView(QWidget *parent = nullptr);

protected:
    void updateCellsEnabled(const QDate &minimumDate, const QDate &maximumDate) override;
    void fillCells(const QDate &date) override;
};

// The bar above the grids: the period shown, its previous and next period,
// and the switch between month (0), year (1) and decade (2) views.
class CalendarNavigator : public QFrame
{
    Q_OBJECT

public:
    explicit CalendarNavigator(QWidget *parent = nullptr);

    void setStates(const QList<int> &states);
    void updateButtons();
    int state() const { return currentState; }
    // Gives the owner access to the bar's row; CalendarWidget puts its reject button there.
    QHBoxLayout *buttonsLayout() const { return layout; }
    QToolButton *viewButton() const { return viewBtn; }

signals:
    void currentDateChanged(QDate date);
    // The previous state goes along so that a receiver can choose the slide direction.
    void stateChanged(int state, int previousState);
    void previousPeriodButtonClicked();
    void nextPeriodButtonClicked();

public slots:
    void setMinimumDate(const QDate &_minimumDate) { minDate = _minimumDate; }
    void setMaximumDate(const QDate &_maximumDate) { maxDate = _maximumDate; }
    void setDateRange(const QDate &_minimumDate, const QDate &_maximumDate);
    void setCurrentDate(const QDate &_currentDate);
    void toPreviousState();
    void toNextState();

private slots:
    void onViewButtonClicked();
    void onPreviousPeriodButtonClicked();
    void onNextPeriodButtonClicked();

private:
    void changeState(int state);

    // All three views are offered until setStates() is called; the format "MM.yyyy" makes
    // CalendarWidget pass {1, 2}.
    QList<int> states{0, 1, 2};
    int currentState = 0;
    QDate minDate;
    QDate maxDate;
    QDate curDate;
    // Hides QWidget::layout() inside this class, where the plain name means this pointer.
    QHBoxLayout *layout;
    QToolButton *viewBtn;
    QToolButton *previousBtn;
    QToolButton *nextBtn;
};
