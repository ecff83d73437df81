// Raw record files in a fresh folder per test: what a read gives, and that a write replaces the
// whole file or leaves it exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../fifo_release.h"
#include "../file_size_limit.h"
#include "system/recordfile.h"

namespace {

namespace fs = std::filesystem;

// Sizes of the records the program stores.
constexpr size_t kSettingsRecord = 40;
// Larger than the settings record, so the tests use it where a file has to be longer than what is
// read from it or written over it.
constexpr size_t kConfigRecord = 84;
// Far above the 4096 byte limit of the partial write test below, so a write of this size cannot
// finish there.
constexpr size_t kSequenceRecord = 32032;

// Gives repeatable contents in which a shifted, cut or mixed up record is visible. Seed 7 starts
// 7, 38, 69 and wraps at index 9, where 286 becomes 30. As 31 is odd, 256 neighbouring bytes are
// all different, and two seeds less than 256 apart differ at every position, so old and new
// contents cannot be confused.
std::string pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return bytes;
}

// Each test gets its own folder, made in SetUp and removed in TearDown, and the helpers take names
// relative to it. Because nothing else is in there, a test can compare the complete listing with
// what it expects. The two aliases below only give the read and write tests separate suite names.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty TMPDIR is treated like an unset one, otherwise the folder would be created in
        // the root directory.
        const char* tmp = getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/ondral-records-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and the final name is known only after the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early can leave the folder without write permission, and then its
        // entries could not be deleted. The error_code forms keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is closed and its bytes are written out by the
        // end of this statement. An existing file is truncated but keeps its mode and owner.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file does.
    std::string contents(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Follows symbolic links and returns only the permission bits, without the file type. 0 means
    // that stat failed.
    mode_t modeOf(const std::string& name) const {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Every name in the folder and its subfolders: shows a temporary left behind.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            names.insert(e.path().lexically_relative(dir_).string());
        }
        return names;
    }

    std::string dir_;
};

using RecordFileRead = TempFolder;
using RecordFileWrite = TempFolder;

// A file shorter than the record is no error: the read succeeds and the count tells how much is
// valid, 17 of 40 bytes in the second row. A longer file is cut at the record size without any
// sign of the rest.
TEST_F(RecordFileRead, GivesAtMostTheRecordAndCountsWhatCame) {
    const struct {
        const char* what;
        size_t fileSize, recordSize, expectGot;
    } cases[] = {
        {"exact", kSettingsRecord, kSettingsRecord, kSettingsRecord},
        {"short file", 17, kSettingsRecord, 17},
        {"longer file gives its head only", kConfigRecord, kSettingsRecord, kSettingsRecord},
        {"empty file", 0, kSettingsRecord, 0},
        {"sequence record", kSequenceRecord, kSequenceRecord, kSequenceRecord},
        {"sequence record cut short", kSequenceRecord - 1, kSequenceRecord, kSequenceRecord - 1},
    };
    // Extra room behind the record, so that a read running past its end changes bytes that can be
    // checked instead of memory belonging to something else.
    constexpr size_t kGuard = 16;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = pattern(c.fileSize, 7);
        put("record.dat", file);
        std::string buffer(c.recordSize + kGuard, '\xee');
        // Starts at a value that no row expects, so a count that was never stored is noticed.
        size_t got = 99;
        ASSERT_TRUE(ReadRecordFile(path("record.dat").c_str(), buffer.data(), c.recordSize, &got));
        EXPECT_EQ(got, c.expectGot);
        EXPECT_EQ(buffer.substr(0, c.expectGot), file.substr(0, c.expectGot));
        // Nothing past what came, and never past the record.
        EXPECT_EQ(buffer.substr(c.expectGot), std::string(buffer.size() - c.expectGot, '\xee'));
    }
}

