/*
 * Keeps the diary's records in memory as a TableData, loaded from a plain or encrypted packet file
 * or from bytes, and written back by replacing the file atomically. Reads go through a current
 * record and a selection of slots, built lazily from table order and an optional filter
 * expression. Edits are staged in a row buffer opened by StartEdit, StartEditAt or StartInsert and
 * ended by PostRecord or Cancel. With change logging on, posts and deletes keep earlier versions
 * and append pending changes. MergeChanges rebuilds one ordinary slot per live record, and Remove
 * runs it once no change is pending.
 */
#include "store/diary_table.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "store/atomic_file.h"
#include "store/date_time.h"
#include "store/encrypted_file.h"
#include "store/expression.h"
#include "store/packet.h"
#include "store/text_util.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace dovrel {
namespace {

// Change stamps count up over the whole process, so no two tables or
// openings share one.
std::uint64_t NewStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// strtoll skips leading whitespace and trailing spaces are allowed, so ' 42 ' gives 42. An empty
// or all-space text, '4x', or a value out of range throws.
std::int64_t ParseInteger(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    const bool blankOnly = text.find_first_not_of(' ') == std::string::npos;
    while (end && *end == ' ') ++end;
    if (blankOnly || *end != '\0' || errno == ERANGE) {
        throw DiaryError("'" + text + "' is not a valid integer value");
    }
    return value;
}

// Whether an integer fits the column's stored width.
bool FitsColumn(const Column& column, std::int64_t value) {
    // Widths of 8 bytes or more accept any signed value, or any non-negative one when unsigned. A
    // 2-byte signed column takes -32768 to 32767; a 1-byte unsigned one takes 0 to 255.
    const std::uint32_t size = typecode::SizeOf(column.typeCode);
    if (size >= 8) return column.TypeClass() == typecode::kSignedClass || value >= 0;
    const int bits = static_cast<int>(8 * size);
    if (column.TypeClass() == typecode::kSignedClass) {
        const std::int64_t limit = std::int64_t{1} << (bits - 1);
        return value >= -limit && value < limit;
    }
    return value >= 0 && value < (std::int64_t{1} << bits);
}

}  // namespace

// Cuts at the first NUL, then to the width, then drops trailing spaces. For example 'hello  ' at
// width 6 becomes 'hello ' and then 'hello'.
std::string FitText(std::string_view text, std::size_t width) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    if (text.size() > width) text = text.substr(0, width);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

DiaryTable::DiaryTable(DiaryLocale locale) : locale_(std::move(locale)) {}
DiaryTable::~DiaryTable() = default;
DiaryTable::DiaryTable(DiaryTable&&) noexcept = default;
DiaryTable& DiaryTable::operator=(DiaryTable&&) noexcept = default;

void DiaryTable::SetLocale(DiaryLocale locale) { locale_ = std::move(locale); }

void DiaryTable::RequireOpen() const {
    if (!open_) throw DiaryError("Cannot perform this operation on a closed dataset");
}

// Resets everything but the locale and the logging flag; the encryption key is dropped too, so a
// plain file opened afterwards is written back plain.
void DiaryTable::Close() {
    open_ = false;
    encryption_.reset();
    data_ = TableData{};
    stamps_.clear();
    filterText_.clear();
    filtered_ = false;
    expression_.reset();
    selected_.clear();
    selectionValid_ = false;
    current_.reset();
    state_ = EditState::Browsing;
    buffer_.clear();
    bufferChanged_ = false;
}

// Each adopted table starts with logging on, no filter, and the first record in order as current.
void DiaryTable::AdoptData(TableData data) {
    Close();
    data_ = std::move(data);
    open_ = true;
    logging_ = true;
    EnsureSelection();
    if (!selected_.empty()) current_ = selected_.front();
}

void DiaryTable::OpenEmpty() { AdoptData(TableData(DiaryColumns())); }

