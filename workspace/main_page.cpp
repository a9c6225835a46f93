/*
 * Builds the Main page as a "Diary Details" group (a title box, a created-on label, a plain-text
 * notes box and a Save button), then a layout holding the HTML export group, then an "On this day"
 * group. ShowDiary fills the details from the diary record, and Button2Click writes the title and
 * notes back through the workspace context, saves the diary file and relists the entries.
 * ShowOnThisDay fills the list with one item per past entry, each item keeping the caller's row
 * under kRowRole. Clicking or activating an item emits PastEntryChosen with that row. The list and
 * the "nothing" label are never shown together.
 */
#include "workspace/main_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "platform/code_page.h"
#include "platform/error_report.h"
#include "richtext/editor_text.h"
#include "store/diary_records.h"
#include "workspace/entry_days.h"
#include "workspace/export_group.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The row of "On this day" an item stands for.
constexpr int kRowRole = Qt::UserRole;
// Rows the list shows before it scrolls.
constexpr int kPastEntriesShown = 4;

// Each caption has the same fixed width, so the boxes beside them start at the same x; `vertical`
// is centre for the one-line row and top for the notes, which sit beside a tall box.
QLabel* Caption(const QString& text, Qt::Alignment vertical, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    caption->setFont(Verdana(8, true));
    caption->setAlignment(Qt::AlignRight | vertical);
    caption->setFixedWidth(90);
    return caption;
}

}  // namespace

MainPage::MainPage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("MainPage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    DiaryDetails = new GroupFrame(QStringLiteral("Diary Details"), this);
    DiaryDetails->setObjectName(QStringLiteral("GroupBox1"));
    QWidget* body = DiaryDetails->Body();
    auto* details = new QVBoxLayout(body);
    details->setContentsMargins(8, 6, 8, 8);

    Edit3 = new QLineEdit(body);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The title box is limited to the diary's code page, matching Button2Click's ToCodePage
    // conversion before storing.
    LimitToCodePage(Edit3);
    Edit3->setFrame(false);
    Edit3->setFont(VerdanaPixels(20));
    details->addWidget(Edit3);

    auto* createdRow = new QHBoxLayout;
    Label10 = new QLabel(body);
    Label10->setObjectName(QStringLiteral("Label10"));
    createdRow->addWidget(Caption(QStringLiteral("Created on : "), Qt::AlignVCenter, body));
    createdRow->addWidget(Label10, 1);
    details->addLayout(createdRow);

    auto* notesRow = new QHBoxLayout;
    RichEdit2 = new QTextEdit(body);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setFrameShape(QFrame::NoFrame);
    // Notes are stored as plain text with CR LF breaks, so pasted formatting is kept out of the
    // box rather than silently dropped on Save.
    RichEdit2->setAcceptRichText(false);
    LimitToCodePage(RichEdit2);
    notesRow->addWidget(Caption(QStringLiteral("Notes : "), Qt::AlignTop, body), 0, Qt::AlignTop);
    notesRow->addWidget(RichEdit2, 1);
    details->addLayout(notesRow, 1);

    auto* buttonRow = new QHBoxLayout;
    Button2 = MakeCommandButton(QStringLiteral("Save"), "Button2", body);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button2);
    details->addLayout(buttonRow);
    // Errors thrown by the save are caught by RunReported and shown through the context's dialogs,
    // so they do not escape the click handler.
    connect(Button2, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { Button2Click(); }); });

    pageLayout->addWidget(DiaryDetails, 1);

    OnThisDay = new GroupFrame(QStringLiteral("On this day"), this);
    OnThisDay->setObjectName(QStringLiteral("OnThisDay"));
    auto* pastLayout = new QVBoxLayout(OnThisDay->Body());
    pastLayout->setContentsMargins(8, 4, 8, 6);
    PastEntries = new QListWidget(OnThisDay->Body());
    PastEntries->setObjectName(QStringLiteral("PastEntries"));
    PastEntries->setFrameShape(QFrame::NoFrame);
    PastEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    // The height fits four text lines plus 10 pixels; with a 13-pixel font that is 4*13+10 = 62,
    // and more rows scroll.
    PastEntries->setFixedHeight(kPastEntriesShown * PastEntries->fontMetrics().height() + 10);
    // The list starts hidden and the "nothing" label shown, until ShowOnThisDay has entries to
    // list.
    PastEntries->hide();
    NoPastEntries = new QLabel(QString::fromLatin1(kNothingOnThisDay), OnThisDay->Body());
    NoPastEntries->setObjectName(QStringLiteral("NoPastEntries"));
    pastLayout->addWidget(PastEntries);
    pastLayout->addWidget(NoPastEntries);
    // A click, or Enter on the current row, shows the entry.
    auto choose = [this](QListWidgetItem* item) {
        if (item) {
            // The row comes from the item's data, not from its place in the widget, so it is the
            // `entry.row` ShowOnThisDay was given.
            Q_EMIT PastEntryChosen(item->data(kRowRole).toInt());
        }
    };
    connect(PastEntries, &QListWidget::itemClicked, this, choose);
    connect(PastEntries, &QListWidget::itemActivated, this, choose);
    ExportArea_ = new QVBoxLayout;
    ExportArea_->setObjectName(QStringLiteral("ExportArea"));
    pageLayout->addLayout(ExportArea_);
    // The export group is added to its own layout, which ExportArea() hands out, so it stays
    // between the details and "On this day".
    ExportArea_->addWidget(new ExportGroup(context_, this));
    // After the page's own groups.
    pageLayout->addWidget(OnThisDay);
}

void MainPage::ShowDiary(const QString& title, const QString& createdOn, const QString& notes) {
    // Button2Click converts the notes back with PlainTextWithCrLf before storing them.
    ShowTitle(Edit3, title);
    Label10->setText(createdOn);
    RichEdit2->setPlainText(richtext::ToEditorLines(notes));
}

void MainPage::ShowOnThisDay(const std::vector<PastEntry>& entries, const std::function<QString(int row)>& title) {
    // Clearing first makes each call replace the list rather than add to it.
    PastEntries->clear();
    for (const PastEntry& entry : entries) {
        auto* item = new QListWidgetItem(QString::number(entry.day.year) + QStringLiteral("   ") + title(entry.row));
        item->setData(kRowRole, entry.row);
        // The tooltip repeats the text so that a title wider than the list can still be read.
        item->setToolTip(item->text());
        PastEntries->addItem(item);
    }
    // An empty `entries` hides the list and shows the label; otherwise the reverse.
    PastEntries->setVisible(!entries.empty());
    NoPastEntries->setVisible(entries.empty());
}

void MainPage::Button2Click() {
    DiaryTable& table = context_.Table();
    // The caption takes the title as typed, while the table gets it converted to the code page.
    context_.SetCaption(Edit3->text());
    StoreDiaryDetails(table, ToCodePage(Edit3->text()),
                      ToCodePage(richtext::PlainTextWithCrLf(*RichEdit2->document())));
    // The file is written only after the table holds the new details, then the entry list is
    // redrawn from it.
    context_.SaveDiaryFile();
    context_.ListEntries();
}

}  // namespace dovrel
