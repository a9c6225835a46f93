// A workspace host for tests and tools: it owns the record table, answers
// the dialogs from a script and records what the workspace reports when it
// closes.
#pragma once

#include <QLocale>
#include <QStringList>

#include "store/diary_table.h"
#include "tests/support/scripted_dialogs.h"
#include "workspace/spelling_service.h"
#include "workspace/workspace_host.h"

namespace dovrel::testing {

class TestHost : public WorkspaceHost {
public:
    DiaryTable& Table() override { return table; }
    DialogService& Dialogs() override { return dialogs; }
    QLocale Locale() const override { return locale; }
    QDate Today() const override { return today; }
    void WorkspaceClosing(const QString& recentItem) override { closedWith.append(recentItem); }
    SpellingService& Spelling() override { return spelling ? *spelling : WorkspaceHost::Spelling(); }
    QString BackupsFolder() const override { return backupsFolder; }
    // Keys as cheap as the derivation allows: tests make many.
    vault::KdfLimits NewKeyLimits() const override { return vault::LowestLimits(); }

    DiaryTable table{DiaryLocale::English()};
    ScriptedDialogs dialogs;
    QStringList closedWith;
    // The spell checking the windows use; the user's when null.
    SpellingService* spelling = nullptr;
    // The user's locale the windows show dates in.
    QLocale locale{QLocale::English, QLocale::UnitedKingdom};
    // The day the windows take as today.
    QDate today = QDate::currentDate();
    // Where the daily backups go; none are kept when empty.
    QString backupsFolder;
};

}  // namespace dovrel::testing
