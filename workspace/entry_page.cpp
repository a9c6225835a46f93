/*
 * Shows one diary entry's title for editing, beside its date and time, and saves a changed title.
 * LoadEntry, also reached through ShowRecord, reads the record by key. It fills the edit and the
 * two labels through the entry date formatters. Save writes the title under the context's current
 * key, not under the key LoadEntry was given.
 */
#include "workspace/entry_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "platform/code_page.h"
#include "platform/error_report.h"
#include "store/diary_records.h"
#include "workspace/entry_dates.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

EntryPage::EntryPage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("EntryPage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    auto* group = new GroupFrame(QStringLiteral("Entry Details"), this);
    group->setObjectName(QStringLiteral("GroupBox4"));
    QWidget* body = group->Body();
    auto* details = new QVBoxLayout(body);
    details->setContentsMargins(8, 6, 8, 8);
    details->setSpacing(4);

    Edit4 = new QLineEdit(body);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Titles go through ToCodePage on save and FromCodePage on load, and the edit is limited to
    // the code page here.
    LimitToCodePage(Edit4);
    Edit4->setFrame(false);
    Edit4->setFont(VerdanaPixels(17));
    details->addWidget(Edit4);

    QFont dateFont = VerdanaPixels(13);
    dateFont.setBold(true);
    // Both date labels share the bold 13-pixel Verdana and the same dark blue text. The lambda
    // captures dateFont and details by reference, so it is used only inside the constructor.
    auto dateLabel = [&](const char* name) {
        auto* label = new QLabel(body);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(dateFont);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(53, 67, 115));
        label->setPalette(palette);
        details->addWidget(label);
        return label;
    };
    Label12 = dateLabel("Label12");
    Label8 = dateLabel("Label8");

    auto* buttonRow = new QHBoxLayout;
    Button3 = MakeCommandButton(QStringLiteral("Save"), "Button3", body);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button3);
    details->addSpacing(8);
    details->addLayout(buttonRow);
    // The click runs inside RunReported with the context's dialog service rather than calling
    // Button3Click directly.
    connect(Button3, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { Button3Click(); }); });

    pageLayout->addWidget(group);
    pageLayout->addStretch(1);
}

void EntryPage::LoadEntry(qint32 key) {
    DiaryTable& table = context_.Table();
    // A key the table does not hold gives a default RecordFields. The widgets are still set, so
    // none keeps the previous entry's text.
    const RecordFields entry = ReadRecord(table, key).value_or(RecordFields{});
    ShowTitle(Edit4, FromCodePage(entry.title));
    Label12->setText(FormatEntryDate(entry.date, context_.Locale()));
    Label8->setText(FormatEntryTime(entry.date, context_.Locale()));
}

void EntryPage::Button3Click() {
    // Only an entry the table still holds is renamed; a record is never made
    // up here.
    if (StoreRecordTitle(context_.Table(), context_.CurrentKey(), ToCodePage(Edit4->text()))) {
        context_.SaveDiaryFile();
    }
    // ListEntries runs whether or not the title was stored; only the file save depends on the
    // result.
    context_.ListEntries();
}

}  // namespace dovrel