void DiaryTable::ReadFromFile(const std::string& path) { ReadFile(path, std::nullopt, nullptr); }

void DiaryTable::ReadFromFile(const std::string& path, std::string_view password) { ReadFile(path, password, nullptr); }

void DiaryTable::ReadFromFile(const std::string& path, std::shared_ptr<const vault::DiaryKey> key) {
    ReadFile(path, std::nullopt, std::move(key));
}

void DiaryTable::ReadFile(const std::string& path, std::optional<std::string_view> password,
                          std::shared_ptr<const vault::DiaryKey> given) {
    Close();
    // Opening a named pipe or a device could wait for ever: the open does not
    // block, and anything but a regular file is refused before it is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // A missing file, a failed fstat and a file that is not regular all give the same
    // BadFileError.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw BadFileError("Cannot open file " + path);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    try {
        // The first bytes decide the format. An encrypted file needs the passphrase or a key,
        // otherwise PasswordNeededError is thrown before anything is decoded.
        if (StartsWithEnvelope(fd)) {
            if (!password && !given)
                throw PasswordNeededError("The diary is encrypted: its passphrase is needed to open it.");
            std::shared_ptr<const vault::DiaryKey> key;
            TableData data = given ? DecodeEncryptedFile(fd, given, key) : DecodeEncryptedFile(fd, *password, key);
            ::close(fd);
            AdoptData(std::move(data));
            // Set after AdoptData because AdoptData calls Close, which resets it; WriteToFile uses
            // this key to encrypt again.
            encryption_ = std::move(key);
            return;
        }
        TableData data = DecodePacketFile(fd, static_cast<std::uint64_t>(st.st_size));
        ::close(fd);
        AdoptData(std::move(data));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void DiaryTable::ReadFromBytes(std::string_view packet) {
    Close();
    // Bytes are always read as a plain packet, so the table is left with no encryption key.
    AdoptData(DecodePacket(packet));
}

void DiaryTable::WriteToFile(const std::string& path, std::optional<unsigned> mode) {
    RequireOpen();
    if (state_ != EditState::Browsing) {
        // Only a buffer that had a field stored is posted. An untouched one is cancelled, so an
        // insert with nothing stored is not written as an empty record.
        if (bufferChanged_) PostRecord();
        else Cancel();
    }
    if (!encryption_) {
        ReplaceFileAtomically(
            path, [this](OutputSink& sink) { EncodePacketTo(data_, sink); }, Backup::Keep, mode);
        return;
    }
    // The plain file being replaced must not stay behind as the backup.
    const Backup backup = IsEncryptedDiaryFile(path) ? Backup::Keep : Backup::Drop;
    const vault::DiaryKey& key = *encryption_;
    ReplaceFileAtomically(
        path,
        [this, &key](OutputSink& sink) {
            EncryptingSink encrypting(key, sink);
            EncodePacketTo(data_, encrypting);
            encrypting.Finish();
        },
        backup, mode);
}

void DiaryTable::SetEncryption(std::shared_ptr<const vault::DiaryKey> key) { encryption_ = std::move(key); }

// Keeps the columns, key, filter and logging flag. Rows, pending changes, stamps and the current
// record all go, and an open edit is dropped without posting.
void DiaryTable::RemoveAll() {
    RequireOpen();
    state_ = EditState::Browsing;
    buffer_.clear();
    bufferChanged_ = false;
    data_ = TableData(std::move(data_.columns));
    stamps_.clear();
    current_.reset();
    InvalidateSelection();
}

// Posts rather than cancels, so a record being edited is stored before the selection or current
// record moves; whatever PostRecord throws comes through.
void DiaryTable::EndEditForSelection() {
    if (state_ != EditState::Browsing) PostRecord();
}

void DiaryTable::SetFilter(std::string_view expression) {
    RequireOpen();
    EndEditForSelection();
    // Parsed into a local first, so a bad expression throws before the old expression and text are
    // replaced. Any open edit has already been posted by then.
    auto compiled = SelectionExpression::Parse(expression, data_.columns, locale_);
    expression_ = std::move(compiled);
    filterText_ = std::string(expression);
    InvalidateSelection();
    EnsureSelection();
    // The new expression narrows the selection only while filtering is on; SetFilter alone does
    // not turn it on.
    current_ = selected_.empty() ? std::nullopt : std::optional<std::uint32_t>(selected_.front());
}

void DiaryTable::SetFiltered(bool filtered) {
    RequireOpen();
    EndEditForSelection();
    // Turning filtering on compiles the stored text only when no compiled expression is kept,
    // using the current columns and locale.
    if (filtered && !expression_) expression_ = SelectionExpression::Parse(filterText_, data_.columns, locale_);
    filtered_ = filtered;
    InvalidateSelection();
    EnsureSelection();
    current_ = selected_.empty() ? std::nullopt : std::optional<std::uint32_t>(selected_.front());
}

void DiaryTable::InvalidateSelection() { selectionValid_ = false; }

// The result is cached until InvalidateSelection. With filtering off or no expression it is the
// whole table order; otherwise it is the matching slots, still in order.
void DiaryTable::EnsureSelection() {
    if (selectionValid_) return;
    selected_.clear();
    if (!filtered_ || !expression_) {
        selected_ = data_.order;
    } else {
        for (std::uint32_t slot : data_.order) {
            if (expression_->Matches(data_, slot)) selected_.push_back(slot);
        }
    }
    selectionValid_ = true;
}

int DiaryTable::CountSelected() {
    RequireOpen();
    EnsureSelection();
    return static_cast<int>(selected_.size());
}

// Positions count from 1 within the selection: with three selected records, 1 to 3 are valid,
// while 0 and 4 throw.
void DiaryTable::GoToRecord(int position) {
    RequireOpen();
    EndEditForSelection();
    EnsureSelection();
    if (position < 1 || static_cast<std::size_t>(position) > selected_.size()) {
        throw DiaryError("Record position " + std::to_string(position) + " out of range");
    }
    current_ = selected_[static_cast<std::size_t>(position) - 1];
}

const std::vector<std::uint32_t>& DiaryTable::SelectedSlots() {
    RequireOpen();
    EnsureSelection();
    return selected_;
}

bool DiaryTable::HasCurrent() {
    RequireOpen();
    // An edit or insert in progress always counts as a current record, even on an empty table.
    if (state_ != EditState::Browsing) return true;
    EnsureSelection();
    return current_.has_value() && !selected_.empty();
}

// Compares names without case and does not check that the table is open; a closed table has no
// columns and so gives false.
bool DiaryTable::HasField(std::string_view field) const {
    return std::any_of(data_.columns.begin(), data_.columns.end(),
                       [&](const Column& c) { return EqualsIgnoringCase(c.name, field); });
}

// Names match without case and the first match wins; an unknown name throws.
std::size_t DiaryTable::FieldIndex(std::string_view field) const {
    RequireOpen();
    for (std::size_t i = 0; i < data_.columns.size(); ++i) {
        if (EqualsIgnoringCase(data_.columns[i].name, field)) return i;
    }
    throw DiaryError("Field '" + std::string(field) + "' not found");
}

std::size_t DiaryTable::ColumnAt(std::size_t column) const {
    RequireOpen();
    if (column >= data_.columns.size()) throw DiaryError("Field number " + std::to_string(column) + " not found");
    return column;
}

// While editing or inserting, fields come from the buffer: an integer reads as a number, a string
// as bytes whatever the column type, and an unset value as null. Otherwise the current stored
// record is read, or null when the selection is empty.
DiaryTable::FieldView DiaryTable::View(std::size_t column) {
    if (state_ != EditState::Browsing) {
        FieldView view;
        view.column = &data_.columns[column];
        const Value& value = buffer_[column];
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            view.null = false;
            view.number = *i;
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            view.null = false;
            view.isBytes = true;
            view.bytes = *s;
        }
        return view;
    }
    EnsureSelection();
    return StoredView(selected_.empty() ? std::nullopt : current_, column);
}

