// The diary as a printable PDF book: a title page, the contents with page
// numbers, then every entry under its date and time with its texts as the
// editor shows them and its pictures across the page with their
// descriptions beneath; page numbers in the footer and bookmarks for years,
// months and entries. Laid out with Qt's text document and PDF writer.
#pragma once

#include <QLocale>
#include <QPageSize>
#include <QString>
#include <cstddef>
#include <functional>
#include <stdexcept>

#include "store/diary_table.h"
#include "store/locale.h"

namespace dovrel::richtext {

// Any failure of the book; what() is the text shown to the user. No file
// is left behind.
class PdfBookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PdfBookOptions {
    QString path;
    QPageSize pageSize{QPageSize::A4};
    // Day and month names of the dates.
    DiaryLocale locale = DiaryLocale::English();
    // Called as the book is laid out and its pages drawn, with the steps
    // done and the steps known so far; returning false stops the book and
    // leaves no file.
    std::function<bool(std::size_t done, std::size_t total)> progress;
};

struct PdfBookResult {
    int pages = 0;
    std::size_t entries = 0;
    std::size_t pictures = 0;
    bool cancelled = false;
};

// Letter where the locale measures in inches as the United States do, A4
// everywhere else.
QPageSize BookPageSize(const QLocale& locale);

// Writes the book of the entries the table lists (those its filter selects
// when it is filtered, else all). The file appears whole or not at all.
// Throws PdfBookError.
PdfBookResult WritePdfBook(DiaryTable& table, const PdfBookOptions& options);

}  // namespace dovrel::richtext
