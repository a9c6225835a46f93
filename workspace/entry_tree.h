// TreeView1: the workspace's entry tree, the "Diary" and "Settings" nodes
// followed by the entries, each holding its text and image attachments.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeView>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace dovrel {

class TreeListing;

// The Type of the two fixed nodes.
inline constexpr qint32 rkFixedNode = -3;

// What every node knows of its record.
struct TNodeData {
    qint32 Key = -1;
    qint32 eKey = -1;
    qint32 Type = rkFixedNode;
    // The entry's Date; entry nodes only.
    double Date = 0.0;
};

struct TreeNode {
    TNodeData data;
    QString text;
    std::vector<TreeNode> children;
};

// "Diary", "Settings", then the listed entries with their attachments.
std::vector<TreeNode> TreeNodes(const TreeListing& listing);

// The nodes of the tree, two levels deep. The whole content is replaced at
// once; lookups by key, by entry number and by position in the tree's order
// are prepared then, so each costs no walk over the tree.
class EntryTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit EntryTreeModel(QObject* parent = nullptr);

    void Reset(std::vector<TreeNode> topLevel);

    const TreeNode* Node(const QModelIndex& index) const;
    // The node `child` of top-level node `top`; child -1 names the top-level
    // node itself.
    QModelIndex NodeIndex(int top, int child = -1) const;

    // Number of nodes of every level.
    int NodeCount() const { return nodeCount_; }
    // Index of the node in the tree's order (every node of every level,
    // parents before their children), from 0; -1 for none.
    int PositionOf(const QModelIndex& index) const;
    QModelIndex NodeAtPosition(int position) const;
    QModelIndex LastNode() const;

    // The first node from the third on (tree's order) holding the key.
    QModelIndex FindByKey(qint32 key) const;
    // The first entry node (tree's order) with the entry number.
    QModelIndex FindEntry(qint32 entryNumber) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Place {
        int top = -1;
        int child = -1;
    };
    QModelIndex IndexOf(Place place) const;
    const QIcon& IconFor(const QModelIndex& index) const;

    std::vector<TreeNode> top_;
    // Position of each top-level node in the tree's order.
    std::vector<int> firstPosition_;
    int nodeCount_ = 0;
    std::unordered_map<qint32, Place> byKey_;
    std::unordered_map<qint32, Place> entries_;
    // Diary, Settings, entry, text, image.
    std::array<QIcon, 5> icons_;
};

// Selecting a node with the left button, the keyboard or a command expands
// it, and the branch that loses the selection collapses. Other buttons do not
// select. The window also expands the node the Down arrow lands on when the
// key comes up.
class EntryTree : public QTreeView {
    Q_OBJECT

public:
    explicit EntryTree(QWidget* parent = nullptr);

    EntryTreeModel* Model() const { return model_; }

    // The selected node, or an invalid index when none is.
    QModelIndex SelectedNode() const;
    // Selects as a click would, and makes the node visible.
    void SelectNode(const QModelIndex& node);

    // Replaces every node. `expanded` lists the nodes to expand and
    // `selected` the one to select (invalid for none), both as
    // (top, child) places in the new content; nothing else is touched.
    struct Place {
        int top = -1;
        int child = -1;
    };
    void Rebuild(std::vector<TreeNode> topLevel, const std::vector<Place>& expanded, Place selected);
    // Replaces every node, keeping what the old content showed: entries keep
    // their expansion and the selection stays where it was, a record by its
    // key (from the third node on), a fixed node by its place.
    void Relist(std::vector<TreeNode> topLevel);

Q_SIGNALS:
    // A click anywhere in the tree, after the selection moved.
    void Clicked();
    // A key released while the tree has the focus.
    void KeyReleased(int key);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void SingleExpand(const QModelIndex& current, const QModelIndex& previous);

    EntryTreeModel* model_ = nullptr;
    // Off while rebuilding and while the focus comes in.
    bool singleExpand_ = true;
    bool inMousePress_ = false;
    // The node a press took the selection from, until the press is done.
    std::optional<QPersistentModelIndex> pendingPrevious_;
};

}  // namespace dovrel