// Text and byte columns are viewed as bytes and every other column as its stored integer; no slot
// or a null field gives a null view.
DiaryTable::FieldView DiaryTable::StoredView(std::optional<std::uint32_t> slot, std::size_t column) const {
    FieldView view;
    const Column& def = data_.columns[column];
    view.column = &def;
    if (!slot || data_.IsNull(*slot, column)) return view;
    view.null = false;
    if (def.IsText() || def.IsBytes()) {
        view.isBytes = true;
        view.bytes = data_.Bytes(*slot, column);
    } else {
        view.number = data_.Int(*slot, column);
    }
    return view;
}

// Null reads as 0, and bytes must parse as an integer. A date-time is converted to its date-time
// value and truncated toward zero.
std::int64_t DiaryTable::IntOf(const FieldView& view) const {
    if (view.null) return 0;
    if (view.isBytes) return ParseInteger(std::string(view.bytes));
    if (view.column->IsDateTime()) return static_cast<std::int64_t>(DateTimeOf(view));
    return view.number;
}

std::string DiaryTable::TextOf(const FieldView& view) const {
    if (view.null) return {};
    if (view.isBytes) return std::string(view.bytes);
    // Date-times are stored as timestamps and shown in the locale's literal form; a stamp the
    // calendar cannot hold throws.
    if (view.column->IsDateTime()) {
        const auto civil = TimestampToCivil(view.number);
        if (!civil) throw DiaryError("Invalid date value in field '" + view.column->name + "'");
        return locale_.FormatDateTimeLiteral(*civil);
    }
    return std::to_string(view.number);
}

