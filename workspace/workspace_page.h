// What every page of the workspace offers the window that holds it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace dovrel {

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
};

}  // namespace dovrel
