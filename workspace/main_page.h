// The Main page: the diary's details and, below them, the HTML export.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "workspace/workspace_page.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QVBoxLayout;

namespace dovrel {

class GroupFrame;
struct PastEntry;
class TbrButtonV2;
class WorkspaceContext;

inline constexpr char kNothingOnThisDay[] = "Nothing on this day in earlier years.";

class MainPage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit MainPage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Shows the diary record as opening the diary reads it.
    void ShowDiary(const QString& title, const QString& createdOn, const QString& notes);
    // Where the "Export as HTML" group goes, below the diary details.
    QVBoxLayout* ExportArea() const { return ExportArea_; }

    // "Save": the diary's title and notes.
    void Button2Click();

    // "On this day": the year and title of each entry, or that there are
    // none. `title` gives the title of the listed entry at a row.
    void ShowOnThisDay(const std::vector<PastEntry>& entries, const std::function<QString(int row)>& title);

Q_SIGNALS:
    // An entry of "On this day" was clicked; `row` is its place among the
    // listed entries.
    void PastEntryChosen(int row);

private:
    WorkspaceContext& context_;
    GroupFrame* DiaryDetails = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label10 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    TbrButtonV2* Button2 = nullptr;
    QVBoxLayout* ExportArea_ = nullptr;
    GroupFrame* OnThisDay = nullptr;
    QListWidget* PastEntries = nullptr;
    QLabel* NoPastEntries = nullptr;
};

}  // namespace dovrel
