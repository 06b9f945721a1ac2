// SPDX-License-Identifier: MIT
// Writing files through the platform: the program's data folder, folders, files created new or replaced,
// moves that never replace unless asked, and which paths are taken.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "kernel/file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each byte becomes one UTF-16 unit, which is right for ASCII text only. Paths outside ASCII would
// not survive it.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Reads through the standard library, not the platform, so a mistake in the platform's writing
// cannot hide itself. A file that cannot be opened gives an empty string.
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
    // The steps run in order and stop at the first failure. A write that reports fewer bytes than
    // asked counts as a failure.
    bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() &&
              FlushFileBuffers(file);
    // CloseHandle stands first so that the file is closed even when writing failed; the other way
    // round the handle would stay open.
    return CloseHandle(file) && ok;
}

// Holds the data folder twice: `data_` as the platform names it and `host_` as the host's file
// system sees it. The fixture removes no files, so a test that uses CREATE_NEW needs names no
// other test leaves behind.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        WCHAR path[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE));
        data_ = std::u16string(path);
        // XDG_DATA_HOME must be set before the tests run, since the result of getenv goes straight
        // into a path.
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
    // CreateFileW reports an existing file with a different code than MoveFileExW and
    // CreateDirectoryW do below, so the codes cannot be exchanged.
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
    // A refused move must leave both files as they were, the source included.
    EXPECT_EQ(Read(host_ / "a"), "a");
    EXPECT_EQ(Read(host_ / "b"), "b");
    EXPECT_TRUE(MoveFileExW((data_ + u"/a").c_str(), (data_ + u"/c").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(fs::exists(host_ / "a"));
    EXPECT_EQ(Read(host_ / "c"), "a");
    // The file now called c still holds "a", so b reads "a" once it has been replaced.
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
    // The path starts inside the data folder but climbs out with "..", so it is refused although
    // it is absolute.
    EXPECT_EQ(CreateFileW((data_ + u"/../x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    std::string host;
    ASSERT_TRUE(plat::FileHostPath(u"\\windows\\x.wav", &host));
    // A path that starts with a backslash is placed under a "device" folder within the data
    // folder, with its separators turned into the host's.
    EXPECT_EQ(host, (host_ / "device" / "windows" / "x.wav").string());
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(0x1234), "x", 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(LocalTime, GivesAPlausibleDate) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    // The real clock is read, so the test checks ranges instead of a fixed date.
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LE(now.wHour, 23);
    EXPECT_LE(now.wMilliseconds, 999);
}

}  // namespace
