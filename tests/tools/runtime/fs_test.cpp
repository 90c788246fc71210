/*
 * Tests the file-system helpers that work on path buckets: joining and splitting paths, resolving
 * them, reading type, size, time and mode, creating and removing directory trees, copying,
 * renaming, iterating directories and opening read and write streams. Path wraps a bucket set
 * through fs_init and releases it at scope exit. Tests that touch the disk mostly work in a
 * TempDir; one that changes the working directory runs in a child through EXPECT_EXIT. Failures
 * return -1 or null, with errno checked where it matters, and several tests check that a failure
 * leaves files and descriptors as they were.
 */
#include "runtime/fs.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A path bucket that releases itself.
struct Path {
  // fs_init with a null text gives an empty path, which the join cases treat like "".
  bucket_t b;
  explicit Path(const char* text = nullptr) { fs_init(&b, text); }
  explicit Path(const std::string& text) : Path(text.c_str()) {}
  ~Path() { bucket_release(&b); }
  std::string text() { return bucket_cstring(&b); }
};

// stat follows links, so a link to a directory counts as one; exists uses lstat, so it sees the
// link itself.
bool is_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A name starting with '/' or '\\' replaces the path, an empty or null base yields the name alone,
// an empty or null name leaves the path, a trailing '/' on the base is not doubled, and "..",
// doubled and trailing separators pass through unchanged.
TEST(FsPaths, JoinRules) {
  struct Case {
    const char* path;
    const char* name;
    const char* expected;
  } cases[] = {
      {"out", "a/b", "out/a/b"},   {"out/", "a", "out/a"},       {"", "a", "a"},
      {nullptr, "a", "a"},         {"out", "/etc/x", "/etc/x"},  {"out", "\\x", "\\x"},
      {"out", "", "out"},          {"out", nullptr, "out"},      {"out", "../x", "out/../x"},
      {"out", "a//b/", "out/a//b/"},
  };
  for (const Case& c : cases) {
    Path path(c.path);
    EXPECT_EQ(fs_join(&path.b, c.name), 0);
    EXPECT_EQ(path.text(), c.expected) << (c.path ? c.path : "(null)") << " + "
                                       << (c.name ? c.name : "(null)");
  }
}

TEST(FsPaths, JoinvAndJoinExt) {
  Path path("out");
  // The empty component adds no separator, giving "out/a/b" rather than "out/a//b".
  EXPECT_EQ(fs_joinv(&path.b, "a", "", "b", (char*)nullptr), 0);
  EXPECT_EQ(path.text(), "out/a/b");

  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"b", "a/b.json"}, {"", "a.json"}, {nullptr, "a.json"}};
  // With an empty or null name, the extension goes straight onto the path: "a" becomes "a.json".
  for (const Case& c : cases) {
    Path ext("a");
    EXPECT_EQ(fs_join_ext(&ext.b, c.name, ".json"), 0);
    EXPECT_EQ(ext.text(), c.expected);
  }
}

TEST(FsPaths, DirnameAndBasename) {
  struct Case {
    const char* path;
    const char* dirname;
    const char* basename;
  } cases[] = {
      {"", ".", ""},        {"/", "/", ""},        {"a", ".", ""},        {"abc", ".", ""},
      {"a/b/", "a/b", ""},  {"/a", "/", "a"},      {"/a/b", "/a", "b"},   {"a/b", "a", "b"},
      {"a/", "a", ""},
  };
  // out already holds text, so each call must replace it; a path without '/' has dirname ".", and
  // a trailing '/' leaves the dirname as the path without it.
  for (const Case& c : cases) {
    Path path(c.path);
    Path out("previous content, released first");
    EXPECT_EQ(fs_dirname(&path.b, &out.b), 0);
    EXPECT_EQ(out.text(), c.dirname) << c.path;
    EXPECT_EQ(fs_basename(&path.b, &out.b), 0);
    EXPECT_EQ(out.text(), c.basename) << c.path;
  }
  Path same("x/y/z");  // out may be the path itself
  fs_dirname(&same.b, &same.b);
  EXPECT_EQ(same.text(), "x/y");
  fs_basename(&same.b, &same.b);
  EXPECT_EQ(same.text(), "y");
}

