// The real dialog service's picture dialog (a preview beside the file list),
// the folders its file dialogs remember, their column widths, the folder
// chooser and the print dialog.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "shell/desktop_dialogs.h"
#include "tests/support/when_modal.h"
#include "tests/support/widgets.h"

namespace dovrel {

// Each slot drives the real DesktopDialogs. The modal dialog it opens is answered from a handler
// queued with testing::WhenModal.
class DesktopDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imageDialogPreviewsTheChosenPicture();
    void cancelledImageDialogGivesNothing();
    void eachFileDialogRemembersItsOwnFolder();
    void foldersLastAcrossRuns();
    void fileListShowsItsColumnsWhole();
    void folderChooserTakesATypedFolder_data();
    void folderChooserTakesATypedFolder();
    void printDialogAnswers();
};

void DesktopDialogsTest::imageDialogPreviewsTheChosenPicture() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.jpg"));
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QVERIFY(picture.save(path, "JPEG"));

    DesktopDialogs dialogs;
    bool previewed = false;
    // The handler runs once the file dialog is modal. The scope guard rejects it if any check
    // fails and returns early, so the modal loop ends instead of hanging.
    testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto closer = qScopeGuard([dialog] { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The "desc (*.jpg;*.jpeg)|*.jpg;*.jpeg;" filter reaches Qt as a name filter with
        // space-separated patterns.
        QCOMPARE(dialog->nameFilters(), QStringList({"JPEG Images (*.jpg *.jpeg)"}));
        auto* preview = testing::Child<QLabel>(dialog, "Preview");
        QVERIFY(preview->isVisible());
        // The preview is loaded after selection, possibly later, so QTRY allows up to 5000 ms.
        dialog->selectFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 5000);
        // Scaled into the preview, the shape kept.
        QCOMPARE(preview->pixmap().width(), 196);
        QCOMPARE(preview->pixmap().height(), 98);
        previewed = true;
        // The guard is dismissed before accepting, so the accepted dialog is not also rejected.
        closer.dismiss();
        static_cast<QDialog*>(dialog)->accept();
    });
    FileDialogOptions options;
    options.filter = QStringLiteral("JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;");
    options.directory = dir.path();
    QCOMPARE(dialogs.GetOpenImageFileName(nullptr, options), path);
    QVERIFY(previewed);
}

void DesktopDialogsTest::cancelledImageDialogGivesNothing() {
    DesktopDialogs dialogs;
    testing::WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // A rejected image dialog returns an empty path.
    QVERIFY(dialogs.GetOpenImageFileName(nullptr, {}).isEmpty());
}

