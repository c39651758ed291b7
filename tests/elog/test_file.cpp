/*
 * Writes numbered lines through the size-limited log file, then checks on disk which files exist
 * and which lines each one holds. Table cases run init, writes and deinit in one process and
 * compare the folder with expected names and line ranges; refused inits must leave the folder
 * empty. The last test forks two writers onto one log and counts the lines afterwards. The calls
 * take no handle, so an init, its writes and its deinit belong together in that order.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "elog.h"
#include "elog_test_util.h"

namespace {

using elogtest::TempDir;

// Line n of length len, newline included.
std::string numberedLine(int n, size_t len) {
    // The head takes 7 characters for n up to 99999, so len must be at least 8 to keep the number
    // whole. Length 100 gives 7 + 92 x + newline.
    char head[16];
    snprintf(head, sizeof(head), "n%05d ", n);
    std::string line = head;
    line.resize(len - 1, 'x');
    return line + "\n";
}

// max_rotate counts the live log too: 3 means the log, .0 and .1. Lines outside the listed ranges
// must be gone.
struct RotationCase {
    const char* name;
    uint32_t max_size;
    uint32_t max_rotate;
    int lines;
    size_t line_len;
    // file name suffix ("" for the log itself) -> first and last line number
    std::map<std::string, std::pair<int, int>> files;
};

class FileRotation : public ::testing::TestWithParam<RotationCase> {
protected:
    // Closes the log even when an ASSERT leaves the body early; after a full run it is a second
    // deinit.
    void TearDown() override { elog_file_deinit(); }
    TempDir dir_;
};

TEST_P(FileRotation, KeepsNewestLinesWholeInAtMostMaxRotateFiles) {
    const RotationCase& c = GetParam();
    const std::string log = dir_.file("movarc.log");
    ASSERT_EQ(elog_file_init(log.c_str(), c.max_size, c.max_rotate), ELOG_NO_ERR);
    for (int n = 0; n < c.lines; ++n) {
        std::string line = numberedLine(n, c.line_len);
        elog_file_write(line.data(), line.size());
    }
    elog_file_deinit();

    std::set<std::string> expected_names;
    for (const auto& f : c.files) expected_names.insert("movarc.log" + f.first);
    EXPECT_EQ(dir_.entries(), expected_names);
    for (const auto& f : c.files) {
        std::string path = log + f.first;
        std::vector<std::string> want;
        for (int n = f.second.first; n <= f.second.second; ++n) {
            std::string line = numberedLine(n, c.line_len);
            want.push_back(line.substr(0, line.size() - 1));
        }
        EXPECT_EQ(elogtest::readLines(path), want) << path;
        if (c.line_len <= c.max_size) {
            EXPECT_LE(elogtest::fileSize(path), c.max_size) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileRotation,
    ::testing::Values(
        // 10 lines fill a file exactly; the 11th would overfill it and rotates first
        RotationCase{"ThreeFiles", 1000, 3, 100, 100, {{"", {90, 99}}, {".0", {80, 89}}, {".1", {70, 79}}}},
        RotationCase{"TwoFilesOneSpare", 1050, 2, 25, 100, {{"", {20, 24}}, {".0", {10, 19}}}},
        RotationCase{"OneFileStartsAfresh", 1000, 1, 25, 100, {{"", {20, 24}}}},
        RotationCase{"BelowLimitNoRotation", 1000, 2, 10, 100, {{"", {0, 9}}}},
        // a line longer than the limit is kept whole, alone in its file
        RotationCase{"LineAboveLimit", 50, 2, 3, 100, {{"", {2, 2}}, {".0", {1, 1}}}}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

struct BadInitCase {
    const char* name;
    bool null_name;
    const char* file;  // relative to the temp folder; "" passes an empty name
    uint32_t max_size;
    uint32_t max_rotate;
};

class FileBadInit : public ::testing::TestWithParam<BadInitCase> {
protected:
    TempDir dir_;
};

TEST_P(FileBadInit, RefusedAndNothingWritten) {
    const BadInitCase& c = GetParam();
    std::string path = *c.file ? dir_.file(c.file) : "";
    EXPECT_EQ(elog_file_init(c.null_name ? nullptr : path.c_str(), c.max_size, c.max_rotate),
              ELOG_FILE_ERR);
    // A write after a refused init must be harmless and must not create the file late.
    elog_file_write("line\n", 5);
    elog_file_deinit();
    EXPECT_TRUE(dir_.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileBadInit,
                         ::testing::Values(BadInitCase{"NullName", true, "a.log", 100, 2},
                                           BadInitCase{"EmptyName", false, "", 100, 2},
                                           BadInitCase{"ZeroSize", false, "a.log", 0, 2},
                                           BadInitCase{"ZeroRotate", false, "a.log", 100, 0},
                                           BadInitCase{"MissingFolder", false, "no/a.log", 100, 2}),
                         [](const ::testing::TestParamInfo<BadInitCase>& info) {
                             return info.param.name;
                         });

// Two processes append to one log with frequent rotations: no line may be
// split, lost or pushed into a rotated file past the limit.
TEST(FileProcesses, SharedLogRotatesUnderTheFolderLock) {
    TempDir dir;
    const std::string log = dir.file("movarc.log");
    const uint32_t kMax = 4096;
    const int kLines = 400;
    // Each line is at most 79 bytes, so the 800 lines total at most 63200. A rotated file holds
    // over 4096 - 79 = 4017 bytes, so 16 files are enough and rotation never drops a line.
    const int kRotate = 100;  // enough files to keep every line
    auto line = [](int child, int n) {
        char buf[80];
        snprintf(buf, sizeof(buf), "c%d n%05d ................................................\n",
                 child, n);
        return std::string(buf);
    };
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child opens the log itself after the fork. It leaves by _exit, which skips the
        // TempDir destructor and the inherited stdio buffers, so the folder stays for the parent.
        if (pid == 0) {
            if (elog_file_init(log.c_str(), kMax, kRotate) != ELOG_NO_ERR) _exit(2);
            for (int n = 0; n < kLines; ++n) {
                std::string l = line(child, n);
                elog_file_write(l.data(), l.size());
            }
            elog_file_deinit();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::map<std::string, int> seen;
    const long line_len = static_cast<long>(line(0, 0).size());
    for (const std::string& name : dir.entries()) {
        EXPECT_LE(elogtest::fileSize(dir.file(name)), kMax) << name;
        // only a full file is rotated; a writer left on a rotated copy would
        // rotate the other's fresh file
        if (name != "movarc.log") {
            // A size above kMax - line_len means one more line would not have fitted; all lines
            // have the same length.
            EXPECT_GT(elogtest::fileSize(dir.file(name)), kMax - line_len) << name;
        }
        for (const std::string& l : elogtest::readLines(dir.file(name))) ++seen[l + "\n"];
    }
    // The number of distinct lines is checked before the loop, because seen[...] inserts a missing
    // key with count 0. Split lines would show up here as extra keys.
    EXPECT_EQ(seen.size(), 2u * kLines);
    for (int child = 0; child < 2; ++child) {
        for (int n = 0; n < kLines; ++n) EXPECT_EQ(seen[line(child, n)], 1) << line(child, n);
    }
}

}  // namespace