double DiaryTable::DateTimeOf(const FieldView& view) const {
    // A null or byte field reads as 0; an integer column gives its number unconverted.
    if (view.null || view.isBytes) return 0.0;
    if (!view.column->IsDateTime()) return static_cast<double>(view.number);
    const auto dateTime = TimestampToDateTime(view.number);
    if (!dateTime) throw DiaryError("Invalid date value in field '" + view.column->name + "'");
    return *dateTime;
}

bool DiaryTable::IsNull(std::string_view field) {
    const FieldView view = View(FieldIndex(field));
    // An empty byte value counts as null only for byte columns.
    if (view.column->IsBytes()) return view.null || view.bytes.empty();
    return view.null;
}

std::int64_t DiaryTable::ReadInt(std::string_view field) { return ReadIntAt(FieldIndex(field)); }

std::int64_t DiaryTable::ReadIntAt(std::size_t column) { return IntOf(View(ColumnAt(column))); }

std::string DiaryTable::ReadText(std::string_view field) { return ReadTextAt(FieldIndex(field)); }

std::string DiaryTable::ReadTextAt(std::size_t column) { return TextOf(View(ColumnAt(column))); }

double DiaryTable::ReadDateTime(std::string_view field) { return ReadDateTimeAt(FieldIndex(field)); }

// Every DiaryError becomes 0, so a bad date and an unknown field name both read as 0.
double DiaryTable::ReadDateTimeOrZero(std::string_view field) {
    try {
        return ReadDateTime(field);
    } catch (const DiaryError&) {
        return 0.0;
    }
}

double DiaryTable::ReadDateTimeAt(std::size_t column) { return DateTimeOf(View(ColumnAt(column))); }

// On a number column the view holds no bytes, so the result is empty rather than the number as
// text.
std::string DiaryTable::ReadBytes(std::string_view field) {
    const FieldView view = View(FieldIndex(field));
    return std::string(view.bytes);
}

