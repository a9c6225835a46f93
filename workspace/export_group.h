// The Main page's "Export as HTML" group: the output folder and the export
// of the open diary as a static site; below them, the Markdown and PDF
// exports and the import of Markdown and text files.
#pragma once

#include <QWidget>

class QLineEdit;

namespace dovrel {

class TbrButtonV2;
class WorkspaceContext;

inline constexpr char kCreateFolderQuestion[] = "The folder %1 does not exist. Create it?";
inline constexpr char kExportNotEncrypted[] = "The exported site is not encrypted. Export anyway?";
inline constexpr char kFilesNotEncrypted[] = "The exported files are not encrypted. Export anyway?";

class ExportGroup : public QWidget {
    Q_OBJECT

public:
    explicit ExportGroup(WorkspaceContext& context, QWidget* parent = nullptr);

    // "...": choose the output folder.
    void browsebuttonClick();
    // "Export": write the site and open its start page.
    void ButtonxClick();
    // "Export as Markdown...": a folder per year, a file per entry.
    void ExportMarkdownClick();
    // "Export as PDF...": the diary as a printable book.
    void ExportPdfClick();
    // "Import entries...": an entry per Markdown or text file of a folder.
    void ImportEntriesClick();

private:
    // The question an encrypted diary's export asks first; true to go on.
    bool ExportInTheOpen(const char* question);

    WorkspaceContext& context_;
    QLineEdit* Edit7 = nullptr;
    TbrButtonV2* browsebutton = nullptr;
    TbrButtonV2* Buttonx = nullptr;
    TbrButtonV2* ExportMarkdown = nullptr;
    TbrButtonV2* ExportPdf = nullptr;
    TbrButtonV2* ImportEntries = nullptr;
};

}  // namespace dovrel
