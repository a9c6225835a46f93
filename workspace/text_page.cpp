#include "workspace/text_page.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/code_page.h"
#include "store/diary_records.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

TextPage::TextPage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("TextPage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(TitleStrip(this, Edit1, "Edit1"));
    pageLayout->addStretch(1);
}

void TextPage::LoadRTF(qint32 key) {
    const auto record = ReadRecord(context_.Table(), key);
    Edit1->setText(record ? FromCodePage(record->title) : QString());
}

}  // namespace dovrel
