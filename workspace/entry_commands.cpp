// The commands that add, rename and delete entries and attachments.
#include <QAction>
#include <QLineEdit>

#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "store/date_time.h"
#include "workspace/new_entry_dialog.h"
#include "workspace/record_selection.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_window.h"

namespace dovrel {

void TForm2::SpeedButton2Click() {
    TForm3 dialog(*this);
    dialog.exec();
}

void TForm2::AddEntry(const QString& title) {
    DiaryTable& table = host_.Table();
    const auto entryNumber = table.GetMaxValue("eKey") + 1;
    const auto key = table.GetMaxValue("Key") + 1;
    table.SetChangeLogging(false);
    table.StartInsert();
    table.StoreInt("Key", key);
    table.StoreInt("eKey", entryNumber);
    table.StoreInt("Type", rkEntry);
    table.StoreDateTime("Date", NowDateTime());
    table.StoreText("Title", ToCodePage(title));
    table.PostRecord();

    ListEntries();
    // The new entry has the highest key, so it is the last node unless the
    // search filter hides it.
    TreeView1->SelectNode(TreeView1->Model()->LastNode());
    UpdateSelection();
}

void TForm2::SpeedButton3Click() {
    AddAttachment(rkText);
}

void TForm2::SpeedButton4Click() {
    AddAttachment(rkImage);
}

void TForm2::AddAttachment(RecordKind kind) {
    const TNodeData* selected = NodeData(TreeView1->SelectedNode());
    if (!selected || selected->Type == rkFixedNode) {
        host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kind == rkText ? kAddTextNoEntry : kAddImageNoEntry),
                                       ibOk);
        return;
    }
    const qint32 entryNumber = selected->eKey;

    DiaryTable& table = host_.Table();
    double entryDate = 0.0;
    qint64 entryKey = 0;
    bool entryFound = false;
    {
        RecordSelection entry(table, "(eKey = " + std::to_string(entryNumber) + ") AND (Type = 1)");
        entryFound = !entry.Empty();
        if (entryFound) {
            entryDate = table.ReadDateTime("Date");
            entryKey = table.ReadInt("Key");
        }
    }
    if (!entryFound) {
        // The tree showed an entry the table no longer holds.
        ListEntries();
        return;
    }

    const auto key = table.GetMaxValue("Key") + 1;
    table.StartInsert();
    table.StoreInt("Key", key);
    table.StoreInt("eKey", entryNumber);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", entryDate);
    table.StoreText("Title", "Enter Title");
    if (kind == rkText) {
        table.StoreBytes("Data", "Type here");
    } else {
        table.StoreText("Description", kImageDescription);
    }
    table.PostRecord();

    ListEntries();
    const QModelIndex entryNode = FindNodeByKey(static_cast<qint32>(entryKey));
    const int children = TreeView1->Model()->rowCount(entryNode);
    if (!entryNode.isValid() || children == 0) {
        return;
    }
    const QModelIndex newest = TreeView1->Model()->index(children - 1, 0, entryNode);
    // Under a search filter that hides the new attachment the last child is
    // another one; the selection then stays as it was.
    if (NodeData(newest)->Key != key) {
        return;
    }
    TreeView1->SelectNode(newest);
    UpdateSelection();
}

void TForm2::SpeedButton5Click() {
    const QModelIndex selected = TreeView1->SelectedNode();
    const TNodeData* found = NodeData(selected);
    if (!found || found->Type == rkFixedNode) {
        return;
    }
    const TNodeData node = *found;
    const int position = TreeView1->Model()->PositionOf(selected);

    DiaryTable& table = host_.Table();
    if (node.Type == rkEntry) {
        if (host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteEntryQuestion), ibYesNo) != mrYes) {
            return;
        }
        RecordSelection group(table, "eKey = " + std::to_string(node.eKey));
        while (table.CountSelected() > 0) {
            table.DeleteCurrent();
        }
    } else {
        if (host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteAttachmentQuestion), ibYesNo) != mrYes) {
            return;
        }
        RecordSelection record(table, KeyExpression(node.Key));
        if (!record.Empty()) {
            table.DeleteCurrent();
        }
    }
    SaveDiaryFile();
    ListEntries();
    TreeView1->SelectNode(TreeView1->Model()->NodeAtPosition(position - 1));
    UpdateSelection();
}

void TForm2::Button3Click() {
    DiaryTable& table = host_.Table();
    bool stored = false;
    {
        RecordSelection record(table, KeyExpression(FCurrentKey));
        // Only an entry the table still holds is renamed; a new record is
        // never made here.
        if (!record.Empty()) {
            table.StartEdit();
            table.StoreText("Title", ToCodePage(Edit4->text()));
            table.PostRecord();
            stored = true;
        }
    }
    if (stored) {
        SaveDiaryFile();
    }
    ListEntries();
}

void TForm2::SpeedButton6Click() {
    host_.OpenSearchWindow(*this);
}

}  // namespace dovrel
