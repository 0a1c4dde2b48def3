#!/usr/bin/env python3
"""Real time and peak resident size of `fiohost write`, for comparing with write_bench's bare loop.

  fiohost_write_bench.py [--runs N] [--threads T] FIOHOST IN.pam [FIOHOST...]

For compression level 9 (Speed=0) and level 1 (Speed=1), with the module's Threads setting T
(default 4), runs `FIOHOST write IN.pam OUT.png` N times (default 5), alternating between the
fiohosts given, and prints each one's best real time, the peak resident size of its largest
run (`wait4`, `ru_maxrss`), and the output's size. The settings live in a folder of the
benchmark's own (FIO_WINDIR), the output in a temporary directory. Write the same pixels with
`write_bench WIDTH HEIGHT 3 LEVEL 4 PATTERN IN.pam` to time the bare libpng loop on them.
"""
import os
import subprocess
import sys
import tempfile
import time


def run(command, env):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("fiohost_write_bench: %s failed: %s" % (" ".join(command),
                                                        process.stderr.read().decode()))
    process.stderr.close()
    return seconds, usage.ru_maxrss


def main(argv):
    runs, threads = 5, 4
    while argv and argv[0].startswith("--"):
        option, value = argv[0], int(argv[1])
        if option == "--runs":
            runs = value
        elif option == "--threads":
            threads = value
        else:
            sys.exit("fiohost_write_bench: unknown option " + option)
        argv = argv[2:]
    if len(argv) < 2:
        sys.exit(__doc__)
    pam, fiohosts = argv[1], [argv[0]] + argv[2:]
    with tempfile.TemporaryDirectory(prefix="fiohost-write-bench") as work:
        env = dict(os.environ, FIO_WINDIR=work)
        out = os.path.join(work, "out.png")
        print("fiohost write %s, Threads=%d, best of %d: real s, peak RSS KB, PNG bytes" %
              (os.path.basename(pam), threads, runs))
        for level, speed in ((9, 0), (1, 1)):
            best = {f: (1e30, 0) for f in fiohosts}
            sizes = {}
            for _ in range(runs):
                for fiohost in fiohosts:
                    subprocess.run([fiohost, "settings", "Speed=%d" % speed,
                                    "Threads=%d" % threads], env=env, check=True,
                                   stdout=subprocess.DEVNULL)
                    seconds, rss = run([fiohost, "write", pam, out], env)
                    sizes[fiohost] = os.path.getsize(out)
                    best[fiohost] = (min(best[fiohost][0], seconds), max(best[fiohost][1], rss))
            for fiohost in fiohosts:
                print("level %d  %8.3f  %8d  %9d  %s" % (level, best[fiohost][0], best[fiohost][1],
                                                     sizes[fiohost], fiohost))


if __name__ == "__main__":
    main(sys.argv[1:])
