// Private diaries: the packet inside the encrypted envelope, on reading,
// saving and when a save is cut off.
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "store/diary_table.h"
#include "store/encrypted_file.h"
#include "store/errors.h"
#include "store/packet.h"
#include "test_support.h"
#include "vault/vault.h"

namespace dovrel {
namespace {

// Reads the whole file in binary mode, so the bytes come back unchanged.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and overwrites the file with the given bytes; the damage tests use it to plant altered
// copies at the diary's path.
void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Derives the key with the lowest limits to keep the tests fast. The default password "SECRET" is
// the one the reads below pass, and the shared pointer lets one key serve two tables.
std::shared_ptr<const vault::DiaryKey> Key(const char* password = "SECRET") {
    return std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(password, vault::LowestLimits()));
}

// Clears whatever an earlier run left in the folder, so the .bak checks and directory scans see
// only files from this test.
std::string Folder(const std::string& name) {
    const std::string folder = test::TempPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A diary with titles and texts that must never show in an encrypted file.
DiaryTable Diary(int pictures = 0, std::size_t pictureSize = 0, unsigned seed = 1) {
    DiaryTable table;
    table.OpenEmpty();
    // With change logging off, the records are written as plain rows.
    table.SetChangeLogging(false);
    test::AddFixedRecords(table);
    test::Add(table, {4, 4, 37790.25, rkEntry, "Walk by the harbour"});
    test::InsertRecord(table, {.key = 5, .entry = 4, .type = rkText, .title = "Notes", .data = "Gulls everywhere"});
    // A seeded generator gives the same pictures for the same seed. The killed-save test uses
    // seeds 1 and 2 so the old and new diaries differ.
    std::mt19937 random(seed);
    for (int i = 0; i < pictures; ++i) {
        std::string data(pictureSize, '\0');
        for (char& c : data) c = static_cast<char>(random());
        test::InsertRecord(table, {.key = 6 + i, .entry = 4, .type = rkImage, .title = "Picture", .data = data});
    }
    return table;
}

// A plain substring search. Any of these texts turning up in the bytes means diary text was
// written unencrypted.
bool ContainsAnyDiaryText(const std::string& bytes) {
    for (const char* text : {"Walk by the harbour", "Gulls everywhere", "My Diary", "Notes"})
        if (bytes.find(text) != std::string::npos) return true;
    return false;
}

TEST(EncryptedDiary, SavedEncryptedReadsBackWithItsPasswordOnly) {
    const std::string folder = Folder("roundtrip");
    const std::string path = folder + "/diary.brd";
    DiaryTable table = Diary();
    // The packet is taken before encryption is set. It is the reference both for the decrypted
    // read and for the plain resave at the end.
    const std::string plainPacket = EncodePacket(table.Data());
    table.SetEncryption(Key());
    table.WriteToFile(path);

    const std::string onDisk = Slurp(path);
    EXPECT_TRUE(vault::HasSignature(onDisk));
    EXPECT_TRUE(IsEncryptedDiaryFile(path));
    EXPECT_FALSE(ContainsAnyDiaryText(onDisk));

    DiaryTable back;
    // Without a password, the read throws PasswordNeededError and the table stays closed.
    EXPECT_THROW(back.ReadFromFile(path), PasswordNeededError);
    EXPECT_FALSE(back.IsOpen());
    try {
        // "SECRES" differs from the right password only in its last letter.
        back.ReadFromFile(path, "SECRES");
        ADD_FAILURE() << "a wrong password opened the diary";
    } catch (const WrongPasswordError& e) {
        EXPECT_STREQ(e.what(), "The password is not correct.");
    }
    EXPECT_FALSE(back.IsOpen());

    back.ReadFromFile(path, "SECRET");
    EXPECT_TRUE(back.Encrypted());
    EXPECT_EQ(EncodePacket(back.Data()), plainPacket);

    // Back to the plain file: byte for byte what a plain save writes.
    back.SetEncryption(nullptr);
    back.WriteToFile(path);
    // Once the key is removed, the save writes the bare packet with no envelope around it.
    EXPECT_EQ(Slurp(path), plainPacket);
    DiaryTable plain;
    plain.ReadFromFile(path);
    EXPECT_FALSE(plain.Encrypted());
    std::filesystem::remove_all(folder);
}

TEST(EncryptedDiary, ResaveKeepsTheKeyAndAPlainFileWithAPasswordStillReads) {
    const std::string folder = Folder("resave");
    const std::string path = folder + "/diary.brd";
    DiaryTable table = Diary();
    table.SetEncryption(Key());
    table.WriteToFile(path);
    DiaryTable opened;
    opened.ReadFromFile(path, "SECRET");
    // The table was opened with a password and no key is set again, so this save must reuse the
    // key from the read.
    opened.WriteToFile(path);
    EXPECT_TRUE(IsEncryptedDiaryFile(path));
    // The .bak of an encrypted save is the earlier encrypted file.
    EXPECT_TRUE(IsEncryptedDiaryFile(path + ".bak"));
    // The .bak holds the same records, yet its bytes differ, so two encrypted saves of one packet
    // never come out alike.
    EXPECT_NE(Slurp(path), Slurp(path + ".bak"));
    opened.ReadFromFile(path, "SECRET");
    EXPECT_EQ(EncodePacket(opened.Data()), EncodePacket(table.Data()));

    // A password given for a plain file is not needed and does no harm.
    Diary().WriteToFile(path);
    // The extra password is ignored for a plain file, and the table reads it as unencrypted.
    opened.ReadFromFile(path, "ANYTHING");
    EXPECT_FALSE(opened.Encrypted());
    std::filesystem::remove_all(folder);
}

TEST(EncryptedDiary, NoPlainBytesStayBesideTheEncryptedFile) {
    const std::string folder = Folder("noplain");
    const std::string path = folder + "/diary.brd";
    DiaryTable table = Diary();
    table.WriteToFile(path);
    // The second plain save turns the first file into a plain .bak, which the assertion confirms
    // holds diary text.
    table.WriteToFile(path);  // a plain .bak as well
    ASSERT_TRUE(ContainsAnyDiaryText(Slurp(path + ".bak")));

    table.SetEncryption(Key());
    table.WriteToFile(path);
    // The first encrypted save leaves no .bak at all, so the plain copy is gone.
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // A further encrypted save may make a .bak of the encrypted file, so every file in the folder
    // is scanned.
    table.WriteToFile(path);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(ContainsAnyDiaryText(Slurp(entry.path().string()))) << entry.path();
    std::filesystem::remove_all(folder);
}

TEST(EncryptedDiary, DamagedFilesAreRefusedAndNothingIsKept) {
    const std::string folder = Folder("damaged");
    const std::string path = folder + "/diary.brd";
    DiaryTable table = Diary();
    table.SetEncryption(Key());
    table.WriteToFile(path);
    const std::string good = Slurp(path);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a byte of the header changed", good.substr(0, 40) + char(good[40] ^ 1) + good.substr(41)},
        {"a byte of the data changed",
         good.substr(0, good.size() - 5) + char(good[good.size() - 5] ^ 4) + good.substr(good.size() - 4)},
        {"cut off", good.substr(0, good.size() - 1)},
        {"only the header", good.substr(0, vault::kHeaderSize)},
        {"only the signature", good.substr(0, vault::kSignatureSize)},
        {"extended", good + "x"},
    };
    for (const auto& c : cases) {
        Spill(path, c.bytes);
        DiaryTable reader;
        // The reader starts open, so the checks below show that a refused read leaves it closed
        // and unencrypted.
        reader.OpenEmpty();
        try {
            reader.ReadFromFile(path, "SECRET");
            ADD_FAILURE() << c.what << " opened";
        } catch (const WrongPasswordError&) {
            ADD_FAILURE() << c.what << " was taken for a wrong password";
        } catch (const BadFileError& e) {
            EXPECT_STREQ(e.what(), "The diary file is damaged: its encrypted data was changed or cut off.") << c.what;
        }
        EXPECT_FALSE(reader.IsOpen()) << c.what;
        EXPECT_FALSE(reader.Encrypted()) << c.what;
    }
    std::filesystem::remove_all(folder);
}

// Every byte changed and every cut, through the file reader: each refused as
// damage, never as a wrong password, and the table holds nothing after.
TEST(EncryptedDiary, EveryChangedByteAndEveryCutOfTheFileIsRefused) {
    const std::string folder = Folder("everybyte");
    const std::string path = folder + "/diary.brd";
    DiaryTable table = Diary();
    table.SetEncryption(Key());
    table.WriteToFile(path);
    const std::string good = Slurp(path);
    // Returns true only when the read throws BadFileError with the expected message and leaves the
    // table closed. A wrong-password error or a successful read counts as failure. The byte
    // position is passed as signatureBytes, so a change inside the signature expects the "Not a
    // valid diary file" message.
    const auto refusedAsDamage = [&path](const std::string& bytes, std::size_t signatureBytes) {
        Spill(path, bytes);
        DiaryTable reader;
        try {
            reader.ReadFromFile(path, "SECRET");
        } catch (const WrongPasswordError&) {
            return false;
        } catch (const BadFileError& e) {
            // A changed signature leaves a file that is not an envelope.
            const std::string expected = signatureBytes < vault::kSignatureSize
                                             ? "Not a valid diary file"
                                             : "The diary file is damaged: its encrypted data was changed or cut off.";
            return std::string(e.what()).starts_with(expected) && !reader.IsOpen();
        }
        return false;
    };
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string changed = good;
        // The flipped bit rotates with the position: byte 0 flips bit 0, byte 9 flips bit 1, and
        // so on, so every bit position is tried across the file.
        changed[at] = static_cast<char>(changed[at] ^ (1 << (at % 8)));
        ASSERT_TRUE(refusedAsDamage(changed, at)) << "byte " << at;
    }
    // Cuts keep the signature intact, so every length from 1 up to one byte short expects the
    // damage message.
    for (std::size_t length = 1; length < good.size(); ++length)
        ASSERT_TRUE(refusedAsDamage(good.substr(0, length), vault::kSignatureSize)) << "cut to " << length;
    std::filesystem::remove_all(folder);
}

