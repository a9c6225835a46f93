#include "workspace/entry_calendar.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCharFormat>

#include "controls/window_style.h"

namespace dovrel {
namespace {

// The page of a month shows up to six weeks, starting in the week before
// the month's first day at the earliest.
constexpr int kDaysBeforeMonth = 7;
constexpr int kDaysAfterMonthStart = 6 * 7;

const QColor kTodayFrame(0x35, 0x43, 0x73);
const QColor kTodayBackground(0xFF, 0xEC, 0xB3);

CalendarDay DayOf(QDate date) { return {date.year(), date.month(), date.day()}; }

}  // namespace

EntryCalendar::EntryCalendar(const QLocale& locale, QWidget* parent) : QCalendarWidget(parent) {
    setObjectName(QStringLiteral("EntryCalendar"));
    setLocale(locale);
    setFirstDayOfWeek(locale.firstDayOfWeek());
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);
    // Typed digits would open a date box whose Enter the calendar reads as
    // "act on this day"; the arrows and pages move the day instead.
    setDateEditEnabled(false);
    // The days a diary's dates can hold; a new entry on a day before the
    // year 1 would not be stored as that day.
    setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    // The view takes the clicks and keys; double clicks and Enter are read
    // here, so a style's single-click activation cannot turn a click into
    // the New Entry dialog.
    if (auto* view = findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    connect(this, &QCalendarWidget::clicked, this, &EntryCalendar::DayClicked);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { MarkShownDays(); });
}

void EntryCalendar::SetDays(EntryDays days) {
    days_ = std::move(days);
    MarkShownDays();
}

void EntryCalendar::SetToday(QDate today) {
    if (today == today_) {
        return;
    }
    // The calendar opens on today; later days keep the day the user chose.
    const bool first = !today_.isValid();
    today_ = today;
    if (first) {
        setSelectedDate(today);
    }
    MarkShownDays();
}

void EntryCalendar::ShowDay(QDate day) {
    if (day.isValid()) {
        setSelectedDate(day);
    }
}

void EntryCalendar::MarkShownDays() {
    // A hidden calendar is brought up to date when it is shown.
    if (!isVisible()) {
        return;
    }
    std::vector<std::pair<QDate, Marks>> marks;
    const QDate first = QDate(yearShown(), monthShown(), 1).addDays(-kDaysBeforeMonth);
    for (int offset = 0; offset < kDaysBeforeMonth + kDaysAfterMonthStart; ++offset) {
        const QDate date = first.addDays(offset);
        const Marks mark{days_.HasEntries(DayOf(date)), date == today_};
        if (mark.bold || mark.today) {
            marks.emplace_back(date, mark);
        }
    }
    // Every change of a day's format lays the calendar out again; a listing
    // that changed nothing on the page changes no format.
    if (marks == marks_) {
        return;
    }
    marks_ = std::move(marks);
    setDateTextFormat(QDate(), QTextCharFormat());
    for (const auto& [date, mark] : marks_) {
        QTextCharFormat format;
        if (mark.bold) {
            format.setFontWeight(QFont::Bold);
        }
        if (mark.today) {
            format.setBackground(kTodayBackground);
        }
        setDateTextFormat(date, format);
    }
}

void EntryCalendar::showEvent(QShowEvent* event) {
    QCalendarWidget::showEvent(event);
    MarkShownDays();
}

void EntryCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    // Today keeps a frame when it is the selected day too.
    if (date == today_) {
        painter->save();
        painter->setPen(QPen(kTodayFrame, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

bool EntryCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The first click of the two chose the day; when it was a day of
            // another month the page has moved under the pointer since.
            Q_EMIT DayActivated(selectedDate());
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT DayActivated(selectedDate());
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

}  // namespace dovrel
