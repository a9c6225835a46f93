// A diary file in a fresh folder, a host that owns the record table and
// answers the dialogs, and the workspace opened on the diary as the control
// panel opens it, with helpers to click and type in the real window.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <memory>
#include <vector>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/when_modal.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_window.h"

namespace dovrel::testing {

struct WorkspaceFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("diary.brd"));
    TestHost host;
    std::unique_ptr<TForm2> window;

    explicit WorkspaceFixture(const std::vector<Record>& records = NewDiary()) {
        Write(records);
        Open();
    }

    void Write(const std::vector<Record>& records) { WriteDiaryFile(path, records); }

    // Reads the file and opens the window on it as the control panel does,
    // an encrypted diary with its passphrase.
    void Open(const QString& passphrase = {}) {
        window.reset();
        if (passphrase.isEmpty()) host.table.ReadFromFile(PathBytes(path));
        else host.table.ReadFromFile(PathBytes(path), passphrase.toUtf8().toStdString());
        window = std::make_unique<TForm2>(host);
        window->OpenDiary(path);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // A control of the window by its name.
    template <class T>
    T* Get(const char* name) const {
        return Child<T>(window.get(), name);
    }
    EntryTree* Tree() const { return Get<EntryTree>("TreeView1"); }
    EntryTreeModel* Model() const { return Tree()->Model(); }
    QAction* Action(const char* name) const { return Get<QAction>(name); }
    QLineEdit* Box(const char* name) const { return Get<QLineEdit>(name); }
    TbrButtonV2* Button(const char* name) const { return Get<TbrButtonV2>(name); }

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
        const TNodeData* data = window->NodeData(Tree()->SelectedNode());
        return data ? data->Key : -100;
    }
    QString SelectedText() const { return Tree()->SelectedNode().data().toString(); }
    bool Expanded(qint32 key) const { return Tree()->isExpanded(Node(key)); }

    // A click on the node, as the user makes it.
    void Click(const QModelIndex& node, Qt::MouseButton button = Qt::LeftButton) {
        EntryTree* tree = Tree();
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(node).center());
    }
    void Click(qint32 key) { Click(Node(key)); }
    void Key(Qt::Key key) { QTest::keyClick(Tree(), key); }

    void Press(const char* actionName) { Press(Action(actionName)); }
    void Press(QAction* action) {
        // The toolbar lays out a button it shows again on its next turn.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* button = Get<QToolBar>("ToolBar1")->widgetForAction(action);
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Press(QWidget* skinned) { QTest::mouseClick(skinned, Qt::LeftButton, {}, QPoint(8, 8)); }

    int Page() const { return Get<QStackedWidget>("PageControl1")->currentIndex(); }
};

}  // namespace dovrel::testing