// On failure the count must be set to 0 and not left alone, so a caller that looks only at the
// count sees no data. The folder is a case of its own because open(2) for reading succeeds on a
// directory.
TEST_F(RecordFileRead, MissingOrUnreadableGivesFalseAndNothing) {
    fs::create_directory(path("folder"));
    const std::string missing = path("missing.dat");
    const std::string folder = path("folder");
    for (const char* name : {missing.c_str(), folder.c_str(), ""}) {
        SCOPED_TRACE(name);
        char record[kSettingsRecord];
        size_t got = 99;
        EXPECT_FALSE(ReadRecordFile(name, record, sizeof record, &got));
        EXPECT_EQ(got, 0u);
    }
    size_t got = 99;
    char record[kSettingsRecord];
    EXPECT_FALSE(ReadRecordFile(nullptr, record, sizeof record, &got));
    EXPECT_EQ(got, 0u);
}

// What is no regular file is refused at once, never waited on: a FIFO without a writer would
// hold open(2) for ever, a terminal or device may never end.
TEST_F(RecordFileRead, OnlyRegularFilesAndLinksToThemAreRead) {
    ASSERT_EQ(mkfifo(path("fifo.dat").c_str(), 0644), 0);
    fs::create_symlink("fifo.dat", path("to-fifo.dat"));
    put("real.dat", pattern(kSettingsRecord, 12));
    fs::create_symlink("real.dat", path("to-real.dat"));
    FifoRelease release(path("fifo.dat"));
    const struct {
        std::string name;
        bool read;
    } cases[] = {
        {path("fifo.dat"), false},
        {path("to-fifo.dat"), false},
        {"/dev/null", false},
        {path("to-real.dat"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char record[kSettingsRecord] = {};
        size_t got = 99;
        // Compared with TRUE itself, so another nonzero value would fail here.
        EXPECT_EQ(ReadRecordFile(c.name.c_str(), record, sizeof record, &got),
                  c.read ? TRUE : FALSE);
        EXPECT_EQ(got, c.read ? kSettingsRecord : 0u);
        if (c.read) {
            EXPECT_EQ(std::string(record, sizeof record), pattern(kSettingsRecord, 12));
        }
    }
}

TEST_F(RecordFileWrite, NewFileHasTheRecordAndTheModeFopenGives) {
    // These masks lead to 0644, 0600, 0664 and 0666. A new file that simply kept the private mode
    // of a temporary, as mkstemp gives it, would pass only with 077.
    for (const mode_t mask : {022, 077, 002, 0}) {
        SCOPED_TRACE(mask);
        // The mask belongs to the whole process, so the previous one is kept to be put back.
        const mode_t before = umask(mask);
        // Made under the same mask as the record file, to serve as the model for its mode.
        FILE* reference = fopen(path("fopen.dat").c_str(), "wb");
        ASSERT_NE(reference, nullptr);
        fclose(reference);
        const std::string record = pattern(kSequenceRecord, mask);
        const BOOL written = WriteRecordFile(path("new.dat").c_str(), record.data(), record.size());
        // Put back before the result is asserted, so that a failed write does not leave the
        // changed mask to later tests.
        umask(before);
        ASSERT_TRUE(written);
        EXPECT_EQ(contents("new.dat"), record);
        EXPECT_EQ(modeOf("new.dat"), modeOf("fopen.dat"));
        EXPECT_EQ(modeOf("new.dat"), 0666 & ~mask);
        EXPECT_EQ(entries(), (std::set<std::string>{"fopen.dat", "new.dat"}));
        // Both must go before the next round, because an existing file keeps its old mode and the
        // new mask would have no effect on it.
        fs::remove(path("new.dat"));
        fs::remove(path("fopen.dat"));
    }
}

TEST_F(RecordFileWrite, ReplacesTheWholeFileAndKeepsItsMode) {
    // Every mode here lets the owner write, as the write would otherwise be refused. They differ
    // from each other, so a fixed mode given to the replacement fails at least three of the
    // rounds.
    for (const mode_t mode : {0640, 0600, 0604, 0666}) {
        SCOPED_TRACE(mode);
        put("settings.dat", pattern(kConfigRecord, 1));  // longer: no tail may survive
        ASSERT_EQ(chmod(path("settings.dat").c_str(), mode), 0);
        const std::string record = pattern(kSettingsRecord, 2);
        ASSERT_TRUE(WriteRecordFile(path("settings.dat").c_str(), record.data(), record.size()));
        EXPECT_EQ(contents("settings.dat"), record);
        EXPECT_EQ(modeOf("settings.dat"), mode);
        // The listing holds one name only, so whatever the write creates on its way must be gone
        // when it returns.
        EXPECT_EQ(entries(), std::set<std::string>{"settings.dat"});
    }
    // An empty record makes an empty file.
    ASSERT_TRUE(WriteRecordFile(path("settings.dat").c_str(), "", 0));
    EXPECT_EQ(contents("settings.dat"), "");
}

TEST_F(RecordFileWrite, ThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    fs::create_directories(path("a"));
    fs::create_directories(path("b"));
    const struct {
        const char* what;
        // The text stored in the link, and the file that must receive the record. Relative text
        // counts from the folder that holds the link and not from the current one: ../b/real.dat
        // in a/link.dat means b/real.dat.
        std::string link, to, target;
        bool targetExists;
    } cases[] = {
        {"beside it", "a/link.dat", "real.dat", "a/real.dat", true},
        {"into another folder", "a/link.dat", "../b/real.dat", "b/real.dat", true},
        {"absolute", "a/link.dat", path("b/real.dat"), "b/real.dat", true},
        {"to a link", "a/link.dat", "hop.dat", "b/real.dat", true},
        {"dangling: the target is created", "a/link.dat", "../b/later.dat", "b/later.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous round left. Removing a link deletes the link and not its
        // target, and removing a missing name is no error.
        fs::remove(path(c.link));
        fs::remove(path("a/hop.dat"));
        fs::remove(path("a/real.dat"));
        fs::remove(path("b/real.dat"));
        fs::remove(path("b/later.dat"));
        if (c.targetExists) put(c.target, pattern(kConfigRecord, 3));
        // Made in every round but used only by the row that goes through two links: link.dat to
        // hop.dat to ../b/real.dat.
        fs::create_symlink("../b/real.dat", path("a/hop.dat"));
        fs::create_symlink(c.to, path(c.link));
        const std::set<std::string> before = entries();

        const std::string record = pattern(kConfigRecord, 4);
        ASSERT_TRUE(WriteRecordFile(path(c.link).c_str(), record.data(), record.size()));
        EXPECT_TRUE(fs::is_symlink(path(c.link)));
        // The link must still hold its exact text; a link made anew with a resolved path would
        // reach the same file but fail here.
        EXPECT_EQ(fs::read_symlink(path(c.link)).string(), c.to);
        EXPECT_EQ(contents(c.target), record);
        EXPECT_FALSE(fs::is_symlink(path(c.target)));
        std::set<std::string> expected = before;
        // Changes nothing when the target was there before. In the dangling row it adds
        // b/later.dat, the one name the write may create.
        expected.insert(c.target);
        EXPECT_EQ(entries(), expected);
    }
}

TEST_F(RecordFileWrite, RelativePathIsFromTheCurrentFolder) {
    fs::create_directories(path("work"));
    const fs::path previous = fs::current_path();
    // A bare name has no folder part, so the write has to take the current folder for it. That
    // folder is shared by the whole process and is therefore restored before anything is asserted.
    fs::current_path(path("work"));
    const std::string record = pattern(kSettingsRecord, 5);
    const BOOL written = WriteRecordFile("confcom.dat", record.data(), record.size());
    fs::current_path(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(contents("work/confcom.dat"), record);
    EXPECT_EQ(entries(), (std::set<std::string>{"work", "work/confcom.dat"}));
}

// The names cover a folder, with and without a trailing slash, a parent that does not exist or is
// a file, and no name at all. The two links point at each other, so following them must come to an
// end by itself. Refusal also means that no missing folder is created and no temporary stays
// behind.
TEST_F(RecordFileWrite, RefusesWhatIsNoFileAndTouchesNothing) {
    fs::create_directories(path("folder"));
    put("old.dat", pattern(kConfigRecord, 6));
    fs::create_symlink("loop2.dat", path("loop1.dat"));
    fs::create_symlink("loop1.dat", path("loop2.dat"));
    const std::set<std::string> before = entries();
    const std::string record = pattern(kSettingsRecord, 7);
    const std::string cases[] = {
        path("folder"),
        path("folder/"),
        path("missing/new.dat"),
        path("old.dat/"),
        path("old.dat/new.dat"),
        path("loop1.dat"),
        "",
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteRecordFile(name.c_str(), record.data(), record.size()));
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(contents("old.dat"), pattern(kConfigRecord, 6));
    }
    EXPECT_FALSE(WriteRecordFile(nullptr, record.data(), record.size()));
    // Null data with a size above zero is refused before new.dat comes into being, as the listing
    // below confirms.
    EXPECT_FALSE(WriteRecordFile(path("new.dat").c_str(), nullptr, 4));
    EXPECT_EQ(entries(), before);
}

TEST_F(RecordFileWrite, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder regardless";
    put("old.dat", pattern(kConfigRecord, 8));
    // Without write permission on the folder no name can be added or replaced in it. The old file
    // is still writable itself, so a write that fell back to overwriting it in place would succeed
    // and fail this test.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    const std::string record = pattern(kConfigRecord, 9);
    EXPECT_FALSE(WriteRecordFile(path("old.dat").c_str(), record.data(), record.size()));
    EXPECT_FALSE(WriteRecordFile(path("new.dat").c_str(), record.data(), record.size()));
    // Write permission comes back before the checks, so that TearDown can empty the folder even if
    // one of them stops the test.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(contents("old.dat"), pattern(kConfigRecord, 8));
    EXPECT_EQ(entries(), std::set<std::string>{"old.dat"});
}

// A file size limit makes the write fail part way, as a full disk does, even for root.
TEST_F(RecordFileWrite, WriteFailingPartWayKeepsTheOldFileAndLeavesNoTemporary) {
    put("sequence.dat", pattern(kSequenceRecord, 10));
    const std::string record = pattern(kSequenceRecord, 11);
    BOOL written;
    {
        // 4096 of the 32032 bytes is as far as a file can grow here. The limit object lives only
        // in this block, while the result is declared outside so that it can be checked
        // afterwards.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        written = WriteRecordFile(path("sequence.dat").c_str(), record.data(), record.size());
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(contents("sequence.dat"), pattern(kSequenceRecord, 10));
    EXPECT_EQ(entries(), std::set<std::string>{"sequence.dat"});
}

// A temporary named after the target plus a suffix would be too long here. With a limit of 255,
// the first length of 246 leaves room for 9 more characters and the second for none, so the
// temporary's name cannot simply grow with the target's.
TEST_F(RecordFileWrite, TheLongestNameTheFolderAllowsIsWrittenAndReplaced) {
    const long longest = pathconf(dir_.c_str(), _PC_NAME_MAX);
    // Also catches the -1 that pathconf returns when it has no limit to give, and keeps the
    // shorter length below positive.
    ASSERT_GT(longest, 20);
    for (const long length : {longest - 9, longest}) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<size_t>(length), 'n');
        for (const int seed : {1, 2}) {  // a new file, then its replacement
            const std::string record = pattern(kSequenceRecord, seed);
            ASSERT_TRUE(WriteRecordFile(path(name).c_str(), record.data(), record.size()));
            EXPECT_EQ(contents(name), record);
            EXPECT_EQ(entries(), std::set<std::string>{name});
        }
        fs::remove(path(name));
    }
}

// Replacing a file needs only the folder's write right; the file's own mode and owner must
// still allow it, for root too. Cases with another owner need chown, so root.
TEST_F(RecordFileWrite, AFileWeMayNotWriteIsRefusedAndKeptWhole) {
    constexpr uid_t kOther = 54321;
    const struct {
        const char* what;
        mode_t mode;
        // Only one set of permission bits counts: the owner's if the file is ours, else the
        // group's if we are in its group, else the others'. So 0466 on our own file is refused
        // although others may write, and 0646 in our group is refused because the group bits only
        // allow reading.
        bool otherOwner;
        bool ourGroup;
        bool written;
    } cases[] = {
        {"read-only, ours", 0444, false, true, false},
        {"owner may read only, others may write", 0466, false, true, false},
        {"writable by us", 0644, false, true, true},
        {"another user's, others may not write", 0644, true, false, false},
        {"another user's, our group may write", 0464, true, true, true},
        {"another user's in our group, only others may write", 0646, true, true, false},
        {"another user's, others may write", 0646, true, false, true},
    };
    int skipped = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file from the last row may be read-only or belong to someone else, and put could not
        // write to it. Deleting it needs only the folder's permission.
        fs::remove(path("target.dat"));
        put("target.dat", pattern(kConfigRecord, 13));
        // Rows with our own file never reach chown. Where chown is not permitted the row is
        // counted and passed over, so the others are still checked.
        if (c.otherOwner &&
            chown(path("target.dat").c_str(), kOther, c.ourGroup ? getegid() : kOther) != 0) {
            ++skipped;
            continue;
        }
        // Comes after put, because some of these modes would keep an ordinary user from filling
        // the file.
        ASSERT_EQ(chmod(path("target.dat").c_str(), c.mode), 0);
        const std::string record = pattern(kSettingsRecord, 14);
        EXPECT_EQ(WriteRecordFile(path("target.dat").c_str(), record.data(), record.size()),
                  c.written ? TRUE : FALSE);
        EXPECT_EQ(contents("target.dat"), c.written ? record : pattern(kConfigRecord, 13));
        // Holds for refused and accepted rows alike: neither outcome may change the mode.
        EXPECT_EQ(modeOf("target.dat"), c.mode);
        EXPECT_EQ(entries(), std::set<std::string>{"target.dat"});
    }
    // Reported only at the end, when the rows that could run have already been checked.
    if (skipped > 0) GTEST_SKIP() << skipped << " cases need chown to another user (root)";
}

// The write resolves links itself, so the kernel's refusal to follow another user's link in a
// sticky shared folder never applies: such a link is refused here, ours still followed.
TEST_F(RecordFileWrite, ALinkOfAnotherUserIsNotFollowed) {
    constexpr uid_t kOther = 54321;
    fs::create_directories(path("shared"));
    // World-writable with the sticky bit, the way /tmp is usually set up: anybody can add a link,
    // but only its owner, the folder's owner or root can remove it.
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    put("outside.dat", pattern(kConfigRecord, 15));
    fs::create_symlink("../outside.dat", path("shared/planted.dat"));
    // lchown changes the owner of the link itself; chown would follow it and change outside.dat
    // instead.
    if (lchown(path("shared/planted.dat").c_str(), kOther, kOther) != 0)
        GTEST_SKIP() << "cannot give a link to another user (needs root): errno " << errno;
    fs::create_symlink("planted.dat", path("shared/ours.dat"));  // ours, to the planted one
    const std::string record = pattern(kSettingsRecord, 16);
    // The second name starts with a link of our own and meets the other user's link only on the
    // next hop, so the owner has to be checked for every link in the chain and not just the first.
    for (const char* name : {"shared/planted.dat", "shared/ours.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteRecordFile(path(name).c_str(), record.data(), record.size()));
        EXPECT_EQ(contents("outside.dat"), pattern(kConfigRecord, 15));
        EXPECT_EQ(entries(), (std::set<std::string>{"outside.dat", "shared", "shared/ours.dat",
                                                    "shared/planted.dat"}));
    }
    // A link of our own in the same folder is followed as before.
    fs::create_symlink("../outside.dat", path("shared/mine.dat"));
    // Same folder and same target as the refused links, so the owner of the link is the only thing
    // that makes the difference.
    ASSERT_TRUE(WriteRecordFile(path("shared/mine.dat").c_str(), record.data(), record.size()));
    EXPECT_EQ(contents("outside.dat"), record);
}

}  // namespace
