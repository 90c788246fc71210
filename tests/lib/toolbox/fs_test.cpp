/*
 * Tests the path and filesystem helpers in toolbox/fs.h: `fs::path_t` text editing, queries and
 * file opening, recursive directory creation, `fs::iterator_t` walks, removal, links, touch, times
 * and modes. Text tests build paths from literals. Filesystem tests run in a fresh `TempDir` whose
 * resolved name the `FsTest` fixture keeps in `root_`, so expected paths and error messages match
 * what the code reports. Failures are checked through `error_text`, which requires an `Error` of
 * type `io_failure` and compares its exact message.
 */
#include "toolbox/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "support/subprocess.h"
#include "toolbox/basic_types.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Runs `body` and returns the message of the `Error` it throws, checking that the error type is
// `io_failure`. If nothing is thrown, it records a non-fatal failure and returns an empty string,
// so the caller's comparison against an expected message fails as well.
template <typename Body>
std::string error_text(Body body) {
  try {
    body();
  } catch (Error& error) {
    EXPECT_EQ(error.type, Error::io_failure);
    return error.message;
  }
  ADD_FAILURE() << "no Error thrown";
  return "";
}

// Checks with `stat` directly rather than the code under test, so results never depend on `fs`.
// `stat` follows links, and any failure counts as not a directory.
bool is_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- path text

TEST(PathTextTest, Join) {
  // The rows show a single '/' added only when the path does not already end with one, so "a//"
  // keeps both. An absolute name replaces the path, an empty or null name leaves it unchanged, an
  // empty path yields just the name, and a trailing '/' on the name is kept.
  struct {
    const char* path;
    const char* name;
    const char* expected;
  } cases[] = {
      {"a", "b", "a/b"},   {"a/", "b", "a/b"}, {"", "b", "b"},       {"a", "/x", "/x"},
      {"a", "", "a"},      {"a", nullptr, "a"}, {"/", "b", "/b"},    {"a//", "b", "a//b"},
      {"a", "b/", "a/b/"}, {"", "", ""},
  };
  for (const auto& c : cases) {
    fs::path_t path(c.path);
    // `join` returns the same object, which allows chaining as with `join_ext` below.
    EXPECT_EQ(&path.join(c.name), &path);
    EXPECT_STREQ(path.cstring(), c.expected) << c.path << " + " << (c.name ? c.name : "null");
  }
  fs::path_t path("dir");
  EXPECT_STREQ(path.join_ext("log", ".txt").cstring(), "dir/log.txt");
}

// A name taken from the path's own text: the separator must not change or move it first. Short
// texts live inside the object, long ones in a block that the separator may reallocate.
TEST(PathTextTest, JoinANameFromTheOwnText) {
  // Each offset points into the path's own buffer. Offset 4 of "abc/def" is "def", giving
  // "abc/def/def". Offset 11 of the long path starts at "/web…", which is absolute and replaces
  // the whole text. Offset 0 of an absolute path replaces the path with itself.
  struct {
    const char* path;
    size_t offset;
    const char* expected;
  } cases[] = {
      {"abc/def", 4, "abc/def/def"},
      {"abc/def", 0, "abc/def/abc/def"},
      {"/srv/stacks/web/instance/data", 16, "/srv/stacks/web/instance/data/instance/data"},
      {"/srv/stacks/web/instance/data", 0, "/srv/stacks/web/instance/data"},
      {"/srv/stacks/web/instance/data", 11, "/web/instance/data"},
  };
  for (const auto& c : cases) {
    fs::path_t path(c.path);
    EXPECT_STREQ(path.join(path.cstring() + c.offset).cstring(), c.expected) << c.path << " + " << c.offset;
  }
  fs::path_t path("/srv/stacks/web/instance/data.log");
  // The first 29 characters are "/srv/stacks/web/instance/data", so the extension passed is the
  // path's own ".log" suffix, giving "…/data.log/x.log".
  EXPECT_STREQ(path.join_ext("x", path.cstring() + 29).cstring(), "/srv/stacks/web/instance/data.log/x.log");
}

