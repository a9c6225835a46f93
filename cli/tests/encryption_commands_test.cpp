// dovrel-cli encrypt and decrypt, and --password-file on the commands that
// read a diary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "cli/tests/cli_runner.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "store/tests/record_builder.h"
#include "vault/vault.h"

namespace dovrel {
namespace {

constexpr char kPasswordNeeded[] = "error: the diary is encrypted: give its password with --password-file\n";
constexpr char kDamaged[] = "The diary file is damaged: its encrypted data was changed or cut off.";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string PasswordFile(const std::string& name, const std::string& content) {
    const std::string path = Temp(name);
    Spill(path, content);
    return path;
}

// A diary with an entry, a text and, when asked, one picture of `picture` bytes.
DiaryTable Diary(std::string_view passwordDigest = "", std::size_t picture = 0) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    test::InsertRecord(table, {.key = 1, .type = rkDiary, .date = 37787.5, .title = "Harbour diary"});
    test::InsertRecord(table, {.key = 2, .type = rkPassword, .date = 37787.5, .title = std::string(passwordDigest)});
    test::InsertRecord(table, {.key = 3, .type = rkSettings, .date = 37787.5, .title = "100"});
    test::InsertRecord(table, {.key = 4, .entry = 4, .type = rkEntry, .date = 37790.5, .title = "Walk by the harbour"});
    test::InsertRecord(table, {.key = 5, .entry = 4, .type = rkText, .title = "Notes", .data = "Gulls everywhere"});
    if (picture > 0) {
        std::string data(picture, '\0');
        std::mt19937 random(3);
        for (char& c : data) c = static_cast<char>(random());
        test::InsertRecord(table, {.key = 6, .entry = 4, .type = rkImage, .title = "Picture", .data = data});
    }
    return table;
}

bool HoldsDiaryText(const std::string& bytes) {
    return bytes.find("Harbour") != std::string::npos || bytes.find("Gulls") != std::string::npos;
}

TEST(CliEncryption, EncryptsInPlaceAndEveryReaderThenNeedsThePassphrase) {
    const std::string diary = Temp("private.brd");
    Diary().WriteToFile(diary);
    Diary().WriteToFile(diary);  // a plain .bak beside it
    // Only the first line counts; case matters.
    const std::string passphrase = PasswordFile("passphrase", "Gulls over the harbour\nsecond line\n");

    const Result encrypt = RunCli("encrypt " + diary + " --password-file " + passphrase, "2>&1");
    ASSERT_EQ(encrypt.status, 0) << encrypt.out;
    const std::string sealed = Slurp(diary);
    EXPECT_TRUE(vault::HasSignature(sealed));
    EXPECT_FALSE(HoldsDiaryText(sealed));
    EXPECT_FALSE(std::filesystem::exists(diary + ".bak"));

    const std::string out = Temp("out.brd");
    for (const std::string& command : {"dump " + diary, "resave " + diary + " " + out, "search " + diary + " ''",
                                       "add-image " + diary + " 4 " + passphrase}) {
        const Result refused = RunCli(command, "2>&1");
        EXPECT_EQ(refused.status, 1) << command;
        EXPECT_EQ(refused.out, kPasswordNeeded) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(Slurp(diary), sealed);

    const Result opened = RunCli("dump --password-file " + passphrase + " " + diary);
    EXPECT_EQ(opened.status, 0);
    // The password record holds no digest, only the marker.
    EXPECT_NE(opened.out.find(kEncryptedDiaryMarker), std::string::npos) << opened.out;
    const Result found = RunCli("search " + diary + " --password-file " + passphrase + " Walk*");
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find("Walk by the harbour"), std::string::npos);

    for (const char* wrongText : {"gulls over the harbour\n", "GULLS OVER THE HARBOUR\n", "Gulls\n"}) {
        const Result wrong = RunCli("dump " + diary + " --password-file " + PasswordFile("wrong", wrongText), "2>&1");
        EXPECT_EQ(wrong.status, 1);
        EXPECT_NE(wrong.out.find("The password is not correct."), std::string::npos) << wrong.out;
        EXPECT_EQ(wrong.out.find("bad file"), std::string::npos) << wrong.out;  // the file is sound
    }

    // A resave keeps the diary encrypted.
    ASSERT_EQ(RunCli("resave " + diary + " " + out + " --password-file " + passphrase).status, 0);
    EXPECT_TRUE(vault::HasSignature(Slurp(out)));
    EXPECT_EQ(RunCli("dump " + out + " --password-file " + passphrase).out, opened.out);

    // Decrypted, the diary has no password a person could not type.
    ASSERT_EQ(RunCli("decrypt " + diary + " --password-file " + passphrase).status, 0);
    EXPECT_TRUE(HoldsDiaryText(Slurp(diary)));
    DiaryTable plain;
    plain.ReadFromFile(diary);
    EXPECT_EQ(ReadPasswordDigest(plain), "");
}

TEST(CliEncryption, PassphraseIsLongNewAndAnyText) {
    const std::string diary = Temp("guarded.brd");
    Diary(PasswordDigest("HARBOURMAN")).WriteToFile(diary);
    const std::string before = Slurp(diary);
    const struct {
        const char* text;
        const char* message;
    } refusals[] = {
        {"short\n", "8 to 256 characters"},
        {"harbourman sails at dawn\n", "starts with the diary's password"},
    };
    for (const auto& refusal : refusals) {
        const Result refused =
            RunCli("encrypt " + diary + " --password-file " + PasswordFile("p1", refusal.text), "2>&1");
        EXPECT_EQ(refused.status, 1) << refusal.text;
        EXPECT_NE(refused.out.find(refusal.message), std::string::npos) << refused.out;
        EXPECT_EQ(Slurp(diary), before);
    }

    // Typed decomposed ("o" and a combining acute), opened composed.
    const std::string decomposed = PasswordFile("p2", "Zo\xCC\x81\xC5\x82w nad zatok\xC4\x85\r\n");
    const std::string composed = PasswordFile("p3", "Z\xC3\xB3\xC5\x82w nad zatok\xC4\x85\n");
#ifndef DOVREL_CLI_COMPOSES
    // Without Qt the tool takes the text as it is.
    const std::string& opening = decomposed;
#else
    const std::string& opening = composed;
#endif
    ASSERT_EQ(RunCli("encrypt " + diary + " --password-file " + decomposed).status, 0);
    EXPECT_TRUE(vault::HasSignature(Slurp(diary)));
    EXPECT_EQ(RunCli("dump " + diary + " --password-file " + opening).status, 0);
    // Once more changes nothing.
    const std::string sealed = Slurp(diary);
    EXPECT_EQ(RunCli("encrypt " + diary + " --password-file " + opening).status, 0);
    EXPECT_EQ(Slurp(diary), sealed);
}

// A diary encrypted by the earlier Dovrel, whose key came from the
// 10-character password in capitals, opens with that password typed in any
// case.
TEST(CliEncryption, DiaryOfTheFirstVersionOpensWithItsPassword) {
    const std::string diary = Temp("first-version.brd");
    DiaryTable table = Diary(PasswordDigest("ROSE"));
    table.SetEncryption(std::make_shared<const vault::DiaryKey>(
        vault::DiaryKey::Derive("ROSE", vault::LowestLimits(), vault::kPasswordFormatVersion)));
    table.WriteToFile(diary);
    const Result opened = RunCli("dump " + diary + " --password-file " + PasswordFile("old", "rose\n"));
    EXPECT_EQ(opened.status, 0);
    EXPECT_NE(opened.out.find("Walk by the harbour"), std::string::npos);
    EXPECT_EQ(RunCli("dump " + diary + " --password-file " + PasswordFile("old2", "tulip\n")).status, 1);
}

TEST(CliEncryption, PasswordFileIsCheckedBeforeAnythingIsRead) {
    const std::string diary = Temp("options.brd");
    Diary().WriteToFile(diary);
    const std::string before = Slurp(diary);
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"encrypt " + diary, 2},
        {"decrypt " + diary, 2},
        {"encrypt " + diary + " --password-file", 2},
        {"encrypt " + diary + " --password-file " + Temp("absent"), 1},
        {"encrypt " + diary + " --password-file " + PasswordFile("empty", "\nlong enough phrase\n"), 1},
        {"encrypt " + diary + " --password-file " + PasswordFile("long", std::string(300, 'a') + "\n"), 1},
        {"encrypt " + diary + " --password-file " + PasswordFile("huge", std::string(2000, 'a') + "\n"), 1},
        {"encrypt " + diary + " --password-file " + PasswordFile("latin1", "caf\xE9 au lait\n"), 1},
        // Never read to its end: refused at once rather than read for ever.
        {"encrypt " + diary + " --password-file /dev/zero", 1},
        {"dump " + diary + " --password-file /dev/zero", 1},
        {"encrypt " + diary + " --password-file " + PasswordFile("a", "A") + " --password-file " +
             PasswordFile("b", "B"),
         2},
        {"rtf2html --password-file " + PasswordFile("c", "C"), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCli(c.arguments).status, c.status) << c.arguments;
        EXPECT_EQ(Slurp(diary), before) << c.arguments;
    }
    // A plain diary reads with or without one.
    EXPECT_EQ(RunCli("dump " + diary + " --password-file " + PasswordFile("d", "D")).status, 0);
    EXPECT_EQ(RunCli("decrypt " + diary + " --password-file " + PasswordFile("d", "D")).status, 0);
    EXPECT_EQ(Slurp(diary), before);
}

