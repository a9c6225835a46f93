// The commands that add, rename and delete entries and attachments.
#include <QAction>
#include <QLineEdit>

#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "workspace/new_entry_dialog.h"
#include "workspace/text_page.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_window.h"

namespace dovrel {

void TForm2::SpeedButton2Click() {
    TForm3 dialog(*this);
    dialog.exec();
}

void TForm2::AddEntry(const QString& title) {
    AddEntryRecord(host_.Table(), ToCodePage(title), NowDateTime());
    unsaved_ = true;
    ListEntries();
    // The new entry has the highest key, so it is the last node unless the
    // search filter hides it.
    TreeView1->SelectNode(TreeView1->Model()->LastNode());
    UpdateSelection();
}

void TForm2::SpeedButton3Click() { AddAttachment(rkText); }

void TForm2::SpeedButton4Click() { AddAttachment(rkImage); }

void TForm2::AddAttachment(RecordKind kind) {
    const TNodeData* selected = NodeData(TreeView1->SelectedNode());
    if (!selected || selected->Type == rkFixedNode) {
        host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kind == rkText ? kAddTextNoEntry : kAddImageNoEntry),
                                       ibOk);
        return;
    }
    if (kind == rkImage) {
        TextPage_->DisableCopyButton();
    }
    const auto added = AddAttachmentRecord(host_.Table(), selected->eKey, kind);
    if (!added) {
        // The tree showed an entry the table no longer holds.
        ListEntries();
        return;
    }
    unsaved_ = true;
    const qint64 key = added->key;
    const qint64 entryKey = added->entryKey;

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
        DeleteEntryRecords(table, node.eKey);
    } else {
        if (host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteAttachmentQuestion), ibYesNo) != mrYes) {
            return;
        }
        DeleteRecord(table, node.Key);
    }
    SaveDiaryFile();
    ListEntries();
    TreeView1->SelectNode(TreeView1->Model()->NodeAtPosition(position - 1));
    UpdateSelection();
}

void TForm2::SpeedButton6Click() { host_.OpenSearchWindow(*this, *this); }

}  // namespace dovrel
