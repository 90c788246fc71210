"""What every generator shares: the banner, the generated directories, reading schemas, the rules
for the C++ names made from them, writing and checking.

A generator module offers files() (every file it produces, {path from the output root: text})
and trees() (the generated directories, and single generated files, that those files live in).
"""

import contextlib
import fcntl
import fnmatch
import json
import os
import re
import secrets
import stat

from codegen import stopping

REPOSITORY_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

COMMAND = "python3 -m codegen"

# The build keeps one of these in each directory it descends into, generated or not.
BUILD_FILE = "CMakeLists.txt"

# The name a file is written under before it is renamed over its place; one found in a directory
# that the generator writes is what a run left when it was killed in mid-write.
LEFTOVER = ".codegen-*.tmp"


def is_leftover(relative):
    return fnmatch.fnmatchcase(os.path.basename(relative), LEFTOVER)


class SchemaError(Exception):
    """A schema the generators cannot use, or a generated file's place that cannot take it. The
    path of the schema file is attached where the file is read (schema_file), so the code deeper
    down only says what is wrong."""

    def __init__(self, message, path=None):
        super().__init__(message)
        self.message = message
        self.path = path

    def __str__(self):
        text = self.message
        if self.path is not None:
            text = "%s: %s" % (os.path.relpath(self.path, REPOSITORY_ROOT).replace(os.sep, "/"), text)
        return one_line(text)


def one_line(text):
    """text with every character that is not printable escaped, as Python writes it in a string:
    a file name may hold a line break, which would otherwise forge a line of the report."""
    return "".join(ch if ch.isprintable() else repr(ch)[1:-1] for ch in text)


@contextlib.contextmanager
def schema_file(path):
    """Names path in every SchemaError raised inside that does not name a schema yet."""
    try:
        yield
    except SchemaError as error:
        if error.path is None:
            error.path = path
        raise


JSON_KINDS = {dict: "an object", list: "a list", str: "a text", bool: "true or false"}


def expect(value, kind, what):
    """value, if it is of the JSON kind (dict, list, str or bool); else a SchemaError naming what."""
    if not isinstance(value, kind):
        raise SchemaError("%s must be %s" % (what, JSON_KINDS[kind]))
    return value


def field(obj, name, kind, what="the schema"):
    """obj[name] of the JSON kind; obj must be an object (what names it in the error)."""
    expect(obj, dict, what)
    if name not in obj:
        raise SchemaError("%s has no %r" % (what, name))
    return expect(obj[name], kind, "%r of %s" % (name, what))


_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")

