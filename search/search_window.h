// TForm7: the search window ("Filter Items"), which restricts the workspace's
// entry tree to a date range and a kind of record and searches titles,
// picture descriptions and text bodies.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "query/filter_expressions.h"
#include "query/text_search.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace dovrel {

class DialogService;
class SearchHost;
class TbrButtonV2;
class TbrCheckV2;

inline constexpr char kSearchWindowCaption[] = "Filter Items";

// Stays open beside the workspace it was opened from and above it, without
// blocking it. While it exists the workspace's tree lists only what its
// filters pass; closing it lists everything again. When the workspace closes,
// the window closes with it and leaves the workspace alone.
class TForm7 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 437;
    static constexpr int kMinimumHeight = 245;
    // The status row is repainted at most this often while searching.
    static constexpr int kStatusRepaintMs = 30;

    // Runs FormCreate. The window is a child window of `owner`, the
    // workspace window, and closes when it finishes.
    TForm7(SearchHost& host, QDialog& owner);
    ~TForm7() override;

    void FormCreate();
    void FormShow();
    void CheckBox1Click();
    void CheckBox2Click();
    void CallFilter();
    void Button1Click();
    void DisplayResult1Click();
    void ListView1DblClick();
    void FormClose();

    // The results of the last search, in the order of the rows after the
    // status row.
    const std::vector<query::TResult>& SearchResults() const { return SearchResults_; }
    const query::FilterParts& Filters() const { return FilterParts_; }
    // False once the window has closed, while it waits to be discarded.
    bool IsOpen() const { return !formClosed_; }

    QTabWidget* PageControl1 = nullptr;
    QDateEdit* Date1 = nullptr;
    QDateEdit* Date2 = nullptr;
    TbrCheckV2* checkbox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    TbrCheckV2* checkbox2 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TbrButtonV2* Button1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildFilterPage();
    QWidget* BuildSearchPage();
    // Runs a handler's work; its errors go to the error report.
    template <class Work>
    void Handle(Work&& work);
    DialogService& Dialogs() const;
    // The workspace is closing: this window goes without touching it.
    void WorkspaceFinished();

    enum class StatusKind { None, Searching, Found };
    // Records the search's progress; the status row and the rows kept since
    // are painted only when kStatusRepaintMs have passed since the last time.
    void ShowStatus(StatusKind kind, std::size_t value);
    // Puts the latest status and the rows kept so far into the list; while
    // searching (`allRows` false) only as many rows as the list can show.
    void PaintStatus(bool allRows);
    void FlushRows(bool all);
    int RowHeight() const;

    SearchHost& host_;
    QPointer<QDialog> owner_;
    bool workspaceClosing_ = false;
    bool formClosed_ = false;
    bool shown_ = false;
    // What the last notification of each box handled: a click notifies on
    // the press and again on the release.
    bool dateFilterOn_ = false;
    bool kindFilterOn_ = false;

    query::FilterParts FilterParts_;
    std::vector<query::TResult> SearchResults_;
    // The bodies' plain text, kept while the window lives.
    query::BodyTextCache bodyTexts_;
    // The storage of the last results' texts, taken over by the next
    // search's; what it does not take is freed when it ends.
    std::vector<std::string> spareTexts_;
    QTreeWidgetItem* statusRow_ = nullptr;
    std::vector<QTreeWidgetItem*> pendingRows_;
    StatusKind status_ = StatusKind::None;
    std::size_t statusValue_ = 0;
    QElapsedTimer sincePaint_;
    std::array<QIcon, 3> kindIcons_;
};

// Shows the workspace's search window: brings the open one to the front, or
// opens a new one beside the workspace.
TForm7* ShowSearchWindow(SearchHost& host, QDialog& owner);

}  // namespace dovrel
