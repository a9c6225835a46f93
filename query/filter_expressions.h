// The selection expressions the search window gives the workspace: a date
// range, a kind of record, and their combination.
#pragma once

#include <array>
#include <string>

#include "store/date_time.h"
#include "store/locale.h"

namespace dovrel::query {

// The kinds the window's type list offers.
enum class KindChoice { Entries, Text, Images };

// "(Date >= '<d1> 00:00:00') AND (Date <= '<d2> 23:59:59')": every record
// dated on a day from `first` to `last`, both whole. The days are written in
// the locale's short date form with a four-digit year, so the table reads the
// text back to the same days; only the date part of each argument is used.
std::string DateFilterExpression(const CivilDateTime& first, const CivilDateTime& last, const DiaryLocale& locale);

// "(Type = 1)" for Entries; the attachment kinds keep the entries too, so
// the tree can list each attachment under its entry:
// "((Type = 2) OR (Type = 1))" and "((Type = 3) OR (Type = 1))".
std::string KindFilterExpression(KindChoice kind);

// The window's three filter parts: 0 the date filter, 1 the kind filter,
// 2 never used. A part that is off holds "-".
class FilterParts {
public:
    static constexpr char kOff[] = "-";
    enum Slot { DateSlot = 0, KindSlot = 1, SpareSlot = 2 };

    FilterParts() { parts_.fill(kOff); }

    void Set(Slot slot, std::string expression) { parts_[slot] = std::move(expression); }
    void Clear(Slot slot) { parts_[slot] = kOff; }
    const std::string& Part(Slot slot) const { return parts_[slot]; }

    // The parts that are on, in slot order, joined by " AND "; the empty
    // text when none is.
    std::string Combined() const;

private:
    std::array<std::string, 3> parts_;
};

}  // namespace dovrel::query
