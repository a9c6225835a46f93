// A diary file in a fresh folder, a host that owns the record table and
// answers the dialogs, and the workspace opened on the diary as the control
// panel opens it, with helpers to click and type in the real window.
#pragma once

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <vector>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/scripted_dialogs.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_window.h"
#include "tests/when_modal.h"

namespace dovrel::testing {

class TestHost : public WorkspaceHost {
public:
    DiaryTable& Table() override { return table; }
    DialogService& Dialogs() override { return dialogs; }
    QLocale Locale() const override { return QLocale(QLocale::English, QLocale::UnitedKingdom); }
    void WorkspaceClosing(const QString& recentItem) override { closedWith.append(recentItem); }

    DiaryTable table{DiaryLocale::English()};
    ScriptedDialogs dialogs;
    QStringList closedWith;
};

struct Record {
    Record() = default;
    Record(qint32 key, qint32 entry, RecordKind kind, double date, std::string title, std::string description = {},
           std::string data = {})
        : key(key), entry(entry), kind(kind), date(date), title(std::move(title)),
          description(std::move(description)), data(std::move(data)) {}

    qint32 key = 0;
    qint32 entry = 0;  // 0: no entry number (fixed records)
    RecordKind kind = rkEntry;
    double date = 0.0;
    std::string title;
    std::string description;
    std::string data;
};

inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    civil.hour = hour;
    civil.minute = minute;
    civil.second = second;
    return CivilToDateTime(civil);
}

// The three records a new diary starts with.
inline std::vector<Record> NewDiary(const std::string& passwordDigest = {}) {
    const double created = At(2024, 5, 1, 10, 0);
    return {{1, 0, rkDiary, created, "My Diary", "Notes"},
            {2, 0, rkPassword, created, passwordDigest},
            {3, 0, rkSettings, created, "100"}};
}

// A new diary with entries 1 to `entries` (keys 4, 8, 12, ...), each holding a
// text and an image attachment and, for the second entry, one more text.
inline std::vector<Record> DiaryWithEntries(int entries) {
    std::vector<Record> records = NewDiary();
    qint32 key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
        const double date = At(2024, 6, entry, 9, 30);
        const std::string name = "Entry " + std::to_string(entry);
        records.push_back({key++, entry, rkEntry, date, name});
        records.push_back({key++, entry, rkText, date, name + " text", {}, "Type here"});
        records.push_back({key++, entry, rkImage, date, name + " image", "About it"});
        if (entry == 2) {
            records.push_back({key++, entry, rkText, date, name + " more"});
        } else {
            ++key;
        }
    }
    return records;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every record of a diary file, in file order.
inline std::vector<Record> ReadRecords(const QString& path) {
    DiaryTable table;
    table.ReadFromFile(PathBytes(path));
    std::vector<Record> records;
    for (int position = 1; position <= table.CountSelected(); ++position) {
        table.GoToRecord(position);
        Record record;
        record.key = static_cast<qint32>(table.ReadInt("Key"));
        record.entry = static_cast<qint32>(table.ReadInt("eKey"));
        record.kind = static_cast<RecordKind>(table.ReadInt("Type"));
        record.date = table.ReadDateTime("Date");
        record.title = table.ReadText("Title");
        record.description = table.ReadText("Description");
        record.data = table.ReadBytes("Data");
        records.push_back(record);
    }
    return records;
}

inline const Record* FindRecord(const std::vector<Record>& records, qint32 key) {
    for (const Record& record : records) {
        if (record.key == key) {
            return &record;
        }
    }
    return nullptr;
}

struct WorkspaceFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("diary.brd"));
    TestHost host;
    std::unique_ptr<TForm2> window;

    explicit WorkspaceFixture(const std::vector<Record>& records = NewDiary()) {
        Write(records);
        Open();
    }

    void Write(const std::vector<Record>& records) {
        DiaryTable table;
        table.OpenEmpty();
        table.SetChangeLogging(false);
        for (const Record& record : records) {
            table.StartInsert();
            table.StoreInt("Key", record.key);
            if (record.entry != 0) {
                table.StoreInt("eKey", record.entry);
            }
            table.StoreInt("Type", record.kind);
            table.StoreDateTime("Date", record.date);
            table.StoreText("Title", record.title);
            if (!record.description.empty()) {
                table.StoreText("Description", record.description);
            }
            if (!record.data.empty()) {
                table.StoreBytes("Data", record.data);
            }
            table.PostRecord();
        }
        table.WriteToFile(PathBytes(path));
    }

    // Reads the file and prepares the window as opening a diary does.
    void Open() {
        window.reset();
        host.table.ReadFromFile(PathBytes(path));
        window = std::make_unique<TForm2>(host);
        window->FDiaryPath = path;
        host.table.SetFilter("Type = -1");
        host.table.SetFiltered(true);
        window->checkbox2->SetChecked(!host.table.ReadText("Title").empty());
        host.table.SetFilter("Type = 0");
        const QString title = FromCodePage(host.table.ReadText("Title"));
        host.table.SetFiltered(false);
        window->Edit3->setText(title);
        window->setWindowTitle(title);
        window->FDiaryTitle = title;
        window->FCurrentKey = -1;
        window->ListEntries();
        window->LoadSettings();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    EntryTreeModel* Model() const { return window->TreeView1->Model(); }

    // Node texts in the tree's order, children indented by two blanks.
    QStringList TreeTexts() const {
        QStringList texts;
        for (int position = 0; position < Model()->NodeCount(); ++position) {
            const QModelIndex node = Model()->NodeAtPosition(position);
            texts.append((node.parent().isValid() ? QStringLiteral("  ") : QString()) + node.data().toString());
        }
        return texts;
    }
    // Keys of the listed records in the tree's order, from the third node on.
    std::vector<qint32> TreeKeys() const {
        std::vector<qint32> keys;
        for (int position = 2; position < Model()->NodeCount(); ++position) {
            keys.push_back(window->NodeData(Model()->NodeAtPosition(position))->Key);
        }
        return keys;
    }

    QModelIndex Node(qint32 key) const { return window->FindNodeByKey(key); }
    QModelIndex Fixed(int place) const { return Model()->NodeIndex(place); }
    qint32 SelectedKey() const {
        const TNodeData* data = window->NodeData(window->TreeView1->SelectedNode());
        return data ? data->Key : -100;
    }
    QString SelectedText() const { return window->TreeView1->SelectedNode().data().toString(); }
    bool Expanded(qint32 key) const { return window->TreeView1->isExpanded(Node(key)); }

    // A click on the node, as the user makes it.
    void Click(const QModelIndex& node) {
        EntryTree* tree = window->TreeView1;
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
    }
    void Click(qint32 key) { Click(Node(key)); }
    void Key(Qt::Key key) { QTest::keyClick(window->TreeView1, key); }

    void Press(QAction* action) {
        // The toolbar lays out a button it shows again on its next turn.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* button = window->ToolBar1->widgetForAction(action);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Press(QWidget* skinned) { QTest::mouseClick(skinned, Qt::LeftButton, {}, QPoint(8, 8)); }

    int Page() const { return window->PageControl1->currentIndex(); }
};

}  // namespace dovrel::testing
