/*
 * Builds the entry tree from a listing and shows it through a two-level model and a view that
 * keeps one branch open. TreeNodes turns the listing into "Diary", "Settings" and one node per
 * entry, with its attachments as children. EntryTreeModel::Reset takes that vector and prepares
 * the position and lookup tables. EntryTree expands the new current node and collapses the branch
 * left behind, deferring this while a mouse press runs. Relist and Rebuild carry expansion and
 * selection over a change of content. The focus and double-click handlers keep the view from
 * selecting or expanding on its own.
 */
#include "workspace/entry_tree.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <unordered_set>

#include "controls/window_style.h"
#include "platform/code_page.h"
#include "resources/bitmaps.h"
#include "store/diary_table.h"
#include "store/tree_listing.h"

namespace dovrel {
namespace {

// A top-level node's index carries 0; a child's carries its parent's row + 1.
constexpr quintptr kTopLevel = 0;

enum IconSlot { kDiaryIcon = 0, kSettingsIcon = 1, kEntryIcon = 2, kTextIcon = 3, kImageIcon = 4 };

// The style would tint a selected node's picture; the tree shows the same
// picture in both states, the selection drawn behind it.
QIcon TreeIcon(const char* name) {
    // Each pixmap the icon already has is added again under Selected mode, so the view draws it
    // unchanged instead of tinting it.
    QIcon icon = WorkspaceIcon(QString::fromLatin1(name));
    for (const QSize& size : icon.availableSizes()) {
        icon.addPixmap(icon.pixmap(size), QIcon::Selected);
    }
    return icon;
}

TreeNode FixedNode(const char* text) {
    TreeNode node;
    node.text = QString::fromLatin1(text);
    return node;
}

// Only entry records carry a Date; attachments keep the default 0.0.
TreeNode RecordNode(const ListedRecord& record) {
    TreeNode node;
    node.data.Key = record.key;
    node.data.eKey = record.entryNumber;
    node.data.Type = record.type;
    if (record.type == rkEntry) {
        node.data.Date = record.date;
    }
    node.text = FromCodePage(record.title);
    return node;
}

}  // namespace

std::vector<TreeNode> TreeNodes(const TreeListing& listing) {
    std::vector<TreeNode> top;
    // Two extra places are reserved for the fixed nodes.
    top.reserve(listing.entries.size() + 2);
    top.push_back(FixedNode("Diary"));
    top.push_back(FixedNode("Settings"));
    for (const ListedEntry& entry : listing.entries) {
        TreeNode node = RecordNode(entry.entry);
        node.children.reserve(entry.attachments.size());
        for (const ListedRecord& attachment : entry.attachments) {
            node.children.push_back(RecordNode(attachment));
        }
        top.push_back(std::move(node));
    }
    return top;
}

EntryTreeModel::EntryTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    icons_[kDiaryIcon] = TreeIcon("tree_diary");
    icons_[kSettingsIcon] = TreeIcon("tree_settings");
    icons_[kEntryIcon] = TreeIcon("tree_entry");
    icons_[kTextIcon] = TreeIcon("tree_text");
    icons_[kImageIcon] = TreeIcon("tree_image");
}

void EntryTreeModel::Reset(std::vector<TreeNode> topLevel) {
    beginResetModel();
    top_ = std::move(topLevel);
    firstPosition_.assign(top_.size(), 0);
    byKey_.clear();
    entries_.clear();
    int position = 0;
    // Positions count every node in tree order. The first two positions, the fixed nodes when the
    // vector comes from TreeNodes, never enter byKey_. try_emplace keeps the first node of a
    // duplicate key or entry number.
    auto note = [&](const TreeNode& node, Place place) {
        if (position >= 2) {
            byKey_.try_emplace(node.data.Key, place);
        }
        if (node.data.Type == rkEntry) {
            entries_.try_emplace(node.data.eKey, place);
        }
        ++position;
    };
    // For Diary, Settings, an entry with two attachments and one more entry, positions run 0 to 5.
    // firstPosition_ becomes {0, 1, 2, 5} and nodeCount_ becomes 6.
    for (int top = 0; top < static_cast<int>(top_.size()); ++top) {
        firstPosition_[static_cast<std::size_t>(top)] = position;
        const TreeNode& node = top_[static_cast<std::size_t>(top)];
        note(node, {top, -1});
        for (int child = 0; child < static_cast<int>(node.children.size()); ++child) {
            note(node.children[static_cast<std::size_t>(child)], {top, child});
        }
    }
    nodeCount_ = position;
    endResetModel();
}

