"""What every generator shares: the generated directories, reading schemas, writing and checking.

A generator module offers files() (every file it produces, {path from the output root: text})
and trees() (the generated directories those files live in).
"""

import json
import os

REPOSITORY_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The build keeps one of these in each directory it descends into, generated or not.
BUILD_FILE = "CMakeLists.txt"


class SchemaError(Exception):
    pass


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


def _reject_duplicates(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise SchemaError("name %r appears twice" % key)
        result[key] = value
    return result


def load_json(path):
    """A schema file; a name given twice in one object is an error, not a silent overwrite."""
    with open(path, encoding="utf-8") as handle:
        return json.load(handle, object_pairs_hook=_reject_duplicates)


def _read(path):
    try:
        with open(path, encoding="utf-8", newline="") as handle:
            return handle.read()
    except FileNotFoundError:
        return None


def _stale(files, trees, root):
    """Files below the trees that are neither produced nor allowed there."""
    found = []
    for tree in trees:
        for directory, _, names in os.walk(os.path.join(root, tree.path)):
            for name in names:
                relative = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                if relative not in files and not tree.allows(relative):
                    found.append(relative)
    return sorted(found)


def compare(files, trees, root):
    """(differ, missing, stale): paths relative to root, each list sorted."""
    for relative in files:
        if not any(tree.holds(relative) for tree in trees):
            raise SchemaError("%s lies outside every generated directory" % relative)
    differ = []
    missing = []
    for relative, text in sorted(files.items()):
        current = _read(os.path.join(root, relative))
        if current is None:
            missing.append(relative)
        elif current != text:
            differ.append(relative)
    return differ, missing, _stale(files, trees, root)


def write(files, paths, root):
    for relative in paths:
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as handle:
            handle.write(files[relative])
