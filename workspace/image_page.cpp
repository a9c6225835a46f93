/*
 * Edits one image attachment of the diary: a title line, a JPEG picture and a plain-text
 * description beside it. The page keeps the stored JPEG bytes in stream_ and the decoded picture
 * in picture_, and compares title, description and an edited flag with the values last marked
 * saved to tell whether there are unsaved edits. ShowStored loads a record into the page;
 * ShowStream and ShowNoPicture change the picture; SpeedButton1Click writes everything back and
 * marks it saved. Each toolbar handler runs through Handle, and a failure inside a handler is
 * raised as an exception by Fail.
 */
#include "workspace/image_page.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "imaging/jpeg.h"
#include "imaging/picture_file.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "resources/bitmaps.h"
#include "richtext/editor_text.h"
#include "store/diary_records.h"
#include "workspace/full_screen_window.h"
#include "workspace/picture_view.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

constexpr int kDescriptionWidth = 139;

// Throws rather than returns, so a handler run through Handle stops at the failed step and the
// exception leaves the handler through RunReported.
[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toLocal8Bit().toStdString()); }

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

}  // namespace

ImagePage::ImagePage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ImagePage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(TitleStrip(this, Edit2, "Edit2"));
    Edit2->setMaxLength(100);

    ToolBar2 = new QToolBar(QStringLiteral("Image"), this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar2->setStyleSheet(
        QStringLiteral("QToolBar { border: 0; padding: 1px 4px; spacing: 1px; }"
                       "QToolButton { min-height: 22px; max-height: 22px; }"));
    // Each action runs its handler inside Handle, so any exception a handler throws leaves it the
    // same way.
    auto button = [this](QAction*& action, const char* name, const char* icon, const char* tip,
                         void (ImagePage::*handler)()) {
        action = ToolBar2->addAction(ImageToolIcon(QString::fromLatin1(icon)), QString::fromLatin1(tip));
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(tip));
        connect(action, &QAction::triggered, this,
                [this, handler] { Handle([this, handler] { (this->*handler)(); }); });
    };
    button(ToolButton3, "ToolButton3", "image_clear", "Clear", &ImagePage::ToolButton3Click);
    button(ToolButton4, "ToolButton4", "image_import", "Import Image", &ImagePage::ToolButton4Click);
    button(ToolButton6, "ToolButton6", "image_export", "Export Image to File", &ImagePage::ToolButton6Click);
    button(ToolButton7, "ToolButton7", "image_print", "Print Image", &ImagePage::ToolButton7Click);
    ToolBar2->addSeparator()->setObjectName(QStringLiteral("ToolButton8"));
    button(ToolButton12, "ToolButton12", "image_copy", "Copy to clipboard", &ImagePage::ToolButton12Click);
    button(ToolButton13, "ToolButton13", "image_paste", "Paste from clipboard", &ImagePage::ToolButton13Click);
    ToolBar2->addSeparator()->setObjectName(QStringLiteral("ToolButton10"));
    button(ToolButton9, "ToolButton9", "image_stretch", "Stretch", &ImagePage::ToolButton9Click);
    // Checkable: its checked state decides whether the picture is drawn stretched.
    ToolButton9->setCheckable(true);
    button(ToolButton15, "ToolButton15", "image_full_screen", "Full Screen", &ImagePage::ToolButton15Click);
    ToolBar2->addSeparator()->setObjectName(QStringLiteral("ToolButton16"));
    SpeedButton1 = MakeCommandButton(QStringLiteral("Save"), "SpeedButton1", ToolBar2, 85);
    SpeedButton1->setFixedSize(85, 24);
    ToolBar2->addWidget(SpeedButton1);
    connect(SpeedButton1, &TbrButtonV2::OnClick, this, [this] { Handle([this] { SpeedButton1Click(); }); });
    pageLayout->addWidget(ToolBar2);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter2"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    Image1 = new PictureView(Splitter1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumWidth(40);
    RichEdit1 = new QTextEdit(Splitter1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    // First, so that the length check below sees only characters the
    // description can store.
    LimitToCodePage(RichEdit1);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->document()->setDocumentMargin(5);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setMinimumWidth(40);
    RichEdit1->setPlainText(QStringLiteral("Description"));
    // The box refuses what would make the stored description longer than
    // the limit (a line break is stored as CR LF, two characters): what a
    // typed or pasted text brings beyond it, just before the cursor, is taken
    // out again. A longer description read from a diary is kept but cannot
    // grow.
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] {
        const int length = StoredDescriptionLength();
        if (loading_) {
            acceptedLength_ = length;
            return;
        }
        // Where a longer text was accepted on loading, that length is the ceiling instead of the
        // limit. With a limit of 10 and a paste that brings the stored length to 13, excess is 3:
        // three characters before the cursor are removed, or one character and one line break,
        // since a break counts as 2.
        int excess = length - std::max(kMaxImageDescription, acceptedLength_);
        if (excess > 0) {
            QTextCursor cursor = RichEdit1->textCursor();
            const QTextDocument* document = RichEdit1->document();
            int position = cursor.position();
            while (excess > 0 && position > 0) {
                --position;
                excess -= document->characterAt(position) == QChar::ParagraphSeparator ? 2 : 1;
            }
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            RichEdit1->setTextCursor(cursor);
        }
        // Recorded after trimming, so the next change is measured against what the box now holds.
        acceptedLength_ = StoredDescriptionLength();
        context_.EditsChanged();
    });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { context_.EditsChanged(); });
    Splitter1->addWidget(Image1);
    Splitter1->addWidget(RichEdit1);
    // On resizing, only the picture pane grows or shrinks; the description keeps its width, 139 px
    // at the start.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({400, kDescriptionWidth});
    pageLayout->addWidget(Splitter1, 1);
    savedDescription_ = RichEdit1->toPlainText();
}