const TreeNode* EntryTreeModel::Node(const QModelIndex& index) const {
    // Indexes from another model are refused. Otherwise the internal id tells a top-level node (0)
    // from a child of top-level row id - 1.
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    if (index.internalId() == kTopLevel) {
        return &top_[static_cast<std::size_t>(index.row())];
    }
    const TreeNode& parent = top_[static_cast<std::size_t>(index.internalId() - 1)];
    return &parent.children[static_cast<std::size_t>(index.row())];
}

QModelIndex EntryTreeModel::IndexOf(Place place) const {
    if (place.top < 0 || place.top >= static_cast<int>(top_.size())) {
        return {};
    }
    if (place.child < 0) {
        return createIndex(place.top, 0, kTopLevel);
    }
    if (place.child >= static_cast<int>(top_[static_cast<std::size_t>(place.top)].children.size())) {
        return {};
    }
    // A child's internal id is its parent's row + 1, which keeps 0 free to mark top-level nodes.
    return createIndex(place.child, 0, static_cast<quintptr>(place.top) + 1);
}

QModelIndex EntryTreeModel::NodeIndex(int top, int child) const { return IndexOf({top, child}); }

int EntryTreeModel::PositionOf(const QModelIndex& index) const {
    if (!Node(index)) {
        return -1;
    }
    if (index.internalId() == kTopLevel) {
        return firstPosition_[static_cast<std::size_t>(index.row())];
    }
    // A child follows its parent and its earlier siblings. With firstPosition_ {0, 1, 2, 5}, the
    // second child of the entry at position 2 is at 2 + 1 + 1 = 4.
    return firstPosition_[static_cast<std::size_t>(index.internalId() - 1)] + 1 + index.row();
}

QModelIndex EntryTreeModel::NodeAtPosition(int position) const {
    if (position < 0 || position >= nodeCount_) {
        return {};
    }
    // The last top-level node that starts at or before the position.
    const auto after = std::upper_bound(firstPosition_.begin(), firstPosition_.end(), position);
    // With firstPosition_ {0, 1, 2, 5}, position 4 finds 5 in slot 3, so top is 2 and offset is 2,
    // giving child 1. Position 2 gives offset 0, so child -1, the top-level node itself.
    const int top = static_cast<int>(after - firstPosition_.begin()) - 1;
    const int offset = position - firstPosition_[static_cast<std::size_t>(top)];
    return IndexOf({top, offset - 1});
}

// Gives an invalid index when the model is empty, since nodeCount_ - 1 is then -1.
QModelIndex EntryTreeModel::LastNode() const { return NodeAtPosition(nodeCount_ - 1); }

QModelIndex EntryTreeModel::FindByKey(qint32 key) const {
    const auto found = byKey_.find(key);
    return found == byKey_.end() ? QModelIndex() : IndexOf(found->second);
}

QModelIndex EntryTreeModel::FindEntry(qint32 entryNumber) const {
    const auto found = entries_.find(entryNumber);
    return found == entries_.end() ? QModelIndex() : IndexOf(found->second);
}

QModelIndex EntryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return IndexOf({row, -1});
    }
    // Children never have children, so a child as parent yields no index.
    if (parent.internalId() != kTopLevel) {
        return {};
    }
    return IndexOf({parent.row(), row});
}

QModelIndex EntryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) {
        return {};
    }
    // The parent's row is recovered from the child's internal id.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int EntryTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(top_.size());
    }
    // Only top-level nodes in column 0 report children.
    if (parent.column() != 0 || parent.internalId() != kTopLevel) {
        return 0;
    }
    return static_cast<int>(top_[static_cast<std::size_t>(parent.row())].children.size());
}

int EntryTreeModel::columnCount(const QModelIndex&) const { return 1; }

const QIcon& EntryTreeModel::IconFor(const QModelIndex& index) const {
    const TreeNode* node = Node(index);
    switch (node->data.Type) {
    case rkFixedNode:
        // The first top-level node is "Diary", the second "Settings".
        return icons_[index.internalId() == kTopLevel && index.row() == 0 ? kDiaryIcon : kSettingsIcon];
    case rkEntry: return icons_[kEntryIcon];
    case rkText: return icons_[kTextIcon];
    // Any type other than fixed, entry or text gets the image picture.
    default: return icons_[kImageIcon];
    }
}

