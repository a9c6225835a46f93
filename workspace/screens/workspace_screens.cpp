// Draws the workspace window over a small diary and saves pictures of it:
//   dovrel-workspace-screens <output folder>
// Used for the README's screenshots; run it under a display (or Xvfb).
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

#include "controls/skinned_check.h"
#include "platform/file_system.h"
#include "platform/scripted_dialogs.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;

class Host : public WorkspaceHost {
public:
    DiaryTable& Table() override { return table; }
    DialogService& Dialogs() override { return dialogs; }
    QLocale Locale() const override { return QLocale(QLocale::English, QLocale::UnitedKingdom); }
    void WorkspaceClosing(const QString&) override {}

    DiaryTable table;
    ScriptedDialogs dialogs;
};

double At(int year, int month, int day, int hour, int minute) {
    CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    civil.hour = hour;
    civil.minute = minute;
    return CivilToDateTime(civil);
}

void Add(DiaryTable& table, int key, int entry, RecordKind kind, double date, const char* title) {
    table.StartInsert();
    table.StoreInt("Key", key);
    if (entry > 0) {
        table.StoreInt("eKey", entry);
    }
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", date);
    table.StoreText("Title", title);
    if (kind == rkDiary) {
        table.StoreText("Description", "Notes from a summer by the sea.\r\nStarted on the first day of the holidays.");
    }
    table.PostRecord();
}

void Fill(DiaryTable& table) {
    table.OpenEmpty();
    table.SetChangeLogging(false);
    const double created = At(2026, 6, 28, 9, 41);
    Add(table, 1, 0, rkDiary, created, "Summer by the Sea");
    Add(table, 2, 0, rkPassword, created, "");
    Add(table, 3, 0, rkSettings, created, "100");
    Add(table, 4, 1, rkEntry, At(2026, 7, 1, 8, 15), "Arrival at the cottage");
    Add(table, 5, 1, rkText, At(2026, 7, 1, 8, 15), "The journey down");
    Add(table, 6, 1, rkImage, At(2026, 7, 1, 8, 15), "View from the window");
    Add(table, 7, 2, rkEntry, At(2026, 7, 3, 21, 5), "Storm over the bay");
    Add(table, 8, 2, rkText, At(2026, 7, 3, 21, 5), "Lights out at nine");
    Add(table, 9, 2, rkImage, At(2026, 7, 3, 21, 5), "Lightning");
    Add(table, 10, 2, rkText, At(2026, 7, 3, 21, 5), "Next morning");
    Add(table, 11, 3, rkEntry, At(2026, 7, 6, 14, 30), "Boat trip to the island");
    Add(table, 12, 3, rkImage, At(2026, 7, 6, 14, 30), "Seals on the rocks");
    Add(table, 13, 4, rkEntry, At(2026, 7, 9, 11, 0), "Last day");
}

bool Save(QWidget& window, const QDir& dir, const char* name) {
    QTest::qWait(100);
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrel-workspace-screens <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    Host host;
    Fill(host.table);

    TForm2 window(host);
    window.FDiaryPath = work.filePath(QStringLiteral("Summer by the Sea.brd"));
    window.FDiaryTitle = QStringLiteral("Summer by the Sea");
    window.setWindowTitle(window.FDiaryTitle);
    window.Edit3->setText(window.FDiaryTitle);
    window.Label10->setText(QStringLiteral("28/06/2026 at 09:41:00"));
    window.RichEdit2->setPlainText(
        QStringLiteral("Notes from a summer by the sea.\nStarted on the first day of the holidays."));
    window.ListEntries();
    window.LoadSettings();
    window.show();

    bool ok = Save(window, out, "workspace-main.png");
    // The second entry, opened with its attachments, on the Entry page.
    window.TreeView1->SelectNode(window.FindNodeByKey(7));
    window.UpdateSelection();
    ok &= Save(window, out, "workspace-entry.png");
    window.TreeView1->SelectNode(window.FindNodeByKey(9));
    window.UpdateSelection();
    ok &= Save(window, out, "workspace-image.png");
    window.TreeView1->SelectNode(window.TreeView1->Model()->NodeIndex(1));
    window.UpdateSelection();
    ok &= Save(window, out, "workspace-settings.png");
    QTest::mouseClick(window.checkbox2, Qt::LeftButton, {}, QPoint(8, 8));
    ok &= Save(window, out, "workspace-settings-password.png");
    return ok ? 0 : 1;
}
