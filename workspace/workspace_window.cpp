#include "workspace/workspace_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "platform/system_locale.h"
#include "resources/bitmaps.h"
#include "store/diary_records.h"
#include "store/tree_listing.h"
#include "workspace/entry_page.h"
#include "workspace/image_page.h"
#include "workspace/main_page.h"
#include "workspace/settings_page.h"
#include "workspace/text_page.h"
#include "workspace/tool_bar.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

TForm2::TForm2(WorkspaceHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(Verdana(8));
    setWindowIcon(ProgramIcon());
    resize(758, 485);
    setSizeGripEnabled(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);
    splitter->addWidget(BuildLeftPanel());

    PageControl1 = new QStackedWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    WorkspaceContext& context = *this;
    PageControl1->addWidget(MainPage_ = new MainPage(context));
    PageControl1->addWidget(TextPage_ = new TextPage(context));
    PageControl1->addWidget(ImagePage_ = new ImagePage(context));
    PageControl1->addWidget(SettingsPage_ = new SettingsPage(context));
    PageControl1->addWidget(EntryPage_ = new EntryPage(context));
    // Edits on the Text and Image pages count while their page is shown:
    // selecting another node drops them.
    AddUnsavedPage([this] { return PageControl1->currentWidget() == TextPage_ && TextPage_->HasUnsavedEdits(); },
                   [this] { TextPage_->browseClick(); });
    AddUnsavedPage([this] { return PageControl1->currentWidget() == ImagePage_ && ImagePage_->HasUnsavedEdits(); },
                   [this] { ImagePage_->SpeedButton1Click(); });
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 574});
    PageControl1->setCurrentIndex(kMainPage);
}

TForm2::~TForm2() = default;

DiaryTable& TForm2::Table() { return host_.Table(); }

DialogService& TForm2::Dialogs() { return host_.Dialogs(); }

QLocale TForm2::Locale() const { return host_.Locale(); }

QString TForm2::OutputFolder() const { return host_.OutputFolder(); }

void TForm2::SetOutputFolder(const QString& folder) { host_.SetOutputFolder(folder); }

void TForm2::Handle(const std::function<void()>& work) { RunReported(host_.Dialogs(), this, work); }

QWidget* TForm2::BuildLeftPanel() {
    const EntryPanel entry = MakeEntryPanel();
    Dock97 = entry.dock;
    ToolBar1 = entry.toolBar;
    TreeView1 = entry.tree;
    auto addButton = [this](const char* name, const char* icon, const char* tip, void (TForm2::*handler)()) {
        QAction* action = AddToolButton(ToolBar1, name, icon, tip);
        connect(action, &QAction::triggered, this,
                [this, handler] { Handle([this, handler] { (this->*handler)(); }); });
        return action;
    };
    addButton("SpeedButton2", "tool_new_entry", "New Entry", &TForm2::SpeedButton2Click);
    addButton("SpeedButton3", "tool_add_text", "Add Text", &TForm2::SpeedButton3Click);
    addButton("SpeedButton4", "tool_add_image", "Add Image", &TForm2::SpeedButton4Click);
    addButton("SpeedButton6", "tool_search", "Search / Filter", &TForm2::SpeedButton6Click);
    SpeedButton5 = addButton("SpeedButton5", "tool_delete", "Delete item", &TForm2::SpeedButton5Click);
    SpeedButton5->setVisible(false);
    connect(TreeView1, &EntryTree::Clicked, this, [this] { Handle([this] { TreeView1Click(); }); });
    connect(TreeView1, &EntryTree::KeyReleased, this,
            [this](int key) { Handle([this, key] { TreeView1KeyDown(key); }); });
    return entry.panel;
}

void TForm2::OpenDiary(const QString& path) {
    DiaryTable& table = host_.Table();
    FDiaryPath = path;
    SettingsPage_->ShowPasswordSet(!ReadPasswordDigest(table).empty());
    const RecordFields diary = ReadFixedRecord(table, rkDiary).value_or(RecordFields{});
    const QString title = FromCodePage(diary.title);
    setWindowTitle(title);
    FDiaryTitle = title;
    MainPage_->ShowDiary(title, FormatCreatedOn(diary.date, host_.Locale()), FromCodePage(diary.description));
    FCurrentKey = -1;
    ListEntries();
    TextPage_->GetFontNames();
    TextPage_->SetDefaultFont(Verdana(8));
    SettingsPage_->LoadSettings();
}

void TForm2::ListEntries() {
    DiaryTable& table = host_.Table();
    ApplyTreeView(table, FSearchOpen, FSearchFilter);
    // Which records get a node is the search's rule too: a result is found
    // only when the tree lists it.
    const TreeListing listing = TreeListing::FromTable(table);
    if (listing.recordsShown > 0) {
        FFirstDate = listing.firstDate;
        FLastDate = listing.lastDate;
    }
    TreeView1->Relist(TreeNodes(listing));
}