// Posts any open edit and resolves every field name before scanning, so an unknown name throws
// first. Returns the first slot in table order that holds all the values; the filter is ignored
// and the current record does not move.
std::optional<std::uint32_t> DiaryTable::FindFirst(std::initializer_list<FieldValue> values) {
    RequireOpen();
    EndEditForSelection();
    struct Wanted {
        std::size_t column;
        std::int64_t value;
    };
    std::vector<Wanted> wanted;
    wanted.reserve(values.size());
    for (const FieldValue& value : values) wanted.push_back({FieldIndex(value.field), value.value});
    for (const std::uint32_t slot : data_.order) {
        const bool match = std::all_of(wanted.begin(), wanted.end(),
                                       [&](const Wanted& w) { return data_.Holds(slot, w.column, w.value); });
        if (match) return slot;
    }
    return std::nullopt;
}

// A slot names a record only while it is ordinary, inserted or modified and not dropped. Earlier
// versions, deleted or unused slots and numbers past the end all throw.
void DiaryTable::RequireRecord(std::uint32_t slot) const {
    const bool record = slot < data_.versions.size() && !data_.versions[slot].dropped &&
                        (data_.versions[slot].state == rsOrdinary || data_.versions[slot].state == rsInserted ||
                         data_.versions[slot].state == rsModified);
    if (!record) throw DiaryError("No record in slot " + std::to_string(slot));
}

// Slot reads leave the current record, the selection and any open edit alone, and no slot reads as
// a null field.
std::int64_t DiaryTable::ReadInt(std::optional<std::uint32_t> slot, std::string_view field) {
    const std::size_t column = FieldIndex(field);
    if (slot) RequireRecord(*slot);
    return IntOf(StoredView(slot, column));
}

std::string DiaryTable::ReadText(std::optional<std::uint32_t> slot, std::string_view field) {
    const std::size_t column = FieldIndex(field);
    if (slot) RequireRecord(*slot);
    return TextOf(StoredView(slot, column));
}

double DiaryTable::ReadDateTime(std::optional<std::uint32_t> slot, std::string_view field) {
    const std::size_t column = FieldIndex(field);
    if (slot) RequireRecord(*slot);
    return DateTimeOf(StoredView(slot, column));
}

double DiaryTable::ReadDateTimeOrZero(std::optional<std::uint32_t> slot, std::string_view field) {
    try {
        return ReadDateTime(slot, field);
    } catch (const DiaryError&) {
        return 0.0;
    }
}

std::string DiaryTable::ReadBytes(std::optional<std::uint32_t> slot, std::string_view field) {
    const std::size_t column = FieldIndex(field);
    if (slot) RequireRecord(*slot);
    return std::string(StoredView(slot, column).bytes);
}

// The field name is checked before the state, so an unknown field throws even while browsing.
// Every store marks the buffer as changed.
Value& DiaryTable::BufferValue(std::string_view field, std::size_t* column) {
    *column = FieldIndex(field);
    if (state_ == EditState::Browsing) throw DiaryError("Dataset not in edit or insert mode");
    bufferChanged_ = true;
    return buffer_[*column];
}

void DiaryTable::StoreInt(std::string_view field, std::int64_t value) {
    std::size_t column = 0;
    Value& target = BufferValue(field, &column);
    const Column& def = data_.columns[column];
    if (def.IsInteger()) {
        // The range follows the column's byte width, so 300 into a 1-byte unsigned column throws.
        if (!FitsColumn(def, value))
            throw DiaryError(std::to_string(value) + " is not a valid value for field '" + def.name + "'");
        target = value;
    } else if (def.IsDateTime()) {
        // An integer stored into a date-time column is taken as a date-time value, with the same
        // checks as StoreDateTime.
        StoreDateTime(field, static_cast<double>(value));
    } else if (def.IsText()) {
        // Text columns get the number as decimal text cut to the column width.
        target = FitText(std::to_string(value), static_cast<std::size_t>(def.width));
    } else {
        target = std::to_string(value);
    }
}