template <class Work>
void ImagePage::Handle(Work&& work) {
    RunReported(context_.Dialogs(), this, std::forward<Work>(work));
}

void ImagePage::LoadImage(qint32 key) {
    // A reload of the same attachment while it has unsaved edits is ignored, so the edits stay on
    // screen.
    if (key == key_ && HasUnsavedEdits()) {
        return;
    }
    ShowStored(key);
}

void ImagePage::ShowStored(qint32 key) {
    std::optional<RecordFields> record = ReadRecord(context_.Table(), key);
    // The same attachment shown again (a second click on its node, a key
    // released in the tree) keeps its decoded picture when the page still
    // shows the stored stream.
    const bool samePicture = record && key == key_ && !picture_.isNull() && record->data == stream_;
    key_ = key;
    // While loading_ is set, the text-change handler only records the length: it neither trims a
    // stored description longer than the limit nor reports an edit.
    loading_ = true;
    RichEdit1->clear();
    RichEdit1->setPlainText(record ? richtext::ToEditorLines(FromCodePage(record->description)) : QString());
    loading_ = false;
    acceptedLength_ = StoredDescriptionLength();
    ShowTitle(Edit2, record ? FromCodePage(record->title) : QString());
    // The freshly loaded title and description become the saved baseline, and the picture counts
    // as unedited.
    MarkSaved();
    if (samePicture) {
        return;
    }
    ShowNoPicture();
    if (!record || record->data.empty()) {
        return;
    }
    // The stored stream stays as it is whatever happens, so that "Save"
    // never loses a picture this program cannot show.
    stream_ = std::move(record->data);
    try {
        picture_ = ToQImage(imaging::DecodeJpeg(stream_));
    } catch (const std::exception& error) {
        picture_ = QImage();
        context_.Dialogs().ReportError(this, ErrorText(error));
    }
    Image1->SetPicture(picture_);
}

int ImagePage::StoredDescriptionLength() const {
    const QTextDocument* document = RichEdit1->document();
    // characterCount counts one paragraph separator per block, the last included. For "ab" and
    // "cd" on two lines it is 6, so 6 − 1 + 2 − 1 = 6, the length of "ab", CR LF, "cd".
    return document->characterCount() - 1 + document->blockCount() - 1;
}

bool ImagePage::HasUnsavedEdits() const {
    if (key_ < 0) {
        return false;
    }
    return pictureEdited_ || Edit2->text() != savedTitle_ || RichEdit1->toPlainText() != savedDescription_;
}

QString ImagePage::EditsTitle() const { return Edit2->text(); }

EditsSnapshot ImagePage::SnapshotEdits() const {
    // An empty snapshot when nothing has changed, or while no attachment is shown.
    if (!HasUnsavedEdits()) return {};
    RecoveredEdits edits;
    edits.kind = RecoveredEdits::kImage;
    edits.key = key_;
    edits.title = ToCodePage(Edit2->text());
    edits.description = ToCodePage(richtext::PlainTextWithCrLf(*RichEdit1->document()));
    edits.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    // A picture's stream is a few megabytes, copied in well under a
    // millisecond.
    edits.body = stream_;
    // The copied edits are moved into the returned callable, which moves them out again when it is
    // called.
    return [edits = std::move(edits)]() mutable { return std::move(edits); };
}

void ImagePage::RestoreEdits(const RecoveredEdits& edits) {
    // The page first returns to the stored record, and the recovered picture and text are then
    // laid over it.
    ShowStored(static_cast<qint32>(edits.key));
    if (edits.body.empty()) {
        // An empty recovered body means the picture was removed; it counts as an edit only if the
        // stored record had one.
        if (!stream_.empty() || !picture_.isNull()) pictureEdited_ = true;
        ShowNoPicture();
    } else if (edits.body != stream_) {
        ShowStream(edits.body);
        pictureEdited_ = true;
    }
    // Set so that a recovered description longer than the limit is kept as it is, just as a stored
    // one would be.
    loading_ = true;
    RichEdit1->setPlainText(richtext::ToEditorLines(FromCodePage(edits.description)));
    loading_ = false;
    acceptedLength_ = StoredDescriptionLength();
    Edit2->setText(FromCodePage(edits.title));
    Edit2->setCursorPosition(0);
}