TEST(PathTextTest, DirNameAndBaseName) {
  // Only the last '/' separates: "a//b" keeps "a/" as the directory name. A name with no '/' has
  // directory ".". A trailing '/' gives an empty base name, and "/" and "//" both give "/" with an
  // empty base.
  struct {
    const char* path;
    const char* dir_name;
    const char* base_name;
  } cases[] = {
      {"", ".", ""},         {"/", "/", ""},         {"a", ".", "a"},     {"a/", "a", ""},
      {"/a/b", "/a", "b"},   {"a//b", "a/", "b"},    {"/etc", "/", "etc"}, {"a/b/", "a/b", ""},
      {"name", ".", "name"}, {"//", "/", ""},
  };
  for (const auto& c : cases) {
    fs::path_t path(c.path);
    EXPECT_STREQ(path.dir_name().cstring(), c.dir_name) << c.path;
    EXPECT_STREQ(path.base_name().cstring(), c.base_name) << c.path;
    // Neither call changes the original text; both return separate objects.
    EXPECT_STREQ(path.cstring(), c.path);
  }
}

TEST(PathTextTest, IsRoot) {
  // Only the exact text "/" counts as root; an empty path throws instead of answering false.
  EXPECT_TRUE(fs::path_t("/").is_root());
  EXPECT_FALSE(fs::path_t("//").is_root());
  EXPECT_FALSE(fs::path_t("a").is_root());
  EXPECT_EQ(error_text([] { fs::path_t("").is_root(); }), "empty string is not a path");
}

// Copy construction and assignment each get their own storage, so later joins on one object never
// show up in another.
TEST(PathTextTest, CopiesAreIndependent) {
  fs::path_t original("a");
  fs::path_t copy(original);
  copy.join("b");
  fs::path_t assigned("x");
  assigned = original;
  original.join("c");
  EXPECT_STREQ(copy.cstring(), "a/b");
  EXPECT_STREQ(assigned.cstring(), "a");
  EXPECT_STREQ(original.cstring(), "a/c");
}

// ---- questions and opening

class FsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The temporary directory may itself sit behind a link; compare with its real name.
    fs::path_t real(dir_.path().c_str());
    // Expected strings are built from this resolved name, which matches what `real_path` and the
    // error messages produce.
    root_ = real.real_path().cstring();
  }
  // `at("")` yields `root_` plus a trailing '/', which `OpenRead` uses to name the directory
  // itself.
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  fs::path_t path(const std::string& name) const { return fs::path_t(at(name).c_str()); }

  TempDir dir_;
  std::string root_;
};

TEST_F(FsTest, WhatAPathNames) {
  write_file(at("file"), "x");
  mkdir(at("dir").c_str(), 0777);
  // Link targets are relative, so they resolve against the link's own directory.
  ASSERT_EQ(symlink("dir", at("dir_link").c_str()), 0);
  ASSERT_EQ(symlink("missing", at("dangling").c_str()), 0);
  // `exists()` follows links, so a dangling link counts as missing, while `exists(true)` checks
  // the link itself. "file/sub" fails in every column because a regular file stands in the middle
  // of the path.
  struct {
    const char* name;
    bool exists;
    bool exists_no_follow;
    bool directory;
    bool regular;
  } cases[] = {
      {"file", true, true, false, true},      {"dir", true, true, true, false},
      {"dir_link", true, true, true, false},  {"dangling", false, true, false, false},
      {"missing", false, false, false, false}, {"file/sub", false, false, false, false},
  };
  for (const auto& c : cases) {
    fs::path_t p = path(c.name);
    EXPECT_EQ(p.exists(), c.exists) << c.name;
    EXPECT_EQ(p.exists(true), c.exists_no_follow) << c.name;
    EXPECT_EQ(p.is_directory(), c.directory) << c.name;
    EXPECT_EQ(p.is_regular_file(), c.regular) << c.name;
  }
}

TEST_F(FsTest, RealPathResolvesLinksAndDots) {
  mkdir(at("dir").c_str(), 0777);
  ASSERT_EQ(symlink("dir", at("link").c_str()), 0);
  // The link, the "..", the "." and the trailing '/' all resolve to the real "dir". `real_path`
  // rewrites the object in place.
  fs::path_t p = path("link/../link/./");
  EXPECT_EQ(&p.real_path(), &p);
  EXPECT_EQ(std::string(p.cstring()), at("dir"));

  fs::path_t missing = path("missing");
  EXPECT_EQ(error_text([&] { missing.real_path(); }),
            "Unable to get realpath to '" + at("missing") + "': No such file or directory");
  // After a failed resolve the original text is left untouched.
  EXPECT_EQ(std::string(missing.cstring()), at("missing"));
}