void TForm2::SetSearchOpen(bool open) { FSearchOpen = open; }

void TForm2::SetTreeFilter(std::string filter) { FSearchFilter = std::move(filter); }

double TForm2::FirstListedDate() const { return FFirstDate; }

double TForm2::LastListedDate() const { return FLastDate; }

bool TForm2::HasNode(std::int32_t key) const { return FindNodeByKey(key).isValid(); }

void TForm2::ShowRecord(std::int32_t key) {
    const QModelIndex node = FindNodeByKey(key);
    if (!node.isValid()) {
        return;
    }
    SelectNode(node);
    UpdateSelection();
}

void TForm2::Relist() { ListEntries(); }

QModelIndex TForm2::GetNode(qint32 entryNumber) const { return TreeView1->Model()->FindEntry(entryNumber); }

QModelIndex TForm2::FindNodeByKey(qint32 key) const { return TreeView1->Model()->FindByKey(key); }

void TForm2::SelectNode(const QModelIndex& node) { TreeView1->SelectNode(node); }

bool TForm2::CheckSelection() const { return TreeView1->SelectedNode().isValid(); }

const TNodeData* TForm2::NodeData(const QModelIndex& node) const {
    const TreeNode* treeNode = TreeView1->Model()->Node(node);
    return treeNode ? &treeNode->data : nullptr;
}

void TForm2::UpdateSelection() {
    const QModelIndex selected = TreeView1->SelectedNode();
    const TNodeData* found = NodeData(selected);
    if (!found) {
        return;
    }
    const TNodeData node = *found;
    if (node.Type == rkFixedNode) {
        const bool diaryNode = !selected.parent().isValid() && selected.row() == 0;
        PageControl1->setCurrentIndex(diaryNode ? kMainPage : kSettingsPage);
        SpeedButton5->setVisible(false);
        return;
    }
    SpeedButton5->setVisible(true);
    switch (node.Type) {
    case rkEntry:
        PageControl1->setCurrentIndex(kEntryPage);
        FCurrentKey = node.Key;
        EntryPage_->LoadEntry(node.Key);
        break;
    case rkText:
        FCurrentKey = node.Key;
        TextPage_->LoadRTF(node.Key);
        PageControl1->setCurrentIndex(kTextPage);
        break;
    case rkImage:
        FCurrentKey = node.Key;
        ImagePage_->LoadImage(node.Key);
        PageControl1->setCurrentIndex(kImagePage);
        break;
    default: break;
    }
}

void TForm2::TreeView1Click() { UpdateSelection(); }

void TForm2::TreeView1KeyDown(int key) {
    UpdateSelection();
    if (key == Qt::Key_Down) {
        const QModelIndex selected = TreeView1->SelectedNode();
        if (selected.isValid()) {
            TreeView1->expand(selected);
        }
    }
}

void TForm2::SaveDiaryFile() {
    DiaryTable& table = host_.Table();
    if (table.State() != EditState::Browsing) {
        table.PostRecord();
    }
    // Whatever is being saved is a change until it is on disk; a failed save
    // leaves it to be asked about on closing.
    unsaved_ = true;
    table.MergeChanges();
    table.WriteToFile(PathBytes(FDiaryPath));
    unsaved_ = false;
}

bool TForm2::HasUnsavedChanges() const {
    return unsaved_ ||
           std::any_of(unsavedPages_.begin(), unsavedPages_.end(), [](const auto& page) { return page.hasEdits(); });
}

void TForm2::AddUnsavedPage(std::function<bool()> hasEdits, std::function<void()> save) {
    unsavedPages_.push_back({std::move(hasEdits), std::move(save)});
}

void TForm2::SaveEverything() {
    // Each page's own "Save" stores its record and writes the file; what is
    // left in the table alone is written after them.
    for (const UnsavedPage& page : unsavedPages_) {
        if (page.hasEdits()) page.save();
    }
    if (unsaved_) SaveDiaryFile();
}

bool TForm2::ConfirmClose() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    const Answer answer = host_.Dialogs().AskQuestion(this, QString::fromLatin1(kSaveBeforeClosingTitle),
                                                      QString::fromLatin1(kSaveBeforeClosingQuestion), true);
    switch (answer) {
    case Answer::Yes: return RunReported(host_.Dialogs(), this, [this] { SaveEverything(); }) && !HasUnsavedChanges();
    case Answer::No: return true;
    case Answer::Cancel: break;
    }
    return false;
}

void TForm2::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    host_.WorkspaceClosing(FDiaryTitle + u'\\' + FDiaryPath);
}

void TForm2::done(int result) {
    if (!closed_ && !ConfirmClose()) {
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the workspace: the user closes it on purpose.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
}

}  // namespace dovrel
