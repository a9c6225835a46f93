// The workspace's "Controls" toolbar: movable between the top and the tree's
// left edge, on white, with a handle of two engraved lines.
#pragma once

class QToolBar;
class QWidget;

namespace dovrel {

QToolBar* MakeControlsToolBar(QWidget* parent);

}  // namespace dovrel