// A resolved name may be far longer than 1024 bytes.
TEST_F(FsTest, RealPathOfALongName) {
  std::string deep = root_;
  while (deep.size() < 3000) deep += "/directory_with_a_long_name";
  ASSERT_NO_THROW(fs::path_t(deep.c_str()).create_directory(true));
  // The "/." suffix makes `real_path` resolve a name about 3000 bytes long, and the result must
  // come back in full.
  fs::path_t p((deep + "/.").c_str());
  p.real_path();
  EXPECT_EQ(std::string(p.cstring()), deep);
}

TEST_F(FsTest, OpenRead) {
  write_file(at("file"), "abc");
  FILE* file = path("file").open_read();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fgetc(file), 'a');
  fclose(file);

  // A directory is refused with its own message rather than a system error text.
  EXPECT_EQ(error_text([&] { path("").open_read(); }),
            "Unable to open '" + root_ + "/' for reading: it is a directory");
  EXPECT_EQ(error_text([&] { path("missing").open_read(); }),
            "Unable to open '" + at("missing") + "' for reading: No such file or directory");
  EXPECT_EQ(error_text([&] { path("file/x").open_read(); }),
            "Unable to open '" + at("file/x") + "' for reading: Not a directory");
}

TEST_F(FsTest, OpenWriteAndAppend) {
  // With `true`, the missing parents "x" and "x/y" are created before the file is opened.
  FILE* file = path("x/y/z.bin").open_write(true);
  ASSERT_NE(file, nullptr);
  fputs("one", file);
  fclose(file);
  EXPECT_TRUE(is_directory(at("x")));
  EXPECT_TRUE(is_directory(at("x/y")));

  // Appending adds "two" after "one". The `true` call on "x/new.bin" creates the file because it
  // does not yet exist.
  file = path("x/y/z.bin").open_append(false);
  fputs("two", file);
  fclose(file);
  file = path("x/new.bin").open_append(true);
  fputs("three", file);
  fclose(file);
  EXPECT_EQ(read_file(at("x/y/z.bin")), "onetwo");
  EXPECT_EQ(read_file(at("x/new.bin")), "three");

  // Without parent creation, a missing parent surfaces as the system's error text.
  EXPECT_EQ(error_text([&] { path("none/f").open_write(false); }),
            "Unable to open '" + at("none/f") + "' for writing: No such file or directory");
  EXPECT_EQ(error_text([&] { path("x").open_append(false); }),
            "Unable to open '" + at("x") + "' for appending: Is a directory");
  // A file in the way of the parents fails in the directory creation.
  EXPECT_EQ(error_text([&] { path("x/y/z.bin/a/f").open_write(true); }),
            "Unable to create directory '" + at("x/y/z.bin/a") + "': component '" +
                at("x/y/z.bin") + "' of path is not a directory");
}

// ---- directory creation

TEST_F(FsTest, CreateOneDirectory) {
  path("d").create_directory(false);
  EXPECT_TRUE(is_directory(at("d")));
  // Anything already there counts as done, also a file.
  EXPECT_NO_THROW(path("d").create_directory(false));
  write_file(at("file"), "keep");
  EXPECT_NO_THROW(path("file").create_directory(false));
  EXPECT_EQ(read_file(at("file")), "keep");
  // Without recursion a missing parent is an error, not created on the way.
  EXPECT_EQ(error_text([&] { path("missing/d").create_directory(false); }),
            "Unable to create directory '" + at("missing/d") + "': No such file or directory");
}

TEST_F(FsTest, CreateDirectoriesRecursively) {
  mkdir(at("existing").c_str(), 0777);
  // The doubled '/' is treated as one separator. Repeating the call on existing directories, with
  // or without a trailing '/', succeeds.
  fs::path_t p = path("existing/a//b/c");
  EXPECT_EQ(&p.create_directory(true), &p);
  EXPECT_TRUE(is_directory(at("existing/a/b/c")));
  EXPECT_NO_THROW(path("existing/a").create_directory(true));
  EXPECT_NO_THROW(path("existing/a/b/c/").create_directory(true));
}

