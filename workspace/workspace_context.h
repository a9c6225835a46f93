// What the workspace's pages may use of the window that holds them.
#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include "vault/vault.h"

namespace dovrel {

class DiaryTable;
class DialogService;
class SpellingService;

class WorkspaceContext {
public:
    virtual ~WorkspaceContext() = default;

    // The one diary record table of the program.
    virtual DiaryTable& Table() = 0;
    virtual DialogService& Dialogs() = 0;
    // The user's locale, for the date and time forms the pages show.
    virtual QLocale Locale() const = 0;

    // Merges pending changes and writes the whole table to the diary file.
    virtual void SaveDiaryFile() = 0;
    // The shown page's content changed: its unsaved edits are kept in the
    // diary's recovery file shortly. EditsDiscarded: the user threw them
    // away ("Clear"), so the file goes.
    virtual void EditsChanged() = 0;
    virtual void EditsDiscarded() = 0;
    // Rebuilds the entry tree from the table.
    virtual void ListEntries() = 0;
    // The window's caption follows the diary's title.
    virtual void SetCaption(const QString& title) = 0;

    // The quality pictures are encoded with, 1 to 100.
    virtual int JpegQuality() const = 0;
    virtual void SetJpegQuality(int quality) = 0;
    // Key of the record last shown on the Entry, Text or Image page.
    virtual qint32 CurrentKey() const = 0;

    // The diary's title as read when it was opened.
    virtual QString DiaryTitle() const = 0;
    // The HTML export's output folder; it lasts for the whole run of the
    // program, not only this window.
    virtual QString OutputFolder() const = 0;
    virtual void SetOutputFolder(const QString& folder) = 0;

    // Daily backups: the folder this diary's backups go in (empty when none
    // are kept) and how many days are kept, 0 for none.
    virtual QString BackupFolder() const = 0;
    virtual int BackupDays() const = 0;
    virtual void SetBackupDays(int days) = 0;

    // The open diary's file; spell checking keeps its choice under it.
    virtual QString DiaryPath() const = 0;
    virtual SpellingService& Spelling() = 0;
    // Minutes without input before the workspace locks (0: never).
    virtual int LockMinutes() const = 0;
    virtual void SetLockMinutes(int minutes) = 0;
    // Brings back edits the user set aside at the restore question (the
    // file at `path`), as a new entry holding them, unsaved.
    virtual void RestoreSetAsideEdits(const QString& path) = 0;
    // The cost of a new key for the diary's passphrase.
    virtual vault::KdfLimits NewKeyLimits() const = 0;
};

}  // namespace dovrel
