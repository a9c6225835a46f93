// What the search window may use of the workspace whose tree it filters.
#pragma once

#include <QLocale>
#include <cstdint>
#include <string>

namespace dovrel {

class DiaryTable;
class DialogService;

class SearchHost {
public:
    virtual ~SearchHost() = default;

    // The diary record table the tree lists.
    virtual DiaryTable& Table() = 0;
    virtual DialogService& Dialogs() = 0;
    // The user's locale, for the date boxes and the results' dates.
    virtual QLocale Locale() const = 0;

    // While the search window is open the tree lists only what its filter
    // lets through.
    virtual void SetSearchOpen(bool open) = 0;
    // The filter as the bytes the table reads; the empty text passes every
    // record. It takes effect at the next Relist.
    virtual void SetTreeFilter(std::string filter) = 0;
    // The Date of the first and of the last record of the last listing.
    virtual double FirstListedDate() const = 0;
    virtual double LastListedDate() const = 0;
    // Whether the tree has a node for the record with this key.
    virtual bool HasNode(std::int32_t key) const = 0;
    // Selects the record's node and shows its page, as a click in the tree
    // would; nothing happens when the tree does not list it.
    virtual void ShowRecord(std::int32_t key) = 0;
    // Rebuilds the tree from the table.
    virtual void Relist() = 0;
};

}  // namespace dovrel