# C++20 keywords, alternative tokens among them.
KEYWORDS = frozenset(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
    char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
    co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
    false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
    operator or or_eq private protected public register reinterpret_cast requires return short signed
    sizeof static static_assert static_cast struct switch template this thread_local throw true try
    typedef typeid typename union unsigned using virtual void volatile wchar_t while xor
    xor_eq""".split()
)


def cxx_name(name, what, spelled=None, bare=False):
    """The C++ identifier that a schema name becomes in the generated code: spelled, or the name
    as it stands. A SchemaError (what says what the name names) unless it is ASCII letters, digits
    and underscores, not starting with a digit. A bare name stands alone in the code instead of
    being joined to other words, so it must also be no keyword and no name that C++ reserves for
    the compiler and its library (one holding a double underscore or starting with an underscore
    and a capital)."""
    spelled = name if spelled is None else spelled
    if not _IDENTIFIER.fullmatch(spelled):
        raise SchemaError("%s %r cannot be a C++ name" % (what, name))
    if bare and (spelled in KEYWORDS or "__" in spelled or re.match("_[A-Z]", spelled)):
        becomes = "is" if spelled == name else "becomes %s," % spelled
        raise SchemaError("%s %r %s a C++ keyword or a reserved name" % (what, name, becomes))
    return spelled


def unique(names, what, taken=()):
    """names: (schema name, C++ name) pairs declared in one scope, in which the names in taken
    are declared already (by the generator itself, or by hand). A SchemaError (what says what the
    names name) when two of them are one name."""
    seen = dict.fromkeys(taken)
    for name, spelled in names:
        if spelled not in seen:
            seen[spelled] = name
        elif seen[spelled] is None:
            raise SchemaError("%s: %r becomes %s, which is taken already" % (what, name, spelled))
        elif seen[spelled] == name:
            raise SchemaError("%s: %r appears twice" % (what, name))
        else:
            raise SchemaError("%s: %r and %r both become %s" % (what, seen[spelled], name, spelled))


def banner(schema, comment="//"):
    """The first line of every generated file: schema is the path of the file or directory it is
    generated from."""
    source = os.path.relpath(schema, REPOSITORY_ROOT).replace(os.sep, "/")
    return "%s Generated by codegen from %s. Do not edit: run %s." % (comment, source, COMMAND)


class Tree:
    """A generated directory. Every file below it must be produced by the generator, except the
    hand-written files named (paths relative to the directory) and the build's own files."""

    def __init__(self, path, hand_written=()):
        self.path = path
        self.hand_written = frozenset(hand_written)

    def holds(self, relative):
        return relative.startswith(self.path + "/")

    def allows(self, relative):
        inside = relative[len(self.path) + 1 :]
        return inside in self.hand_written or os.path.basename(inside) == BUILD_FILE

    def found(self, root):
        """Every file below the directory, relative to root."""
        for directory, _, names in os.walk(os.path.join(root, self.path)):
            for name in names:
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


class GeneratedFile:
    """One generated file among hand-written ones: only its own path is the generator's."""

    def __init__(self, path):
        self.path = path

    def holds(self, relative):
        return relative == self.path

    def found(self, root):
        """The leftovers of runs beside the file, relative to root: the rest of its directory is
        not the generator's."""
        directory = os.path.dirname(self.path)
        try:
            names = os.listdir(os.path.join(root, directory))
        except OSError:
            # Passed over, as os.walk passes over what Tree.found cannot list.
            return []
        return [directory + "/" + name for name in names if is_leftover(name)]


def _reject_duplicates(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise SchemaError("name %r appears twice" % key)
        result[key] = value
    return result


def open_regular(path, **options):
    """path opened for reading as text (options as open()'s), or None when it is anything but a
    regular file: a FIFO would wait for a writer, and a device such as /dev/zero might never end.
    The file is opened without waiting and then looked at, so nothing put there after a look can
    block the run."""
    descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        regular = stat.S_ISREG(os.fstat(descriptor).st_mode)
    except BaseException:
        os.close(descriptor)
        raise
    if not regular:
        os.close(descriptor)
        return None
    # O_NONBLOCK changes nothing in reading a regular file.
    return open(descriptor, **options)


def load_json(path):
    """A schema file; a name given twice in one object is an error, not a silent overwrite.
    Every failure is a SchemaError naming path."""
    with schema_file(path):
        try:
            handle = open_regular(path, encoding="utf-8")
            if handle is None:
                raise SchemaError("is not a regular file")
            with handle:
                return json.load(handle, object_pairs_hook=_reject_duplicates)
        except OSError as error:
            raise SchemaError("cannot be read: %s" % (error.strerror or error))
        except UnicodeDecodeError as error:
            raise SchemaError("is not UTF-8: %s" % error.reason)
        except json.JSONDecodeError as error:
            raise SchemaError("is not JSON: %s at line %d column %d" % (error.msg, error.lineno, error.colno))
        except ValueError as error:
            # The reader's limit on the digits of an integer; its advice to raise the limit is
            # left out.
            raise SchemaError("cannot be read: %s" % str(error).split(":")[0])
        except RecursionError:
            raise SchemaError("cannot be read: its brackets nest too deep")


def schema_files(directory, leave_out=()):
    """The paths of the schemas (*.json) in directory, in file-name order, but for the names in
    leave_out. A directory that cannot be listed is a SchemaError naming it."""
    with schema_file(directory):
        try:
            names = os.listdir(directory)
        except OSError as error:
            raise SchemaError("cannot be listed: %s" % (error.strerror or error))
    return [os.path.join(directory, name) for name in sorted(names) if name.endswith(".json") and name not in leave_out]


# A target declared by a plain name, not one made from variables; add_unit_test is the tests'.
_TARGET = re.compile(r"\badd_(?:library|executable|custom_target|unit_test)\(\s*([A-Za-z0-9_]+)(?=[\s)])")


def build_targets():
    """The targets that the repository's build files declare by a plain name, so that a generated
    target can keep clear of them. The generator writes no build file of that name, and build
    directories (those holding a CMakeCache.txt) and hidden ones are passed over."""
    targets = set()
    for directory, subdirectories, names in os.walk(REPOSITORY_ROOT):
        subdirectories[:] = [
            name
            for name in subdirectories
            if not name.startswith(".") and not os.path.exists(os.path.join(directory, name, "CMakeCache.txt"))
        ]
        if BUILD_FILE in names:
            path = os.path.join(directory, BUILD_FILE)
            try:
                handle = open_regular(path, encoding="utf-8", errors="replace")
                if handle is None:
                    raise SchemaError("is not a regular file", path)
                with handle:
                    targets.update(_TARGET.findall(handle.read()))
            except OSError as error:
                raise SchemaError("cannot be read: %s" % (error.strerror or error), path)
    return targets


def _read(root, relative):
    """The text of the generated file relative, or None where nothing is. A SchemaError naming it
    when anything but a UTF-8 text file is there."""
    path = os.path.join(root, relative)
    try:
        handle = open_regular(path, encoding="utf-8", newline="")
        if handle is None:
            raise SchemaError("%s is not a regular file" % relative)
        with handle:
            return handle.read()
    except FileNotFoundError:
        return None
    except UnicodeDecodeError:
        raise SchemaError("%s is not UTF-8 text" % relative)
    except OSError as error:
        raise SchemaError("%s cannot be read: %s" % (relative, error.strerror or error))


def _stale(files, trees, root):
    """(stale, leftovers): files below the trees that are neither produced nor allowed there, and
    among those the ones that runs left, each list sorted."""
    stale = []
    leftovers = []
    for tree in trees:
        for relative in tree.found(root):
            if is_leftover(relative):
                leftovers.append(relative)
            elif relative not in files and not tree.allows(relative):
                stale.append(relative)
    return sorted(stale), sorted(leftovers)


def _check_places(files, trees, root):
    """A SchemaError unless each generated file (a path relative to root) is read and written where
    it says. It must be a plain path inside one of the trees: not absolute, with no empty, "." or
    ".." step, which normalising would move and a link on the way would lead elsewhere. Its real
    path must be the real root joined with it: a symbolic link below root could carry a write out
    of the generated directories or onto another generated file. root itself may be a link."""
    real_root = os.path.realpath(root)
    for relative in files:
        plain = not os.path.isabs(relative) and os.path.normpath(relative) == relative
        if not plain or not any(tree.holds(relative) for tree in trees):
            raise SchemaError("%s is not a plain path inside a generated directory" % relative)
        if os.path.realpath(os.path.join(root, relative)) != os.path.join(real_root, relative):
            raise SchemaError("%s leads elsewhere through a symbolic link" % relative)


def compare(files, trees, root):
    """(differ, missing, stale, leftovers): paths relative to root, each list sorted. Every path is
    checked before any is read, and every file read before anything is written. Called without
    update()'s lock, it would count the temporary files of a run writing at the time as leftovers."""
    _check_places(files, trees, root)
    differ = []
    missing = []
    for relative, text in sorted(files.items()):
        current = _read(root, relative)
        if current is None:
            missing.append(relative)
        elif current != text:
            differ.append(relative)
    return (differ, missing, *_stale(files, trees, root))


@contextlib.contextmanager
def _locked(root, exclusive):
    """Holds a lock on the directory root, shared or exclusive, while inside; yields False, with
    no lock held, where root does not exist. Locking the directory itself puts no file in the
    output tree, and --check needs no right to write there."""
    try:
        descriptor = os.open(root, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except FileNotFoundError:
        yield False
        return
    except OSError as error:
        raise SchemaError("the output root %s cannot be opened: %s" % (root, error.strerror or error))
    try:
        fcntl.flock(descriptor, fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH)
        yield True
    finally:
        os.close(descriptor)


def update(files, trees, root, check):
    """compare(); unless check, then writes every file that differs or is missing and removes the
    leftovers. Returns what is still (differ, missing, stale, leftovers). It all happens under a
    lock on root, so that a second run waits for the first instead of taking its temporary files
    for leftovers, and --check waits for a writing run. Where root does not exist, --check finds
    every file missing and reads none: a run may make root meanwhile, and what it has half
    written would be listed."""
    while True:
        with _locked(root, exclusive=not check) as held:
            if not held:
                _check_places(files, trees, root)
                if check:
                    return [], sorted(files), [], []
            else:
                differ, missing, stale, leftovers = compare(files, trees, root)
                if check:
                    return differ, missing, stale, leftovers
                remove(leftovers, root)
                write(files, differ + missing, root)
                return [], [], stale, []
        # A new root is made only once nothing is refused, and then compared under its lock.
        try:
            os.makedirs(root, exist_ok=True)
        except OSError as error:
            raise SchemaError("the output root %s cannot be made: %s" % (root, error.strerror or error))


def remove(paths, root):
    """Removes each of paths (relative to root). A SchemaError naming the path when one cannot be
    removed."""
    for relative in paths:
        try:
            os.remove(os.path.join(root, relative))
        except FileNotFoundError:
            pass
        except OSError as error:
            raise SchemaError("%s cannot be removed: %s" % (relative, error.strerror or error))


def write(files, paths, root):
    """Writes each of paths (relative to root) with its text from files. A SchemaError naming the
    path when one cannot be written; the files written before it stay written."""
    for relative in paths:
        path = os.path.join(root, relative)
        try:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            _replace(path, files[relative])
        except OSError as error:
            raise SchemaError("%s cannot be written: %s" % (relative, error.strerror or error))


def _replace(path, text):
    """Puts a file holding text at path. It is written beside path under a new name and renamed
    over it once whole, so that a failure (a full disk, a size limit) leaves the old file as it
    was and no file cut short, and a hard link at path is replaced instead of written through to
    a file elsewhere. A file that was there keeps its mode; a new one has the mode that the umask
    leaves of 0666, as a file made by open() has."""
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
    except FileNotFoundError:
        mode = None
    temporary = None
    # A signal is only noted until the file is made where the clean-up below removes it.
    stopping._holding = True
    try:
        while temporary is None:
            # A name of its own length: one made from path's could pass the longest a name may be.
            name = os.path.join(os.path.dirname(path), LEFTOVER.replace("*", secrets.token_hex(8)))
            with contextlib.suppress(FileExistsError):
                descriptor = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
                temporary = name
        stopping.release()
        with open(descriptor, "w", encoding="utf-8", newline="") as handle:
            if mode is not None:
                os.fchmod(handle.fileno(), mode)
            handle.write(text)
        os.replace(temporary, path)
    except BaseException:
        # First, with nothing called before it: the removal is not cut short.
        stopping._holding = True
        if temporary is not None:
            with contextlib.suppress(OSError):
                os.remove(temporary)
        stopping.release()
        raise