TEST_F(FsTest, CreateDirectoriesRecursivelyRefusesFiles) {
  write_file(at("f"), "");
  EXPECT_EQ(error_text([&] { path("f").create_directory(true); }),
            "Unable to create directory '" + at("f") + "': already exists but is not a directory");
  EXPECT_EQ(error_text([&] { path("f/sub").create_directory(true); }),
            "Unable to create directory '" + at("f/sub") + "': component '" + at("f") +
                "' of path is not a directory");
  EXPECT_EQ(error_text([&] { path("f/sub/deeper/still").create_directory(true); }),
            "Unable to create directory '" + at("f/sub/deeper/still") + "': component '" + at("f") +
                "' of path is not a directory");
  EXPECT_FALSE(fs::path_t(at("f/sub").c_str()).exists());
  EXPECT_EQ(error_text([] { fs::path_t("").create_directory(true); }), "empty string is not a path");
}

TEST_F(FsTest, CreateRelativeDirectoriesClimbsToTheWorkingDirectory) {
  // `getcwd(nullptr, 0)` allocates the buffer, freed once the old directory is restored. Relative
  // paths, including a single component with no '/', are created under the working directory.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_NO_THROW(fs::path_t("a/b/c").create_directory(true));
  EXPECT_NO_THROW(fs::path_t("single").create_directory(true));
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_TRUE(is_directory(at("a/b/c")));
  EXPECT_TRUE(is_directory(at("single")));
}

TEST_F(FsTest, CreateAPathOfThousandsOfComponents) {
  std::string deep = root_;
  while (deep.size() < 4000) deep += "/d";
  ASSERT_NO_THROW(fs::path_t(deep.c_str()).create_directory(true));
  EXPECT_TRUE(is_directory(deep));
  // Past the system's limit the failure is reported, not a crash.
  std::string too_long = deep;
  while (too_long.size() < 5000) too_long += "/e";
  std::string text = error_text([&] { fs::path_t(too_long.c_str()).create_directory(true); });
  EXPECT_NE(text.find("File name too long"), std::string::npos) << text;
}

// ---- directory walking

std::set<std::string> walk(const fs::path_t& directory, bool include_hidden) {
  // A set is used because the test does not depend on the order in which entries are returned.
  std::set<std::string> names;
  for (fs::iterator_t it(directory, include_hidden); it.has_item(); it.move_next()) {
    names.insert(it.get_name());
  }
  return names;
}

