#!/usr/bin/python3
"""Signs a copy of the bundled example at every quarter turn and renders the signed drawing, for a
look at whether each sign lies inside its box.

It copies examples/example.dxf and signature.png with the quarter-turn configuration and sign
list (quarter_turns/) into a fresh folder, runs `korvelin run --sign` there, prints the box check
of sign_boxes.py and renders the signed drawing with Debian's ezdxf drawing add-on
(drawing_picture.py), the sign boxes outlined in red.

Usage: /usr/bin/python3 render_signed.py KORVELIN_BINARY OUTPUT.png [WORK_FOLDER]
Without WORK_FOLDER a temporary folder is used and removed afterwards.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# The sibling modules are imported from the source tree; leave no bytecode cache there.
sys.dont_write_bytecode = True

import drawing_picture  # noqa: E402
import sign_boxes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
TURNS = os.path.join(HERE, "quarter_turns")
# The A3 frame's reference corner in the example, and the part of the frame with the boxes.
CORNER = (410.0, 10.0)
WINDOW = (10.0, 120.0, 340.0, 250.0)


def sign_and_render(binary, output, folder):
    for name in ("example.dxf", "signature.png"):
        shutil.copy(os.path.join(EXAMPLES, name), folder)
    for name in ("PickConfig.xml", "signs.xml"):
        shutil.copy(os.path.join(TURNS, name), folder)
    run = subprocess.run([binary, "run", "example.dxf", "--config", "PickConfig.xml", "--sign",
                          "--signs", "signs.xml"], cwd=folder, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"korvelin run failed ({run.returncode}): {run.stderr}")
    drawing = os.path.join(folder, "example.dxf")
    config = os.path.join(folder, "PickConfig.xml")
    for line in sign_boxes.check(drawing, config, os.path.join(folder, "signs.xml"), *CORNER):
        print(line)
    boxes = [box.rectangle() for box in sign_boxes.read_boxes(config, *CORNER)]
    drawing_picture.render(drawing, WINDOW, output, boxes)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    binary, output = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if len(sys.argv) == 4:
        os.makedirs(sys.argv[3], exist_ok=True)
        sign_and_render(binary, output, sys.argv[3])
    else:
        with tempfile.TemporaryDirectory() as folder:
            sign_and_render(binary, output, folder)


if __name__ == "__main__":
    main()
