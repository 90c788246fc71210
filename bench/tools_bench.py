#!/usr/bin/env python3
"""Throughput and memory of extractor and tamsel against standard tools, reported as ratios.

BUILD_DIR holds the built extractor, tamsel and bench_yajl_parse. The benches (--only picks some):

  extract   extractor extract of an archive of --files files totalling --megabytes MiB,
            against cp -r of the same tree (target: at least cp's throughput); beside it, the
            same files archived each on a page, which the format does not ask (no target)
  small     the same for --small-files files of 1 to 200 bytes each
  list      extractor list of an index of --list-files names, against tar -tf of a tar
            holding the same names (target: at least 1.5 times as fast as tar)
  tamsel    tamsel on a stables document of about --json-megabytes MB, against a bare yajl
            parse of the same file (bench_yajl_parse: target at most 4 times its time, whether
            yajl gets 1024-byte pieces or the file in one) and against jq . > /dev/null (target:
            faster than jq); then on a document whose one stable is a string of 8 MB full of
            escapes, against yajl parsing it in one piece (target: at most 10 times its time)
  memory    peak resident memory of extract and read on a small and on a large file: it must
            not grow with the file's size

Every timing is the best of --repeat runs with warm caches. jq is installed with apt-get when
it is missing and --install-jq is given; otherwise that comparison is skipped. Status 0 when every
target is met, 1 when one is missed, 2 when the benchmark could not run.
"""

import _signal

# Held until bench_support, imported first, has installed its handlers and lets them through: on
# the way there a signal would end the script with a traceback or without its line. _signal, which
# Python has loaded already, holds them from the first line; signal's import takes milliseconds.
_signal.pthread_sigmask(_signal.SIG_BLOCK, (_signal.SIGINT, _signal.SIGTERM, _signal.SIGHUP))
from bench_support import (HelpFormatter, built, cannot_run, child, directory, positive, run_main, scratch_directory,
                           verdict)

