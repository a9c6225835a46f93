/*
 * Builds and runs the search window beside the workspace: a filter tab whose date and type boxes
 * narrow the workspace tree, and a text tab that searches the table and lists matching records.
 * Every user action goes through Handle, which runs it with error reporting and only while the
 * window has an owner. The filter tab keeps its expressions in FilterParts_, one slot for dates
 * and one for kinds, and each change sends the combined filter to the host and relists. A text
 * search fills SearchResults_ and a queue of rows that reach the list only while they fit on
 * screen, under a status row; closing the window, by hand or together with the workspace, clears
 * the results and tells the host search is closed.
 */
#include "search/search_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "controls/date_box.h"
#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/error_report.h"
#include "platform/system_locale.h"
#include "resources/bitmaps.h"
#include "richtext/rtf.h"
#include "store/date_time.h"
#include "workspace/group_frame.h"
#include "workspace/search_host.h"

namespace dovrel {
namespace {

constexpr int kInitialHeight = 330;
// The two column widths add up to 400 pixels; with the horizontal scroll bar off, anything past
// them is cut.
constexpr int kDatesColumnWidth = 110;
constexpr int kResultsColumnWidth = 290;
constexpr int kFilterBoxWidth = 105;

// The stored value goes through a timestamp to calendar fields; a value with no timestamp gives no
// date.
std::optional<CivilDateTime> CivilOf(double dateTime) {
    const auto stamp = DateTimeToTimestamp(dateTime);
    return stamp ? TimestampToCivil(*stamp) : std::nullopt;
}

// A result's date, "d MMM yyyy", with the month's short name as the locale
// writes it in any script: the list is the window's, not the code page's.
QString ResultDate(double dateTime, const QLocale& locale) {
    // A date that cannot be converted leaves the cell empty. The year is padded to four digits, so
    // year 800 reads as 0800; day 3 of month 7 in 2026 gives "3 Jul 2026" in an English locale.
    const auto civil = CivilOf(dateTime);
    if (!civil) {
        return {};
    }
    return QString::number(civil->day) + u' ' + locale.monthName(civil->month, QLocale::ShortFormat) + u' ' +
           QStringLiteral("%1").arg(civil->year, 4, 10, QLatin1Char('0'));
}

// Only the calendar day is copied; the time fields keep CivilDateTime's defaults.
CivilDateTime DayOf(const QDate& date) {
    CivilDateTime day;
    day.year = date.year();
    day.month = date.month();
    day.day = date.day();
    return day;
}

// Each picker shows dates in the host locale's short pattern, limited to the years 100 through
// 9999, and starts at today until FormShow sets the workspace's dates.
QDateEdit* MakeDatePicker(const char* name, const QLocale& locale, QWidget* parent) {
    auto* picker = new DateBox(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setLocale(locale);
    picker->setDisplayFormat(ShortDatePattern(locale));
    picker->setMinimumDate(QDate(100, 1, 1));
    picker->setMaximumDate(QDate(9999, 12, 31));
    picker->setDate(QDate::currentDate());
    return picker;
}

// Both filter boxes share one caption and width; only their object names tell them apart.
TbrCheckV2* MakeFilterBox(const char* name, QWidget* parent) {
    auto* box = new TbrCheckV2(QStringLiteral("Filter On / Off"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedWidth(kFilterBoxWidth);
    return box;
}

QComboBox* MakeList(const char* name, const QStringList& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(items);
    list->setEditable(false);
    return list;
}

// The tree's pictures: entry, text, image.
std::size_t KindIconIndex(std::int32_t type) {
    switch (type) {
    case rkText: return 1;
    case rkImage: return 2;
    default: return 0;
    }
}

}  // namespace

// Does nothing without an owner; otherwise the action runs through RunReported, so its errors go
// to the host's dialogs.
template <class Work>
void TForm7::Handle(Work&& work) {
    if (!owner_) {
        return;
    }
    RunReported(Dialogs(), this, std::forward<Work>(work));
}

// A child window of the owner dialog that deletes itself when closed; FormCreate runs last, once
// every control it touches exists.
TForm7::TForm7(SearchHost& host, QDialog& owner) : QWidget(&owner, Qt::Window), host_(host), owner_(&owner) {
    setObjectName(QStringLiteral("TForm7"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A child window of the workspace: kept above it by the window manager
    // and not blocked while the workspace runs modally.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kSearchWindowCaption));
    setWindowIcon(ProgramIcon());
    setFont(WindowFont());
    setFixedWidth(kWidth);
    // The order entry, text, image must match KindIconIndex.
    kindIcons_ = {WorkspaceIcon(QStringLiteral("tree_entry")), WorkspaceIcon(QStringLiteral("tree_text")),
                  WorkspaceIcon(QStringLiteral("tree_image"))};
    setMinimumHeight(kMinimumHeight);
    resize(kWidth, kInitialHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The filter page is tab 0 and the search page tab 1.
    PageControl1->addTab(BuildFilterPage(), QStringLiteral("Date / Type Filter"));
    PageControl1->addTab(BuildSearchPage(), QStringLiteral("Text Search"));
    layout->addWidget(PageControl1);

    // Escape does what the close box does, as in every other window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // When the workspace dialog finishes, WorkspaceFinished closes this window and marks the close
    // so FormClose does not ask it to relist.
    connect(&owner, &QDialog::finished, this, &TForm7::WorkspaceFinished);
    FormCreate();
}

TForm7::~TForm7() = default;

QWidget* TForm7::BuildFilterPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    const QLocale locale = host_.Locale();

    auto* dateGroup = new GroupFrame(QStringLiteral("Date"), page);
    dateGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* dateLayout = new QVBoxLayout(dateGroup->Body());
    dateLayout->setContentsMargins(8, 6, 8, 8);
    dateLayout->addWidget(new QLabel(QStringLiteral("Show items on or between"), dateGroup->Body()));
    auto* dateRow = new QHBoxLayout;
    // The pickers display dates in the host's locale; CheckBox1Click turns their dates into an
    // expression in the table's locale.
    Date1 = MakeDatePicker("Date1", locale, dateGroup->Body());
    Date2 = MakeDatePicker("Date2", locale, dateGroup->Body());
    checkbox1 = MakeFilterBox("checkbox1", dateGroup->Body());
    dateRow->addWidget(Date1);
    dateRow->addWidget(new QLabel(QStringLiteral("and"), dateGroup->Body()));
    dateRow->addWidget(Date2);
    dateRow->addSpacing(8);
    dateRow->addWidget(checkbox1);
    dateRow->addStretch(1);
    dateLayout->addLayout(dateRow);
    layout->addWidget(dateGroup);

    auto* typeGroup = new GroupFrame(QStringLiteral("Type"), page);
    typeGroup->setObjectName(QStringLiteral("GroupBox2"));
    auto* typeLayout = new QVBoxLayout(typeGroup->Body());
    typeLayout->setContentsMargins(8, 6, 8, 8);
    typeLayout->addWidget(new QLabel(QStringLiteral("List only the following types of item "), typeGroup->Body()));
    auto* typeRow = new QHBoxLayout;
    // The order Entries, Text, Images must match the kinds array in CheckBox2Click.
    ComboBox1 = MakeList("ComboBox1", {QStringLiteral("Entries"), QStringLiteral("Text"), QStringLiteral("Images")},
                         typeGroup->Body());
    ComboBox1->setMinimumWidth(120);
    checkbox2 = MakeFilterBox("checkbox2", typeGroup->Body());
    typeRow->addWidget(ComboBox1);
    typeRow->addSpacing(8);
    typeRow->addWidget(checkbox2);
    typeRow->addStretch(1);
    typeLayout->addLayout(typeRow);
    layout->addWidget(typeGroup);
    layout->addStretch(1);

    // The handlers compare the box with the state they last acted on, so a click signal that
    // leaves the state as it was does nothing.
    connect(checkbox1, &TbrCheckV2::OnClick, this, [this] { Handle([this] { CheckBox1Click(); }); });
    connect(checkbox2, &TbrCheckV2::OnClick, this, [this] { Handle([this] { CheckBox2Click(); }); });
    return page;
}

QWidget* TForm7::BuildSearchPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* textGroup = new GroupFrame(QStringLiteral("Text"), page);
    textGroup->setObjectName(QStringLiteral("GroupBox3"));
    QWidget* body = textGroup->Body();
    auto* textLayout = new QVBoxLayout(body);
    textLayout->setContentsMargins(4, 6, 4, 4);

    auto* searchRow = new QHBoxLayout;
    // The order Title, Description, Body must match the fields array in Button1Click.
    ComboBox2 =
        MakeList("ComboBox2", {QStringLiteral("Title"), QStringLiteral("Description"), QStringLiteral("Body")}, body);
    Edit1 = new QLineEdit(body);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = MakeCommandButton(QStringLiteral("Search"), "Button1", body, 65);
    searchRow->addWidget(ComboBox2);
    searchRow->addWidget(new QLabel(QStringLiteral("contains text"), body));
    searchRow->addWidget(Edit1, 1);
    searchRow->addWidget(Button1);
    textLayout->addLayout(searchRow);

    auto* line = new QFrame(body);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    textLayout->addWidget(line);

    ListView1 = new QTreeWidget(body);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Dates"), QStringLiteral("Results")});
    ListView1->setHeaderHidden(true);
    ListView1->setColumnWidth(0, kDatesColumnWidth);
    ListView1->setColumnWidth(1, kResultsColumnWidth);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    // The status row comes first and sets the height of every row, so it
    // is made as high as a row with a picture.
    ListView1->setUniformRowHeights(true);
    ListView1->header()->setStretchLastSection(false);
    // Long titles are cut at the window's edge rather than scrolled to.
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The 20-pixel icon height is one of the two values RowHeight takes the larger of.
    ListView1->setIconSize(QSize(20, 20));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    textLayout->addWidget(ListView1, 1);
    layout->addWidget(textGroup, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* displayResult = PopupMenu1->addAction(QStringLiteral("Display Result"));
    displayResult->setObjectName(QStringLiteral("DisplayResult1"));

    // Return in the text box starts a search just as the button does.
    connect(Button1, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button1Click(); }); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Handle([this] { Button1Click(); }); });
    connect(displayResult, &QAction::triggered, this, [this] { Handle([this] { DisplayResult1Click(); }); });
    // A double click does the same as the menu's Display Result.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { Handle([this] { ListView1DblClick(); }); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
    return page;
}

DialogService& TForm7::Dialogs() const { return host_.Dialogs(); }

// Starts with nothing in either filter slot and the tree filter cleared, tells the host search is
// open, and drops any earlier results.
void TForm7::FormCreate() {
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    FilterParts_ = query::FilterParts();
    host_.SetTreeFilter({});
    host_.SetSearchOpen(true);
    SearchResults_.clear();
}

void TForm7::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window shows it again; only the first showing
    // takes the workspace's dates.
    if (shown_) {
        return;
    }
    shown_ = true;
    CentreOnScreen(this);
    Handle([this] { FormShow(); });
}

void TForm7::FormShow() {
    // With nothing listed (0) the pickers keep today's date.
    if (host_.FirstListedDate() == 0.0) return;
    // A date that does not convert leaves its picker as it was; the two pickers are set
    // independently.
    if (const auto first = CivilOf(host_.FirstListedDate())) {
        Date1->setDate(QDate(first->year, first->month, first->day));
    }
    if (const auto last = CivilOf(host_.LastListedDate())) {
        Date2->setDate(QDate(last->year, last->month, last->day));
    }
}

// The expression takes the dates as they are when the box turns on; turning it off clears the date
// slot.
void TForm7::CheckBox1Click() {
    const bool on = checkbox1->Checked();
    if (on == dateFilterOn_) {
        // The release half of a click the press already handled.
        return;
    }
    dateFilterOn_ = on;
    if (on) {
        // The table reads the dates back in its own locale, the one the
        // program gave it from the user's. "Between" holds either way round.
        const QDate from = std::min(Date1->date(), Date2->date());
        const QDate to = std::max(Date1->date(), Date2->date());
        // For example Date1 on 6 July and Date2 on 1 July give the range 1 to 6 July.
        FilterParts_.Set(query::FilterParts::DateSlot,
                         query::DateFilterExpression(DayOf(from), DayOf(to), host_.Table().Locale()));
    } else {
        FilterParts_.Clear(query::FilterParts::DateSlot);
    }
    CallFilter();
}

void TForm7::CheckBox2Click() {
    const bool on = checkbox2->Checked();
    if (on == kindFilterOn_) {
        return;
    }
    kindFilterOn_ = on;
    if (on) {
        static constexpr query::KindChoice kinds[] = {query::KindChoice::Entries, query::KindChoice::Text,
                                                      query::KindChoice::Images};
        // A list with no current item (-1) is read as the first kind, Entries.
        const int chosen = std::max(0, ComboBox1->currentIndex());
        FilterParts_.Set(query::FilterParts::KindSlot, query::KindFilterExpression(kinds[chosen]));
    } else {
        FilterParts_.Clear(query::FilterParts::KindSlot);
    }
    CallFilter();
}

// The tree gets both slots combined and is listed again, so it shows only the items that match.
void TForm7::CallFilter() {
    host_.SetTreeFilter(FilterParts_.Combined());
    host_.Relist();
}

// The larger of the icon height and the font's line height, plus 2; with 20-pixel icons and a
// 16-pixel font that is 22.
int TForm7::RowHeight() const {
    return std::max(ListView1->iconSize().height(), ListView1->fontMetrics().height()) + 2;
}

// The newest status is always stored, but the list is repainted at most once every
// kStatusRepaintMs; an update that is skipped shows at a later call or in the final PaintStatus
// when the search ends. The first call of a search repaints at once, since Button1Click
// invalidates sincePaint_.
void TForm7::ShowStatus(StatusKind kind, std::size_t value) {
    status_ = kind;
    statusValue_ = value;
    if (sincePaint_.isValid() && sincePaint_.elapsed() < kStatusRepaintMs) {
        return;
    }
    // The row count before and after PaintStatus tells whether FlushRows added rows.
    const int rowsBefore = ListView1->topLevelItemCount();
    PaintStatus(false);
    if (ListView1->topLevelItemCount() == rowsBefore) {
        // Only the status row changed.
        ListView1->viewport()->repaint(ListView1->visualItemRect(statusRow_));
    } else {
        ListView1->viewport()->repaint();
    }
    sincePaint_.restart();
}

// Flushes the queued rows first, all of them when allRows is true, then writes the status in
// column 1 of the status row; None leaves it empty. statusRow_ must exist, which Button1Click
// makes sure of before any status is shown.
void TForm7::PaintStatus(bool allRows) {
    FlushRows(allRows);
    QString text;
    switch (status_) {
    case StatusKind::None: break;
    case StatusKind::Searching:
        text = QString::fromStdString(query::SearchingText(static_cast<int>(statusValue_)));
        break;
    case StatusKind::Found: text = QString::fromStdString(query::FoundText(statusValue_)); break;
    }
    statusRow_->setText(1, text);
}

// Moves the whole queue into the list in one call and in queue order, so row r + 1 of the list is
// always SearchResults_[r].
void TForm7::FlushRows(bool all) {
    if (pendingRows_.empty()) {
        return;
    }
    // While searching, rows go into the list only as long as they can be
    // seen: every row added makes the view lay out all its rows again on the
    // next paint, which would make a search with many results quadratic.
    if (!all && ListView1->topLevelItemCount() * RowHeight() > ListView1->viewport()->height()) {
        return;
    }
    ListView1->addTopLevelItems(QList<QTreeWidgetItem*>(pendingRows_.begin(), pendingRows_.end()));
    pendingRows_.clear();
}

// Clears the list and makes a new status row as row 0; the texts of the last results move to
// spareTexts_, which the search is given through request.spareTexts.
void TForm7::Button1Click() {
    ListView1->clear();
    statusRow_ = new QTreeWidgetItem(ListView1);
    statusRow_->setSizeHint(0, QSize(kDatesColumnWidth, RowHeight()));
    for (query::TResult& result : SearchResults_) spareTexts_.push_back(std::move(result.Text));
    SearchResults_.clear();
    status_ = StatusKind::None;
    sincePaint_.invalidate();

    Edit1->setEnabled(false);
    ComboBox2->setEnabled(false);
    // Whatever ends the search, the rows kept so far and the last status are
    // shown and the two controls work again.
    struct SearchEnd {
        TForm7* window;
        // Runs when Button1Click returns or throws, so after SearchResults_ has taken its final
        // value on a normal return.
        ~SearchEnd() {
            // Swapping with an empty vector releases the storage as well, which clear would keep.
            std::vector<std::string>().swap(window->spareTexts_);
            window->PaintStatus(true);
            window->ListView1->viewport()->update();
            window->Edit1->setEnabled(true);
            window->ComboBox2->setEnabled(true);
        }
    } end{this};

    static constexpr query::SearchField fields[] = {query::SearchField::Title, query::SearchField::Description,
                                                    query::SearchField::Body};
    const std::u32string text = Edit1->text().toStdU32String();
    query::SearchRequest request;
    // With no current item the field is Title.
    request.field = fields[std::max(0, ComboBox2->currentIndex())];
    request.text = text;
    request.hasNode = [this](std::int32_t key) { return host_.HasNode(key); };
    request.bodyText = richtext::BodyPlainText;
    // bodyTexts_ is a member, so the body cache passed here outlives the search.
    request.bodyCache = &bodyTexts_;
    request.spareTexts = &spareTexts_;
    const QLocale locale = host_.Locale();
    // percent is shown through ShowStatus, which limits how often the list repaints.
    request.progress.searching = [this](int percent) {
        ShowStatus(StatusKind::Searching, static_cast<std::size_t>(percent));
    };
    // kept captures locale by reference, so it must not be called after Button1Click returns.
    request.progress.kept = [this, &locale](const query::TResult& result) {
        // The searched text comes with the whole list at the end; until then
        // the rows shown need only the rest.
        query::TResult shown;
        shown.Key = result.Key;
        shown.Title = result.Title;
        shown.Type = result.Type;
        shown.Date = result.Date;
        SearchResults_.push_back(std::move(shown));
        // Each kept result queues a row with its kind's icon, its date and its title; the rows
        // reach the list in FlushRows.
        auto* row = new QTreeWidgetItem;
        row->setIcon(0, kindIcons_[KindIconIndex(result.Type)]);
        row->setText(0, ResultDate(result.Date, locale));
        row->setText(1, FromCodePage(result.Title));
        pendingRows_.push_back(row);
    };
    request.progress.searched = [this](std::size_t found) { ShowStatus(StatusKind::Found, found); };
    // The returned list replaces the partial one that kept built up while the search ran.
    SearchResults_ = query::RunTextSearch(host_.Table(), request);
}

// Row r of the list stands for SearchResults_[r - 1]; the status row and any row past the results
// do nothing. For example the third row, index 2, shows result 1.
void TForm7::DisplayResult1Click() {
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Row 0 is the status row.
    const int row = ListView1->indexOfTopLevelItem(selected.first());
    if (row < 1 || row > static_cast<int>(SearchResults_.size())) {
        return;
    }
    // A record the tree no longer lists is not shown.
    host_.ShowRecord(SearchResults_[static_cast<std::size_t>(row - 1)].Key);
}

void TForm7::ListView1DblClick() { DisplayResult1Click(); }

// FormClose runs through Handle before the widget closes; with WA_DeleteOnClose the window is
// deleted afterwards.
void TForm7::closeEvent(QCloseEvent* event) {
    Handle([this] { FormClose(); });
    QWidget::closeEvent(event);
}

// formClosed_ makes a second close do nothing. Queued rows that never reached the list are not
// owned by it and are deleted here; the list's own rows go with clear.
void TForm7::FormClose() {
    if (formClosed_) {
        return;
    }
    formClosed_ = true;
    SearchResults_.clear();
    qDeleteAll(pendingRows_);
    pendingRows_.clear();
    ListView1->clear();
    statusRow_ = nullptr;
    host_.SetSearchOpen(false);
    // While the workspace itself is finishing, it is not asked to relist.
    if (!workspaceClosing_) {
        host_.Relist();
    }
}

// Called on the owner's finished signal; the flag is set before close so that FormClose sees it.
void TForm7::WorkspaceFinished() {
    workspaceClosing_ = true;
    close();
}

// An open search window among the owner's direct children is reused: restored if minimised,
// raised, activated and returned. Only when there is none is a new window made and shown.
TForm7* ShowSearchWindow(SearchHost& host, QDialog& owner) {
    for (TForm7* open : owner.findChildren<TForm7*>(Qt::FindDirectChildrenOnly)) {
        if (open->IsOpen()) {
            if (open->isMinimized()) {
                open->showNormal();
            }
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new TForm7(host, owner);
    window->show();
    return window;
}

}  // namespace dovrel
