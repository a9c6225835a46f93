// The real dialog service's picture dialog (a preview beside the file list)
// and its print dialog.
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "shell/desktop_dialogs.h"
#include "tests/support/when_modal.h"
#include "tests/support/widgets.h"

namespace dovrel {

class DesktopDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imageDialogPreviewsTheChosenPicture();
    void cancelledImageDialogGivesNothing();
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
    testing::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        auto closer = qScopeGuard([dialog] { static_cast<QDialog*>(dialog)->done(QDialog::Rejected); });
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->nameFilters(), QStringList({"JPEG Images (*.jpg *.jpeg)"}));
        auto* preview = testing::Child<QLabel>(dialog, "Preview");
        QVERIFY(preview->isVisible());
        dialog->selectFile(path);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 5000);
        // Scaled into the preview, the shape kept.
        QCOMPARE(preview->pixmap().width(), 196);
        QCOMPARE(preview->pixmap().height(), 98);
        previewed = true;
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
    QVERIFY(dialogs.GetOpenImageFileName(nullptr, {}).isEmpty());
}

void DesktopDialogsTest::printDialogAnswers() {
    DesktopDialogs dialogs;
    QPrinter printer;
    testing::WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QVERIFY(!dialogs.ConfirmPrint(nullptr, printer));
}

}  // namespace dovrel

QTEST_MAIN(dovrel::DesktopDialogsTest)
#include "desktop_dialogs_test.moc"