void DiaryTable::StoreText(std::string_view field, std::string_view value) {
    std::size_t column = 0;
    Value& target = BufferValue(field, &column);
    const Column& def = data_.columns[column];
    if (def.IsText()) {
        target = FitText(value, static_cast<std::size_t>(def.width));
    } else if (def.IsBytes()) {
        target = std::string(value);
    } else if (def.IsInteger()) {
        StoreInt(field, ParseInteger(std::string(value)));
    } else {
        // Text for a date-time column must parse in the diary's locale and convert to a timestamp,
        // otherwise it throws.
        const auto civil = locale_.ParseDateTime(value);
        const auto stamp = civil ? CivilToTimestamp(*civil) : std::nullopt;
        if (!stamp) throw DiaryError("'" + std::string(value) + "' is not a valid date and time");
        target = *stamp;
    }
}

void DiaryTable::StoreDateTime(std::string_view field, double value) {
    std::size_t column = 0;
    Value& target = BufferValue(field, &column);
    const Column& def = data_.columns[column];
    if (!def.IsDateTime()) throw DiaryError("Field '" + def.name + "' is not a date-time field");
    const auto stamp = DateTimeToTimestamp(value);
    // Refuses a value that cannot become a timestamp, or one whose whole-day count is zero or
    // less.
    if (!stamp || *stamp / kMsPerDay <= 0) throw DiaryError("Invalid date value for field '" + def.name + "'");
    target = *stamp;
}

void DiaryTable::StoreBytes(std::string_view field, std::string_view value) {
    std::size_t column = 0;
    Value& target = BufferValue(field, &column);
    const Column& def = data_.columns[column];
    // Unlike StoreText, nothing is converted to a number or date: only text and byte columns
    // accept bytes.
    if (def.IsText()) target = FitText(value, static_cast<std::size_t>(def.width));
    else if (def.IsBytes()) target = std::string(value);
    else throw DiaryError("Field '" + def.name + "' does not hold bytes");
}

void DiaryTable::StoreNull(std::string_view field) {
    std::size_t column = 0;
    BufferValue(field, &column) = Value{};
}

void DiaryTable::StartInsert() {
    RequireOpen();
    // An open edit is posted, not dropped, before the buffer is reset to one null value per
    // column.
    if (state_ != EditState::Browsing) PostRecord();
    buffer_.assign(data_.columns.size(), Value{});
    bufferChanged_ = false;
    state_ = EditState::Inserting;
}

void DiaryTable::StartEdit() {
    RequireOpen();
    if (state_ != EditState::Browsing) PostRecord();
    EnsureSelection();
    // With no current record, StartEdit starts an insert instead.
    if (!current_ || selected_.empty()) {
        StartInsert();
        return;
    }
    buffer_ = data_.GetRow(*current_);
    bufferChanged_ = false;
    state_ = EditState::Editing;
}

// Drops the buffer without checking that the table is open; the stored record and current record
// stay as they were.
void DiaryTable::Cancel() {
    state_ = EditState::Browsing;
    buffer_.clear();
    bufferChanged_ = false;
}

