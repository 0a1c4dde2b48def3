#!/usr/bin/env python3
"""Checks the user's package of the Windows target against the build it came from.

  check_package.py ZIP MODULE DEPS [OTHER_ZIP]

The members, in their order; PNG32.fio and fiohost.exe byte for byte the build's MODULE and
the fiohost.exe beside it; README.txt naming the module's version, the versions of the libpng
and zlib sources in DEPS (the cross-built libraries) and what a user must know; SHA256SUMS
right for, and only for, every other member; no host attributes and one time for all. With
OTHER_ZIP (the package of a second clone of the same commit): the same bytes. Prints every
failure; exit status 1 if any.
"""
import hashlib
import pathlib
import re
import struct
import sys
import zipfile

MEMBERS = ["PNG32.fio", "fiohost.exe", "README.txt", "LICENSE-libpng.txt", "LICENSE-zlib.txt",
           "LICENSE-gcc-runtime.txt", "LICENSE-mingw-w64.txt", "SHA256SUMS"]
# What each text member must say, as a user or a licence needs it.
REQUIRED_TEXT = {
    "README.txt": [b"plug-in folder", b"PNGRES.DLL", b"FIO.HLP", b"Tamso32.INI",
                   b"Windows directory", b"SSE2", b"Windows XP with Service Pack 3",
                   b"fiohost.exe", b"the host application does not need", b"Threads=2"],
    "LICENSE-libpng.txt": [b"PNG Reference Library License"],
    "LICENSE-zlib.txt": [b"Jean-loup Gailly and Mark Adler"],
    "LICENSE-gcc-runtime.txt": [b"GCC RUNTIME LIBRARY EXCEPTION",
                                b"1. Grant of Additional Permission",
                                b"GNU GENERAL PUBLIC LICENSE\r\n                       Version 3"],
    "LICENSE-mingw-w64.txt": [b"mingw-w64"],
}


def version_of(module):
    at = module.find(struct.pack("<I", 0xFEEF04BD))
    most, least = struct.unpack_from("<II", module, at + 8)
    return "%d.%d.%d.%d" % (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def header_version(path, macro):
    found = re.search(rb'#define %s "([^"]+)"' % macro.encode(), path.read_bytes())
    return found.group(1) if found else b"(no %s in %s)" % (macro.encode(), bytes(path))


def source_versions(deps):
    """What README.txt must name of each library: its own version and its source's."""
    return [header_version(deps / "libpng/include/png.h", "PNG_LIBPNG_VER_STRING"),
            header_version(deps / "zlib/include/zlib.h", "ZLIB_VERSION"),
            (deps / "libpng/.source-version").read_bytes().strip(),
            (deps / "zlib/.source-version").read_bytes().strip()]


def problems(zip_path, module_path, deps):
    module = module_path.read_bytes()
    version = version_of(module)
    if zip_path.name != "PNG32.fio-%s-win32.zip" % version:
        yield "%s: not named for the module's version %s" % (zip_path.name, version)
    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != MEMBERS:
            yield "members %s, expected %s" % (names, MEMBERS)
        data = {name: archive.read(name) for name in names}
    if len({info.date_time for info in infos}) != 1:
        yield "the members' times differ: %s" % sorted({info.date_time for info in infos})
    for info in infos:
        if info.create_system != 0 or info.external_attr != 0x20:  # MS-DOS, "archive" only
            yield "%s: host attributes %d/%#x" % (info.filename, info.create_system,
                                                  info.external_attr)
    if data.get("PNG32.fio") != module:
        yield "PNG32.fio is not the build's %s" % module_path
    fiohost_path = module_path.parent / "fiohost.exe"
    if data.get("fiohost.exe") != fiohost_path.read_bytes():
        yield "fiohost.exe is not the build's %s" % fiohost_path
    readme_phrases = [version.encode()] + source_versions(deps)
    for name, phrases in REQUIRED_TEXT.items():
        text = data.get(name, b"")
        if b"\n" in text.replace(b"\r\n", b""):
            yield "%s: a line that does not end in CRLF" % name
        for phrase in phrases + (readme_phrases if name == "README.txt" else []):
            if phrase not in text:
                yield "%s: does not say %r" % (name, phrase.decode())
    # Which sources a build could not download is a note on the build, not for the user.
    if b"could not be downloaded" in data.get("README.txt", b""):
        yield "README.txt: tells the user what the build could not download"
    listed = {}
    for line in data.get("SHA256SUMS", b"").decode().splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    expected = {name: hashlib.sha256(data[name]).hexdigest() for name in names
                if name != "SHA256SUMS"}
    if listed != expected:
        yield "SHA256SUMS lists %s, the members hash to %s" % (listed, expected)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    zip_path, module_path, deps = map(pathlib.Path, sys.argv[1:4])
    found = list(problems(zip_path, module_path, deps))
    if len(sys.argv) == 5 and pathlib.Path(sys.argv[4]).read_bytes() != zip_path.read_bytes():
        found.append("%s and %s differ: one commit packaged twice" % (zip_path, sys.argv[4]))
    for problem in found:
        print("check_package: %s" % problem, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