TEST(EncryptedDiary, KilledSavesLeaveTheOldOrTheNewDiaryThatOpens) {
    const std::string folder = Folder("killed");
    const std::string path = folder + "/diary.brd";
    // About 50 MB each.
    DiaryTable oldDiary = Diary(24, 2 << 20, 1);
    DiaryTable newDiary = Diary(25, 2 << 20, 2);
    // One key for both diaries, so "SECRET" opens whichever of them is on disk.
    const auto key = Key();
    oldDiary.SetEncryption(key);
    newDiary.SetEncryption(key);
    const std::string oldPacket = EncodePacket(oldDiary.Data());
    const std::string newPacket = EncodePacket(newDiary.Data());
    // Any DiaryError reads as "unreadable", which matches neither packet and is counted as torn.
    const auto opened = [&path] {
        DiaryTable table;
        try {
            table.ReadFromFile(path, "SECRET");
        } catch (const DiaryError&) {
            return std::string("unreadable");
        }
        return EncodePacket(table.Data());
    };
    // The child saves its own copy of the new diary. _exit ends it without running destructors or
    // the test framework's teardown, with status 1 if the save threw.
    const auto saveInChild = [&] {
        const pid_t child = fork();
        if (child == 0) {
            try {
                newDiary.WriteToFile(path);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        return child;
    };
    // A first save that is not killed measures how long a full save takes and checks that it
    // leaves the new diary.
    oldDiary.WriteToFile(path);
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(saveInChild(), &status, 0);
    const auto saveTime = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(opened(), newPacket);

    constexpr int kRuns = 20;
    int old = 0, fresh = 0, torn = 0;
    for (int run = 0; run < kRuns; ++run) {
        oldDiary.WriteToFile(path);
        const pid_t child = saveInChild();
        ASSERT_GT(child, 0);
        // The delay grows from 0 in run 0 to 1.3 × 19/20 of the save time in run 19. Run 10, for
        // example, waits 0.65 of it, so kills land before, during and after the save.
        std::this_thread::sleep_for(saveTime * 13 / 10 * run / kRuns);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        const std::string now = opened();
        if (now == oldPacket) {
            ++old;
        } else if (now == newPacket) {
            ++fresh;
        } else {
            ++torn;
        }
    }
    std::printf("killed encrypted saves: %d runs, %d old, %d new, %d torn\n", kRuns, old, fresh, torn);
    // Every kill must leave either the old or the new diary. At least one run must still find the
    // old one, and none has to find the new.
    EXPECT_EQ(torn, 0);
    EXPECT_GT(old, 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dovrel
