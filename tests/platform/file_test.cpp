// SPDX-License-Identifier: MIT
// Files through the platform: the program's data folder, folders, files created new, replaced or opened, moves
// that never replace unless asked, which paths are taken, reading and positioning, locks between open files,
// listing a folder, the standard error handle, and the errors a folder that cannot be used gives.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "kernel/file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, so this holds for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A file that cannot be opened gives an empty string, the same as an empty file, so compare
// against non-empty text to prove a file exists.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` to a new file at `path`; false when it cannot be made.
bool WriteNew(const std::u16string& path, const std::string& text, DWORD disposition = CREATE_NEW) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure, and the flush runs only once the whole text went out.
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
              FlushFileBuffers(file);
    // CloseHandle stands first so that the handle is closed even when the write failed; with `ok`
    // first, && would skip it.
    return CloseHandle(file) && ok;
}

// Holds one folder under two names: `data_` as the platform gives it and `host_` as
// std::filesystem sees it, so what one side does can be checked from the other. SetUp empties
// nothing, so the tests keep to file names of their own.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        WCHAR path[MAX_PATH] = {};
        // TRUE makes the folder if it is missing; tests that write through `host_` directly need
        // it to be there.
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE));
        data_ = std::u16string(path);
        host_ = fs::path(std::getenv("XDG_DATA_HOME")) / "pendrall";
    }
    std::u16string data_;
    fs::path host_;
};

TEST_F(Files, TheDataFolderIsThePrograms) {
    EXPECT_EQ(data_, Wide(host_.string()));
    EXPECT_TRUE(fs::is_directory(host_)) << "made when asked";
    WCHAR path[MAX_PATH] = {};
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x0005, FALSE)) << "only the data folder is known";
}

TEST_F(Files, CreateNewRefusesAnExistingFileAndCreateAlwaysReplacesIt) {
    std::u16string path = data_ + u"\\one.txt";
    EXPECT_TRUE(WriteNew(path, "first"));
    EXPECT_FALSE(WriteNew(path, "second"));
    // WriteNew returns straight after a failed CreateFileW, so the error read here is still the
    // one from that call.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(Read(host_ / "one.txt"), "first");
    EXPECT_TRUE(WriteNew(path, "third", CREATE_ALWAYS));
    EXPECT_EQ(Read(host_ / "one.txt"), "third");
    EXPECT_EQ(plat::FileHandleCount(), 0u) << "CloseHandle closed every file";
}

