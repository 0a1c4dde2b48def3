#!/usr/bin/env python3
"""CPU time of fiohost on Linux against fiohost.exe under Wine, on the same files in one run.

  compare_targets.py [--runs N] LINUX_FIOHOST WORK_DIR WINDOWS_FIOHOST...

Makes a 4000 x 3000 RGB and RGBA image as PAM files, writes them as PNG with the Linux
fiohost (plain and interlaced, the saved settings' compression "more"), then alternates
between the targets N times (default 5) for each command: `read FILE.png OUT.pam` and
`write IN.pam OUT.png`. More than one fiohost.exe (each with the PNG32.fio beside it)
compares builds of the Windows target in the same run. Each figure is the best user + system time of the process. Wine's
start-up, the best time of each `fiohost.exe format`, is taken out of the Windows figures; the
Windows runs share one wineserver kept up for the whole run, whose own time is not counted.
WINEPREFIX names the prefix (a fresh one in WORK_DIR when unset).
"""
import os
import pathlib
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 4000, 3000


def pam(path, channels):
    """Smooth gradients with a little noise: compressible as a photograph is, not as a fill."""
    tuple_type = {3: b"RGB", 4: b"RGB_ALPHA"}[channels]
    row_bytes = WIDTH * channels
    # Per-channel gradients along the row, and a few rows of noise to cycle through.
    base = bytes(((x // channels) * 255 // WIDTH + 80 * (x % channels)) & 0xFF
                 for x in range(row_bytes))
    seed, noisy = 12345, []
    for _ in range(7):
        noise = bytearray(row_bytes)
        for x in range(row_bytes):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            noise[x] = (base[x] + (seed >> 26)) & 0xFF
        noisy.append(bytes(noise))
    shifts = [bytes((v + s) & 0xFF for v in range(256)) for s in range(256)]
    with open(path, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" %
                  (WIDTH, HEIGHT, channels, tuple_type))
        for y in range(HEIGHT):
            out.write(noisy[y % 7].translate(shifts[(y * 255 // HEIGHT) & 0xFF]))


def cpu_seconds(command, env):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("compare_targets: %s failed: %s" % (" ".join(map(str, command)),
                                                    process.stderr.read().decode()))
    process.stderr.close()
    return usage.ru_utime + usage.ru_stime


class Target:
    def __init__(self, name, command, env):
        self.name, self.command, self.env = name, command, env
        self.startup = 0.0

    def settings(self, **keys):
        cpu_seconds(self.command + ["settings"] + ["%s=%s" % kv for kv in keys.items()], self.env)

    def run(self, *arguments):
        return cpu_seconds(self.command + [str(a) for a in arguments], self.env) - self.startup


def best(runs, targets, arguments):
    times = {t.name: [] for t in targets}
    for _ in range(runs):
        for target in targets:
            times[target.name].append(target.run(*arguments(target)))
    return [min(times[t.name]) for t in targets]


def main():
    arguments = sys.argv[1:]
    runs = 5
    if arguments[:1] == ["--runs"] and len(arguments) > 1:
        runs, arguments = int(arguments[1]), arguments[2:]
    if len(arguments) < 3:
        sys.exit(__doc__)
    linux_host, work, windows_hosts = arguments[0], pathlib.Path(arguments[1]).resolve(), arguments[2:]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    linux_env = dict(os.environ, FIO_WINDIR=str(work / "linux-windir"))
    (work / "linux-windir").mkdir()
    wine_env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8")
    wine_env.setdefault("WINEPREFIX", str(work / "wineprefix"))
    subprocess.run(["wineboot", "-i"], env=wine_env, check=True, capture_output=True)
    # One wineserver for every Windows run, so that none pays for starting it.
    subprocess.run(["wineserver", "-p"], env=wine_env, check=True)
    linux = Target("linux", [linux_host], linux_env)
    windows = [Target("wine%d" % i, ["wine", host], wine_env) for i, host in enumerate(windows_hosts, 1)]
    targets = [linux] + windows
    try:
        for target in targets:
            target.settings(Speed=0, Interlace=0)
        windows[0].run("format")  # the first start fills the prefix's caches
        for target in windows:
            target.startup = min(target.run("format") for _ in range(runs))

        for channels, name in ((3, "rgb"), (4, "rgba")):
            pam(work / (name + ".pam"), channels)
            linux.run("write", work / (name + ".pam"), work / (name + ".png"))
            linux.settings(Interlace=1)
            linux.run("write", work / (name + ".pam"), work / (name + "_interlaced.png"))
            linux.settings(Interlace=0)

        for i, host in enumerate(windows_hosts, 1):
            print("wine%d: %s (start-up %.3f s, taken out)" % (i, host, windows[i - 1].startup))
        print("%d x %d, best of %d, CPU seconds; ratio to linux" % (WIDTH, HEIGHT, runs))
        print("%-8s %-18s" % ("command", "image") + "".join("%8s" % t.name for t in targets) +
              "".join("%8s" % t.name for t in windows))

        def report(command, label, figures):
            print("%-8s %-18s" % (command, label) + "".join("%8.3f" % f for f in figures) +
                  "".join("%8.3f" % (f / figures[0]) for f in figures[1:]), flush=True)

        for name in ("rgb", "rgb_interlaced", "rgba", "rgba_interlaced"):
            report("read", name, best(runs, targets, lambda t: (
                "read", work / (name + ".png"), work / ("%s-%s.pam" % (name, t.name)))))
        for name in ("rgb", "rgba"):
            for interlace in (0, 1):
                for target in targets:
                    target.settings(Interlace=interlace)
                report("write", name + ("_interlaced" if interlace else ""),
                       best(runs, targets, lambda t: (
                           "write", work / (name + ".pam"), work / ("%s-%s.png" % (name, t.name)))))
    finally:
        subprocess.run(["wineserver", "-k"], env=wine_env)


if __name__ == "__main__":
    main()
