// Selects records of the diary table for the length of a scope.
#pragma once

#include <cstdint>
#include <string>

#include "store/diary_table.h"

namespace dovrel {

// Sets the selection expression and switches it on; at the end of the scope
// the selection is switched off again. A record still being edited when the
// scope is left by an error is dropped, not stored half-changed.
class RecordSelection {
public:
    RecordSelection(DiaryTable& table, const std::string& expression) : table_(table) {
        table_.SetFilter(expression);
        table_.SetFiltered(true);
    }
    ~RecordSelection() {
        try {
            if (table_.State() != EditState::Browsing) {
                table_.Cancel();
            }
            table_.SetFiltered(false);
        } catch (...) {
            // Switching a selection off only fails on a closed table.
        }
    }
    RecordSelection(const RecordSelection&) = delete;
    RecordSelection& operator=(const RecordSelection&) = delete;

    bool Empty() { return table_.CountSelected() == 0; }

private:
    DiaryTable& table_;
};

}  // namespace dovrel
