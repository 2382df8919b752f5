#!/usr/bin/env python3
"""Compares a run of Korvelin through COM under Wine with the command line's run on Linux.

Usage: compare_runs.py LINUX-FOLDER WINDOWS-FOLDER WINDOWS-FOLDER-AS-WINDOWS-PATH

Each folder holds a copy of the bundled example after its run: result.xml and the saved
example.dxf. What legitimately differs is normalised, and nothing else:
- the result documents are compared as canonical XML (C14N 2.0: attribute order, quoting, empty
  elements, the declaration and line ends MSXML writes), with each Split FileName reduced to its
  file name and that name's time stamp (example.dxf_<digits>.dwf) replaced; each named plot file
  must exist in its folder and not be empty;
- the saved drawings are compared byte for byte after the run's folder, as each system writes it
  (the absolute path of the signature picture), is replaced by one placeholder.
Prints what differs; exits 0 when both agree, 1 otherwise.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path, PureWindowsPath

STAMPED = re.compile(r"^(?P<name>.+\.dxf)_\d{10,}\.dwf$")


def result_document(folder: Path, windows: bool, problems: list) -> str:
    if not (folder / "result.xml").is_file():
        problems.append(f"{folder}: the run wrote no result document")
        return ""
    root = ET.fromstring((folder / "result.xml").read_bytes())
    for split in root.iter("Split"):
        full = split.get("FileName", "")
        name = PureWindowsPath(full).name if windows else Path(full).name
        if not (folder / name).is_file() or (folder / name).stat().st_size == 0:
            problems.append(f"{folder}: the plot file {full} is missing or empty")
        match = STAMPED.match(name)
        if not match:
            problems.append(f"{folder}: the plot file {full} has no time-stamped name")
        split.set("FileName", (match.group("name") if match else name) + "_<time stamp>.dwf")
    return ET.canonicalize(ET.tostring(root, encoding="unicode"))


def saved_drawing(folder: Path, written_as: str, problems: list) -> bytes:
    if not (folder / "example.dxf").is_file():
        problems.append(f"{folder}: the drawing is gone")
        return b""
    text = (folder / "example.dxf").read_bytes()
    return text.replace(written_as.encode(), b"<run folder>")


def main() -> int:
    linux, windows, windows_path = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    problems = []
    linux_result = result_document(linux, False, problems)
    windows_result = result_document(windows, True, problems)
    if linux_result and windows_result and linux_result != windows_result:
        problems.append("the result documents differ:\n  Linux:   " + linux_result +
                        "\n  Windows: " + windows_result)
    linux_drawing = saved_drawing(linux, str(linux) + "/", problems)
    windows_drawing = saved_drawing(windows, windows_path.rstrip("\\") + "\\", problems)
    if linux_drawing and windows_drawing and linux_drawing != windows_drawing:
        a, b = linux_drawing.split(b"\n"), windows_drawing.split(b"\n")
        first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        problems.append(f"the saved drawings differ from line {first + 1}: "
                        f"{a[first:first + 1]!r} against {b[first:first + 1]!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
