/*
 * Builds a sorted index of the days the listed entries fall on. Each item packs a date into one
 * integer code and keeps the entry's row in the listing beside it. FromListing fills the index
 * once. The lookups then binary-search it for a day's first entry, read its last item for the
 * latest day, or scan it for the same day in earlier years.
 */
#include "workspace/entry_days.h"

#include <algorithm>

#include "store/date_time.h"
#include "store/tree_listing.h"

namespace dovrel {
namespace {

// A day packs as year * 10000 + month * 100 + day, so 8 December 2026 gives 20261208 and codes
// sort in date order. Years up to 9999 keep the code within 32 bits.
std::int32_t Code(const CalendarDay& day) { return day.year * 10000 + day.month * 100 + day.day; }

// Undoes Code: 20261208 gives 20261208 / 10000 = 2026, 202612 % 100 = 12 and 20261208 % 100 = 8.
CalendarDay FromCode(std::int32_t code) { return {code / 10000, code / 100 % 100, code % 100}; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<CalendarDay> CalendarDay::Of(double dateTime) {
    const auto stamp = DateTimeToTimestamp(dateTime);
    const auto civil = stamp ? TimestampToCivil(*stamp) : std::nullopt;
    // The 1 to 9999 bound keeps the year to four digits, which is what Code and FromCode assume.
    if (!civil || civil->year < 1 || civil->year > 9999) {
        return std::nullopt;
    }
    return CalendarDay{civil->year, civil->month, civil->day};
}

EntryDays EntryDays::FromListing(const TreeListing& listing) {
    EntryDays days;
    days.items_.reserve(listing.entries.size());
    for (std::size_t row = 0; row < listing.entries.size(); ++row) {
        if (const auto day = CalendarDay::Of(listing.entries[row].entry.date)) {
            // Entries without a valid day are left out, so the index can hold fewer items than the
            // listing has rows.
            days.items_.push_back({Code(*day), static_cast<std::int32_t>(row)});
        }
    }
    // A diary grows in date order, so this is mostly sorted already.
    if (!std::is_sorted(days.items_.begin(), days.items_.end())) {
        std::sort(days.items_.begin(), days.items_.end());
    }
    return days;
}

std::optional<int> EntryDays::FirstEntryOn(const CalendarDay& day) const {
    const std::int32_t code = Code(day);
    // Items with the same code follow row order, so lower_bound lands on the day's earliest row.
    const auto found = std::lower_bound(items_.begin(), items_.end(), code,
                                        [](const Item& item, std::int32_t c) { return item.code < c; });
    if (found == items_.end() || found->code != code) {
        return std::nullopt;
    }
    return found->row;
}

std::optional<CalendarDay> EntryDays::LastDay() const {
    if (items_.empty()) return std::nullopt;
    return FromCode(items_.back().code);
}

std::vector<PastEntry> EntryDays::OnThisDay(const CalendarDay& today) const {
    const bool alsoLeapDay = today.month == 2 && today.day == 28 && !IsLeapYear(today.year);
    auto matches = [&](const CalendarDay& day) {
        if (day.year >= today.year || day.month != today.month) {
            return false;
        }
        return day.day == today.day || (alsoLeapDay && day.day == 29);
    };
    std::vector<PastEntry> past;
    for (const Item& item : items_) {
        const CalendarDay day = FromCode(item.code);
        if (matches(day)) {
            // Items run by code, so within each year the 29th's entries come after the 28th's.
            past.push_back({day, item.row});
        }
    }
    // Items come by day; the most recent year goes first, each year keeping
    // its days and the tree's order.
    std::stable_sort(past.begin(), past.end(),
                     [](const PastEntry& a, const PastEntry& b) { return a.day.year > b.day.year; });
    return past;
}

}  // namespace dovrel