// Creates a one-byte file, so the dialogs have something real to select.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Answers the next file dialog with `path` after checking the folder it
// opened in.
void ChooseIn(const QString& expectedFolder, const QString& path, bool& answered) {
    answered = false;
    testing::WhenModal([expectedFolder, path, &answered](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto closer = qScopeGuard([dialog] { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
        // The canonical path of each side is compared so symlinks or differing spellings of the
        // same folder still match.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(expectedFolder).canonicalPath());
        dialog->selectFile(path);
        closer.dismiss();
        answered = true;
        static_cast<QDialog*>(dialog)->accept();
    });
}

void DesktopDialogsTest::eachFileDialogRemembersItsOwnFolder() {
    QTemporaryDir pictures;
    QTemporaryDir texts;
    const QString picture = pictures.filePath(QStringLiteral("boat.jpg"));
    const QString text = texts.filePath(QStringLiteral("notes.rtf"));
    Touch(picture);
    Touch(text);
    FileDialogOptions image;
    image.caption = QStringLiteral("Import Image");
    image.filter = QStringLiteral("JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;");
    FileDialogOptions rtf;
    rtf.filter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");

    DesktopDialogs dialogs;
    bool answered = false;
    // Each starts in the home folder, and the one used in another folder
    // does not move it.
    ChooseIn(QDir::homePath(), picture, answered);
    QCOMPARE(dialogs.GetOpenImageFileName(nullptr, image), picture);
    QVERIFY(answered);
    ChooseIn(QDir::homePath(), text, answered);
    QCOMPARE(dialogs.GetOpenFileName(nullptr, rtf), text);
    QVERIFY(answered);
    // Each comes back where it was used last.
    ChooseIn(pictures.path(), picture, answered);
    QCOMPARE(dialogs.GetOpenImageFileName(nullptr, image), picture);
    QVERIFY(answered);
    ChooseIn(texts.path(), text, answered);
    QCOMPARE(dialogs.GetOpenFileName(nullptr, rtf), text);
    QVERIFY(answered);
    // Saving is a dialog of its own.
    ChooseIn(QDir::homePath(), texts.filePath(QStringLiteral("out.rtf")), answered);
    QCOMPARE(dialogs.GetSaveFileName(nullptr, rtf), texts.filePath(QStringLiteral("out.rtf")));
    // A folder asked for wins over the one remembered.
    image.directory = texts.path();
    ChooseIn(texts.path(), picture, answered);
    dialogs.GetOpenImageFileName(nullptr, image);
    QVERIFY(answered);
}

void DesktopDialogsTest::foldersLastAcrossRuns() {
    QTemporaryDir config;
    QTemporaryDir pictures;
    const QString kept = config.filePath(QStringLiteral("folders.json"));
    const QString picture = pictures.filePath(QStringLiteral("boat.jpg"));
    Touch(picture);
    FileDialogOptions image;
    image.caption = QStringLiteral("Import Image");
    image.filter = QStringLiteral("JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;");
    bool answered = false;
    {
        DesktopDialogs firstRun(kept);
        ChooseIn(QDir::homePath(), picture, answered);
        QCOMPARE(firstRun.GetOpenImageFileName(nullptr, image), picture);
        QVERIFY(answered);
    }
    // The next run's Import Image opens where the last one chose.
    DesktopDialogs nextRun(kept);
    ChooseIn(pictures.path(), picture, answered);
    QCOMPARE(nextRun.GetOpenImageFileName(nullptr, image), picture);
    QVERIFY(answered);
}

void DesktopDialogsTest::fileListShowsItsColumnsWhole() {
    QTemporaryDir dir;
    Touch(dir.filePath(QStringLiteral("harbour at dawn, second try.jpg")));
    Touch(dir.filePath(QStringLiteral("b.jpg")));
    DesktopDialogs dialogs;
    QString problem = QStringLiteral("not checked");
    testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto closer = qScopeGuard([dialog] { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
        auto* list = testing::Child<QTreeView>(dialog, "treeView");
        QVERIFY(list->isVisible());
        // Every text of every column fits its column, and no column lies
        // beyond the list's right edge.
        auto check = [&] {
            // Returns an empty string when every visible column fits, otherwise a description of
            // the first problem. The text is kept in `problem` for the failure message.
            const QAbstractItemModel* model = list->model();
            const QModelIndex root = list->rootIndex();
            if (model->rowCount(root) < 2) {
                return QStringLiteral("not listed yet");
            }
            const QHeaderView* header = list->header();
            for (int column = 0; column < header->count(); ++column) {
                if (header->isSectionHidden(column)) continue;
                for (int row = 0; row < model->rowCount(root); ++row) {
                    const QString text = model->index(row, column, root).data().toString();
                    // Column 0's width gets 24 extra pixels beyond its text. Every other column is
                    // measured by text alone.
                    const int width = list->fontMetrics().horizontalAdvance(text) + (column == 0 ? 24 : 0);
                    if (width > header->sectionSize(column)) {
                        return QStringLiteral("'%1' is cut in a column %2 wide")
                            .arg(text)
                            .arg(header->sectionSize(column));
                    }
                }
            }
            if (list->horizontalScrollBar()->maximum() > 0) {
                return QStringLiteral("columns beyond the right edge");
            }
            return QString();
        };
        // QTRY retries until the file list is filled and laid out, for up to 5000 ms. Each attempt
        // stores its result in `problem`.
        QTRY_VERIFY_WITH_TIMEOUT((problem = check()).isEmpty(), 5000);
    });
    // The test screen is 800 pixels wide: room for the columns, not for
    // them and a picture preview too.
    FileDialogOptions options;
    options.directory = dir.path();
    options.filter = QStringLiteral("JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;");
    dialogs.GetOpenFileName(nullptr, options);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void DesktopDialogsTest::folderChooserTakesATypedFolder_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // The typed folder is taken as given, without requiring it to exist. Surrounding blanks are
    // trimmed, so " fresh " yields "fresh".
    QTest::newRow("new folder") << "site/2024"
                                << "site/2024";
    QTest::newRow("existing folder") << "old"
                                     << "old";
    QTest::newRow("new folder, blanks around") << " fresh "
                                               << "fresh";
}

void DesktopDialogsTest::folderChooserTakesATypedFolder() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    DesktopDialogs dialogs;
    bool answered = false;
    QStringList others;
    testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto closer = qScopeGuard([dialog] { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
        testing::Child<QLineEdit>(dialog, "fileNameEdit")->setText(typed);
        QPushButton* choose = testing::Child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Open);
        QVERIFY(choose->isEnabled());
        // Qt's "Directory not found" box would be the next modal window.
        testing::WhenModal(
            [&others](QWidget* other) {
                others.append(other->windowTitle());
                other->close();
            },
            dialog, 1000);
        closer.dismiss();
        answered = true;
        QTest::mouseClick(choose, Qt::LeftButton);
    });
    const QString result =
        dialogs.GetExistingDirectory(nullptr, QStringLiteral("Select the output folder"), dir.path());
    QVERIFY(answered);
    // The result is the typed name joined to the starting folder and cleaned.
    QCOMPARE(result, QDir::cleanPath(dir.filePath(chosen)));
    QVERIFY(others.isEmpty());
    // Creating it is the caller's question.
    QCOMPARE(QFileInfo::exists(result), chosen == QStringLiteral("old"));
}

void DesktopDialogsTest::printDialogAnswers() {
    DesktopDialogs dialogs;
    QPrinter printer;
    testing::WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Rejecting the print dialog makes ConfirmPrint return false.
    QVERIFY(!dialogs.ConfirmPrint(nullptr, printer));
}

}  // namespace dovrel

// QTEST_MAIN supplies the application object the dialogs need and runs each private slot.
QTEST_MAIN(dovrel::DesktopDialogsTest)
#include "desktop_dialogs_test.moc"
