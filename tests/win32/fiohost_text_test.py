#!/usr/bin/env python3
"""fiohost.exe under Wine against fiohost on Linux, case by case: typed text reaches
the module in its code page with the same refusals and messages, every command
shows text in UTF-8, paths outside ASCII work (the host's own folder, the files it
opens, the filePath it passes), the command line follows the same rules, and a
terminal (a console) is refused as an image's output or input.

  fiohost_text_test.py LINUX_FIOHOST WINDOWS_FIOHOST SUITE_DIR WORK_DIR
"""
import os
import pathlib
import shutil
import subprocess
import sys
import threading

# A dialog that shows where none should would wait for a person: a minute at most.
TIMEOUT = 60
LATIN = "caf\u00e9.png"  # in the ANSI code page 1252 of the test prefix
OUTSIDE = "\u65e5\u672c.png"  # in no single-byte code page
FOLDERS = ["T\u00e4ms\u00f6 B\u00efld F\u00eflters", "\u0424\u0438\u043b\u044c\u0442\u0440\u044b"]


class Host:
    def __init__(self, name, prefix, env):
        self.name, self.prefix, self.env = name, prefix, env

    def run(self, *args, program=None, terminal=None):
        """Status, output and errors; terminal ("stdin" or "stdout") puts that stream on a
        new pseudo-terminal (under Wine a console), whose output is drained unseen."""
        command = (self.prefix[:-1] + [str(program)]) if program else self.prefix
        streams = {"stdin": None, "stdout": subprocess.PIPE}
        master = None
        if terminal:
            master, streams[terminal] = os.openpty()
        drain = threading.Thread(target=drained, args=(master,)) if master else None
        try:
            with subprocess.Popen(command + [str(a) for a in args], stderr=subprocess.PIPE,
                                  env=self.env, **streams) as running:
                if master is not None:
                    os.close(streams[terminal])
                    drain.start()
                try:
                    out, err = running.communicate(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    running.kill()
                    running.communicate()
                    return None, "", f"did not end within {TIMEOUT} s"
        finally:
            if drain is not None and drain.is_alive():
                drain.join()
            if master is not None:
                os.close(master)
        # The Wine console ends lines with CRLF.
        out, err = (s.replace(b"\r\n", b"\n") for s in (out or b"", err))
        return running.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def drained(terminal):
    """Reads what arrives at the terminal's master side until its other side is gone."""
    try:
        while os.read(terminal, 65536):
            pass
    except OSError:
        pass


def file_path_of(info):
    """The filePath line's value of plain `info` output."""
    for line in info.splitlines():
        if line.startswith("filePath: "):
            return line[len("filePath: "):]
    return None


def description_line(settings):
    """The Description line of settings output (the other keys may be marked as defaults
    on one side, whose file the module has not yet written)."""
    return [line for line in settings.splitlines() if line.startswith("Description:")]


def after_file_path(info_json):
    """info --json output after its filePath, the host's own spelling of the path."""
    return info_json.split('"authorText"', 1)[-1]


def main():
    if len(sys.argv) != 5 or not sys.argv[1]:
        sys.exit("fiohost_text_test: needs the Linux fiohost (configure the Windows build with "
                 "-DFIO_LINUX_FIOHOST=PATH), fiohost.exe, the suite and a work directory")
    if "WINEPREFIX" not in os.environ:
        sys.exit("fiohost_text_test: WINEPREFIX must name the test prefix")
    linux_host, windows_host, suite, work = sys.argv[1:]
    suite, work = pathlib.Path(suite), pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "fio").mkdir(parents=True)
    for name in (LATIN, OUTSIDE, "plain.png"):
        shutil.copy(suite / "basn0g01.png", work / name)
    pam = work / "no-tuple-type.pam"
    pam.write_bytes(b"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n" +
                    bytes([255, 0, 0, 0, 0, 255]))

    # No display for Wine: the dialogs' commands must say so rather than wait.
    wine_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    wine_env["WINEDEBUG"] = "-all"
    # The test prefix's display has 96 pixels per inch; Linux is told so.
    linux = Host("linux", [linux_host],
                 dict(os.environ, FIO_WINDIR=str(work / "fio"), FIO_DISPLAY_DPI="96"))
    windows = Host("windows", [os.environ.get("FIO_WINE_RUN", "wine"), windows_host], wine_env)
    hosts = (linux, windows)
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    def same(*args, compare=lambda out: out):
        """Both hosts end alike: status, standard output (as compare sees it), errors."""
        seen = {host.name: host.run(*args) for host in hosts}
        (ls, lo, le), (ws, wo, we) = seen["linux"], seen["windows"]
        expect((ls, compare(lo), le) == (ws, compare(wo), we),
               f"{args!r}: linux {seen['linux']!r:.400} windows {seen['windows']!r:.400}")
        return seen["linux"]

    # The settings file of the prefix is shared with the other Windows tests.
    ini = pathlib.Path(os.environ["WINEPREFIX"]) / "drive_c" / "windows" / "Tamso32.INI"
    saved = ini.read_bytes() if ini.exists() else None
    try:
        # Typed text in the module's code page, the same refusals and messages.
        for value, status in (("caf\u00e9 \u20ac", 0), ("\u65e5\u672c", 2), ("a" * 251, 2),
                              ("a" * 249 + "\u00e9", 0)):
            status_seen, out, _ = same("settings", "Description=" + value,
                                       compare=description_line)
            expect(status_seen == status, f"settings Description={value[:20]}: {status_seen}")
            if status == 0:
                expect(f"\nDescription: {value}\n" in out, f"settings shows {out!r}")
        same("settings", "Description=", compare=description_line)

        # Output in UTF-8, the filePath in the ANSI code page with '?' for what it lacks.
        for name, shown in ((LATIN, LATIN), (OUTSIDE, "??.png")):
            for host in hosts:
                status, out, err = host.run("info", work / name)
                path = file_path_of(out)
                expect(status == 0 and path is not None and path.endswith(shown),
                       f"{host.name} info {name}: {status} {path!r} {err!r}")
            same("info", work / name, "--json",
                 compare=after_file_path)
        status, out, _ = windows.run("info", work / LATIN)
        path = file_path_of(out) or ""
        expect("\\x5c" not in path and path.endswith("\\" + LATIN),
               f"a backslash is shown as it is: {path!r}")

        # The command line: options before the command, help's own --help.
        same("--json", "info", work / "plain.png", compare=after_file_path)
        same("help", "--help")
        same("help", "info", "rows")
        same("props", work / "plain.png", "--press", "prev")

        # A PAM without TUPLTYPE writes the same file on both.
        for host in hosts:
            status, _, err = host.run("write", pam, work / f"{host.name}.png")
            expect(status == 0, f"{host.name} write of a PAM without TUPLTYPE: {status} {err!r}")
        same("info", work / "linux.png", "--json", compare=after_file_path)

        # An image is not written to a terminal, on Windows a console, nor read from one.
        for args, terminal in ((["read", work / "plain.png", "-"], "stdout"),
                               (["convert", work / "plain.png", "-"], "stdout"),
                               (["info", "-"], "stdin"), (["read", "-", work / "o.pam"], "stdin")):
            seen = {host.name: host.run(*args, terminal=terminal) for host in hosts}
            expect(seen["linux"][0] == 2 and seen["linux"][2].endswith("; name a file or use a "
                                                                       "pipe\n") and
                   seen["windows"] == seen["linux"],
                   f"{args[0]} with {terminal} on a terminal: linux {seen['linux']!r} "
                   f"windows {seen['windows']!r}")

        # Without a display both dialogs' commands fail alike, with a message.
        for command in (["props", work / "plain.png"], ["options"]):
            status, out, err = windows.run(*command)
            expect(status == 2 and out == "" and
                   err == f"fiohost: {command[0]}: no display to show the dialog on\n",
                   f"{command[0]} without a display: {status} {out!r} {err!r}")

        # Screenshots and scripted controls are the Linux build's: fiohost.exe says so.
        for command in (["props", work / "plain.png", "--screenshot", work / "shot.png"],
                        ["props", work / "plain.png", "--press", "ok"],
                        ["options", "--interlace", "on"]):
            option = str(command[-2])
            status, out, err = windows.run(*command)
            expect(status == 2 and out == "" and
                   err == f"fiohost: {command[0]}: {option}: screenshots and set or pressed "
                          "controls are made by the Linux build of fiohost; here the dialog is "
                          "the system's own, for a person to operate\n",
                   f"{command[0]} {option} on Windows: {status} {out!r} {err!r}")

        # fiohost.exe copied with the module into a folder outside ASCII finds it there.
        _, linux_format, _ = linux.run("format")
        for folder in FOLDERS:
            place = work / folder
            place.mkdir()
            for built in (pathlib.Path(windows_host), pathlib.Path(windows_host).parent / "PNG32.fio"):
                shutil.copy(built, place / built.name)
            status, out, err = windows.run("format", program=place / "fiohost.exe")
            expect((status, out, err) == (0, linux_format, ""),
                   f"fiohost.exe in {folder}: {status} {out[:80]!r} {err!r}")
            status, out, err = windows.run("info", work / LATIN, program=place / "fiohost.exe")
            expect(status == 0 and (file_path_of(out) or "").endswith(LATIN),
                   f"fiohost.exe in {folder} info: {status} {err!r}")
    finally:
        if saved is None:
            ini.unlink(missing_ok=True)
        else:
            ini.write_bytes(saved)

    for line in problems:
        print(line)
    print(f"{len(problems)} differences")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
