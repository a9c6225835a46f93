// The Image page: the picture of an image attachment, its title and its
// description.
#pragma once

#include <QImage>
#include <QWidget>
#include <QtGlobal>
#include <string>

#include "workspace/workspace_page.h"

class QAction;
class QLineEdit;
class QTextEdit;
class QSplitter;
class QToolBar;

namespace dovrel {

class PictureView;
class TbrButtonV2;
class WorkspaceContext;

// The most characters the description box takes, counted as stored (a line
// break is two).
inline constexpr int kMaxImageDescription = 1024;
inline constexpr char kUnsupportedClipboardFormat[] = "Unsupported clipboard format";
inline constexpr char kJpegFilter[] = "JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;";

class ImagePage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit ImagePage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Fills the page from the image attachment with this key. The attachment
    // the page already shows keeps the page's unsaved edits (its node clicked
    // again, a key such as Esc released in the tree): only "Save", "Clear",
    // "Import Image", "Paste from clipboard" and DiscardEdits change them.
    void LoadImage(qint32 key);
    void ShowRecord(qint32 key) override { LoadImage(key); }

    // Whether the picture, the title or the description changed since the
    // attachment was loaded or saved.
    bool HasUnsavedEdits() const override;
    // "Save" of the page's own toolbar.
    void SaveEdits() override { SpeedButton1Click(); }
    QString EditsTitle() const override;
    EditsSnapshot SnapshotEdits() const override;
    void RestoreEdits(const RecoveredEdits& edits) override;
    // Shows the stored attachment again, dropping the page's edits.
    void DiscardEdits();

    // The JPEG stream "Save" stores; empty when the page has no picture.
    const std::string& PictureStream() const { return stream_; }
    // The picture as shown (null when there is none).
    const QImage& Picture() const { return picture_; }

    // Toolbar: "Clear", "Import Image", "Export Image to File", "Print
    // Image", "Copy to clipboard", "Paste from clipboard", "Stretch", "Full
    // Screen" and "Save".
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton12Click();
    void ToolButton13Click();
    void ToolButton9Click();
    void ToolButton15Click();
    void SpeedButton1Click();

private:
    // Fills the page from the stored attachment, whatever the page holds.
    void ShowStored(qint32 key);
    // Makes `jpeg` the page's picture, decoding it once for the screen.
    void ShowStream(std::string jpeg);
    void ShowNoPicture();
    void MarkSaved();
    // The description's length as stored, line breaks as CR LF.
    int StoredDescriptionLength() const;
    // Runs a handler's work and reports its errors.
    template <class Work>
    void Handle(Work&& work);

    WorkspaceContext& context_;
    QLineEdit* Edit2 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QAction* ToolButton3 = nullptr;
    QAction* ToolButton4 = nullptr;
    QAction* ToolButton6 = nullptr;
    QAction* ToolButton7 = nullptr;
    QAction* ToolButton12 = nullptr;
    QAction* ToolButton13 = nullptr;
    QAction* ToolButton9 = nullptr;
    QAction* ToolButton15 = nullptr;
    TbrButtonV2* SpeedButton1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    PictureView* Image1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;

    qint32 key_ = -1;
    std::string stream_;
    QImage picture_;
    // What LoadImage or "Save" left, to tell edits from them.
    QString savedTitle_;
    QString savedDescription_;
    bool pictureEdited_ = false;
    bool loading_ = false;
    // The description's stored length after its last accepted change.
    int acceptedLength_ = 0;
};

}  // namespace dovrel
