#!/usr/bin/env python3
"""korrin's client benchmarks, against a sink server on loopback (the application server itself is
outside this system; bench_sink stands in for it).

1. upload: `korrin upload` of an image of N MiB (256) against two plain programs that send the
   same request frame and image bytes to the same sink: one streams the file, the other first
   reads the whole file into malloc'd memory, as korrin must hold it. Reports both throughput
   ratios (targets: at least 3 times the whole-file reference, whose reading is bound by faulting
   in fresh memory 4 KiB at a time, and at least 0.5 of the streaming one) and korrin's peak
   memory against the image size (target under 1.1 times it). Beside them, the floor of any sender
   that holds the whole image: reading it into memory already faulted in, then sending it, each
   timed alone by the plain writer (--resident).
2. log stream: `korrin --batch select` handling N log-record objects (200000) with its output on
   /dev/null, against a plain framed reader that only discards the frames. Reports the ratio
   (target at least 0.5). korrin ends only after one quiet wait of 250 ms; the ratio is given
   with and without that wait.

Each measurement is the best of --runs runs (3). Status 0 when every target is met, 1 when one is
missed, 2 when the benchmark could not run.
"""
import _signal

# Held until bench_support, imported first, has installed its handlers and lets them through: on
# the way there a signal would end the script with a traceback or without its line. _signal, which
# Python has loaded already, holds them from the first line; signal's import takes milliseconds.
_signal.pthread_sigmask(_signal.SIG_BLOCK, (_signal.SIGINT, _signal.SIGTERM, _signal.SIGHUP))
from bench_support import HelpFormatter, built, cannot_run, child, positive, run_main, scratch_directory, verdict

import argparse
import os
import subprocess
import time


# After the client's run, the sink has only to close its connection.
SINK_END_SECONDS = 30


def sink_port(sink):
    """The port that a started bench_sink listens on; status 2 when it did not start."""
    line = sink.stdout.readline().split()
    if len(line) != 2 or line[0] != "port":
        cannot_run("bench_sink did not start")
    return line[1]


def timed(command, stdout=subprocess.DEVNULL):
    """Runs command; returns (seconds, peak resident KiB)."""
    started = time.perf_counter()
    with child(command, stdout=stdout, stdin=subprocess.DEVNULL) as process:
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - started
        process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        cannot_run(f"{command[0]} failed with status {process.returncode}")
    return elapsed, usage.ru_maxrss


def against_sink(build, sink_arguments, command, run=timed):
    """run(command) against a bench_sink started for it; {port} in command becomes its port."""
    sink_command = [os.path.join(build, "bench_sink"), *sink_arguments]
    with child(sink_command, stdout=subprocess.PIPE, text=True) as sink:
        port = sink_port(sink)
        result = run([part.replace("{port}", port) for part in command])
        try:
            status = sink.wait(timeout=SINK_END_SECONDS)
        except subprocess.TimeoutExpired:
            cannot_run(f"bench_sink did not end within {SINK_END_SECONDS} s of the run")
    if status != 0:
        cannot_run(f"bench_sink failed with status {status}")
    return result


def phases(command):
    """Runs the plain writer with --resident; returns (read seconds, send seconds)."""
    with child(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True) as process:
        output, _ = process.communicate()
    if process.returncode != 0:
        cannot_run(f"{command[0]} failed with status {process.returncode}")
    words = output.split()
    return float(words[1]), float(words[3])


def check(missed, name, met, miss):
    """"ok" when met; else miss, with name added to missed."""
    if met:
        return "ok"
    missed.append(name)
    return miss


def best(runs, measure):
    results = [measure() for _ in range(runs)]
    return min(results, key=lambda result: result[0]), max(result[1] for result in results)


