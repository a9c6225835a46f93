#include "workspace/workspace_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/editor_text.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "resources/bitmaps.h"
#include "store/date_time.h"
#include "workspace/entry_dates.h"
#include "workspace/record_selection.h"
#include "workspace/workspace_host.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The toolbar on white, with a drag handle of two engraved lines.
class ToolBarStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorToolBarHandle) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        const bool horizontalBar = option->state & State_Horizontal;
        painter->save();
        for (int line = 0; line < 2; ++line) {
            const int offset = line * 3 - 2;
            if (horizontalBar) {
                const int x = r.center().x() + offset;
                painter->setPen(QColor(0xA4, 0xAC, 0xBE));
                painter->drawLine(x, r.top() + 3, x, r.bottom() - 3);
                painter->setPen(Qt::white);
                painter->drawLine(x + 1, r.top() + 3, x + 1, r.bottom() - 3);
            } else {
                const int y = r.center().y() + offset;
                painter->setPen(QColor(0xA4, 0xAC, 0xBE));
                painter->drawLine(r.left() + 3, y, r.right() - 3, y);
                painter->setPen(Qt::white);
                painter->drawLine(r.left() + 3, y + 1, r.right() - 3, y + 1);
            }
        }
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ToolBar) {
            painter->fillRect(option->rect, Qt::white);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

double ReadDateOrZero(DiaryTable& table) {
    try {
        return table.ReadDateTime("Date");
    } catch (const DiaryError&) {
        // A date the calendar cannot hold lists as the zero date.
        return 0.0;
    }
}

TreeNode FixedNode(const char* text) {
    TreeNode node;
    node.text = QString::fromLatin1(text);
    return node;
}

bool ByKey(const TreeNode& a, const TreeNode& b) {
    return a.data.Key < b.data.Key;
}

}  // namespace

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

    LeftPanel = BuildLeftPanel();
    splitter->addWidget(LeftPanel);

    PageControl1 = new QStackedWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto addPage = [this](QWidget* page, const char* name) {
        page->setObjectName(QString::fromLatin1(name));
        PageControl1->addWidget(page);
    };
    addPage(BuildMainPage(), "MainPage");
    addPage(BuildTitlePage(Edit1, "Edit1"), "TextPage");
    addPage(BuildTitlePage(Edit2, "Edit2"), "ImagePage");
    addPage(BuildSettingsPage(), "SettingsPage");
    addPage(BuildEntryPage(), "EntryPage");
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 574});
    PageControl1->setCurrentIndex(MainPage);
}

TForm2::~TForm2() = default;

void TForm2::Handle(const std::function<void()>& work) {
    RunReported(host_.Dialogs(), this, work);
}

QWidget* TForm2::BuildLeftPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("LeftPanel"));
    PaintWhite(panel);
    panel->setMinimumWidth(120);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // A main window inside the panel gives the toolbar its docks: the top
    // one and the one down the left edge of the tree.
    Dock97 = new QMainWindow(panel);
    Dock97->setObjectName(QStringLiteral("Dock97"));
    Dock97->setWindowFlags(Qt::Widget);
    Dock97->setContextMenuPolicy(Qt::PreventContextMenu);
    PaintWhite(Dock97);
    layout->addWidget(Dock97);

    ToolBar1 = new QToolBar(QStringLiteral("Controls"), Dock97);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(true);
    ToolBar1->setFloatable(false);
    ToolBar1->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    auto* toolBarStyle = new ToolBarStyle;
    toolBarStyle->setParent(ToolBar1);
    ToolBar1->setStyle(toolBarStyle);
    PaintWhite(ToolBar1);

    auto addButton = [this](const char* name, const char* icon, const char* tip, void (TForm2::*handler)()) {
        QAction* action = ToolBar1->addAction(WorkspaceIcon(QString::fromLatin1(icon)), QString::fromLatin1(tip));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(tip));
        QWidget* button = ToolBar1->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        button->setFixedSize(30, 30);
        connect(action, &QAction::triggered, this, [this, handler] { Handle([this, handler] { (this->*handler)(); }); });
        return action;
    };
    SpeedButton2 = addButton("SpeedButton2", "tool_new_entry", "New Entry", &TForm2::SpeedButton2Click);
    SpeedButton3 = addButton("SpeedButton3", "tool_add_text", "Add Text", &TForm2::SpeedButton3Click);
    SpeedButton4 = addButton("SpeedButton4", "tool_add_image", "Add Image", &TForm2::SpeedButton4Click);
    SpeedButton6 = addButton("SpeedButton6", "tool_search", "Search / Filter", &TForm2::SpeedButton6Click);
    SpeedButton5 = addButton("SpeedButton5", "tool_delete", "Delete item", &TForm2::SpeedButton5Click);
    SpeedButton5->setVisible(false);
    Dock97->addToolBar(Qt::TopToolBarArea, ToolBar1);

    // The tree keeps a 10-pixel white margin inside its area.
    auto* treeArea = new QWidget(Dock97);
    treeArea->setObjectName(QStringLiteral("TreeArea"));
    PaintWhite(treeArea);
    auto* treeLayout = new QVBoxLayout(treeArea);
    treeLayout->setContentsMargins(10, 10, 10, 10);
    TreeView1 = new EntryTree(treeArea);
    treeLayout->addWidget(TreeView1);
    Dock97->setCentralWidget(treeArea);
    connect(TreeView1, &EntryTree::Clicked, this, [this] { Handle([this] { TreeView1Click(); }); });
    connect(TreeView1, &EntryTree::KeyReleased, this,
            [this](int key) { Handle([this, key] { TreeView1KeyDown(key); }); });
    return panel;
}

