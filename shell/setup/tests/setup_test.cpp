// The install step: its arguments, a fresh settings store, and an unreadable
// one moved aside and made anew.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/program_settings.h"
#include "platform/settings_store.h"
#include "shell/setup/setup.h"

namespace dovrel {
namespace {

// Collects one run of the install step: the exit status and everything it wrote to each stream.
// The status starts at -1 so a run that never sets it cannot pass for success.
struct SetupRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the install step on a store in `dir`, with no sample diary to copy.
SetupRun RunIn(const QTemporaryDir& dir, const QStringList& arguments) {
    SetupRun run;
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0;
    std::size_t errSize = 0;
    // open_memstream gives a stream that writes into a growing buffer. The buffer pointer and size
    // are only final after fclose, which is why the streams are closed before the strings are
    // copied out.
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    // The program folder is a "program" subfolder that is never created, so no sample diary can be
    // copied. A run that reaches the copy therefore ends with status 1.
    run.status = RunSetup(
        arguments, {dir.filePath(QStringLiteral("settings.json")), dir.filePath(QStringLiteral("program"))}, out, err);
    std::fclose(out);
    std::fclose(err);
    run.out.assign(outText, outSize);
    run.err.assign(errText, errSize);
    // The buffers are allocated by open_memstream and belong to the caller, so they are released
    // with free once copied.
    std::free(outText);
    std::free(errText);
    return run;
}

// Both a help request and a refused argument must stop before anything is installed: status 0 with
// the usage on the output, status 2 with the message on the error stream, and no store file in
// either case.
TEST(Setup, HelpAndUnknownArgumentsInstallNothing) {
    QTemporaryDir dir;
    const SetupRun help = RunIn(dir, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: dovrel-setup"), std::string::npos);
    const SetupRun unknown = RunIn(dir, {QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown argument '--frobnicate'"), std::string::npos);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("settings.json"))));
}

TEST(Setup, UnreadableStoreIsMovedAsideAndMadeAnew) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Three ways a store can be unreadable: text that is not JSON, a program key without FirstRun,
    // and a Path value stored as an integer where text is expected.
    const Case cases[] = {
        {"not JSON", "{ this is not"},
        {"FirstRun missing", R"({"keys": [{"name": "SOFTWARE\\Brellin International\\Dovrel", "values": []}]})"},
        {"Path not text",
         R"({"keys": [{"name": "SOFTWARE\\Brellin International\\Dovrel", "values": [)"
         R"({"name": "FirstRun", "type": "integer", "data": 1}, {"name": "Path", "type": "integer", "data": 3}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();

        const SetupRun run = RunIn(dir, {});
        // The sample is missing here; the store is made before that.
        EXPECT_EQ(run.status, 1);
        // The old store is kept beside the new one under the settings file name with an
        // ".unreadable-" suffix. Exactly one such file must exist per case.
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.front()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The moved-aside file keeps the damaged content byte for byte.
        EXPECT_EQ(kept.readAll(), c.content);
        // Both the new store's path and the kept file's path appear on the output stream.
        EXPECT_NE(run.out.find(path.toStdString()), std::string::npos);
        EXPECT_NE(run.out.find(dir.filePath(aside.front()).toStdString()), std::string::npos);

        // The program can read the new store.
        SettingsStore store(path);
        ProfileFile profile(dir.filePath(QStringLiteral("Dovrel.ini")));
        ProgramSettings settings(store, profile);
        // A freshly made store reads back through the program's own settings layer with FirstRun 0
        // and a non-empty Path.
        EXPECT_EQ(settings.iGetSetting(QStringLiteral("FirstRun")), 0);
        EXPECT_FALSE(settings.sGetSetting(QStringLiteral("Path")).isEmpty());
    }
}

// A store that reads fine is neither rewritten nor moved aside. Its bytes stay identical and it
// stays the only file in the folder.
TEST(Setup, ReadableStoreIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore store(path);
    store.CreateKey(kProgramKey);
    store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(1));
    store.CreateKey(kRecentKey);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The status is ignored here: the missing sample makes it 1, and only the store's state
    // matters.
    RunIn(dir, {});
    EXPECT_EQ(store.Value(kProgramKey, QStringLiteral("FirstRun"))->integer, 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
}  // namespace dovrel
