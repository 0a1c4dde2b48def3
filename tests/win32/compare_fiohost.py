#!/usr/bin/env python3
"""fiohost.exe under Wine against fiohost on Linux, over every file of the PngSuite
and a few headers at the widest a 32-bit module reads: the same exit status,
standard error and output of `info --json` and `rows`, the same image from
`read`, and the same file written by `convert` (its tIME chunk aside, since it
records when it was written). Then images of several chunks of image data,
which the module compresses on threads: the same file from `write` on both, and
on Linux for any Threads setting.

  compare_fiohost.py LINUX_FIOHOST WINDOWS_FIOHOST SUITE_DIR WORK_DIR
"""
import concurrent.futures
import json
import os
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import zlib

# Both hosts see a display of 96 pixels per inch: Linux through libfiowin's
# variable, Wine through the test prefix's registry.
DPI = "96"


def run(command, env, stdin=None):
    done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=300)
    # The launcher's report of a start it had to stop.
    if done.returncode == 124:
        sys.stderr.write(done.stderr.decode(errors="replace"))
    # The Wine console ends lines with CRLF.
    return (done.returncode, done.stdout.replace(b"\r\n", b"\n"),
            done.stderr.replace(b"\r\n", b"\n"))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def header_png(width, height, depth, color_type, rows):
    """A PNG of that header whose image data holds the rows given."""
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# The widest image a 32-bit module reads, one pixel wider, and the widest PNG
# allows: the module answers alike on both targets.
WIDTH_HEADERS = {
    "widest.png": header_png(536870904, 1, 8, 0, b""),
    "wider.png": header_png(536870905, 1, 8, 6, b"\0"),
    "largest.png": header_png(2147483647, 2147483647, 8, 6, b""),
}


def without_time(png):
    """The file's bytes with every tIME chunk left out; None when there is no file."""
    if png is None:
        return None
    out, at = bytearray(png[:8]), 8
    while at + 8 <= len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        end = at + 12 + length
        if kind != b"tIME":
            out += png[at:end]
        at = end
    out += png[at:]
    return bytes(out)


def info_without_path(text):
    if not text.strip():
        return text
    record = json.loads(text)
    record.pop("filePath", None)  # the host's own spelling of the path
    return record


class Host:
    def __init__(self, prefix, env):
        self.prefix, self.env = prefix, env

    def outcomes(self, png, work):
        written = work / (png.stem + ".png")
        image = work / (png.stem + ".pam")
        results = {
            "info": run(self.prefix + ["info", str(png), "--json"], self.env),
            "rows": run(self.prefix + ["rows", str(png)], self.env),
        }
        status, _, error = run(self.prefix + ["read", str(png), str(image)], self.env)
        results["read"] = (status, image.read_bytes() if image.exists() else None, error)
        status, _, error = run(self.prefix + ["convert", str(png), str(written)], self.env)
        data = written.read_bytes() if written.exists() else None
        status_info, out, error_info = results["info"]
        results["info"] = (status_info, info_without_path(out.decode()), error_info)
        results["convert"] = (status, without_time(data), error)
        return results


# Images whose image data is cut into several chunks, some boundaries inside
# rows: (name, tuple type, samples, width, height).
LARGE_IMAGES = [
    ("rgb-four-chunks", "RGB", 3, 1000, 1100),
    ("rgba-three-chunks", "RGB_ALPHA", 4, 800, 700),
    ("grey-a-byte-above-one-chunk", "GRAYSCALE", 1, 61680, 17),
    ("grey-rows-longer-than-a-chunk", "GRAYSCALE", 1, 2500000, 3),
]
# The Linux host's Threads settings; the Windows host writes with the prefix's.
LINUX_THREADS = ["1", "3", "0"]