TEST_F(Files, MovesNeverReplaceUnlessAsked) {
    ASSERT_TRUE(WriteNew(data_ + u"/a", "a"));
    ASSERT_TRUE(WriteNew(data_ + u"/b", "b"));
    EXPECT_FALSE(MoveFileExW((data_ + u"/a").c_str(), (data_ + u"/b").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Read(host_ / "a"), "a");
    EXPECT_EQ(Read(host_ / "b"), "b");
    EXPECT_TRUE(MoveFileExW((data_ + u"/a").c_str(), (data_ + u"/c").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(fs::exists(host_ / "a"));
    EXPECT_EQ(Read(host_ / "c"), "a");
    // `c` holds what was `a`, so after this move `b` reads "a" and its old text is gone.
    EXPECT_TRUE(MoveFileExW((data_ + u"/c").c_str(), (data_ + u"/b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(host_ / "b"), "a");
    EXPECT_TRUE(DeleteFileW((data_ + u"/b").c_str()));
    EXPECT_FALSE(DeleteFileW((data_ + u"/b").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FoldersAndPaths) {
    EXPECT_TRUE(CreateDirectoryW((data_ + u"\\games").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW((data_ + u"\\games").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(fs::is_directory(host_ / "games"));
    // Relative paths and climbing out are refused; a backslash path lies in the handheld's file system.
    EXPECT_EQ(CreateFileW(u"relative.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    // This would land beside the data folder, one level above it.
    EXPECT_EQ(CreateFileW((data_ + u"/../x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    std::string host;
    // Only the mapping of the name is checked; the test makes no such file. The backslashes become
    // host separators below `device` in the data folder.
    ASSERT_TRUE(plat::FileHostPath(u"\\windows\\x.wav", &host));
    EXPECT_EQ(host, (host_ / "device" / "windows" / "x.wav").string());
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(0x1234), "x", 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// OPEN_EXISTING never makes a file, so a missing path fails instead of leaving an empty file
// behind.
HANDLE Open(const std::u16string& path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Files, ReadWriteAtAnOffsetAndAppendAgain) {
    ASSERT_TRUE(WriteNew(data_ + u"/j", "line one\nline two\n"));
    HANDLE file = Open(data_ + u"/j");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LONG high = 0;
    // Two lines of 9 bytes each make 18, the offset at which the next write appends.
    EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_END), 18u);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "three\n", 6, &done, nullptr));
    EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
    EXPECT_TRUE(WriteFile(file, "1", 1, &done, nullptr));
    high = 0;
    // The last write left the position at 6; without this move "four" would overwrite the first
    // line.
    SetFilePointer(file, 0, &high, FILE_END);
    EXPECT_TRUE(WriteFile(file, "four\n", 5, &done, nullptr));
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[64] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "line 1ne\nline two\nthree\nfour\n");
    // Reading at the end succeeds with a count of 0, so a reading loop must stop on the count and
    // not on the result.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u) << "the end of the file";
    BY_HANDLE_FILE_INFORMATION info = {};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    // 18 bytes at the start, 6 for "three" and 5 for "four"; the byte replaced at offset 5 adds
    // nothing.
    EXPECT_EQ(info.nFileSizeLow, 29u);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    // The link is made while the file is open, so the count must be read afresh on each call.
    fs::create_hard_link(host_ / "j", host_ / "k");
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nNumberOfLinks, 2u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Open(data_ + u"/missing"), INVALID_HANDLE_VALUE);
    // A missing file gives this code on opening, while DeleteFileW above gives
    // ERROR_FILE_NOT_FOUND for one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// Only regular files open, never through a link at the last step, and a FIFO without waiting for its writer.
TEST_F(Files, OnlyRegularFilesOpen) {
    fs::create_directories(host_ / "folder");
    ASSERT_EQ(mkfifo((host_ / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(WriteNew(data_ + u"/real", "x"));
    fs::create_symlink(host_ / "real", host_ / "link");
    // Both directions are tried because a blocking open of a FIFO waits for its other end either
    // way; such an open would hang the test here. The link's target exists, so it is refused for
    // being a link.
    for (const char16_t* name : {u"/folder", u"/fifo", u"/link"}) {
        EXPECT_EQ(Open(data_ + name, GENERIC_READ), INVALID_HANDLE_VALUE) << fs::path(std::u16string(name));
        EXPECT_EQ(Open(data_ + name, GENERIC_WRITE), INVALID_HANDLE_VALUE) << fs::path(std::u16string(name));
    }
    EXPECT_EQ(GetFileAttributesW((data_ + u"/folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW((data_ + u"/link").c_str()), FILE_ATTRIBUTE_NORMAL) << "followed";
    EXPECT_EQ(GetFileAttributesW((data_ + u"/none").c_str()), INVALID_FILE_ATTRIBUTES);
    // Refused opens must not leave an entry in the handle table either.
    EXPECT_EQ(plat::FileHandleCount(), 0u);
}

// A lock is held by one open file at a time, here as between two programs, and goes with its handle.
TEST_F(Files, ALockIsHeldByOneOpenFileUntilItCloses) {
    ASSERT_TRUE(WriteNew(data_ + u"/locked", "x"));
    HANDLE first = Open(data_ + u"/locked");
    // Both handles must be open at once, although Open passes a share mode of 0.
    HANDLE second = Open(data_ + u"/locked", GENERIC_READ);
    OVERLAPPED whole = {};
    // Without LOCKFILE_FAIL_IMMEDIATELY the second request could wait for a lock that this same
    // thread holds.
    const DWORD now = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    EXPECT_TRUE(LockFileEx(first, now, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole));
    EXPECT_FALSE(LockFileEx(second, now, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    CloseHandle(first);
    EXPECT_TRUE(LockFileEx(second, now, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole));
    CloseHandle(second);
}

TEST_F(Files, ListingMatchesThePattern) {
    // `.writing` shows that * also matches nothing, and `writing` lacks the dot and stays out.
    // Names with a leading dot are listed, unlike in a shell.
    for (const char* name : {".a.writing", ".writing", "b.writing", "c.csv", "writing"}) std::ofstream(host_ / name);
    fs::create_directories(host_ / ".d.writing");
    std::vector<std::string> names;
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((data_ + u"/*.writing").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        names.push_back(fs::path(std::u16string(found.cFileName)).string() +
                        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ""));
    } while (FindNextFileW(find, &found));
    // Read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    // A folder is listed in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".a.writing", ".d.writing/", ".writing", "b.writing"}));
    EXPECT_EQ(FindFirstFileW((data_ + u"/*.none").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW((data_ + u"/gone/*").c_str(), &found), INVALID_HANDLE_VALUE);
}

TEST(StandardError, TakesWrites) {
    testing::internal::CaptureStderr();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(GetStdHandle(STD_ERROR_HANDLE), "said\n", 5, &written, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "said\n");
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(GetStdHandle(0), INVALID_HANDLE_VALUE);
}

// A data folder that cannot be used gives its reason, and as much of its name as fits.
TEST(DataFolder, SaysWhyItCannotBeUsed) {
    // Copied into a string at once, because the setenv calls below may invalidate the pointer
    // getenv returned.
    const std::string base = std::getenv("XDG_DATA_HOME");
    struct Case {
        std::string home;
        DWORD error;
    } cases[] = {
        {base + "/a/../b", ERROR_INVALID_NAME},
        {base + "/./b", ERROR_INVALID_NAME},
        {base + "/" + std::string(300, 'x'), ERROR_FILENAME_EXCED_RANGE},
        {base + "/file", ERROR_DIRECTORY},
    };
    // A regular file stands where a folder is needed, so nothing can be made beneath it; it must
    // exist before the loop.
    std::ofstream(base + "/file") << "x";
    for (const Case& c : cases) {
        setenv("XDG_DATA_HOME", c.home.c_str(), 1);
        WCHAR path[MAX_PATH] = {};
        EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE)) << c.home;
        EXPECT_EQ(GetLastError(), c.error) << c.home;
        // The buffer is filled even on failure, cut to MAX_PATH - 1 units to leave room for the
        // terminator. The name of 300 letters is the case that gets cut.
        std::u16string expected = Wide((c.home + "/pendrall").substr(0, MAX_PATH - 1));
        EXPECT_EQ(std::u16string(path), expected);
    }
    setenv("XDG_DATA_HOME", (base + "/trailing/").c_str(), 1);
    WCHAR path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE)) << "a trailing slash is fine";
    // Puts the variable back for later tests, whose fixture reads it. The checks above are EXPECT
    // and not ASSERT, so a failed one still reaches this line.
    setenv("XDG_DATA_HOME", base.c_str(), 1);
}

TEST(LocalTime, GivesAPlausibleDate) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    // The clock is the real one, so only bounds can be checked; a machine set to an earlier year
    // fails here.
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMilliseconds, 999);
}

}  // namespace
