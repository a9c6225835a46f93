// What the workspace needs from the window that opened it.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

#include "store/file_identity.h"
#include "vault/vault.h"

class QDialog;

namespace dovrel {

class DiaryTable;
class DialogService;
class SearchHost;
class SpellingService;

class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;

    // The one diary record table of the program.
    virtual DiaryTable& Table() = 0;
    virtual DialogService& Dialogs() = 0;
    // The user's locale, for the date and time forms the windows show.
    virtual QLocale Locale() const { return QLocale::system(); }
    // Today's date, which the calendar marks and "On this day" looks back
    // from.
    virtual QDate Today() const { return QDate::currentDate(); }

    // Whether the workspace shows its calendar under the tree; a host with
    // program settings keeps it between runs.
    virtual bool CalendarShown() const { return calendarShown_; }
    virtual void SetCalendarShown(bool shown) { calendarShown_ = shown; }

    // Daily backups: the folder the diaries' backup folders go in (empty:
    // none are kept) and how many days are kept (0: none). A host with
    // program settings keeps the number.
    virtual QString BackupsFolder() const { return {}; }
    virtual int BackupDays() const { return backupDays_; }
    virtual void SetBackupDays(int days) { backupDays_ = days; }

    // The workspace is closing: put the item (title, backslash, path) at the
    // top of the recent list, fill the list again and show the host. Errors
    // are reported by the host; the host is shown in any case.
    virtual void WorkspaceClosing(const QString& recentItem) = 0;

    // "Search / Filter" was pressed: open the search window beside the
    // workspace (`owner`), not modal, working on `search`. A host without a
    // search window leaves the button without effect.
    virtual void OpenSearchWindow(SearchHost& search, QDialog& owner) {
        static_cast<void>(search);
        static_cast<void>(owner);
    }

    // Spell checking for the Text page: the user's dictionaries, personal
    // word list and settings store, unless the host has its own.
    virtual SpellingService& Spelling();

    // The HTML export's output folder, kept for the whole run of the
    // program: a workspace opened later exports into it too.
    QString OutputFolder() const { return outputFolder_; }
    void SetOutputFolder(const QString& folder) { outputFolder_ = folder; }

    // Minutes without input after which the workspace of a diary with a
    // password or passphrase locks (0: never). A host with program settings
    // keeps the number.
    virtual int LockMinutes() const { return lockMinutes_; }
    virtual void SetLockMinutes(int minutes) { lockMinutes_ = minutes; }

    // The cost of the key when a diary is encrypted or its passphrase
    // changed: about a second on this machine.
    virtual vault::KdfLimits NewKeyLimits() const { return vault::CalibratedLimits(); }

    // The diary file's stamp taken just before the host read it, so that a
    // change made by another program after that is told at the next save.
    std::optional<FileStamp> ReadStamp() const { return readStamp_; }
    void SetReadStamp(std::optional<FileStamp> stamp) { readStamp_ = stamp; }

private:
    std::optional<FileStamp> readStamp_;
    QString outputFolder_;
    bool calendarShown_ = false;
    int backupDays_ = 0;
    int lockMinutes_ = 0;
};

}  // namespace dovrel
