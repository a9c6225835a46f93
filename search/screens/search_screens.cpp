// Draws the search window beside the workspace over a small diary and saves
// a picture of each of its tabs:
//   dovrel-search-screens <output folder>
// Used for the README's screenshots; run it under a display (or Xvfb).
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "search/search_window.h"
#include "store/date_time.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

// OpenSearchWindow is overridden so that opening search from the workspace shows the real search
// window through ShowSearchWindow.
class ScreensHost : public testing::TestHost {
public:
    void OpenSearchWindow(SearchHost& search, QDialog& owner) override { ShowSearchWindow(search, owner); }
};

// Builds the records of a new diary with four entries after it, each entry record followed by its
// text and image items, all on the entry's date.
std::vector<Record> Diary() {
    const double created = DateTimeOf(2026, 6, 28, 9, 41);
    std::vector<Record> records = testing::NewDiary({}, "Summer by the Sea", created);
    const struct {
        int entry;
        RecordKind kind;
        double date;
        const char* title;
        const char* description;
    } rows[] = {
        {1, rkEntry, DateTimeOf(2026, 7, 1, 8, 15), "Arrival at the cottage", ""},
        {1, rkText, DateTimeOf(2026, 7, 1, 8, 15), "The journey down", ""},
        {1, rkImage, DateTimeOf(2026, 7, 1, 8, 15), "View from the window", "The bay at low tide"},
        {2, rkEntry, DateTimeOf(2026, 7, 3, 21, 5), "Storm over the bay", ""},
        {2, rkText, DateTimeOf(2026, 7, 3, 21, 5), "Lights out at nine", ""},
        {2, rkImage, DateTimeOf(2026, 7, 3, 21, 5), "Lightning over the bay", "Taken from the porch"},
        {2, rkText, DateTimeOf(2026, 7, 3, 21, 5), "Next morning", ""},
        {3, rkEntry, DateTimeOf(2026, 7, 6, 14, 30), "Boat trip to the island", ""},
        {3, rkImage, DateTimeOf(2026, 7, 6, 14, 30), "Seals on the rocks", "Seals basking by the bay"},
        {4, rkEntry, DateTimeOf(2026, 7, 9, 11, 0), "Last day", ""},
        {4, rkText, DateTimeOf(2026, 7, 9, 11, 0), "Packing up", ""},
    };
    // Each row takes the next key, from 4 upward, in the order listed.
    qint32 key = 4;
    for (const auto& row : rows) {
        records.push_back({key++, row.entry, row.kind, row.date, row.title, row.description});
    }
    return records;
}

// The workspace and the search window side by side, as they stand on the
// screen.
bool Save(TForm2& workspace, TForm7& search, const QDir& dir, const char* name) {
    // The short wait lets pending layout and paint events run before the windows are grabbed.
    QTest::qWait(150);
    const QPixmap left = workspace.grab();
    const QPixmap right = search.grab();
    const int gap = 16;
    // The picture is as wide as both grabs plus the 16-pixel gap and as high as the taller one;
    // the fill colour shows in the gap and below the shorter window.
    QPixmap both(left.width() + gap + right.width(), std::max(left.height(), right.height()));
    both.fill(QColor(0x5A, 0x6E, 0x8C));
    QPainter painter(&both);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + gap, 0, right);
    painter.end();
    const QString path = dir.filePath(QString::fromLatin1(name));
    // A failed save is reported on stderr and returns false, and main still goes on to the second
    // picture.
    if (!both.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Sends a real press and release inside the box, so the box runs its own click handling and the
// window reacts as it would to the user.
void ClickBox(TbrCheckV2* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 6)); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // argc is checked after QApplication has taken its own options out of argc and argv; any other
    // count prints usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrel-search-screens <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The diary file is written into a temporary folder that is removed when work is destroyed at
    // the end of main.
    QTemporaryDir work;
    ScreensHost host;
    const QString path = work.filePath(QStringLiteral("Summer by the Sea.brd"));
    testing::WriteDiaryFile(path, Diary());
    // The host's table reads the same file that the workspace opens next.
    host.table.ReadFromFile(PathBytes(path));

    TForm2 workspace(host);
    workspace.OpenDiary(path);
    workspace.show();
    // The workspace serves as both the search host and the owner dialog.
    TForm7* search = ShowSearchWindow(workspace, workspace);
    if (!QTest::qWaitForWindowExposed(search)) {
        std::fprintf(stderr, "the search window did not appear\n");
        return 1;
    }

    // The first days of July, pictures only.
    search->Date1->setDate(QDate(2026, 7, 1));
    search->Date2->setDate(QDate(2026, 7, 6));
    // The date filter is turned on after both dates are set, because the window reads the dates at
    // the moment the box is clicked.
    ClickBox(search->checkbox1);
    // Index 2 of the type list is Images; the type filter takes it when checkbox2 is clicked next.
    search->ComboBox1->setCurrentIndex(2);
    ClickBox(search->checkbox2);
    // The tree is found by its object name and fully expanded, so the filtered items show in the
    // picture.
    EntryTree* tree = testing::Child<EntryTree>(&workspace, "TreeView1");
    tree->expandAll();
    bool ok = Save(workspace, *search, out, "search-filter.png");

    // Every title with "bay" in it, the picture shown in the workspace.
    ClickBox(search->checkbox1);
    ClickBox(search->checkbox2);
    // Index 1 is the Text Search tab.
    search->PageControl1->setCurrentIndex(1);
    search->Edit1->setText(QStringLiteral("bay"));
    // The click runs Button1Click, which returns only when the search has ended and the list is
    // filled.
    QTest::mouseClick(search->Button1, Qt::LeftButton, {}, QPoint(8, 8));
    // Row 0 is the status row, so row 2 is the second result; DisplayResult1Click shows its record
    // in the workspace.
    search->ListView1->setCurrentItem(search->ListView1->topLevelItem(2));
    search->DisplayResult1Click();
    ok &= Save(workspace, *search, out, "search-text.png");
    // Exits with 1 if either picture could not be saved.
    return ok ? 0 : 1;
}