QWidget* TForm2::BuildMainPage() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    DiaryDetails = new GroupFrame(QStringLiteral("Diary Details"), page);
    DiaryDetails->setObjectName(QStringLiteral("GroupBox1"));
    QWidget* body = DiaryDetails->Body();
    auto* details = new QVBoxLayout(body);
    details->setContentsMargins(8, 6, 8, 8);

    Edit3 = new QLineEdit(body);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setFrame(false);
    Edit3->setFont(VerdanaPixels(20));
    details->addWidget(Edit3);

    auto* createdRow = new QHBoxLayout;
    auto* createdCaption = new QLabel(QStringLiteral("Created on : "), body);
    createdCaption->setFont(Verdana(8, true));
    createdCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    createdCaption->setFixedWidth(90);
    Label10 = new QLabel(body);
    Label10->setObjectName(QStringLiteral("Label10"));
    createdRow->addWidget(createdCaption);
    createdRow->addWidget(Label10, 1);
    details->addLayout(createdRow);

    auto* notesRow = new QHBoxLayout;
    auto* notesCaption = new QLabel(QStringLiteral("Notes : "), body);
    notesCaption->setFont(Verdana(8, true));
    notesCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    notesCaption->setFixedWidth(90);
    RichEdit2 = new QTextEdit(body);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setFrameShape(QFrame::NoFrame);
    RichEdit2->setAcceptRichText(false);
    notesRow->addWidget(notesCaption, 0, Qt::AlignTop);
    notesRow->addWidget(RichEdit2, 1);
    details->addLayout(notesRow, 1);

    auto* buttonRow = new QHBoxLayout;
    Button2 = new TbrButtonV2(QStringLiteral("Save"), body);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(Verdana(8));
    Button2->setFixedWidth(75);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button2);
    details->addLayout(buttonRow);
    connect(Button2, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button2Click(); }); });

    pageLayout->addWidget(DiaryDetails, 1);
    ExportArea = new QVBoxLayout;
    ExportArea->setObjectName(QStringLiteral("ExportArea"));
    pageLayout->addLayout(ExportArea);
    return page;
}

QWidget* TForm2::BuildTitlePage(QLineEdit*& titleBox, const char* boxName) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(TitleStrip(page, titleBox, boxName));
    pageLayout->addStretch(1);
    return page;
}

