#!/usr/bin/env python3
"""Generates a realistic benchmark drawing: frames with title bars and parts lists among noise.

An independent writer (ezdxf) makes the template (header, tables, the frame block, objects);
the frames, their texts and the noise geometry are then written as plain DXF entities into the
template's ENTITIES section, because building a million entities through ezdxf's object model
would take minutes. Next to the drawing it writes the PickConfig.xml that describes its frames.

Usage: make_bench_drawing.py OUTPUT.dxf --entities N [--frames F] [--props P] [--rows R]
       [--columns C]
"""
import argparse
import io
import os
import random
import sys

import ezdxf

FRAME_W, FRAME_H = 420.0, 297.0
CELL_W, CELL_H = 40.0, 8.0
COL_W, ROW_H = 20.0, 7.0
PROP_COLUMNS = 4


def template(frame_block):
    doc = ezdxf.new("R2013")
    doc.layers.add("ZERVIK_FRAME_LAYER", color=7)
    doc.layers.add("TITLE", color=2)
    doc.layers.add("PARTS", color=3)
    doc.layers.add("NOISE", color=8)
    doc.appids.add("PE_URL")
    block = doc.blocks.new(frame_block)
    corners = [(0, 0), (FRAME_W, 0), (FRAME_W, FRAME_H), (0, FRAME_H)]
    for a, b in zip(corners, corners[1:] + corners[:1]):
        block.add_line(a, b)
    block.add_line((10, 10), (FRAME_W - 10, 10))
    stream = io.StringIO()
    doc.write(stream)
    owner = doc.block_records.get("*Model_Space").dxf.handle
    return stream.getvalue(), owner, doc


class Writer:
    def __init__(self, owner, first_handle):
        self.owner = owner
        self.handle = first_handle
        self.parts = []

    def head(self, kind, layer):
        self.handle += 1
        self.parts.append(
            f"  0\n{kind}\n  5\n{self.handle:X}\n330\n{self.owner}\n100\nAcDbEntity\n  8\n{layer}\n"
        )

    def text(self, x, y, s, layer, height=2.5):
        self.head("TEXT", layer)
        self.parts.append(
            f"100\nAcDbText\n 10\n{x:.3f}\n 20\n{y:.3f}\n 30\n0.0\n 40\n{height}\n  1\n{s}\n100\nAcDbText\n"
        )

    def mtext(self, x, y, s, layer, height=2.5, width=30.0):
        self.head("MTEXT", layer)
        self.parts.append(
            f"100\nAcDbMText\n 10\n{x:.3f}\n 20\n{y:.3f}\n 30\n0.0\n 40\n{height}\n 41\n{width}\n"
            f" 71\n1\n 72\n1\n  1\n{s}\n"
        )

    def line(self, x1, y1, x2, y2, layer="NOISE"):
        self.head("LINE", layer)
        self.parts.append(
            f"100\nAcDbLine\n 10\n{x1:.3f}\n 20\n{y1:.3f}\n 30\n0.0\n 11\n{x2:.3f}\n 21\n{y2:.3f}\n 31\n0.0\n"
        )

    def circle(self, x, y, r, layer="NOISE"):
        self.head("CIRCLE", layer)
        self.parts.append(f"100\nAcDbCircle\n 10\n{x:.3f}\n 20\n{y:.3f}\n 30\n0.0\n 40\n{r:.3f}\n")

    def arc(self, x, y, r, a0, a1, layer="NOISE"):
        self.head("ARC", layer)
        self.parts.append(
            f"100\nAcDbCircle\n 10\n{x:.3f}\n 20\n{y:.3f}\n 30\n0.0\n 40\n{r:.3f}\n"
            f"100\nAcDbArc\n 50\n{a0:.1f}\n 51\n{a1:.1f}\n"
        )

    def polyline(self, points, layer="NOISE"):
        self.head("LWPOLYLINE", layer)
        vertices = "".join(f" 10\n{x:.3f}\n 20\n{y:.3f}\n" for x, y in points)
        self.parts.append(f"100\nAcDbPolyline\n 90\n{len(points)}\n 70\n0\n{vertices}")

    def insert(self, name, x, y, url):
        self.head("INSERT", "ZERVIK_FRAME_LAYER")
        self.parts.append(
            f"100\nAcDbBlockReference\n  2\n{name}\n 10\n{x:.3f}\n 20\n{y:.3f}\n 30\n0.0\n"
            f"1001\nPE_URL\n1000\n{url}\n"
        )


