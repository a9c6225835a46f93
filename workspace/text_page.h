// The Text page: the body of a text attachment.
#pragma once

#include <QWidget>
#include <QtGlobal>

class QLineEdit;

namespace dovrel {

class WorkspaceContext;

class TextPage : public QWidget {
    Q_OBJECT

public:
    explicit TextPage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Fills the page from the text attachment with this key.
    void LoadRTF(qint32 key);

private:
    WorkspaceContext& context_;
    QLineEdit* Edit1 = nullptr;
};

}  // namespace dovrel
