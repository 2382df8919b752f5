#!/usr/bin/env python3
"""Compares the events a client of Korvelin saw through COM under Wine with those of the command
line's run on Linux (`korvelin run --events`).

Usage: compare_events.py LINUX-EVENTS WINDOWS-EVENTS

Both files hold one event a line: the name, then each argument after a tab, with backslashes,
tabs and line ends escaped. What legitimately differs is normalised, and nothing else:
- an element argument (OnEndPick, OnEndPickDetail) is compared as canonical XML without the
  whitespace-only text between elements (Wine's MSXML indents the text of an element it writes);
- OnBeginSplit's file name is reduced to its file name, with its time stamp
  (example.dxf_<digits>.dwf) replaced.
Prints what differs; exits 0 when both agree, 1 otherwise.
"""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import PurePosixPath, PureWindowsPath

STAMPED = re.compile(r"^(?P<name>.+\.dxf)_\d{10,}\.dwf$")
ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}
ELEMENT_EVENTS = {"OnEndPick", "OnEndPickDetail"}


def unescape(text: str) -> str:
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(0)), text)


def canonical_element(text: str) -> str:
    root = ET.fromstring(text)
    for element in root.iter():
        if element.text is not None and not element.text.strip():
            element.text = None
        if element.tail is not None and not element.tail.strip():
            element.tail = None
    return ET.canonicalize(ET.tostring(root, encoding="unicode"))


def split_file(text: str) -> str:
    name = PureWindowsPath(text).name if "\\" in text else PurePosixPath(text).name
    match = STAMPED.match(name)
    return (match.group("name") if match else name) + "_<time stamp>.dwf"


def events(path: str) -> list:
    normalised = []
    with open(path, encoding="utf-8") as file:
        for line in file.read().splitlines():
            name, *arguments = line.split("\t")
            arguments = [unescape(argument) for argument in arguments]
            if name in ELEMENT_EVENTS and arguments:
                arguments = [canonical_element(arguments[0])] + arguments[1:]
            if name == "OnBeginSplit" and arguments:
                arguments = [split_file(arguments[0])] + arguments[1:]
            normalised.append("\t".join([name] + arguments))
    return normalised


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2])
        return 2
    linux = events(sys.argv[1])
    windows = events(sys.argv[2])
    if not linux:
        print(f"{sys.argv[1]}: no events")
        return 1
    if linux == windows:
        return 0
    for number in range(max(len(linux), len(windows))):
        left = linux[number] if number < len(linux) else "(none)"
        right = windows[number] if number < len(windows) else "(none)"
        if left != right:
            print(f"event {number + 1} differs:\n  Linux:   {left}\n  Windows: {right}")
            break
    print(f"{len(linux)} events on Linux, {len(windows)} through COM")
    return 1


if __name__ == "__main__":
    sys.exit(main())