QVariant EntryTreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode* node = Node(index);
    if (!node) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the node's text.
    case Qt::ToolTipRole: return node->text;
    case Qt::DecorationRole: return IconFor(index);
    default: return {};
    }
}

Qt::ItemFlags EntryTreeModel::flags(const QModelIndex& index) const {
    if (!Node(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != kTopLevel) {
        // Tells the view that a child can never expand, so it need not ask the model for that
        // child's children.
        flags |= Qt::ItemNeverHasChildren;
    }
    return flags;
}

EntryTree::EntryTree(QWidget* parent) : QTreeView(parent), model_(new EntryTreeModel(this)) {
    setModel(model_);
    setObjectName(QStringLiteral("TreeView1"));
    setFont(NamedFont(QStringLiteral("Tahoma"), 8));
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    // No branch arrows are drawn. With double-click expansion off as well, nodes open and close
    // only through selection.
    setRootIsDecorated(false);
    setIndentation(23);
    setIconSize(QSize(20, 20));
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
    PaintBackground(this, Qt::white);
}

QModelIndex EntryTree::SelectedNode() const {
    const QModelIndex current = currentIndex();
    // A current index that is not selected does not count as a selection.
    if (!current.isValid() || !selectionModel()->isSelected(current)) {
        return {};
    }
    return current;
}

void EntryTree::SelectNode(const QModelIndex& node) {
    if (!model_->Node(node)) {
        return;
    }
    // The parent is opened first so the node can be scrolled into view.
    if (node.parent().isValid()) {
        expand(node.parent());
    }
    // Setting the same current index again would not call currentChanged, so the selection and the
    // expansion are done directly here. Otherwise setCurrentIndex leads through currentChanged to
    // SingleExpand.
    if (node == currentIndex()) {
        selectionModel()->select(node, QItemSelectionModel::ClearAndSelect);
        expand(node);
    } else {
        setCurrentIndex(node);
    }
    scrollTo(node);
}

void EntryTree::Rebuild(std::vector<TreeNode> topLevel, const std::vector<Place>& expanded, Place selected) {
    // Single expansion is off while the model resets and the selection is restored. currentChanged
    // then neither collapses nor expands anything, and only the listed places open.
    singleExpand_ = false;
    model_->Reset(std::move(topLevel));
    for (const Place& place : expanded) {
        const QModelIndex node = model_->NodeIndex(place.top, place.child);
        if (node.isValid()) {
            expand(node);
        }
    }
    const QModelIndex selection = model_->NodeIndex(selected.top, selected.child);
    if (selection.isValid()) {
        if (selection.parent().isValid()) {
            expand(selection.parent());
        }
        // The selected node itself is expanded only when `expanded` lists it.
        setCurrentIndex(selection);
    }
    singleExpand_ = true;
}

void EntryTree::Relist(std::vector<TreeNode> topLevel) {
    std::unordered_set<qint32> expandedKeys;
    // Only top-level nodes are checked, since children cannot expand; expansion is remembered by
    // record key.
    for (int top = 0; top < model_->rowCount(); ++top) {
        const QModelIndex node = model_->NodeIndex(top);
        if (isExpanded(node)) {
            expandedKeys.insert(model_->Node(node)->data.Key);
        }
    }
    std::optional<qint32> selectedKey;
    int selectedPlace = -1;
    const QModelIndex selected = SelectedNode();
    if (const TreeNode* node = model_->Node(selected)) {
        // A fixed node is remembered by its top-level row, since it keeps the default key -1. A
        // fixed node below the top level gives no place at all.
        if (node->data.Type == rkFixedNode) {
            selectedPlace = selected.parent().isValid() ? -1 : selected.row();
        } else {
            selectedKey = node->data.Key;
        }
    }

    std::vector<Place> expanded;
    Place select;
    int position = 0;
    for (int row = 0; row < static_cast<int>(topLevel.size()); ++row) {
        const TreeNode& node = topLevel[static_cast<std::size_t>(row)];
        if (expandedKeys.count(node.data.Key) != 0) {
            expanded.push_back({row, -1});
        }
        // A listed record is found by its key from the third node on.
        if (selectedKey && select.top < 0) {
            // The first two nodes are skipped, as in EntryTreeModel::Reset. A top-level node is
            // checked before its children, and the search stops at the first match.
            if (position >= 2 && node.data.Key == *selectedKey) {
                select = {row, -1};
            }
            for (int child = 0; child < static_cast<int>(node.children.size()) && select.top < 0; ++child) {
                if (node.children[static_cast<std::size_t>(child)].data.Key == *selectedKey) {
                    select = {row, child};
                }
            }
        }
        // position counts every node before the next top-level one, parent and children alike.
        position += 1 + static_cast<int>(node.children.size());
    }
    // A selected fixed node keeps its row, provided the new content still has that many top-level
    // nodes.
    if (selectedPlace >= 0 && selectedPlace < static_cast<int>(topLevel.size())) {
        select = {selectedPlace, -1};
    }
    Rebuild(std::move(topLevel), expanded, select);
}

void EntryTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Off during Rebuild and during focusInEvent's clearing, so those changes leave the expansion
    // as it is.
    if (!singleExpand_) {
        return;
    }
    if (inMousePress_) {
        // The press still selects by the pointer's place: nodes must not
        // move under it before it is done.
        if (!pendingPrevious_) {
            // Only the first change of a press is kept, so the branch collapsed afterwards is the
            // one selected before the press. The persistent index follows its node if rows move.
            pendingPrevious_ = QPersistentModelIndex(previous);
        }
        return;
    }
    SingleExpand(current, previous);
}