def config_xml(frame_kind, props, rows, columns):
    title_rows = (props + PROP_COLUMNS - 1) // PROP_COLUMNS
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<PickConfig>", "  <Frames>"]
    lines.append(
        f'    <Frame Name="{frame_kind}" Size="{frame_kind}" TitleBar="TB" DetailBarTemplate="PL"'
        f' Width="{FRAME_W:g}" Height="{FRAME_H:g}" X_Addition="0" Y_Addition="0" Z_Addition="0"'
        f' DetailBarLocation="0,{title_rows * CELL_H:g}"/>'
    )
    lines += ["  </Frames>", "  <TitleBars>", '    <TitleBar Name="TB">', "      <Props>"]
    for i in range(props):
        col, row = i % PROP_COLUMNS, i // PROP_COLUMNS
        lines.append(
            f'        <Prop Name="P{i}" Title="Property {i}" Left="{CELL_W * (col + 1):g}"'
            f' Right="{CELL_W * col:g}" Top="{CELL_H * (row + 1):g}" Bottom="{CELL_H * row:g}"/>'
        )
    lines += ["      </Props>", "      <Signs/>", "    </TitleBar>", "  </TitleBars>"]
    lines += ["  <DetialBarTemplates>", f'    <DetialBarTemplate Name="PL" Height="{ROW_H:g}">']
    for c in range(columns):
        allow = "F" if c == 0 else "T"
        lines.append(
            f'      <Column Name="C{c}" Title="Column {c}" left="{COL_W * (c + 1):g}"'
            f' Right="{COL_W * c:g}" AllowNull="{allow}"/>'
        )
    lines += ["    </DetialBarTemplate>", "  </DetialBarTemplates>", "</PickConfig>", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--entities", type=int, required=True)
    parser.add_argument("--frames", type=int, default=0)
    parser.add_argument("--props", type=int, default=12)
    parser.add_argument("--rows", type=int, default=10)
    parser.add_argument("--columns", type=int, default=4)
    args = parser.parse_args()

    per_frame = 1 + args.props + args.rows * args.columns
    frames = args.frames or max(1, args.entities // 1000)
    if frames * per_frame > args.entities:
        sys.exit(f"{args.entities} entities cannot hold {frames} frames of {per_frame} entities")
    noise = args.entities - frames * per_frame

    text, owner, doc = template("A3FRAME")
    seed = doc.header["$HANDSEED"]
    writer = Writer(owner, int(seed, 16) + 0x100)
    rng = random.Random(7)
    per_row = max(1, int(frames ** 0.5))
    title_rows = (args.props + PROP_COLUMNS - 1) // PROP_COLUMNS
    origins = []
    for f in range(frames):
        x0 = (f % per_row) * (FRAME_W + 50.0)
        y0 = (f // per_row) * (FRAME_H + 50.0)
        origins.append((x0, y0))
        writer.insert("A3FRAME", x0, y0, "A3")
        cx, cy = x0 + FRAME_W, y0
        for i in range(args.props):
            col, row = i % PROP_COLUMNS, i // PROP_COLUMNS
            x = cx - CELL_W * (col + 1) + 2.0
            y = cy + CELL_H * row + 2.0
            if i % 3 == 2:
                writer.mtext(x, y + 3.0, f"M{i}.{f}", "TITLE", width=30.0)
            else:
                writer.text(x, y, f"T{i}.{f}", "TITLE")
        base = cy + title_rows * CELL_H
        for r in range(args.rows):
            for c in range(args.columns):
                writer.text(cx - COL_W * (c + 1) + 1.5, base + r * ROW_H + 2.0, f"{r}.{c}", "PARTS")
    # Noise geometry inside the frames, away from the title bar and the parts list.
    for n in range(noise):
        x0, y0 = origins[n % frames]
        x = x0 + 15.0 + rng.random() * 150.0
        y = y0 + 150.0 + rng.random() * 120.0
        kind = n % 4
        if kind == 0:
            writer.line(x, y, x + rng.random() * 20.0, y + rng.random() * 20.0)
        elif kind == 1:
            writer.circle(x, y, 0.5 + rng.random() * 5.0)
        elif kind == 2:
            writer.arc(x, y, 0.5 + rng.random() * 5.0, rng.random() * 180.0, 180.0 + rng.random() * 180.0)
        else:
            writer.polyline([(x, y), (x + 5.0, y), (x + 5.0, y + 3.0)])

    marker = "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n"
    at = text.index(marker)
    text = text[:at] + "".join(writer.parts) + text[at:]
    handseed = f"  9\n$HANDSEED\n  5\n{seed}\n"
    text = text.replace(handseed, f"  9\n$HANDSEED\n  5\n{writer.handle + 1:X}\n", 1)
    with open(args.output, "w", encoding="utf-8", newline="\r\n") as out:
        out.write(text)
    config_path = os.path.join(os.path.dirname(os.path.abspath(args.output)), "PickConfig.xml")
    with open(config_path, "w", encoding="utf-8") as out:
        out.write(config_xml("A3", args.props, args.rows, args.columns))
    print(f"{args.output}: {args.entities} entities, {frames} frames", file=sys.stderr)


if __name__ == "__main__":
    main()
