// The in-memory diary record table: records, selection, editing, change
// logging and reading and writing the diary file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.h"
#include "store/locale.h"
#include "store/table_data.h"

namespace dovrel {

namespace vault {
class DiaryKey;
}
class SelectionExpression;

// The value of the Type field.
enum RecordKind : std::int16_t {
    rkSettings = -2,
    rkPassword = -1,
    rkDiary = 0,
    rkEntry = 1,
    rkText = 2,
    rkImage = 3,
};

enum class EditState { Browsing, Inserting, Editing };

class DiaryTable {
public:
    explicit DiaryTable(DiaryLocale locale = DiaryLocale::English());
    ~DiaryTable();
    DiaryTable(const DiaryTable&) = delete;
    DiaryTable& operator=(const DiaryTable&) = delete;
    DiaryTable(DiaryTable&&) noexcept;
    DiaryTable& operator=(DiaryTable&&) noexcept;

    // The locale that reads date literals in selection expressions.
    void SetLocale(DiaryLocale locale);
    const DiaryLocale& Locale() const { return locale_; }

    bool IsOpen() const { return open_; }
    void Close();
    // Opens the table empty with the seven diary fields; logging on.
    void OpenEmpty();
    // Replaces the whole content with the diary file at `path`. On failure
    // raises BadFileError and the table is closed; PasswordNeededError for an
    // encrypted file.
    void ReadFromFile(const std::string& path);
    // The same, opening an encrypted file with `password` (a plain file reads
    // as above). Raises WrongPasswordError when the password does not open
    // it. Later saves encrypt with the same key.
    void ReadFromFile(const std::string& path, std::string_view password);
    // The same with the key DeriveDiaryKey made for this file.
    void ReadFromFile(const std::string& path, std::shared_ptr<const vault::DiaryKey> key);
    // Replaces the whole content with a packet held in memory, as
    // ReadFromFile does with a file's bytes.
    void ReadFromBytes(std::string_view packet);
    // Writes every record to `path`. The new content goes to a temporary file
    // in the same folder that replaces the old file only once it is complete
    // and on disk; on failure the old file is untouched and DiaryError
    // "Cannot create file <path>" is raised, the reason on a second line.
    // With an encryption key the file is the encrypted envelope, and the
    // first save that turns a plain file into an encrypted one keeps no
    // ".bak" of the plain bytes.
    // The file gets `mode` when one is given (a copy takes its diary's
    // permission bits), else the old file's, else 0600.
    void WriteToFile(const std::string& path, std::optional<unsigned> mode = std::nullopt);

    // The key the next saves encrypt with; none writes the plain file.
    // Reading a file sets it (none for a plain one); OpenEmpty and Close
    // clear it.
    void SetEncryption(std::shared_ptr<const vault::DiaryKey> key);
    const std::shared_ptr<const vault::DiaryKey>& Encryption() const { return encryption_; }
    bool Encrypted() const { return encryption_ != nullptr; }
    void RemoveAll();

    const std::string& Filter() const { return filterText_; }
    // Raises ExpressionError for a malformed expression; the previous
    // selection then stays in force.
    void SetFilter(std::string_view expression);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    int CountSelected();
    // 1-based position among the selected records, in table order.
    void GoToRecord(int position);
    // Whether the current record (or the record being edited) exists.
    bool HasCurrent();

    bool HasField(std::string_view field) const;
    bool IsNull(std::string_view field);
    std::int64_t ReadInt(std::string_view field);
    std::string ReadText(std::string_view field);
    double ReadDateTime(std::string_view field);
    // The same, with 0 for a stored date the calendar cannot hold, for
    // readers that list or show records rather than compute with dates.
    double ReadDateTimeOrZero(std::string_view field);
    std::string ReadBytes(std::string_view field);
    // The same by the column's place in Data().columns, for tools that walk
    // every column of a wide table.
    std::int64_t ReadIntAt(std::size_t column);
    std::string ReadTextAt(std::size_t column);
    double ReadDateTimeAt(std::size_t column);

    // The record a selection of "<field> = <value>" (several joined by AND)
    // would make current: the first in table order whose fields all hold
    // these values (TableData::Holds), whatever the selection in force, which
    // stays as it is. A record being edited or inserted is stored first, as
    // selecting does. Raises DiaryError "Field '<name>' not found" for a field
    // the table lacks.
    struct FieldValue {
        std::string_view field;
        std::int64_t value = 0;
    };
    std::optional<std::uint32_t> FindFirst(std::initializer_list<FieldValue> values);