void EntryTree::SingleExpand(const QModelIndex& current, const QModelIndex& previous) {
    auto isAncestorOfCurrent = [&current](const QModelIndex& node) {
        for (QModelIndex up = current; up.isValid(); up = up.parent()) {
            if (up == node) {
                return true;
            }
        }
        return false;
    };
    // The old selection's branch closes up to where it meets the new one.
    for (QModelIndex node = previous; node.isValid(); node = node.parent()) {
        // From an attachment of one entry to another entry, the attachment and its entry both
        // collapse and the new entry opens. From an attachment to its own entry, only the
        // attachment is collapsed before the walk stops at the entry.
        if (isAncestorOfCurrent(node)) {
            break;
        }
        collapse(node);
    }
    if (current.isValid()) {
        expand(current);
    }
}

void EntryTree::mousePressEvent(QMouseEvent* event) {
    const QModelIndex node = indexAt(event->position().toPoint());
    // Only the left button selects: the page shown must always be the
    // selected node's, and the commands act on the selected node.
    if (!node.isValid() || event->button() != Qt::LeftButton) {
        // A click beside the nodes keeps the selection.
        setFocus(Qt::MouseFocusReason);
        // The base press is skipped, so neither the selection nor the current node changes.
        return;
    }
    inMousePress_ = true;
    // While the base press runs, currentChanged only records the previous node; the expanding
    // waits until the press returns.
    QTreeView::mousePressEvent(event);
    inMousePress_ = false;
    if (pendingPrevious_) {
        const QModelIndex previous = *pendingPrevious_;
        pendingPrevious_.reset();
        // SingleExpand works from wherever the press left the current node.
        SingleExpand(currentIndex(), previous);
    }
    // A click on the selected node opens it again if it was closed.
    if (event->button() == Qt::LeftButton && node == currentIndex()) {
        // This covers a press on the node that is already current, for which currentChanged is not
        // called.
        expand(node);
    }
}

void EntryTree::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QTreeView::mouseReleaseEvent(event);
    // Clicked follows the base release, so receivers see the selection the press made; other
    // buttons emit nothing.
    Q_EMIT Clicked();
}

// Routing the second press to mousePressEvent keeps the base double-click handling, with its
// doubleClicked signal, from running.
void EntryTree::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click acts as a press; nodes open and
    // close by selection only.
    mousePressEvent(event);
}

void EntryTree::focusInEvent(QFocusEvent* event) {
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // The view would mark its first node as current on taking the focus,
    // which looks like a selection; with none made, none is shown.
    if (!hadCurrent && currentIndex().isValid() && !selectionModel()->isSelected(currentIndex())) {
        singleExpand_ = false;
        // NoUpdate takes the current index away without touching the selection. singleExpand_ is
        // cleared so this change collapses nothing.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        singleExpand_ = true;
    }
}

void EntryTree::keyReleaseEvent(QKeyEvent* event) {
    QTreeView::keyReleaseEvent(event);
    // A held key repeats presses; the release that counts is the last one.
    if (!event->isAutoRepeat()) {
        Q_EMIT KeyReleased(event->key());
    }
}

}  // namespace dovrel