import argparse
import importlib.util
from io import BytesIO
import os
import random
import shutil
import subprocess
import sys
import tarfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_fixture_writer():
    """The test fixture generator's record encoders, so the bench writes the same format."""
    path = os.path.join(ROOT, "scripts", "make_image.py")
    spec = importlib.util.spec_from_file_location("make_image", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


FIXTURE = load_fixture_writer()


def run(argv, stdout=subprocess.DEVNULL):
    """Runs argv once; returns its time in seconds."""
    start = time.perf_counter()
    with child(argv, stdout=stdout, stderr=subprocess.PIPE) as process:
        _, errors = process.communicate()
        elapsed = time.perf_counter() - start
    if process.returncode != 0:
        cannot_run(f"failed: {' '.join(argv)}\n{errors.decode(errors='replace')}")
    return elapsed


def peak_memory(argv, work):
    """Peak resident KiB of argv. Linux keeps the high-water mark of the process image that
    exec replaces, so it is measured through GNU time, whose own image is small."""
    if not os.access("/usr/bin/time", os.X_OK):
        cannot_run("the memory bench needs GNU time (/usr/bin/time)")
    record = os.path.join(work, "time.out")
    run(["/usr/bin/time", "-f", "%M", "-o", record] + argv)
    with open(record) as f:
        return int(f.read().split()[-1])


def best_of(repeat, argv, before=None, stdout=subprocess.DEVNULL):
    """The shortest time of repeat runs; before() runs ahead of each one, untimed."""
    best = None
    for _ in range(repeat):
        if before:
            before()
        elapsed = run(argv, stdout)
        best = elapsed if best is None else min(best, elapsed)
    return best


def write_archive(path, files, header=None, alignment=1):
    """files: (name, bytes) pairs in any order, taken one at a time, so that a generator keeps
    only one file's bytes in memory. Each file starts at a multiple of alignment, zeros between."""
    header = header or FIXTURE.version_record(b"1.0", [(b"web", b"3")])
    entries = []
    with open(path, "wb") as out:
        out.write(header)
        offset = len(header)
        for name, data in files:
            padding = -offset % alignment
            out.write(bytes(padding))
            offset += padding
            out.write(data)
            entries.append((name, offset, len(data)))
            offset += len(data)
        out.write(FIXTURE.index_record(entries))
        out.write(offset.to_bytes(8, "big") + bytes(8))


def report(label, ours, theirs, target):
    ratio = theirs / ours if ours > 0 else float("inf")
    print(f"  {label}: {ratio:.2f} ({target})")
    return ratio


def compare_extract(args, work, label, files, on_pages=False):
    """Writes files ((name, bytes) pairs) as a tree and as an archive, then times extractor
    extract of the archive against cp -r of the tree. True when the target is met. on_pages: also
    time an archive of the same files each starting on a page, as cp's sources do; the format
    packs them at any byte, and the copy from there costs more than cp's."""
    tree = os.path.join(work, "tree")
    names = []
    total = 0
    for name, data in files:
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        names.append(name)
        total += len(data)
    image = os.path.join(work, "extract.img")

    def archived():
        for name in names:
            with open(os.path.join(tree, name), "rb") as f:
                yield name.encode(), f.read()

    write_archive(image, archived())
    paged = os.path.join(work, "extract-on-pages.img")
    if on_pages:
        write_archive(paged, archived(), alignment=os.sysconf("SC_PAGE_SIZE"))

    out_dir = os.path.join(work, "out")

    def clear():
        shutil.rmtree(out_dir, ignore_errors=True)
        # Dirty pages of the previous run would otherwise be written back during this one.
        os.sync()

    # Turn about, so that a change in the machine's load falls on both alike.
    ours = theirs = on_page = None
    for _ in range(args.repeat):
        mine = best_of(1, [args.extractor, "extract", out_dir, image], clear)
        cp = best_of(1, ["cp", "-r", tree, out_dir], clear)
        ours = mine if ours is None else min(ours, mine)
        theirs = cp if theirs is None else min(theirs, cp)
        if on_pages:
            paged_run = best_of(1, [args.extractor, "extract", out_dir, paged], clear)
            on_page = paged_run if on_page is None else min(on_page, paged_run)
    clear()
    mib = total / 1048576
    print(f"{label}: {len(names)} files, {mib:.1f} MiB")
    print(f"  extractor extract {ours:.3f} s ({mib / ours:.0f} MiB/s), cp -r {theirs:.3f} s ({mib / theirs:.0f} MiB/s)")
    ratio = report("throughput of extractor / cp -r", ours, theirs, "target: at least 1.00")
    if on_pages:
        print(f"  the same files each starting on a page of the archive: extractor extract {on_page:.3f} s")
        report("throughput of that extract / cp -r", on_page, theirs, "no target: what the packed offsets cost")
        os.remove(paged)
    shutil.rmtree(tree)
    os.remove(image)
    return ratio >= 1.0


def bench_extract(args, work):
    total = args.megabytes * 1024 * 1024
    count = args.files
    rng = random.Random(1)
    # Sizes spread around the mean, adjusted so that they add up to the total.
    sizes = [rng.randint(1, 2 * total // count) for _ in range(count)]
    scale = total / sum(sizes)
    sizes = [max(1, int(s * scale)) for s in sizes]
    sizes[-1] += total - sum(sizes)
    block = os.urandom(4 * 1024 * 1024)

    def files():
        for i, size in enumerate(sizes):
            if size < len(block):
                start = (i * 7919) % (len(block) - size)
                data = block[start:start + size]
            else:
                data = os.urandom(size)
            yield f"d{i % 40:02d}/s{i % 7}/file{i:05d}.bin", data

    return compare_extract(args, work, "extract", files(), on_pages=True)


def bench_extract_small(args, work):
    rng = random.Random(3)
    block = os.urandom(4096)

    def files():
        for i in range(args.small_files):
            size = rng.randint(1, 200)
            start = rng.randrange(len(block) - size)
            yield f"c{i % 50:02d}/t{i % 9}/small{i:06d}.txt", block[start:start + size]

    return compare_extract(args, work, "extract of small files", files())


def bench_list(args, work):
    count = args.list_files
    names = [f"stack/d{i % 100:02d}/sub{i % 13:02d}/file{i:06d}.conf".encode() for i in range(count)]
    image = os.path.join(work, "list.img")
    # The index needs sizes of at least 1; the files' bytes are one byte each.
    write_archive(image, [(name, b"x") for name in names])
    tar = os.path.join(work, "list.tar")
    with tarfile.open(tar, "w", format=tarfile.GNU_FORMAT) as archive:
        for name in names:
            info = tarfile.TarInfo(name.decode())
            info.size = 1
            archive.addfile(info, BytesIO(b"x"))
    ours = best_of(args.repeat, [args.extractor, "list", image])
    theirs = best_of(args.repeat, ["tar", "-tf", tar])
    print(f"list: {count} names")
    print(f"  extractor list {ours:.3f} s, tar -tf {theirs:.3f} s")
    ratio = report("speed of extractor list / tar -tf", ours, theirs, "target: at least 1.50")
    os.remove(image)
    os.remove(tar)
    return ratio >= 1.5


def find_jq(args):
    jq = shutil.which("jq")
    if jq or not args.install_jq:
        return jq
    print("jq is missing: installing it with apt-get")
    subprocess.run(["apt-get", "install", "-y", "-q", "jq"], check=False, stdout=subprocess.DEVNULL)
    return shutil.which("jq")


def bench_tamsel(args, work):
    target = args.json_megabytes * 1000 * 1000
    data = os.path.join(work, "stables.json")
    systems = []
    with open(data, "w") as out:
        out.write('{"system types": {')
        written = 0
        i = 0
        while written < target:
            name = f"system-type-{i:06d}"
            majors = ", ".join(f'"{m}": {{"stable": "{(i + m) % 97}"}}' for m in range(1, 41))
            text = ("" if i == 0 else ", ") + f'"{name}": {{"majors": {{{majors}}}}}'
            out.write(text)
            written += len(text)
            systems.append(name)
            i += 1
        out.write("}}")
    size = os.path.getsize(data)
    rng = random.Random(2)
    chosen = rng.sample(systems, min(50, len(systems)))
    versions = os.path.join(work, "versions.bin")
    with open(versions, "wb") as out:
        out.write(FIXTURE.version_record(b"1.0", [(n.encode(), str(rng.randint(1, 40)).encode()) for n in chosen]))
    result = os.path.join(work, "resolved.json")
    parse_only = built(args.build, "bench_yajl_parse")
    ours = best_of(args.repeat, [args.tamsel, versions, data, result])
    memory = peak_memory([args.tamsel, versions, data, result], work)
    parsed = best_of(args.repeat, [parse_only, data])
    parsed_whole = best_of(args.repeat, [parse_only, "--whole", data])
    print(f"tamsel: stables document of {size / 1e6:.1f} MB, {len(systems)} system types")
    print(f"  tamsel {ours:.3f} s ({size / 1e6 / ours:.0f} MB/s, peak {memory / 1024:.0f} MiB)")
    print(f"  bare yajl parse {parsed:.3f} s, in one piece {parsed_whole:.3f} s")
    ok = times_within("tamsel / bare yajl parse", ours, parsed, 4.0)
    ok = times_within("tamsel / bare yajl parse in one piece", ours, parsed_whole, 4.0) and ok
    jq = find_jq(args)
    if jq is None:
        print("  jq is not installed: comparison skipped (--install-jq installs it)")
    else:
        theirs = best_of(args.repeat, [jq, ".", data])
        print(f"  jq . {theirs:.3f} s")
        ok = report("speed of tamsel / jq .", ours, theirs, "target: above 1.00") > 1.0 and ok
    os.remove(data)
    return bench_tamsel_long_string(args, work, parse_only) and ok


def times_within(label, ours, theirs, target):
    """Prints ours / theirs as a row; True when it is at most target."""
    times = ours / theirs if theirs > 0 else float("inf")
    print(f"  time of {label}: {times:.2f} (target: at most {target:.2f})")
    return times <= target


LONG_STRING_MEGABYTES = 8


def bench_tamsel_long_string(args, work, parse_only):
    """tamsel on a document whose one stable is a long string with escapes: a token that spans
    many of the lexer's 1024-byte chunks. Against yajl given the whole file at once."""
    data = os.path.join(work, "long-string.json")
    unit = "ab\\n\\u00e9\\\"x"
    with open(data, "w") as out:
        out.write('{"system types": {"web": {"majors": {"3": {"stable": "')
        out.write(unit * (LONG_STRING_MEGABYTES * 1000 * 1000 // len(unit)))
        out.write('"}}}}}')
    size = os.path.getsize(data)
    versions = os.path.join(work, "long-string-versions.bin")
    with open(versions, "wb") as out:
        out.write(FIXTURE.version_record(b"1.0", [(b"web", b"3")]))
    result = os.path.join(work, "long-string-resolved.json")
    ours = best_of(args.repeat, [args.tamsel, versions, data, result])
    parsed = best_of(args.repeat, [parse_only, "--whole", data])
    print(f"tamsel: stables document of {size / 1e6:.1f} MB, one string with escapes")
    print(f"  tamsel {ours:.3f} s, bare yajl parse in one piece {parsed:.3f} s")
    ok = times_within("tamsel / bare yajl parse in one piece", ours, parsed, 10.0)
    os.remove(data)
    return ok


def bench_memory(args, work):
    peaks = {}
    for label, size in (("small", 64 * 1024), ("large", args.memory_megabytes * 1024 * 1024)):
        image = os.path.join(work, f"memory-{label}.img")
        with open(image, "wb") as out:
            header = FIXTURE.version_record(b"1.0", [])
            out.write(header)
            remaining = size
            piece = os.urandom(1024 * 1024)
            while remaining > 0:
                out.write(piece[:remaining])
                remaining -= min(remaining, len(piece))
            out.write(FIXTURE.index_record([(b"f", len(header), size)]))
            out.write((len(header) + size).to_bytes(8, "big") + bytes(8))
        out_dir = os.path.join(work, f"memory-out-{label}")
        extract_kib = peak_memory([args.extractor, "extract", out_dir, image], work)
        read_kib = peak_memory([args.extractor, "read", "f", image], work)
        peaks[label] = (size, extract_kib, read_kib)
        shutil.rmtree(out_dir)
        os.remove(image)
    print("memory: peak resident size")
    for label, (size, extract_kib, read_kib) in peaks.items():
        print(f"  file of {size / 1048576:.2f} MiB: extract {extract_kib} KiB, read {read_kib} KiB")
    small, large = peaks["small"], peaks["large"]
    # Allocator and page-cache noise aside, the large file may not cost more than a little.
    grown = max(large[1] - small[1], large[2] - small[2])
    print(f"  growth with file size: {grown} KiB (target: below 1024 KiB)")
    return grown < 1024


def main(argv):
    # argparse writes its own "usage:" line from the arguments; the text goes below it.
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=HelpFormatter)
    parser.add_argument("build", metavar="BUILD_DIR", help="the build directory holding the programs")
    parser.add_argument("--files", type=positive, default=2000, help="files in the extract bench")
    parser.add_argument("--megabytes", type=positive, default=512, help="MiB that those files total")
    parser.add_argument("--small-files", type=positive, default=100000, help="files in the small bench")
    parser.add_argument("--list-files", type=positive, default=100000, help="names in the list bench's index")
    parser.add_argument("--json-megabytes", type=positive, default=50,
                        help="MB of the tamsel bench's stables document")
    parser.add_argument("--memory-megabytes", type=positive, default=256,
                        help="MiB of the memory bench's large file")
    parser.add_argument("--repeat", type=positive, default=3, help="runs of each timing, of which the best counts")
    parser.add_argument("--workdir", type=directory,
                        help="an existing directory in which the inputs' own directory is made "
                        "(default: the system's temporary directory)")
    parser.add_argument("--install-jq", action="store_true", help="install jq with apt-get when it is missing")
    parser.add_argument("--only", choices=["extract", "small", "list", "tamsel", "memory"], action="append",
                        help="run this bench; give it again for another (default: every bench)")
    args = parser.parse_args(argv[1:])
    if args.files > args.megabytes << 20:
        parser.error(f"argument --files: {args.files} files of a byte or more cannot total "
                     f"--megabytes {args.megabytes}")
    refuse = (lambda why: parser.error(f"argument --workdir: {why}")) if args.workdir else cannot_run
    benches = {"extract": bench_extract, "small": bench_extract_small, "list": bench_list, "tamsel": bench_tamsel, "memory": bench_memory}
    missed = []
    with scratch_directory("tools-bench-", args.workdir, refuse) as work:
        args.extractor = built(args.build, "extractor")
        args.tamsel = built(args.build, "tamsel")
        for name, bench in benches.items():
            if args.only and name not in args.only:
                continue
            if not bench(args, work):
                missed.append(name)
    return verdict(missed)


if __name__ == "__main__":
    run_main(main, sys.argv)