    // The readers above for the record in `slot` (as FindFirst, SelectedSlots
    // or Data().order give it), leaving the current record where it is. No
    // slot reads every field as null, as an empty selection does.
    std::int64_t ReadInt(std::optional<std::uint32_t> slot, std::string_view field);
    std::string ReadText(std::optional<std::uint32_t> slot, std::string_view field);
    double ReadDateTime(std::optional<std::uint32_t> slot, std::string_view field);
    double ReadDateTimeOrZero(std::optional<std::uint32_t> slot, std::string_view field);
    std::string ReadBytes(std::optional<std::uint32_t> slot, std::string_view field);

    void StoreInt(std::string_view field, std::int64_t value);
    void StoreText(std::string_view field, std::string_view value);
    void StoreDateTime(std::string_view field, double value);
    void StoreBytes(std::string_view field, std::string_view value);
    void StoreNull(std::string_view field);

    EditState State() const { return state_; }
    void StartInsert();
    void StartEdit();
    void PostRecord();
    // Leaves an insert or edit without storing it.
    void Cancel();
    void DeleteCurrent();
    // Edits and deletes by slot, without a selection. A record still being
    // edited or inserted is stored first; the slot must then be one of the
    // table's records, else DiaryError. StartEditAt makes the record current
    // and PostRecord stores it as it stores any edit. DeleteAt deletes as
    // DeleteCurrent does and leaves the current record where it is, unless
    // that is the one deleted: then it moves on as after DeleteCurrent.
    void StartEditAt(std::uint32_t slot);
    void DeleteAt(std::uint32_t slot);

    bool ChangeLogging() const { return logging_; }
    void SetChangeLogging(bool on);
    void MergeChanges();
    int PendingChangeCount() const;

    // Largest value of an integer field over all records, whatever the
    // selection; null and negative values count as 0. Leaves the last selected
    // record current, as walking the records would.
    std::int64_t GetMaxValue(std::string_view field);

    // Number of records in the table, whatever the selection.
    int RecordCount() const;

    // The raw content, for the file codec and tools.
    const TableData& Data() const { return data_; }
    // The slots (indices into Data().versions) of the selected records, in
    // table order.
    const std::vector<std::uint32_t>& SelectedSlots();
    // A number for what the slot holds: a record stored anew (edited,
    // inserted, read from a file) gets a number never given before in this
    // process, and merging keeps the numbers of records it does not change.
    // Readers keep what they derive from a record under its key and this
    // number, and know it stale when the number differs.
    std::uint64_t ChangeStamp(std::uint32_t slot);

private:
    void ReadFile(const std::string& path, std::optional<std::string_view> password,
                  std::shared_ptr<const vault::DiaryKey> given);
    void RequireOpen() const;
    std::size_t FieldIndex(std::string_view field) const;
    // `column` when the table has it; raises DiaryError otherwise.
    std::size_t ColumnAt(std::size_t column) const;
    // A field of the current record (or of the record being edited).
    struct FieldView {
        const Column* column = nullptr;
        bool null = true;
        std::int64_t number = 0;
        bool isBytes = false;
        std::string_view bytes;
    };
    FieldView View(std::size_t column);
    FieldView StoredView(std::optional<std::uint32_t> slot, std::size_t column) const;
    std::int64_t IntOf(const FieldView& view) const;
    std::string TextOf(const FieldView& view) const;
    double DateTimeOf(const FieldView& view) const;
    // Raises DiaryError unless the slot holds one of the table's records.
    void RequireRecord(std::uint32_t slot) const;
    // Deletes the record in `slot`; the current record as DeleteAt says.
    void Remove(std::uint32_t slot);
    Value& BufferValue(std::string_view field, std::size_t* column);
    void EnsureSelection();
    void InvalidateSelection();
    void EndEditForSelection();
    void AdoptData(TableData data);
    void DropChangeFor(std::uint32_t slot);
    void CompactIfNoChanges();

    DiaryLocale locale_;
    std::shared_ptr<const vault::DiaryKey> encryption_;
    bool open_ = false;
    bool logging_ = true;
    TableData data_;

    std::string filterText_;
    bool filtered_ = false;
    std::unique_ptr<SelectionExpression> expression_;

    bool selectionValid_ = false;
    std::vector<std::uint32_t> selected_;   // slot indices, table order
    std::optional<std::uint32_t> current_;  // slot index

    EditState state_ = EditState::Browsing;
    Row buffer_;
    bool bufferChanged_ = false;
    // ChangeStamp's numbers by slot; slots past its end get theirs when
    // first asked.
    std::vector<std::uint64_t> stamps_;
};

// Stores text by the field rule: cut at the first zero byte, cut to `width`,
// drop trailing blanks.
std::string FitText(std::string_view text, std::size_t width);

}  // namespace dovrel