void DiaryTable::PostRecord() {
    RequireOpen();
    if (state_ == EditState::Browsing) throw DiaryError("Dataset not in edit or insert mode");
    // State and buffer are taken and reset before the row is stored, so the table is browsing
    // after this call.
    const EditState state = state_;
    state_ = EditState::Browsing;
    Row values = std::move(buffer_);
    buffer_.clear();
    bufferChanged_ = false;

    if (state == EditState::Inserting) {
        // With logging off, a new record is ordinary from the start and no pending change is kept
        // for it.
        const std::uint32_t slot = data_.AddSlot(logging_ ? rsInserted : rsOrdinary);
        data_.SetRow(slot, std::move(values));
        if (logging_) data_.changes.push_back({slot, PendingChange::kNone, rsInserted});
        data_.order.push_back(slot);
        current_ = slot;
        InvalidateSelection();
        return;
    }

    const std::uint32_t slot = *current_;
    // An edit whose values equal the stored row adds no version and renews no stamp.
    if (data_.GetRow(slot) == values) return;  // nothing changed: nothing to log
    if (logging_ && data_.versions[slot].state == rsOrdinary) {
        // Keep the old version beside the new one until the change is merged.
        data_.versions[slot].state = rsPreviousVersion;
        const std::uint32_t fresh = data_.AddSlot(rsModified);
        data_.SetRow(fresh, std::move(values));
        // The change pairs the new slot with the one it replaces, which Remove uses to find the
        // first version.
        data_.changes.push_back({fresh, slot, rsModified});
        // The new version takes the old slot's place in table order, so record positions do not
        // shift.
        std::replace(data_.order.begin(), data_.order.end(), slot, fresh);
        current_ = fresh;
    } else {
        // Without logging, or on a record already inserted or modified, the row is overwritten in
        // place and the slot's stamp is renewed if it has one.
        data_.SetRow(slot, std::move(values));
        if (slot < stamps_.size()) stamps_[slot] = NewStamp();
    }
    InvalidateSelection();
}

void DiaryTable::DropChangeFor(std::uint32_t slot) {
    std::erase_if(data_.changes, [slot](const PendingChange& c) { return c.slot == slot; });
}

// During an insert, the unposted record is just discarded. During an edit, the buffer is dropped
// and the stored record is deleted.
void DiaryTable::DeleteCurrent() {
    RequireOpen();
    if (state_ == EditState::Inserting) {
        Cancel();
        return;
    }
    if (state_ == EditState::Editing) Cancel();
    EnsureSelection();
    if (!current_ || selected_.empty()) throw DiaryError("Cannot perform this operation on an empty dataset");
    Remove(*current_);
}

// The slot need not be in the selection; any live record can be opened, and it becomes current.
void DiaryTable::StartEditAt(std::uint32_t slot) {
    RequireOpen();
    EndEditForSelection();
    RequireRecord(slot);
    current_ = slot;
    buffer_ = data_.GetRow(slot);
    bufferChanged_ = false;
    state_ = EditState::Editing;
}

void DiaryTable::DeleteAt(std::uint32_t slot) {
    RequireOpen();
    EndEditForSelection();
    RequireRecord(slot);
    Remove(slot);
}

void DiaryTable::Remove(std::uint32_t slot) {
    EnsureSelection();
    const bool wasCurrent = current_ == slot;
    const auto at = std::find(selected_.begin(), selected_.end(), slot);
    // A slot outside the selection gets a position past its end, which the clamp below turns into
    // the last record.
    const std::size_t position = static_cast<std::size_t>(at - selected_.begin());

    Slot& record = data_.versions[slot];  // stable: no slot is added below
    auto previousOf = [&]() -> std::uint32_t {
        for (const PendingChange& c : data_.changes) {
            if (c.slot == slot && c.kind == rsModified) return c.previous;
        }
        return PendingChange::kNone;
    };
    // Only a modified record has an earlier version, found through its pending change.
    const std::uint32_t previous = record.state == rsModified ? previousOf() : PendingChange::kNone;
    if (logging_) {
        // An ordinary record is marked deleted and logged. An inserted one that was never merged
        // just disappears along with its change.
        if (record.state == rsOrdinary) {
            record.state = rsDeleted;
            data_.changes.push_back({slot, PendingChange::kNone, rsDeleted});
        } else if (record.state == rsInserted) {
            record.state = rsUnused;
            DropChangeFor(slot);
        } else {
            // A modified record: its first version is what gets deleted.
            record.state = rsUnused;
            DropChangeFor(slot);
            if (previous != PendingChange::kNone) {
                data_.versions[previous].state = rsDeleted;
                data_.changes.push_back({previous, PendingChange::kNone, rsDeleted});
            }
        }
    } else {
        // Without logging, the slot and any earlier version are cleared and marked dropped,
        // leaving nothing to merge.
        record.dropped = true;
        data_.ClearSlot(slot);
        DropChangeFor(slot);
        if (previous != PendingChange::kNone) {
            data_.versions[previous].dropped = true;
            data_.ClearSlot(previous);
        }
    }
    std::erase(data_.order, slot);
    if (wasCurrent) current_.reset();
    CompactIfNoChanges();  // keeps a current record that stays, in its new slot
    InvalidateSelection();
    EnsureSelection();
    if (!wasCurrent) return;
    // The record now at the removed one's position becomes current, or the last one. Removing the
    // middle of three selected records makes the former third current.
    if (!selected_.empty()) current_ = selected_[std::min(position, selected_.size() - 1)];
}