TEST(FsPaths, RealpathResolvesOrLeavesThePath) {
  TempDir dir;
  Path base(dir.path());
  // The expected result is built from the resolved temp directory, since its own path may contain
  // links; "x/../y/." then collapses to that base plus "/y".
  ASSERT_EQ(fs_realpath(&base.b), 0);
  mkdir(dir.file("x").c_str(), 0777);
  mkdir(dir.file("y").c_str(), 0777);
  Path path(dir.path() + "/x/../y/.");
  EXPECT_EQ(fs_realpath(&path.b), 0);
  EXPECT_EQ(path.text(), base.text() + "/y");

  Path missing(dir.path() + "/none/../y");
  // "none" does not exist, so resolving fails and the path keeps its text.
  EXPECT_EQ(fs_realpath(&missing.b), -1);
  EXPECT_EQ(missing.text(), dir.path() + "/none/../y");
}

TEST(FsFiles, TypeSizeAndTimes) {
  TempDir dir;
  write_file(dir.file("f"), "12345");
  mkdir(dir.file("d").c_str(), 0777);
  symlink("f", dir.file("link").c_str());
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir.file("s");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  // The socket path plus its NUL must fit in sun_path; binding creates the socket file that
  // fs_type is checked against.
  memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    int type;
  } cases[] = {{dir.file("missing"), 0}, {"/dev/null", 1}, {dir.file("f"), 2},
               {dir.file("link"), 2},    {dir.file("d"), 3}, {socket_path, 4}};
  for (const Case& c : cases) {
    Path path(c.path);
    EXPECT_EQ(fs_type(&path.b), c.type) << c.path;
    EXPECT_EQ(fs_exists(&path.b), c.type == 0 ? 0 : 1) << c.path;
  }
  close(listener);

  Path file(dir.file("f"));
  Path missing(dir.file("missing"));
  EXPECT_EQ(fs_size(&file.b), 5u);
  // A missing file reads as size 0 but mtime -1, and setting its mtime fails.
  EXPECT_EQ(fs_size(&missing.b), 0u);
  EXPECT_EQ(fs_set_mtime(&file.b, 1000000000), 0);
  EXPECT_EQ(fs_get_mtime(&file.b), 1000000000);
  EXPECT_EQ(fs_get_mtime(&missing.b), -1);
  EXPECT_EQ(fs_set_mtime(&missing.b, 1), -1);
  EXPECT_EQ(fs_set_mode(&file.b, 0640), 0);
  struct stat info;
  stat(dir.file("f").c_str(), &info);
  // The 07777 mask keeps the permission and special bits, dropping the file-type bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(FsFiles, MkdirRecursiveCreatesEachMissingLevel) {
  TempDir dir;
  Path fresh(dir.file("x/y/z"));
  EXPECT_EQ(fs_mkdir_recursive(&fresh.b), 0);
  EXPECT_TRUE(is_directory(dir.file("x/y/z")));

  Path through_existing(dir.file("x/q/r"));
  EXPECT_EQ(fs_mkdir_recursive(&through_existing.b), 0);
  EXPECT_TRUE(is_directory(dir.file("x/q/r")));

  // Doubled and trailing separators name the same directories.
  Path odd(dir.file("m//n/"));
  EXPECT_EQ(fs_mkdir_recursive(&odd.b), 0);
  EXPECT_TRUE(is_directory(dir.file("m/n")));

  write_file(dir.file("file"), "x");
  Path existing_file(dir.file("file"));
  // An existing file at the target counts as success and is left with its content.
  EXPECT_EQ(fs_mkdir_recursive(&existing_file.b), 0);
  EXPECT_EQ(read_file(dir.file("file")), "x");

  Path mkdir_existing(dir.file("x"));
  // Plain fs_mkdir on an existing directory fails with EEXIST, unlike the recursive form.
  EXPECT_EQ(fs_mkdir(&mkdir_existing.b), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST(FsFiles, MkdirRecursiveFailsThroughAFile) {
  TempDir dir;
  write_file(dir.file("file"), "x");
  Path below_file(dir.file("file/a/b"));
  // errno is cleared so the ENOTDIR seen comes from this call.
  errno = 0;
  EXPECT_EQ(fs_mkdir_recursive(&below_file.b), -1);
  EXPECT_EQ(errno, ENOTDIR);

  // Thousands of components neither recurse nor loop.
  std::string name = dir.file("file");
  // 5000 "/d" components below a regular file must fail with -1 and leave the file's content as it
  // was.
  for (int i = 0; i < 5000; ++i) name += "/d";
  Path deep(name);
  EXPECT_EQ(fs_mkdir_recursive(&deep.b), -1);
  EXPECT_EQ(read_file(dir.file("file")), "x");
}

TEST(FsFiles, MkdirRecursiveEndsInADeletedWorkingDirectory) {
  // In a child: the working directory must not change for the rest of the tests.
  EXPECT_EXIT(
      {
        char pattern[] = "/tmp/stack-test-cwd-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0 || rmdir(pattern) != 0) _exit(2);
        Path relative("x/y");
        _exit(fs_mkdir_recursive(&relative.b) == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FsFiles, TouchPathCreatesParentsAndTruncates) {
  TempDir dir;
  Path path(dir.file("out/a/b.txt"));
  // The missing "out/a" directories are created, and the file comes out empty.
  EXPECT_EQ(fs_touch_path(&path.b), 0);
  EXPECT_TRUE(is_directory(dir.file("out/a")));
  EXPECT_EQ(read_file(dir.file("out/a/b.txt")), "");

  write_file(dir.file("out/a/b.txt"), "old content");
  EXPECT_EQ(fs_touch_path(&path.b), 0);
  EXPECT_EQ(read_file(dir.file("out/a/b.txt")), "");

  Path below_file(dir.file("out/a/b.txt/c"));
  EXPECT_EQ(fs_touch_path(&below_file.b), -1);
  Path directory(dir.file("out"));
  // The target is a directory, so opening it as a file fails.
  EXPECT_EQ(fs_touch(&directory.b), -1);  // EISDIR
}

TEST(FsFiles, RemoveRecursiveRemovesTheTreeButNotLinkTargets) {
  TempDir dir;
  mkdir(dir.file("keep").c_str(), 0777);
  write_file(dir.file("keep/precious"), "p");
  mkdir(dir.file("tree").c_str(), 0777);
  mkdir(dir.file("tree/a").c_str(), 0777);
  mkdir(dir.file("tree/a/b").c_str(), 0777);
  write_file(dir.file("tree/a/b/f"), "1");
  write_file(dir.file("tree/.hidden"), "2");
  // The link inside the tree points at "keep"; removal must delete the link, not what it points
  // to.
  symlink(dir.file("keep").c_str(), dir.file("tree/a/link").c_str());

  Path tree(dir.file("tree"));
  EXPECT_EQ(fs_remove_recursive(&tree.b), 0);
  EXPECT_FALSE(exists(dir.file("tree")));
  EXPECT_EQ(read_file(dir.file("keep/precious")), "p");
  // The tree is gone, so a second removal fails.
  EXPECT_EQ(fs_remove_recursive(&tree.b), -1);

  Path file(dir.file("keep/precious"));
  EXPECT_EQ(fs_remove(&file.b), 0);
  Path from(dir.file("keep"));
  Path to(dir.file("moved"));
  EXPECT_EQ(fs_rename(&from.b, &to.b), 0);
  EXPECT_TRUE(is_directory(dir.file("moved")));
  // "keep" has been moved away, so renaming it again fails.
  EXPECT_EQ(fs_rename(&from.b, &to.b), -1);
}

TEST(FsFiles, FcopyCopiesWholeFilesAndKeepsTheDestinationOnABadSource) {
  TempDir dir;
  std::string content;
  // i * 7 wraps when cast to char, so the 3000 bytes cover many byte values, zero included.
  for (int i = 0; i < 3000; ++i) content += static_cast<char>(i * 7);
  write_file(dir.file("source"), content);
  Path source(dir.file("source"));
  Path destination(dir.file("copy"));
  EXPECT_EQ(fs_fcopy(&destination.b, &source.b), 0);
  EXPECT_EQ(read_file(dir.file("copy")), content);

  write_file(dir.file("empty"), "");
  Path empty(dir.file("empty"));
  EXPECT_EQ(fs_fcopy(&destination.b, &empty.b), 0);
  EXPECT_EQ(read_file(dir.file("copy")), "");

  write_file(dir.file("copy"), "kept");
  Path missing(dir.file("missing"));
  // The source is missing, so the copy fails and the destination keeps "kept".
  EXPECT_EQ(fs_fcopy(&destination.b, &missing.b), -1);
  EXPECT_EQ(read_file(dir.file("copy")), "kept");

  Path directory(dir.path());  // reading a directory fails
  EXPECT_EQ(fs_fcopy(&destination.b, &directory.b), -1);
  Path nowhere(dir.file("no/such/dir"));
  EXPECT_EQ(fs_fcopy(&nowhere.b, &source.b), -1);
  Path full("/dev/full");
  // /dev/full opens but fails writes, so the copy reports -1.
  EXPECT_EQ(fs_fcopy(&full.b, &source.b), -1);
}

TEST(FsFiles, DirectoryIterationSkipsDotNames) {
  TempDir dir;
  write_file(dir.file(".hidden"), "");
  write_file(dir.file("a"), "");
  mkdir(dir.file("b").c_str(), 0777);
  Path path(dir.path());
  fs_iter_t iterator;
  ASSERT_EQ(fs_dir_open(&path.b, &iterator), 0);
  std::vector<std::string> names;
  std::vector<std::string> paths;
  // fs_dir_read gives 1 for each entry other than dot names and 0 at the end; entry order is not
  // fixed, hence the sorting below.
  while (fs_dir_read(&iterator) == 1) {
    names.push_back(fs_iter_name(&iterator));
    Path entry;
    EXPECT_EQ(fs_iter_path(&entry.b, &iterator), 0);
    paths.push_back(entry.text());
  }
  // Once at the end, further reads stay 0 and the name is null.
  EXPECT_EQ(fs_dir_read(&iterator), 0);
  EXPECT_EQ(fs_iter_name(&iterator), nullptr);
  std::sort(names.begin(), names.end());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(paths, (std::vector<std::string>{dir.file("a"), dir.file("b")}));

  Path file(dir.file("a"));
  // Opening a regular file as a directory fails, and reading that iterator then gives 0.
  EXPECT_EQ(fs_dir_open(&file.b, &iterator), -1);
  EXPECT_EQ(fs_dir_read(&iterator), 0);
}

TEST(FsStreams, FileReadsEndShortAndSeek) {
  TempDir dir;
  std::string content;
  // Byte i holds i, so every value read below names its own offset.
  for (int i = 0; i < 100; ++i) content += static_cast<char>(i);
  write_file(dir.file("f"), content);
  Path path(dir.file("f"));
  istream_t* in = fs_open_read(&path.b);
  ASSERT_NE(in, nullptr);
  unsigned char buffer[64];
  EXPECT_EQ(istream_read_len(in, buffer, 64), 64u);
  EXPECT_EQ(istream_read_len(in, buffer, 64), 36u);  // short at the end
  EXPECT_EQ(buffer[35], 99);
  EXPECT_EQ(istream_read_len(in, buffer, 64), 0u);

  // Whence 2 counts from the end: 100 - 16 = 84; after that read the position is 85, and whence 1
  // with -11 gives 74; whence 0 with 3 gives byte 3.
  EXPECT_EQ(istream_seek_pos(in, 2, -16), 0);
  EXPECT_EQ(istream_read_len(in, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 84);
  EXPECT_EQ(istream_seek_pos(in, 1, -11), 0);
  EXPECT_EQ(istream_read_len(in, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 74);
  EXPECT_EQ(istream_seek_pos(in, 0, 3), 0);
  EXPECT_EQ(istream_read_len(in, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(istream_seek_pos(in, 7, 0), 7);
  // A position before the start is refused and does not move the stream.
  EXPECT_NE(istream_seek_pos(in, 0, -1), 0);
  // The descriptor reads at an offset of its own without moving the stream.
  EXPECT_EQ(pread(fs_file_descriptor(in), buffer, 2, 50), 2);
  // pread at 50 gives bytes 50 and 51, while the stream, left after byte 3, still yields 4 next.
  EXPECT_EQ(buffer[1], 51);
  EXPECT_EQ(istream_read_len(in, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], 4);
  istream_destroy(in);
  // A null stream has no descriptor and gives -1.
  EXPECT_EQ(fs_file_descriptor(nullptr), -1);

  Path missing(dir.file("missing"));
  EXPECT_EQ(fs_open_read(&missing.b), nullptr);
}

// A file to be read at chosen offsets: what cannot be is refused with no descriptor left behind,
// and what is opened reads blocking, as fs_open_read's files do.
TEST(FsStreams, ReadFileRefusesWhatCannotBeReadAtAnOffset) {
  TempDir dir;
  write_file(dir.file("f"), "12345");
  symlink("f", dir.file("link").c_str());
  mkdir(dir.file("d").c_str(), 0777);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // Held open for reading and writing, so that a regression does not hang the test; the process
  // tests show that a FIFO without a writer is refused at once, too.
  int fifo_holder = open(dir.file("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo_holder, 0);
  ASSERT_EQ(write(fifo_holder, "12345", 5), 5);
  symlink("fifo", dir.file("fifo-link").c_str());

  struct Case {
    std::string path;
    int error;  // 0: opened
  } cases[] = {{dir.file("f"), 0},          {dir.file("link"), 0},         {"/dev/null", 0},
               {dir.file("d"), EISDIR},     {dir.file("fifo"), ESPIPE},    {dir.file("fifo-link"), ESPIPE},
               {dir.file("missing"), ENOENT}};
  for (const Case& c : cases) {
    // dup(0) returns the lowest free descriptor; after a refused open the same number must still
    // be free, so the refusal left no descriptor open.
    int next_free = dup(0);
    close(next_free);
    Path path(c.path);
    errno = 0;
    istream_t* in = fs_open_read_file(&path.b);
    if (c.error != 0) {
      EXPECT_EQ(in, nullptr) << c.path;
      EXPECT_EQ(errno, c.error) << c.path;
      int now_free = dup(0);
      close(now_free);
      EXPECT_EQ(now_free, next_free) << c.path;
      continue;
    }
    ASSERT_NE(in, nullptr) << c.path;
    // The descriptor must be blocking, as fs_open_read's are.
    EXPECT_EQ(fcntl(fs_file_descriptor(in), F_GETFL) & O_NONBLOCK, 0) << c.path;
    unsigned char buffer[8];
    if (c.path != "/dev/null") {
      // From offset 2 of "12345" three bytes remain; /dev/null has none, so it skips the read.
      EXPECT_EQ(istream_seek_pos(in, 0, 2), 0);
      EXPECT_EQ(istream_read_len(in, buffer, 8), 3u) << c.path;
    }
    istream_destroy(in);
  }
  close(fifo_holder);
}

TEST(FsStreams, FileWriteReportsCompletionOnDestroy) {
  TempDir dir;
  Path path(dir.file("out"));
  ostream_t* out = fs_open_write(&path.b);
  ASSERT_NE(out, nullptr);
  // Both writes report the full count, and destroy gives 0 once the file is complete.
  EXPECT_EQ(ostream_write_len(out, "abc", 3), 3u);
  EXPECT_EQ(ostream_write_string(out, "def"), 3u);
  EXPECT_EQ(ostream_destroy(out), 0);
  EXPECT_EQ(read_file(dir.file("out")), "abcdef");

  // A short file must not pass for a complete one: the failure shows at the latest on destroy.
  Path full("/dev/full");
  out = fs_open_write(&full.b);
  ASSERT_NE(out, nullptr);
  // The result is ignored; with so few bytes the failure is expected at destroy at the latest.
  ostream_write_len(out, "abc", 3);
  EXPECT_EQ(ostream_destroy(out), -1);

  out = fs_open_write(&full.b);
  ASSERT_NE(out, nullptr);
  std::string large(100000, 'x');
  // With 100000 bytes the write itself already reports fewer than asked, and destroy still gives
  // -1.
  EXPECT_LT(ostream_write_len(out, large.data(), large.size()), large.size());
  EXPECT_EQ(ostream_destroy(out), -1);

  Path nowhere(dir.file("no/such/file"));
  // The open fails because "no" is missing, and it creates no directories on the way.
  EXPECT_EQ(fs_open_write(&nowhere.b), nullptr);
  EXPECT_FALSE(exists(dir.file("no")));
}

}  // namespace
