// The Image page: the picture of an image attachment and its description.
#pragma once

#include <QWidget>
#include <QtGlobal>

class QLineEdit;

namespace dovrel {

class WorkspaceContext;

class ImagePage : public QWidget {
    Q_OBJECT

public:
    explicit ImagePage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Fills the page from the image attachment with this key.
    void LoadImage(qint32 key);

private:
    WorkspaceContext& context_;
    QLineEdit* Edit2 = nullptr;
};

}  // namespace dovrel
