// The Main page's "Export as HTML" group: choosing the output folder, the
// export into it and the start page opened afterwards.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <map>

#include "platform/file_system.h"
#include "store/diary_records.h"
#include "workspace/export_group.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::WorkspaceFixture;

// Each test builds its own WorkspaceFixture, whose host records dialog traffic (errors, infos,
// questions, opened URLs). A file name or answer queued on it beforehand stands in for the user's
// choice. When no file name is queued, the folder chooser acts as if it was cancelled.
class ExportGroupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test. It points DOVREL_DATA_DIR at the same site data folder that the
    // command-line tool gets through --templates, so the window and the tool build from the same
    // templates.
    void initTestCase() { qputenv("DOVREL_DATA_DIR", DOVREL_SITE_DATA_DIR); }
    void exportWithoutFolderAsksForOneFirst();
    void exportWritesTheSiteAndOpensItsStartPage();
    void folderLastsForTheRunNotTheWindow();
    void missingFolderIsCreatedAfterAsking();
    void badTitleIsRefusedBeforeWriting();
    void windowAndCommandLineWriteTheSameSite();
    void markdownGoesWhereChosenAndMatchesTheCommandLine();
    void importAddsTheFolderEntriesInOneSave();
    void pdfBookIsWrittenAndOpened();
};

// No folder is set and no file name is queued, so pressing Buttonx opens the chooser and gets
// nothing back.
void ExportGroupTest::exportWithoutFolderAsksForOneFirst() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    // The chooser is cancelled: nothing is written, nothing opened.
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(fx.host.dialogs.errors, QStringList());
    QVERIFY(fx.host.dialogs.opened.empty());
    QVERIFY(fx.host.OutputFolder().isEmpty());
}

void ExportGroupTest::exportWritesTheSiteAndOpensItsStartPage() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    const QString out = fx.dir.filePath(QStringLiteral("site"));
    QDir().mkpath(out);
    // The queued folder answers the chooser, and the export runs straight after. One press both
    // picks the folder and fills Edit7 with it.
    fx.host.dialogs.QueueFileName(out);
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(fx.host.dialogs.errors, QStringList());
    QCOMPARE(fx.Box("Edit7")->text(), out);
    // The site goes into a subfolder named after the diary's title, "My Diary".
    const QString start = out + QStringLiteral("/My Diary/index.html");
    QVERIFY(QFileInfo::exists(start));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/My Diary/html/4.html")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/My Diary/html/image/dir.jpg")));
    QCOMPARE(fx.host.dialogs.opened.size(), std::size_t(1));
    QCOMPARE(fx.host.dialogs.opened[0], QUrl::fromLocalFile(start));
    // The end is told: the diary page, two entries with a text and an image
    // each, the second entry's extra text, and the start page.
    const QString site = QDir::toNativeSeparators(out + QStringLiteral("/My Diary"));
    // The count is 1 diary page, plus 2 entries × (entry, text, image) = 6, plus 1 extra text,
    // plus 1 start page, which makes 9.
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList{QStringLiteral("Exported 9 pages to %1.").arg(site)});
    // The diary file is not changed by an export; a browser that cannot be
    // started is told of.
    const QByteArray before = testing::FileBytes(fx.path);
    // With externalOpens false, the fake reports that no browser started. The open is still
    // recorded (two in all), and the info gains a second line after "\r\n".
    fx.host.dialogs.externalOpens = false;
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(testing::FileBytes(fx.path), before);
    QCOMPARE(fx.host.dialogs.opened.size(), std::size_t(2));
    QCOMPARE(fx.host.dialogs.InfoTexts().size(), 2);
    QCOMPARE(fx.host.dialogs.InfoTexts().last(),
             QStringLiteral("Exported 9 pages to %1.\r\nNo web browser could be started to show them; open %2 in one.")
                 .arg(site, QDir::toNativeSeparators(start)));
}

