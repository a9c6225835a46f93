// What a printed book of a diary holds and in which order: the title page's
// facts and the entries by year and month with their attachments. Plain
// C++; the PDF writer lays it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/diary_table.h"

namespace dovrel::pdf {

struct BookAttachment {
    std::uint32_t slot = 0;
    RecordKind kind = rkText;
};

struct BookEntry {
    std::uint32_t slot = 0;
    std::int64_t key = 0;
    double date = 0;
    std::vector<BookAttachment> attachments;
};

struct BookMonth {
    int year = 0;
    int month = 0;  // 1 to 12
    std::vector<BookEntry> entries;
};

struct BookPlan {
    std::string title;  // record text (Windows-1252)
    std::string notes;
    double created = 0;
    std::optional<double> firstDate, lastDate;
    std::vector<BookMonth> months;  // in date order
    std::size_t entries = 0;
    std::size_t pictures = 0;  // image attachments that hold a picture
};

// The entries the table lists (those its filter selects when it is
// filtered, else all), by date, with their text and image attachments in
// table order.
BookPlan PlanBook(DiaryTable& table);

}  // namespace dovrel::pdf
