// What every page of the workspace offers the window that holds it.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

#include "store/recovery_file.h"

namespace dovrel {

// Taken on the window's thread, cheap: a copy of what a page holds. Run on
// another thread, it makes the record the recovery file keeps.
using EditsSnapshot = std::function<RecoveredEdits()>;

class WorkspacePage {
public:
    virtual ~WorkspacePage() = default;

    // Fills the page from the record with this key; pages that show no
    // record of their own ignore it.
    virtual void ShowRecord(qint32 key) { static_cast<void>(key); }
    // Whether the page holds edits its own "Save" has not written.
    virtual bool HasUnsavedEdits() const { return false; }
    // Runs the page's own "Save".
    virtual void SaveEdits() {}
    // The title of the record whose edits the page holds, as the page shows
    // it; empty for a page without a record.
    virtual QString EditsTitle() const { return {}; }
    // A copy of the page's unsaved edits for the recovery file; empty when
    // the page holds none.
    virtual EditsSnapshot SnapshotEdits() const { return {}; }
    // Shows the record with these edits kept from an earlier run in place
    // of its own content: the page then holds them unsaved.
    virtual void RestoreEdits(const RecoveredEdits& edits) { static_cast<void>(edits); }
};

}  // namespace dovrel
