// The month calendar under the entry tree: days with listed entries in bold,
// today marked, weekday and month names and the first day of the week from
// the user's locale.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <utility>
#include <vector>

#include "workspace/entry_days.h"

namespace dovrel {

class EntryCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    EntryCalendar(const QLocale& locale, QWidget* parent = nullptr);

    // The days to draw bold, from the last listing.
    void SetDays(EntryDays days);
    const EntryDays& Days() const { return days_; }
    void SetToday(QDate today);
    QDate Today() const { return today_; }
    // Shows the day's month with the day selected, without acting on it.
    void ShowDay(QDate day);

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A click on a day.
    void DayClicked(QDate day);
    // A double click on a day, or Enter (Return) on the selected day.
    void DayActivated(QDate day);

protected:
    void showEvent(QShowEvent* event) override;
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    // Sets the formats of the days the shown month's page can show.
    void MarkShownDays();

    struct Marks {
        bool bold = false;
        bool today = false;
        friend bool operator==(const Marks&, const Marks&) = default;
    };

    EntryDays days_;
    QDate today_;
    // The days of the page that carry a mark now.
    std::vector<std::pair<QDate, Marks>> marks_;
};

}  // namespace dovrel