QWidget* TForm2::BuildEntryPage() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    auto* group = new GroupFrame(QStringLiteral("Entry Details"), page);
    group->setObjectName(QStringLiteral("GroupBox4"));
    QWidget* body = group->Body();
    auto* details = new QVBoxLayout(body);
    details->setContentsMargins(8, 6, 8, 8);
    details->setSpacing(4);

    Edit4 = new QLineEdit(body);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setFrame(false);
    Edit4->setFont(VerdanaPixels(17));
    details->addWidget(Edit4);

    QFont dateFont = VerdanaPixels(13);
    dateFont.setBold(true);
    const QColor dateColour(53, 67, 115);
    auto dateLabel = [&](const char* name) {
        auto* label = new QLabel(body);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(dateFont);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, dateColour);
        label->setPalette(palette);
        details->addWidget(label);
        return label;
    };
    Label12 = dateLabel("Label12");
    Label8 = dateLabel("Label8");

    auto* buttonRow = new QHBoxLayout;
    Button3 = new TbrButtonV2(QStringLiteral("Save"), body);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFont(Verdana(8));
    Button3->setFixedWidth(75);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button3);
    details->addSpacing(8);
    details->addLayout(buttonRow);
    connect(Button3, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button3Click(); }); });

    pageLayout->addWidget(group);
    pageLayout->addStretch(1);
    return page;
}

void TForm2::ListEntries() {
    DiaryTable& table = host_.Table();
    // An empty search filter passes every record.
    if (FSearchOpen || FSearchFilter.isEmpty()) {
        table.SetFilter(ToCodePage(FSearchFilter));
        table.SetFiltered(true);
    } else {
        table.SetFiltered(false);
    }

    // What the old tree showed: entries keep their expansion and the
    // selection stays where it was, a fixed node by its place.
    EntryTreeModel* model = TreeView1->Model();
    std::unordered_set<qint32> expandedKeys;
    for (int top = 0; top < model->rowCount(); ++top) {
        const QModelIndex node = model->NodeIndex(top);
        if (TreeView1->isExpanded(node)) {
            expandedKeys.insert(model->Node(node)->data.Key);
        }
    }
    std::optional<qint32> selectedKey;
    int selectedPlace = -1;
    const QModelIndex selected = TreeView1->SelectedNode();
    if (const TreeNode* node = model->Node(selected)) {
        if (node->data.Type == rkFixedNode) {
            selectedPlace = selected.parent().isValid() ? -1 : selected.row();
        } else {
            selectedKey = node->data.Key;
        }
    }

    std::vector<TreeNode> top;
    top.push_back(FixedNode("Diary"));
    top.push_back(FixedNode("Settings"));

    // First pass: the entries, in table order. The first entry node with a
    // given number is the one its attachments go under.
    std::unordered_map<qint32, std::size_t> entryAt;
    const int count = table.CountSelected();
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        if (position == 1) {
            FFirstDate = ReadDateOrZero(table);
        }
        if (position == count) {
            FLastDate = ReadDateOrZero(table);
        }
        if (table.ReadInt("Type") != rkEntry) {
            continue;
        }
        TreeNode entry;
        entry.data.Key = static_cast<qint32>(table.ReadInt("Key"));
        entry.data.eKey = static_cast<qint32>(table.ReadInt("eKey"));
        entry.data.Type = rkEntry;
        entry.data.Date = ReadDateOrZero(table);
        entry.text = FromCodePage(table.ReadText("Title"));
        entryAt.try_emplace(entry.data.eKey, top.size());
        top.push_back(std::move(entry));
    }

    // Second pass: attachments under their entries; one whose entry is not
    // listed is left out.
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        const auto type = table.ReadInt("Type");
        if (type <= rkEntry) {
            continue;
        }
        const auto entryNumber = static_cast<qint32>(table.ReadInt("eKey"));
        const auto found = entryAt.find(entryNumber);
        if (found == entryAt.end()) {
            continue;
        }
        TreeNode attachment;
        attachment.data.Key = static_cast<qint32>(table.ReadInt("Key"));
        attachment.data.eKey = entryNumber;
        attachment.data.Type = static_cast<qint32>(type);
        attachment.text = FromCodePage(table.ReadText("Title"));
        top[found->second].children.push_back(std::move(attachment));
    }

    // Ties keep their order, so "Diary" and "Settings" stay first.
    std::stable_sort(top.begin(), top.end(), ByKey);
    for (TreeNode& node : top) {
        std::stable_sort(node.children.begin(), node.children.end(), ByKey);
    }

    std::vector<EntryTree::Place> expanded;
    EntryTree::Place select;
    int position = 0;
    for (int row = 0; row < static_cast<int>(top.size()); ++row) {
        const TreeNode& node = top[static_cast<std::size_t>(row)];
        if (expandedKeys.count(node.data.Key) != 0) {
            expanded.push_back({row, -1});
        }
        // A listed record is found by its key from the third node on.
        if (selectedKey && select.top < 0) {
            if (position >= 2 && node.data.Key == *selectedKey) {
                select = {row, -1};
            }
            for (int child = 0; child < static_cast<int>(node.children.size()) && select.top < 0; ++child) {
                if (node.children[static_cast<std::size_t>(child)].data.Key == *selectedKey) {
                    select = {row, child};
                }
            }
        }
        position += 1 + static_cast<int>(node.children.size());
    }
    if (selectedPlace >= 0 && selectedPlace < static_cast<int>(top.size())) {
        select = {selectedPlace, -1};
    }
    TreeView1->Rebuild(std::move(top), expanded, select);
}

