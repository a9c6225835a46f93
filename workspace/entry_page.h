// The Entry page: an entry's title with its date and time.
#pragma once

#include <QWidget>
#include <QtGlobal>

#include "workspace/workspace_page.h"

class QLabel;
class QLineEdit;

namespace dovrel {

class TbrButtonV2;
class WorkspaceContext;

class EntryPage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit EntryPage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Fills the page from the entry record with this key.
    void LoadEntry(qint32 key);
    void ShowRecord(qint32 key) override { LoadEntry(key); }
    // "Save": the entry's title.
    void Button3Click();

private:
    WorkspaceContext& context_;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label12 = nullptr;  // "DDDD d MMMM YYYY"
    QLabel* Label8 = nullptr;   // the time, in the locale's form
    TbrButtonV2* Button3 = nullptr;
};

}  // namespace dovrel
