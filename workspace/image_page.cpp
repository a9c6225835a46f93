#include "workspace/image_page.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/code_page.h"
#include "store/diary_records.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

ImagePage::ImagePage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ImagePage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(TitleStrip(this, Edit2, "Edit2"));
    pageLayout->addStretch(1);
}

void ImagePage::LoadImage(qint32 key) {
    const auto record = ReadRecord(context_.Table(), key);
    ShowTitle(Edit2, record ? FromCodePage(record->title) : QString());
}

}  // namespace dovrel