def large_pam(tuple_type, samples, width, height):
    """Rows of noise, gradients and flat runs in turn, so that every filter wins some."""
    noise = random.Random(width * 31 + height)
    rows = []
    row_bytes = width * samples
    ramp = bytes(range(256)) * (row_bytes // 256 + 2)
    for y in range(height):
        kind = y % 3
        if kind == 0:
            rows.append(noise.randbytes(row_bytes))
        elif kind == 1:
            rows.append(ramp[y % 256:y % 256 + row_bytes])
        else:
            rows.append(bytes([y & 255]) * row_bytes)
    header = (f"P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH {samples}\nMAXVAL 255\n"
              f"TUPLTYPE {tuple_type}\nENDHDR\n").encode()
    return header + b"".join(rows)


def compare_large_writes(hosts, work):
    """The files written of LARGE_IMAGES: each host's the same, and Linux's for every setting."""
    problems = []
    large = work / "large"
    large.mkdir()
    for name, tuple_type, samples, width, height in LARGE_IMAGES:
        pam = large / (name + ".pam")
        pam.write_bytes(large_pam(tuple_type, samples, width, height))
        written = {}
        for threads in LINUX_THREADS:
            (work / "fio" / "Tamso32.INI").write_text(f"[PNG]\nThreads={threads}\n")
            out = large / f"{name}-linux-{threads}.png"
            status, _, _ = run(hosts["linux"].prefix + ["write", str(pam), str(out)],
                               hosts["linux"].env)
            written[f"linux, Threads={threads}"] = (
                status, without_time(out.read_bytes() if out.exists() else None))
        out = large / f"{name}-windows.png"
        status, _, _ = run(hosts["windows"].prefix + ["write", str(pam), str(out)],
                           hosts["windows"].env)
        written["windows"] = (status, without_time(out.read_bytes() if out.exists() else None))
        first = next(iter(written))
        if written[first][0] != 0:
            problems.append(f"{name}: {first} exits with {written[first][0]}")
        for what, outcome in written.items():
            if outcome != written[first]:
                problems.append(f"{name}: {what} differs from {first}")
    (work / "fio" / "Tamso32.INI").unlink()
    return problems


def compare_standard_input(hosts, suite, work):
    """Each reading command given "-" and the file through a pipe, on both hosts: what
    Linux's gives for the file named, but for the name in a message and the record's path."""
    problems = []
    piped = work / "piped"
    piped.mkdir()
    (piped / "cut.png").write_bytes((suite / "basn2c08.png").read_bytes()[:200])
    (piped / "in.pam").write_bytes(large_pam("RGB", 3, 64, 48))
    files = [suite / "basi0g08.png", suite / "tbrn2c08.png", suite / "xcrn0g04.png",
             piped / "cut.png", piped / "in.pam"]
    png_commands = [["info", "-", "--json"], ["rows", "-"], ["read", "-", "OUT.pam"],
                    ["convert", "-", "OUT.png"]]

    def outcome(host, args, path, data=None):
        """Status, output (the output file's, where one is named) and error, the input as
        FILE: the file named by path, else standard input given data."""
        output = next((piped / a for a in args if a.startswith("OUT.")), None)
        args = [(path or "-") if a == "-" else str(piped / a) if a.startswith("OUT.") else a
                for a in args]
        status, out, error = run(host.prefix + args, host.env, data)
        if args[0] == "info" and status == 0:
            out = info_without_path(out.decode())
        if output is not None:
            out = output.read_bytes() if output.exists() else None
            out = without_time(out) if output.suffix == ".png" else out
            output.unlink(missing_ok=True)
        return status, out, error.replace((path or "standard input").encode(), b"FILE")

    for path in files:
        commands = [["write", "-", "OUT.png"]] if path.suffix == ".pam" else png_commands
        for args in commands:
            expected = outcome(hosts["linux"], args, str(path))
            for name, host in hosts.items():
                seen = outcome(host, args, None, path.read_bytes())
                if seen != expected:
                    problems.append(f"{path.name}: {' '.join(args)} from a pipe on {name}: "
                                    f"{seen!r:.300} where the file named gives {expected!r:.300}")
    return problems


def main():
    if len(sys.argv) != 5 or not sys.argv[1]:
        sys.exit("compare_fiohost: needs the Linux fiohost (configure the Windows build with "
                 "-DFIO_LINUX_FIOHOST=PATH), fiohost.exe, the suite and a work directory")
    linux_host, windows_host, suite, work = sys.argv[1:]
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "linux").mkdir(parents=True)
    (work / "windows").mkdir()
    (work / "fio").mkdir()
    if "WINEPREFIX" not in os.environ:
        sys.exit("compare_fiohost: WINEPREFIX must name the test prefix")
    linux_env = dict(os.environ, FIO_DISPLAY_DPI=DPI, FIO_WINDIR=str(work / "fio"))
    wine_env = dict(os.environ, WINEDEBUG="-all")
    # The test run's launcher stops a start that hangs and reports why.
    wine = os.environ.get("FIO_WINE_RUN", "wine")
    hosts = {"linux": Host([linux_host], linux_env),
             "windows": Host([wine, windows_host], wine_env)}

    files = sorted(pathlib.Path(suite).glob("*.png"))
    if not files:
        sys.exit(f"compare_fiohost: no PNG files in {suite}")
    for name, png in WIDTH_HEADERS.items():
        (work / name).write_bytes(png)
        files.append(work / name)

    def compare(png):
        seen = {name: host.outcomes(png, work / name) for name, host in hosts.items()}
        return [f"{png.name}: {what} differs: linux {seen['linux'][what]!r:.300} "
                f"windows {seen['windows'][what]!r:.300}"
                for what in ("info", "rows", "read", "convert")
                if seen["linux"][what] != seen["windows"][what]]

    formats = {name: run(host.prefix + ["format"], host.env) for name, host in hosts.items()}
    problems = [] if formats["linux"] == formats["windows"] else [
        f"format differs: linux {formats['linux']!r} windows {formats['windows']!r}"]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        problems += [line for lines in pool.map(compare, files) for line in lines]
    problems += compare_large_writes(hosts, work)
    problems += compare_standard_input(hosts, pathlib.Path(suite), work)
    for line in problems:
        print(line)
    print(f"compared {len(files)} files and {len(LARGE_IMAGES)} large writes: "
          f"{len(problems)} differences")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