TEST_F(FsTest, IteratorSkipsHiddenNamesOnRequest) {
  mkdir(at("d").c_str(), 0777);
  write_file(at("d/a"), "");
  write_file(at("d/.hidden"), "");
  mkdir(at("d/b").c_str(), 0777);
  // With hidden names off, names starting with '.' are skipped. "." and ".." never appear in
  // either set, and an empty directory yields nothing.
  EXPECT_EQ(walk(path("d"), false), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(walk(path("d"), true), (std::set<std::string>{"a", ".hidden", "b"}));
  mkdir(at("empty").c_str(), 0777);
  EXPECT_TRUE(walk(path("empty"), true).empty());
}

TEST_F(FsTest, IteratorPathJoinsTheName) {
  mkdir(at("d").c_str(), 0777);
  write_file(at("d/b"), "");
  // The directory's trailing '/' is not doubled when the entry name is joined.
  for (const std::string& directory : {at("d"), at("d/")}) {
    fs::iterator_t it(fs::path_t(directory.c_str()), false);
    ASSERT_TRUE(it.has_item());
    EXPECT_EQ(std::string(it.get_path().cstring()), at("d/b"));
  }
}

TEST_F(FsTest, IteratorWithoutEntriesIsPastEnd) {
  write_file(at("file"), "");
  mkdir(at("d").c_str(), 0777);
  // A missing path, a regular file and an empty directory all construct without throwing and start
  // past the end. Item access then throws, while `move_next` past the end is harmless.
  for (const char* name : {"missing", "file", "d"}) {
    fs::iterator_t it(path(name), true);
    EXPECT_FALSE(it.has_item()) << name;
    EXPECT_EQ(error_text([&] { it.get_name(); }), "Directory iterator is past end");
    EXPECT_EQ(error_text([&] { it.get_path(); }), "Directory iterator is past end");
    it.move_next();
    EXPECT_FALSE(it.has_item());
  }
}

// ---- removal, links, attributes

TEST_F(FsTest, RemoveOneEntry) {
  write_file(at("file"), "");
  mkdir(at("d").c_str(), 0777);
  mkdir(at("full").c_str(), 0777);
  write_file(at("full/x"), "");
  // `remove` reports failure as false rather than throwing. It takes files and empty directories
  // but leaves a non-empty directory in place.
  EXPECT_FALSE(path("missing").remove());
  EXPECT_TRUE(path("file").remove());
  EXPECT_FALSE(path("file").exists());
  EXPECT_TRUE(path("d").remove());
  EXPECT_FALSE(path("full").remove());
  EXPECT_TRUE(path("full").exists());
}

TEST_F(FsTest, RemoveDirectoryTakesTheTreeButNotWhatLinksPointAt) {
  mkdir(at("outside").c_str(), 0777);
  write_file(at("outside/keep"), "keep");
  ASSERT_NO_THROW(path("tree/a/b/c").create_directory(true));
  write_file(at("tree/top"), "");
  write_file(at("tree/a/.hidden"), "");
  write_file(at("tree/a/b/c/leaf"), "");
  // An absolute link to "outside" sits inside the tree. `remove_directory` deletes the link itself
  // but not its target's contents, and `exists(true)` confirms not even a link remains.
  ASSERT_EQ(symlink(at("outside").c_str(), at("tree/a/link").c_str()), 0);

  EXPECT_TRUE(path("tree").remove_directory());
  EXPECT_FALSE(path("tree").exists(true));
  EXPECT_EQ(read_file(at("outside/keep")), "keep");

  // A missing path returns false, and a plain file is removed like a one-entry tree.
  EXPECT_FALSE(path("tree").remove_directory());
  write_file(at("single"), "");
  EXPECT_TRUE(path("single").remove_directory());
  EXPECT_FALSE(path("single").exists());
}

TEST_F(FsTest, SymlinkStoresTheTargetText) {
  // The target text is stored verbatim and need not exist. `readlink` returns 14, the length of
  // "no/such/target", into a zeroed buffer, so the result is terminated. An existing name makes
  // `symlink` return false.
  EXPECT_TRUE(path("link").symlink("no/such/target"));
  char target[64] = {};
  ASSERT_EQ(readlink(at("link").c_str(), target, sizeof target - 1), 14);
  EXPECT_STREQ(target, "no/such/target");
  EXPECT_FALSE(path("link").symlink("other"));
}

TEST_F(FsTest, TouchCreatesButKeepsContents) {
  EXPECT_TRUE(path("new").touch());
  EXPECT_EQ(read_file(at("new")), "");
  write_file(at("old"), "contents");
  // The arguments are access time 1 and modification time 2. After `touch`, `get_mtime` still
  // reads 2 and the contents are kept.
  ASSERT_EQ(path("old").set_utime(1, 2), 0);
  EXPECT_TRUE(path("old").touch());
  EXPECT_EQ(read_file(at("old")), "contents");
  EXPECT_EQ(path("old").get_mtime(), 2);
  mkdir(at("d").c_str(), 0777);
  // `touch` fails on a directory and under a missing parent.
  EXPECT_FALSE(path("d").touch());
  EXPECT_FALSE(path("missing/new").touch());
}

TEST_F(FsTest, TimesAndModes) {
  // Missing files give 0 for the time and -1 from both setters.
  EXPECT_EQ(path("missing").get_mtime(), 0);
  EXPECT_EQ(path("missing").set_utime(1, 2), -1);
  EXPECT_EQ(path("missing").set_mode(0600), -1);
  write_file(at("file"), "");
  EXPECT_EQ(path("file").set_utime(1, 2), 0);
  EXPECT_EQ(path("file").get_mtime(), 2);
  // 4102444800 exceeds the largest signed 32-bit value, so this checks that the time survives the
  // round trip without truncation.
  EXPECT_EQ(path("file").set_utime(0, 4102444800), 0);  // past 2038
  EXPECT_EQ(path("file").get_mtime(), 4102444800);
  EXPECT_EQ(path("file").set_mode(0640), 0);
  struct stat info;
  ASSERT_EQ(stat(at("file").c_str(), &info), 0);
  // The mask keeps only the permission and special bits, dropping the file-type bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