void ImagePage::DiscardEdits() {
    if (key_ >= 0) {
        ShowStored(key_);
    }
}

void ImagePage::MarkSaved() {
    pictureEdited_ = false;
    savedTitle_ = Edit2->text();
    savedDescription_ = RichEdit1->toPlainText();
}

void ImagePage::ShowStream(std::string jpeg) {
    // Decoded before anything changes, so a bad stream leaves the page as
    // it was.
    QImage picture = ToQImage(imaging::DecodeJpeg(jpeg));
    stream_ = std::move(jpeg);
    picture_ = std::move(picture);
    Image1->SetPicture(picture_);
    pictureEdited_ = true;
    context_.EditsChanged();
}

void ImagePage::ShowNoPicture() {
    stream_.clear();
    // Hands back the stream's capacity as well, as a picture's stream can be several megabytes.
    stream_.shrink_to_fit();
    picture_ = QImage();
    Image1->SetPicture(picture_);
}

void ImagePage::ToolButton3Click() {
    if (!stream_.empty() || !picture_.isNull()) {
        pictureEdited_ = true;
    }
    // Only the picture is cleared; the title and description stay as they are.
    ShowNoPicture();
    context_.EditsDiscarded();
}

void ImagePage::ToolButton4Click() {
    FileDialogOptions options;
    options.caption = QStringLiteral("Import Image");
    options.filter = imaging::PictureImportFilter();
    const QString path = context_.Dialogs().GetOpenImageFileName(this, options);
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(file.errorString());
    }
    // The whole file is read at once, and the error is checked again afterwards because readAll
    // gives no sign of a failed read.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail(file.errorString());
    }
    file.close();
    const QFileInfo info(path);
    // The file is turned into JPEG bytes at the diary's quality; the file name and suffix go in
    // with it.
    std::string jpeg = imaging::ImportPicture(View(bytes), info.fileName(), info.suffix(), context_.JpegQuality());
    // The raw file is released before the JPEG is decoded for display, so both copies are not held
    // at once.
    bytes = QByteArray();
    ShowStream(std::move(jpeg));
}

void ImagePage::ToolButton6Click() {
    FileDialogOptions options;
    options.caption = QStringLiteral("Export Image to File");
    options.filter = QString::fromLatin1(kJpegFilter);
    options.defaultExtension = QStringLiteral("jpg");
    const QString path = context_.Dialogs().GetSaveFileName(this, options);
    // With no stored picture nothing is written, even when a path was chosen.
    if (path.isEmpty() || stream_.empty()) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Fail(file.errorString());
    }
    if (file.write(stream_.data(), qint64(stream_.size())) != qint64(stream_.size()) || !file.commit()) {
        Fail(file.errorString());
    }
}

void ImagePage::ToolButton7Click() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Edit2->text().isEmpty() ? QStringLiteral("Dovrel picture") : Edit2->text());
    if (!context_.Dialogs().ConfirmPrint(this, printer)) {
        return;
    }
    // The painter works in printer pixels from the top-left corner of the
    // printable area: the picture is drawn one pixel per printer pixel.
    QPainter painter;
    if (!painter.begin(&printer)) {
        Fail(QStringLiteral("The printer could not be started."));
    }
    if (!picture_.isNull()) {
        painter.drawImage(QPoint(0, 0), picture_);
    }
    if (!painter.end()) {
        Fail(QStringLiteral("The picture could not be printed."));
    }
}

void ImagePage::ToolButton12Click() {
    if (picture_.isNull()) {
        return;
    }
    QGuiApplication::clipboard()->setImage(picture_);
}

void ImagePage::ToolButton13Click() {
    const QImage pasted = QGuiApplication::clipboard()->image();
    if (pasted.isNull()) {
        Fail(QString::fromLatin1(kUnsupportedClipboardFormat));
    }
    // A pasted picture is encoded to JPEG at the diary's quality and then decoded again by
    // ShowStream, so the page shows exactly what will be stored.
    ShowStream(imaging::EncodeJpeg(ToRgbImage(pasted), context_.JpegQuality()));
}

void ImagePage::ToolButton9Click() { Image1->SetStretched(ToolButton9->isChecked()); }

void ImagePage::ToolButton15Click() {
    // TForm4 turns delete-on-close off, so a window on the stack ends when exec returns.
    TForm4 window(picture_, Edit2->text(), this);
    window.exec();
}

void ImagePage::SpeedButton1Click() {
    const std::string title = ToCodePage(Edit2->text());
    const std::string description = ToCodePage(richtext::PlainTextWithCrLf(*RichEdit1->document()));
    // Fails before MarkSaved, so on failure the page still counts its edits as unsaved.
    if (!StoreImageAttachment(context_.Table(), key_, title, description, stream_)) {
        Fail(QStringLiteral("The attachment no longer exists in the diary."));
    }
    context_.SaveDiaryFile();
    // The entry list is refreshed because a changed title can change how the attachment appears
    // there.
    context_.ListEntries();
    MarkSaved();
}

}  // namespace dovrel