// The chosen folder is kept by the host, not by the window, so it outlives the window.
void ExportGroupTest::folderLastsForTheRunNotTheWindow() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    const QString out = fx.dir.filePath(QStringLiteral("kept"));
    QDir().mkpath(out);
    fx.host.dialogs.QueueFileName(out);
    WorkspaceFixture::Press(fx.Button("browsebutton"));
    QCOMPARE(fx.Box("Edit7")->text(), out);

    // A workspace opened later shows an empty box but exports into the
    // folder chosen earlier.
    fx.Open();
    QVERIFY(fx.Box("Edit7")->text().isEmpty());
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/My Diary/index.html")));

    // Cancelling the chooser forgets the folder.
    WorkspaceFixture::Press(fx.Button("browsebutton"));
    QVERIFY(fx.host.OutputFolder().isEmpty());
}

// A folder that does not exist makes the window ask kCreateFolderQuestion, and the queued answer
// decides what happens.
void ExportGroupTest::missingFolderIsCreatedAfterAsking() {
    WorkspaceFixture fx;
    const QString out = fx.dir.filePath(QStringLiteral("new/deeper"));
    fx.host.dialogs.QueueFileName(out);
    fx.host.dialogs.QueueQuestionAnswer(Answer::No);
    WorkspaceFixture::Press(fx.Button("browsebutton"));
    // Answering No creates nothing and leaves the output folder unset.
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(fx.host.OutputFolder().isEmpty());

    fx.host.dialogs.QueueFileName(out);
    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    WorkspaceFixture::Press(fx.Button("browsebutton"));
    // Answering Yes creates both levels, "new" and "deeper", and stores the folder. The question
    // was asked once per press, so two questions are recorded.
    QVERIFY(QFileInfo(out).isDir());
    QCOMPARE(fx.host.OutputFolder(), out);
    QCOMPARE(fx.host.dialogs.questions.size(), 2);
    QCOMPARE(fx.host.dialogs.questions[0], QString::fromLatin1(kCreateFolderQuestion).arg(out));
}

// A diary titled ".." is turned down with an error that names the title. This happens before
// anything is written, so out stays empty and nothing is opened.
void ExportGroupTest::badTitleIsRefusedBeforeWriting() {
    WorkspaceFixture fx(testing::NewDiary({}, ".."));
    const QString out = fx.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    fx.host.SetOutputFolder(out);
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors[0].contains(QStringLiteral("..")));
    QVERIFY(QDir(out).isEmpty());
    QVERIFY(fx.host.dialogs.opened.empty());
}

// Every file of a folder with its bytes, by path below the folder.
std::map<QString, QByteArray> SiteFiles(const QString& root) {
    // Keys are paths relative to root, so two different roots can be compared. The ordered map
    // makes == check both the set of paths and every file's bytes.
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = testing::FileBytes(path);
    }
    return files;
}

void ExportGroupTest::windowAndCommandLineWriteTheSameSite() {
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    const QString byWindow = fx.dir.filePath(QStringLiteral("window"));
    const QString byTool = fx.dir.filePath(QStringLiteral("tool"));
    QDir().mkpath(byWindow);
    QDir().mkpath(byTool);
    fx.host.SetOutputFolder(byWindow);
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(fx.host.dialogs.errors, QStringList());

    // Runs the command-line tool on the same diary file and waits up to 30000 ms for it to finish.
    // A timeout or a non-zero exit code fails the test.
    QProcess tool;
    tool.start(QStringLiteral(DOVREL_CLI), {QStringLiteral("export"), fx.path, byTool, QStringLiteral("--templates"),
                                            QStringLiteral(DOVREL_SITE_DATA_DIR)});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const auto window = SiteFiles(byWindow);
    // Requiring more than 10 files keeps two empty or nearly empty outputs from matching
    // trivially.
    QVERIFY(window.size() > 10);
    QVERIFY(window == SiteFiles(byTool));
}