def main():
    # argparse writes its own "usage:" line from the arguments; the text goes below it.
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=HelpFormatter)
    parser.add_argument("build", help="the build directory holding korrin, bench_sink and the plain programs")
    parser.add_argument("--image-mib", type=positive, default=256, metavar="N", help="size of the uploaded image, MiB")
    parser.add_argument("--records", type=positive, default=200000, metavar="N",
                        help="log records in the log stream bench")
    parser.add_argument("--runs", type=positive, default=3, metavar="N",
                        help="runs of each measurement, of which the best counts")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    korrin = built(build, "korrin")
    writer = built(build, "bench_plain_writer")
    reader = built(build, "bench_plain_reader")
    built(build, "bench_sink")  # started afresh for each run
    missed = []

    with scratch_directory("run-bench-") as directory:
        image = os.path.join(directory, "bench.img")
        request = os.path.join(directory, "request.bin")
        block = os.urandom(1 << 20)
        with open(image, "wb") as out:
            for _ in range(options.image_mib):
                out.write(block)
        image_bytes = options.image_mib << 20

        (korrin_time, _), korrin_peak = best(options.runs, lambda: against_sink(
            build, ["upload", request], [korrin, "127.0.0.1", "{port}", "--batch", "upload", "bench", image]))
        (plain_time, _), _ = best(options.runs, lambda: against_sink(
            build, ["upload"], [writer, "{port}", request, image]))
        (whole_time, _), whole_peak = best(options.runs, lambda: against_sink(
            build, ["upload"], [writer, "{port}", request, image, "--whole"]))
        resident = [against_sink(build, ["upload"], [writer, "{port}", request, image, "--resident"], phases)
                    for _ in range(options.runs)]
        read_floor = min(read for read, _ in resident)
        send_floor = min(send for _, send in resident)
        ratio = plain_time / korrin_time
        whole_ratio = whole_time / korrin_time
        peak_ratio = korrin_peak * 1024 / image_bytes
        print(f"upload of {options.image_mib} MiB:")
        print(f"  korrin              {korrin_time:8.3f} s  {image_bytes / korrin_time / 2**20:9.1f} MiB/s")
        print(f"  plain streaming     {plain_time:8.3f} s  {image_bytes / plain_time / 2**20:9.1f} MiB/s")
        print(f"  plain whole file    {whole_time:8.3f} s  {image_bytes / whole_time / 2**20:9.1f} MiB/s")
        print(f"  throughput ratio to the streaming writer {ratio:.2f} (target >= 0.5): "
              f"{check(missed, 'upload against streaming', ratio >= 0.5, 'BELOW TARGET')}")
        print(f"  throughput ratio to the whole-file writer {whole_ratio:.2f} (target >= 3): "
              f"{check(missed, 'upload against whole file', whole_ratio >= 3, 'BELOW TARGET')}")
        print(f"  floor of a sender holding the image, with no faults: read {read_floor:.3f} s + send "
              f"{send_floor:.3f} s = {read_floor + send_floor:.3f} s; 3 x the whole-file writer needs "
              f"{whole_time / 3:.3f} s")
        print(f"  korrin peak memory {korrin_peak / 1024:.1f} MiB = {peak_ratio:.2f} x image "
              f"(target < 1.1; whole-file writer {whole_peak * 1024 / image_bytes:.2f} x): "
              f"{check(missed, 'upload peak memory', peak_ratio < 1.1, 'ABOVE TARGET')}")

    records = options.records
    (korrin_time, _), _ = best(options.runs, lambda: against_sink(
        build, ["logs", str(records)], [korrin, "127.0.0.1", "{port}", "--batch", "select", "bench"]))
    (plain_time, _), _ = best(options.runs, lambda: against_sink(
        build, ["logs", str(records)], [reader, "{port}", str(records + 2)]))
    quiet_wait = 0.25
    ratio = plain_time / korrin_time
    ratio_without_wait = plain_time / max(korrin_time - quiet_wait, 1e-6)
    print(f"log stream of {records} records:")
    print(f"  korrin --batch select  {korrin_time:8.3f} s  {records / korrin_time:12.0f} records/s")
    print(f"  plain framed reader    {plain_time:8.3f} s  {records / plain_time:12.0f} records/s")
    print(f"  ratio {ratio:.2f}, {ratio_without_wait:.2f} without korrin's final quiet wait "
          f"(target >= 0.5): {check(missed, 'log stream', ratio >= 0.5, 'BELOW TARGET')}")
    return verdict(missed)


if __name__ == "__main__":
    run_main(main)