// Every changed byte, every cut and every moved chunk of an encrypted diary
// is refused with the same message, and nothing is written.
TEST(CliEncryption, TamperedFilesAreRefusedAndNothingIsWritten) {
    const auto key = std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive("OTHER", vault::LowestLimits()));
    const std::string password = PasswordFile("tamper-password", "OTHER\n");
    const std::string diary = Temp("tampered.brd");
    const std::string out = Temp("tampered-out.brd");
    // A changed signature no longer says "encrypted": the file is then
    // refused as no diary file at all.
    const auto refused = [&](const std::string& bytes, const std::string& what, const char* message = kDamaged) {
        Spill(diary, bytes);
        const Result result = RunCli("resave " + diary + " " + out + " --password-file " + password, "2>&1");
        EXPECT_EQ(result.status, 1) << what;
        EXPECT_NE(result.out.find(message), std::string::npos) << what << ": " << result.out;
        EXPECT_FALSE(std::filesystem::exists(out)) << what;
        EXPECT_EQ(Slurp(diary), bytes) << what;
        return !HasFailure();
    };

    DiaryTable small = Diary(PasswordDigest("OTHER"));
    small.SetEncryption(key);
    small.WriteToFile(diary);
    const std::string good = Slurp(diary);
    ASSERT_EQ(RunCli("resave " + diary + " " + out + " --password-file " + password).status, 0);
    std::filesystem::remove(out);

    // One byte in each part of the header and of the chunk; cuts inside the
    // signature, at the header's end and before the last byte. (Every byte
    // and every cut is tried in the store's tests, without a process each.)
    const std::size_t size = good.size();
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{12}, std::size_t{20}, std::size_t{28},
          std::size_t{44}, std::size_t{68}, std::size_t{100}, vault::kHeaderSize, size / 2, size - 1}) {
        std::string changed = good;
        changed[at] = static_cast<char>(changed[at] ^ 0x10);
        refused(changed, "byte " + std::to_string(at),
                at < vault::kSignatureSize ? "Not a valid diary file" : kDamaged);
    }
    for (const std::size_t length : {std::size_t{1}, std::size_t{7}, std::size_t{8}, vault::kHeaderSize - 1,
                                     vault::kHeaderSize, vault::kHeaderSize + vault::kChunkOverhead - 1, size - 1})
        refused(good.substr(0, length), "cut to " + std::to_string(length));
    refused(good + "x", "one byte appended");

    // Two full chunks and a short final one.
    DiaryTable large = Diary(PasswordDigest("OTHER"), 2 * vault::kChunkSize);
    large.SetEncryption(key);
    large.WriteToFile(diary);
    const std::string whole = Slurp(diary);
    const std::size_t sealed = vault::kChunkSize + vault::kChunkOverhead;
    const std::string header = whole.substr(0, vault::kHeaderSize);
    const std::string first = whole.substr(vault::kHeaderSize, sealed);
    const std::string second = whole.substr(vault::kHeaderSize + sealed, sealed);
    const std::string last = whole.substr(vault::kHeaderSize + 2 * sealed);
    refused(header + second + first + last, "swapped chunks");
    refused(whole + second, "chunk appended");
    refused(whole + last, "final chunk appended again");
    refused(header + first + second, "final chunk missing");
}

}  // namespace
}  // namespace dovrel
