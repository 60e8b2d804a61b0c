#!/usr/bin/env python3
"""Fails when an #include runs against the project's floors.

The source folders stand on floors, and every include points down or sideways
within its own folder:

    platform <- wire <- audio, video <- call <- ui <- app

audio/ and video/ never include each other. res/ (the string table) is below
ui/ and app/. The codec module in video/kxvc/ is loaded at run time and sees
only its own folder and the driver-interface headers. Device and codec
libraries are included only by the drivers below their interfaces.

Usage: check_includes.py [ROOT]   (ROOT defaults to the repository top)
Prints one line per offending include and exits 1 if there is any.
"""

import pathlib
import re
import sys

# Which project folders each source folder may include from.
ALLOWED = {
    "platform": {"platform"},
    "res": {"res"},
    "wire": {"wire", "platform"},
    "audio": {"audio", "wire", "platform"},
    "video": {"video", "wire", "platform"},
    "call": {"call", "audio", "video", "wire", "platform"},
    "ui": {"ui", "call", "audio", "video", "wire", "platform", "res"},
    "app": {"app", "ui", "call", "audio", "video", "wire", "platform", "res"},
}

# The codec module: its own folder and the headers of the driver interface.
CODEC_MODULE = "video/kxvc/"
CODEC_MODULE_HEADERS = {"video/DriverMessages.h", "video/BitmapInfo.h"}

# System headers of device and codec libraries, and the folders whose drivers
# may include them.
DRIVER_HEADERS = [
    (re.compile(r"^alsa/"), ("audio/alsa/",)),
    (re.compile(r"^gsm\.h$"), ("audio/gsm/",)),
    (re.compile(r"^(webrtc/|speex/)"), ("audio/echo/",)),
    (re.compile(r"^(libv4l2\.h|linux/videodev2\.h)$"), ("video/v4l2/",)),
    (re.compile(r"^vpx/"), (CODEC_MODULE,)),
    # The camera driver scales the camera's frames to the picture size; the
    # painter converts pictures to Qt's pixels, as the codec module does; the
    # bitmap container makes the 24-bit copy a snapshot file holds; the test
    # pattern interleaves its colour planes into rows.
    (re.compile(r"^libyuv"), (CODEC_MODULE, "video/v4l2/", "video/DibPainter.cpp", "video/DibBuffer.cpp",
                              "video/testpattern/TestPatternPicture.cpp")),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems_in(root: pathlib.Path, path: pathlib.Path):
    rel = path.relative_to(root).as_posix()
    floor = rel.split("/", 1)[0]
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quoted, header = match.group(1) == '"', match.group(2)
        where = f"{rel}:{number}: {line.strip()}"
        if quoted:
            if rel.startswith(CODEC_MODULE):
                if not header.startswith(CODEC_MODULE) and header not in CODEC_MODULE_HEADERS:
                    yield f"{where}: the codec module sees only its own folder and the driver interface"
                continue
            target = header.split("/", 1)[0]
            if "/" not in header:
                yield f"{where}: include project headers by their folder"
            elif target not in ALLOWED[floor]:
                yield f"{where}: {floor}/ may not include {target}/"
        else:
            for pattern, owners in DRIVER_HEADERS:
                if pattern.search(header) and not rel.startswith(owners):
                    yield f"{where}: only {', '.join(owners)} may include this library"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = []
    for floor in sorted(ALLOWED):
        for path in sorted((root / floor).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                found.extend(problems_in(root, path))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layout")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