// Merges only when no change is pending and the slots are not already one ordinary, undropped slot
// per record; a compact table is left alone.
void DiaryTable::CompactIfNoChanges() {
    if (!data_.changes.empty()) return;
    bool clean = true;
    for (const Slot& slot : data_.versions) clean = clean && slot.state == rsOrdinary && !slot.dropped;
    if (clean && data_.order.size() == data_.versions.size()) return;
    MergeChanges();
}

void DiaryTable::SetChangeLogging(bool on) {
    RequireOpen();
    logging_ = on;
}

// Rebuilds the table with one ordinary slot per record in table order, dropping earlier versions,
// deleted, unused and dropped slots and all pending changes. Byte values are moved out of the old
// table, stamps are carried to the new slots, and the current record follows its row.
void DiaryTable::MergeChanges() {
    RequireOpen();
    if (state_ != EditState::Browsing) PostRecord();
    TableData merged(data_.columns);
    merged.Reserve(data_.order.size());
    std::vector<std::uint64_t> stamps;
    stamps.reserve(data_.order.size());
    std::optional<std::uint32_t> current;
    for (std::uint32_t s : data_.order) {
        stamps.push_back(ChangeStamp(s));
        const std::uint32_t slot = merged.AddSlot(rsOrdinary);
        if (current_ && *current_ == s) current = slot;
        for (std::size_t c = 0; c < data_.columns.size(); ++c) {
            ColumnValues& from = data_.values[c];
            ColumnValues& to = merged.values[c];
            to.present[slot] = from.present[s];
            // Each column keeps either byte values or integers, and the filled vector tells which.
            if (!from.bytes.empty()) to.bytes[slot] = std::move(from.bytes[s]);
            else to.ints[slot] = from.ints[s];
        }
        merged.order.push_back(slot);
    }
    merged.blocks = std::move(data_.blocks);
    data_ = std::move(merged);
    stamps_ = std::move(stamps);
    current_ = current;
    InvalidateSelection();
}

// Slots without a stamp get fresh ones when first asked; a slot past the end reads 0.
std::uint64_t DiaryTable::ChangeStamp(std::uint32_t slot) {
    while (stamps_.size() < data_.versions.size()) stamps_.push_back(NewStamp());
    return slot < stamps_.size() ? stamps_[slot] : 0;
}

int DiaryTable::PendingChangeCount() const { return static_cast<int>(data_.changes.size()); }

int DiaryTable::RecordCount() const { return static_cast<int>(data_.order.size()); }

// Posts any open edit, then scans records in table order for the largest present integer, starting
// from 0. An empty table, a text column or only negative values give 0. The last selected record
// then becomes current.
std::int64_t DiaryTable::GetMaxValue(std::string_view field) {
    const std::size_t column = FieldIndex(field);
    EndEditForSelection();
    std::int64_t best = 0;
    const ColumnValues& values = data_.values[column];
    if (!values.ints.empty()) {
        for (std::uint32_t slot : data_.order) {
            if (values.present[slot]) best = std::max(best, values.ints[slot]);
        }
    }
    EnsureSelection();
    current_ = selected_.empty() ? std::nullopt : std::optional<std::uint32_t>(selected_.back());
    return best;
}

}  // namespace dovrel
