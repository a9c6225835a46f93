// The days the listed entries fall on, taken from the tree listing: what the
// calendar draws bold, which entry a day leads to and what happened on this
// day in earlier years.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace dovrel {

class TreeListing;

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;

    // The day of a diary date-time; empty for one the calendar cannot hold.
    static std::optional<CalendarDay> Of(double dateTime);
    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

// One entry of "On this day".
struct PastEntry {
    CalendarDay day;
    // The entry's place among the listed entries (the listing's `entries`):
    // its node is this many nodes after "Settings" at the tree's top level.
    int row = 0;
};

class EntryDays {
public:
    EntryDays() = default;
    // Reads the listed entries only; the table is not touched.
    static EntryDays FromListing(const TreeListing& listing);

    bool HasEntries(const CalendarDay& day) const { return FirstEntryOn(day).has_value(); }
    // The place (among the listed entries) of the first entry in the tree's
    // order that falls on the day.
    std::optional<int> FirstEntryOn(const CalendarDay& day) const;

    // The day of the latest listed entry; empty when none is listed.
    std::optional<CalendarDay> LastDay() const;

    // The entries of today's month and day in the years before today's,
    // most recent year first, each year's in the tree's order. On 28
    // February of a year that has no 29 February, the entries of 29
    // February come too, after those of the 28th.
    std::vector<PastEntry> OnThisDay(const CalendarDay& today) const;

private:
    struct Item {
        std::int32_t code = 0;  // year * 10000 + month * 100 + day
        std::int32_t row = 0;
        friend bool operator<(const Item& a, const Item& b) {
            return a.code != b.code ? a.code < b.code : a.row < b.row;
        }
    };
    // By day, then in the tree's order. Titles are not kept: copying them
    // would cost more than the rest of the index.
    std::vector<Item> items_;
};

}  // namespace dovrel
