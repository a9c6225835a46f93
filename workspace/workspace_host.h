// What the workspace needs from the window that opened it.
#pragma once

#include <QString>

namespace dovrel {

class DiaryTable;
class DialogService;

class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;

    // The one diary record table of the program.
    virtual DiaryTable& Table() = 0;
    virtual DialogService& Dialogs() = 0;

    // The workspace is closing: put the item (title, backslash, path) at the
    // top of the recent list, fill the list again and show the host. Errors
    // are reported by the host; the host is shown in any case.
    virtual void WorkspaceClosing(const QString& recentItem) = 0;
};

}  // namespace dovrel