void ExportGroupTest::markdownGoesWhereChosenAndMatchesTheCommandLine() {
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    // The chooser cancelled: nothing written, nothing said.
    WorkspaceFixture::Press(fx.Button("ExportMarkdown"));
    QVERIFY(fx.host.dialogs.infos.empty());

    const QString byWindow = fx.dir.filePath(QStringLiteral("md-window"));
    const QString byTool = fx.dir.filePath(QStringLiteral("md-tool"));
    QDir().mkpath(byWindow);
    fx.host.dialogs.QueueFileName(byWindow);
    WorkspaceFixture::Press(fx.Button("ExportMarkdown"));
    QCOMPARE(fx.host.dialogs.errors, QStringList());
    QCOMPARE(fx.host.dialogs.InfoTexts().size(), 1);
    QVERIFY(fx.host.dialogs.InfoTexts()[0].startsWith(QStringLiteral("3 entries written to ") + byWindow));
    // The HTML export's folder is not changed by it.
    QVERIFY(fx.host.OutputFolder().isEmpty());

    QProcess tool;
    tool.start(QStringLiteral(DOVREL_CLI), {QStringLiteral("export-md"), fx.path, byTool});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const auto window = SiteFiles(byWindow);
    // Three entries give three Markdown files, which must match the tool's output byte for byte.
    QCOMPARE(window.size(), std::size_t(3));
    QVERIFY(window == SiteFiles(byTool));
}

void ExportGroupTest::importAddsTheFolderEntriesInOneSave() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    const QString in = fx.dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    // The importable file has a dated name and a heading. The broken one links an image that does
    // not exist.
    QFile good(in + QStringLiteral("/2019-03-04 Trip.md"));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write("# Trip\n\nA **good** day.\n");
    good.close();
    QFile broken(in + QStringLiteral("/broken.md"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("![x](missing.png)\n");
    broken.close();
    DiaryTable opened;
    opened.ReadFromFile(PathBytes(fx.path));
    const int before = opened.CountSelected();
    fx.host.dialogs.QueueFileName(in);
    WorkspaceFixture::Press(fx.Button("ImportEntries"));
    QCOMPARE(fx.host.dialogs.errors, QStringList());
    const QStringList infos = fx.host.dialogs.InfoTexts();
    QCOMPARE(infos.size(), 1);
    // Only one entry is counted as imported, and the skipped file is named in the same message.
    QVERIFY(infos[0].startsWith(QStringLiteral("1 entries imported")));
    QVERIFY(infos[0].contains(QStringLiteral("broken.md")));
    // The entry and its text are in the diary on disk.
    DiaryTable saved;
    saved.ReadFromFile(PathBytes(fx.path));
    // Read back from disk, the file has two more counted records: the new entry and its text.
    QCOMPARE(saved.CountSelected(), before + 2);
}

void ExportGroupTest::pdfBookIsWrittenAndOpened() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    const QString path = fx.dir.filePath(QStringLiteral("book.pdf"));
    fx.host.dialogs.QueueFileName(path);
    WorkspaceFixture::Press(fx.Button("ExportPdf"));
    // On failure, QVERIFY2 prints the collected errors.
    QVERIFY2(fx.host.dialogs.errors.isEmpty(), qPrintable(fx.host.dialogs.errors.join(QLatin1Char('\n'))));
    QCOMPARE(fx.host.dialogs.opened.size(), std::size_t(1));
    QCOMPARE(fx.host.dialogs.opened[0], QUrl::fromLocalFile(path));
    // The written file must begin with the PDF header bytes.
    QVERIFY(testing::FileBytes(path).startsWith("%PDF-"));
    // The chooser cancelled: nothing written.
    WorkspaceFixture::Press(fx.Button("ExportPdf"));
    QCOMPARE(fx.host.dialogs.opened.size(), std::size_t(1));
}

}  // namespace dovrel

// Provides main(): it creates the application object and runs every private slot above in the
// order they are declared.
QTEST_MAIN(dovrel::ExportGroupTest)
#include "export_group_test.moc"