QModelIndex TForm2::GetNode(qint32 entryNumber) const {
    return TreeView1->Model()->FindEntry(entryNumber);
}

QModelIndex TForm2::FindNodeByKey(qint32 key) const {
    return TreeView1->Model()->FindByKey(key);
}

bool TForm2::CheckSelection() const {
    return TreeView1->SelectedNode().isValid();
}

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
        PageControl1->setCurrentIndex(diaryNode ? MainPage : SettingsPage);
        SpeedButton5->setVisible(false);
        return;
    }
    SpeedButton5->setVisible(true);
    switch (node.Type) {
    case rkEntry:
        PageControl1->setCurrentIndex(EntryPage);
        LoadEntry(node);
        break;
    case rkText:
        LoadRTF(node);
        PageControl1->setCurrentIndex(TextPage);
        break;
    case rkImage:
        LoadImage(node);
        PageControl1->setCurrentIndex(ImagePage);
        break;
    default: break;
    }
}

void TForm2::LoadEntry(const TNodeData& node) {
    DiaryTable& table = host_.Table();
    RecordSelection record(table, KeyExpression(node.Key));
    FCurrentKey = node.Key;
    Edit4->setText(FromCodePage(table.ReadText("Title")));
    const double date = ReadDateOrZero(table);
    Label12->setText(FromCodePage(FormatEntryDate(date, table.Locale())));
    Label8->setText(QString::fromStdString(FormatEntryTime(date)));
}

void TForm2::LoadRTF(const TNodeData& node) {
    DiaryTable& table = host_.Table();
    RecordSelection record(table, KeyExpression(node.Key));
    FCurrentKey = node.Key;
    Edit1->setText(FromCodePage(table.ReadText("Title")));
}

void TForm2::LoadImage(const TNodeData& node) {
    DiaryTable& table = host_.Table();
    RecordSelection record(table, KeyExpression(node.Key));
    FCurrentKey = node.Key;
    Edit2->setText(FromCodePage(table.ReadText("Title")));
}

void TForm2::TreeView1Click() {
    UpdateSelection();
}

void TForm2::TreeView1KeyDown(int key) {
    UpdateSelection();
    if (key == Qt::Key_Down) {
        const QModelIndex selected = TreeView1->SelectedNode();
        if (selected.isValid()) {
            TreeView1->expand(selected);
        }
    }
}

void TForm2::EditFixedRecord(DiaryTable& table, RecordKind kind) {
    if (table.CountSelected() > 0) {
        table.StartEdit();
        return;
    }
    // A diary made elsewhere may lack the record: it is made whole, so that
    // it is found by its kind next time.
    const auto key = table.GetMaxValue("Key") + 1;
    table.StartInsert();
    table.StoreInt("Key", key);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", NowDateTime());
}

void TForm2::Button2Click() {
    DiaryTable& table = host_.Table();
    {
        RecordSelection record(table, "Type = 0");
        EditFixedRecord(table, rkDiary);
        table.StoreText("Title", ToCodePage(Edit3->text()));
        table.StoreText("Description", ToCodePage(PlainTextWithCrLf(*RichEdit2->document())));
        setWindowTitle(Edit3->text());
        table.PostRecord();
    }
    SaveDiaryFile();
    ListEntries();
}

void TForm2::SaveDiaryFile() {
    DiaryTable& table = host_.Table();
    if (table.State() != EditState::Browsing) {
        table.PostRecord();
    }
    table.MergeChanges();
    table.WriteToFile(PathBytes(FDiaryPath));
}

void TForm2::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    host_.WorkspaceClosing(FDiaryTitle + u'\\' + FDiaryPath);
}

void TForm2::done(int result) {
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
