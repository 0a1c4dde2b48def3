#!/usr/bin/env python3
"""Makes the user's package of the Windows target: one zip with the module, fiohost.exe
beside it, the README, the licences of what is linked into them, and SHA256SUMS over those.

  make_zip.py MODULE FIOHOST README_TEMPLATE DIST_DIR EPOCH [@NAME@=TEXT...] LICENCE_NAME=FILE...

The version is the module's own, from the fixed file information of its version resource;
it stands for @VERSION@ in the README, and each TEXT for its @NAME@.
Every member has the time EPOCH (seconds, UTC), no host attributes and a fixed place, so
that one commit packaged twice gives the same bytes. Text members get CRLF line ends, as
Windows editors expect. Prints the zip's path.
"""
import hashlib
import pathlib
import re
import struct
import sys
import time
import zipfile

FIXED_FILE_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)
DOS_ARCHIVE = 0x20


def module_version(module):
    """FILEVERSION as a.b.c.d, from the VS_FIXEDFILEINFO in the DLL's version resource."""
    at = module.find(FIXED_FILE_INFO_SIGNATURE)
    if at < 0 or module.find(FIXED_FILE_INFO_SIGNATURE, at + 1) >= 0:
        sys.exit("make_zip: the module has no single version resource")
    most, least = struct.unpack_from("<II", module, at + 8)
    return "%d.%d.%d.%d" % (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def crlf(text):
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def member(name, data, date_time):
    info = zipfile.ZipInfo(name, date_time)
    # MS-DOS attributes, "archive" only: no Unix mode or owner in the entry.
    info.create_system = 0
    info.external_attr = DOS_ARCHIVE
    info.compress_type = zipfile.ZIP_DEFLATED
    return info, data


def readme(template, substitutions):
    """The README with every @NAME@ replaced; one left over is a fault of the call."""
    text = template
    for name, value in substitutions.items():
        text = text.replace(name.encode(), value.encode())
    left = re.search(rb"@[A-Z_]+@", text)
    if left:
        sys.exit("make_zip: README: nothing given for %s" % left.group().decode())
    return crlf(text)


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    module_path, fiohost_path, readme_path, dist = map(pathlib.Path, sys.argv[1:5])
    date_time = time.gmtime(int(sys.argv[5]))[:6]
    module = module_path.read_bytes()
    version = module_version(module)
    substitutions = {"@VERSION@": version}
    licences = []
    for argument in sys.argv[6:]:
        name, _, value = argument.partition("=")
        if name.startswith("@"):
            substitutions[name] = value
        else:
            licences.append((name, value))

    files = [("PNG32.fio", module),
             ("fiohost.exe", fiohost_path.read_bytes()),
             ("README.txt", readme(readme_path.read_bytes(), substitutions))]
    for name, path in licences:
        files.append((name, crlf(pathlib.Path(path).read_bytes())))
    sums = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in files)
    files.append(("SHA256SUMS", sums.encode()))

    dist.mkdir(parents=True, exist_ok=True)
    path = dist / ("PNG32.fio-%s-win32.zip" % version)
    partial = path.with_suffix(".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in files:
            archive.writestr(*member(name, data, date_time), compresslevel=9)
    partial.replace(path)
    print(path)


if __name__ == "__main__":
    main()
