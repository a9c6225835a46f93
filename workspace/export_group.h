// The Main page's "Export as HTML" group: the output folder and the export
// of the open diary as a static site.
#pragma once

#include <QWidget>

class QLineEdit;

namespace dovrel {

class TbrButtonV2;
class WorkspaceContext;

inline constexpr char kCreateFolderQuestion[] = "The folder %1 does not exist. Create it?";
inline constexpr char kExportNotEncrypted[] = "The exported site is not encrypted. Export anyway?";

class ExportGroup : public QWidget {
    Q_OBJECT

public:
    explicit ExportGroup(WorkspaceContext& context, QWidget* parent = nullptr);

    // "...": choose the output folder.
    void browsebuttonClick();
    // "Export": write the site and open its start page.
    void ButtonxClick();

private:
    WorkspaceContext& context_;
    QLineEdit* Edit7 = nullptr;
    TbrButtonV2* browsebutton = nullptr;
    TbrButtonV2* Buttonx = nullptr;
};

}  // namespace dovrel
