#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets: a small frame drawing with its pick configuration
(fuzz/seed/) and the starting corpora (fuzz/corpus/<target>/).

The drawings are written tag by tag so that they stay a few KB: one A4 frame (a block reference
on the frame layer named by its hyperlink), title-bar texts, two parts-list rows and a line that
is not a frame. The same tags are written as R2000 ASCII, R2000 binary and, without the parts
that R12 lacks, as R12 ASCII. Run with Debian's /usr/bin/python3; the output is deterministic.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME_LAYER = "ZERVIK_FRAME_LAYER"


def text(handle, x, y, value, layer="TITLE", height=3.0):
    return [(0, "TEXT"), (5, handle), (330, "1F"), (100, "AcDbEntity"), (8, layer),
            (100, "AcDbText"), (10, x), (20, y), (30, 0.0), (40, height), (1, value),
            (100, "AcDbText")]


def r2000_tags():
    t = [(0, "SECTION"), (2, "HEADER"),
         (9, "$ACADVER"), (1, "AC1015"), (9, "$DWGCODEPAGE"), (3, "ANSI_1252"),
         (9, "$INSUNITS"), (70, 4), (9, "$TILEMODE"), (70, 1),
         (9, "$EXTMIN"), (10, 0.0), (20, -20.0), (30, 0.0),
         (9, "$EXTMAX"), (10, 297.0), (20, 210.0), (30, 0.0),
         (9, "$HANDSEED"), (5, "300"), (0, "ENDSEC"),
         (0, "SECTION"), (2, "CLASSES"), (0, "ENDSEC"),
         (0, "SECTION"), (2, "TABLES"),
         (0, "TABLE"), (2, "VPORT"), (5, "8"), (330, "0"), (100, "AcDbSymbolTable"), (70, 1),
         (0, "VPORT"), (5, "29"), (330, "8"), (100, "AcDbSymbolTableRecord"),
         (100, "AcDbViewportTableRecord"), (2, "*Active"), (70, 0), (12, 148.5), (22, 105.0),
         (40, 250.0), (41, 1.5), (0, "ENDTAB"),
         (0, "TABLE"), (2, "LTYPE"), (5, "5"), (330, "0"), (100, "AcDbSymbolTable"), (70, 1),
         (0, "LTYPE"), (5, "14"), (330, "5"), (100, "AcDbSymbolTableRecord"),
         (100, "AcDbLinetypeTableRecord"), (2, "Continuous"), (70, 0), (3, "Solid line"),
         (72, 65), (73, 0), (40, 0.0), (0, "ENDTAB"),
         (0, "TABLE"), (2, "LAYER"), (5, "2"), (330, "0"), (100, "AcDbSymbolTable"), (70, 3)]
    for handle, name, colour in (("10", "0", 7), ("20", FRAME_LAYER, 7), ("21", "TITLE", 3)):
        t += [(0, "LAYER"), (5, handle), (330, "2"), (100, "AcDbSymbolTableRecord"),
              (100, "AcDbLayerTableRecord"), (2, name), (70, 0), (62, colour), (6, "Continuous")]
    t += [(0, "ENDTAB"),
          (0, "TABLE"), (2, "STYLE"), (5, "3"), (330, "0"), (100, "AcDbSymbolTable"), (70, 1),
          (0, "STYLE"), (5, "11"), (330, "3"), (100, "AcDbSymbolTableRecord"),
          (100, "AcDbTextStyleTableRecord"), (2, "Standard"), (70, 0), (40, 0.0), (41, 1.0),
          (50, 0.0), (71, 0), (42, 2.5), (3, "txt"), (4, ""), (0, "ENDTAB"),
          (0, "TABLE"), (2, "APPID"), (5, "9"), (330, "0"), (100, "AcDbSymbolTable"), (70, 2)]
    for handle, name in (("12", "ACAD"), ("22", "PE_URL")):
        t += [(0, "APPID"), (5, handle), (330, "9"), (100, "AcDbSymbolTableRecord"),
              (100, "AcDbRegAppTableRecord"), (2, name), (70, 0)]
    t += [(0, "ENDTAB"),
          (0, "TABLE"), (2, "BLOCK_RECORD"), (5, "1"), (330, "0"), (100, "AcDbSymbolTable"),
          (70, 3)]
    for handle, name in (("1F", "*Model_Space"), ("1B", "*Paper_Space"), ("23", "FRAME_A4")):
        t += [(0, "BLOCK_RECORD"), (5, handle), (330, "1"), (100, "AcDbSymbolTableRecord"),
              (100, "AcDbBlockTableRecord"), (2, name)]
    t += [(0, "ENDTAB"), (0, "ENDSEC"), (0, "SECTION"), (2, "BLOCKS")]
    for handle, end, owner, name, entities in (
            ("20A", "20B", "1F", "*Model_Space", []),
            ("1C", "1D", "1B", "*Paper_Space", []),
            ("24", "25", "23", "FRAME_A4",
             [(0, "LWPOLYLINE"), (5, "26"), (330, "23"), (100, "AcDbEntity"), (8, "0"),
              (100, "AcDbPolyline"), (90, 4), (70, 1), (10, 0.0), (20, 0.0), (10, 297.0),
              (20, 0.0), (10, 297.0), (20, 210.0), (10, 0.0), (20, 210.0)])):
        t += [(0, "BLOCK"), (5, handle), (330, owner), (100, "AcDbEntity"), (8, "0"),
              (100, "AcDbBlockBegin"), (2, name), (70, 0), (10, 0.0), (20, 0.0), (30, 0.0),
              (3, name), (1, "")]
        t += entities
        t += [(0, "ENDBLK"), (5, end), (330, owner), (100, "AcDbEntity"), (8, "0"),
              (100, "AcDbBlockEnd")]
    t += [(0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES"),
          (0, "INSERT"), (5, "30"), (330, "1F"), (100, "AcDbEntity"), (8, FRAME_LAYER),
          (100, "AcDbBlockReference"), (2, "FRAME_A4"), (10, 0.0), (20, 0.0), (30, 0.0),
          (1001, "PE_URL"), (1000, "A4_PART")]
    t += text("31", 240.0, 10.0, "KV-1002-B")
    t += text("32", 180.0, 24.0, "Cover plate")
    t += text("33", 114.0, 47.0, "1", "0")
    t += text("34", 130.0, 47.0, "Screw M8", "0")
    t += text("35", 114.0, 54.0, "2", "0")
    t += [(0, "MTEXT"), (5, "36"), (330, "1F"), (100, "AcDbEntity"), (8, "TITLE"),
          (100, "AcDbMText"), (10, 180.0), (20, 12.0), (30, 0.0), (40, 2.5), (41, 40.0),
          (71, 1), (1, "{\\fArial|b0;S235}")]
    t += [(0, "LINE"), (5, "37"), (330, "1F"), (100, "AcDbEntity"), (8, FRAME_LAYER),
          (100, "AcDbLine"), (10, 0.0), (20, -20.0), (30, 0.0), (11, 297.0), (21, -20.0),
          (31, 0.0)]
    t += [(0, "ENDSEC"), (0, "SECTION"), (2, "OBJECTS"),
          (0, "DICTIONARY"), (5, "C"), (330, "0"), (100, "AcDbDictionary"), (281, 1),
          (3, "ACAD_GROUP"), (350, "D"),
          (0, "DICTIONARY"), (5, "D"), (330, "C"), (100, "AcDbDictionary"), (281, 1),
          (0, "ENDSEC"), (0, "EOF")]
    return t


def r12_tags():
    """The same frame as R12 writes it: no handles, owners, subclass markers, CLASSES, OBJECTS,
    block records or MTEXT."""
    def r12_text(x, y, value, layer="TITLE"):
        return [(0, "TEXT"), (8, layer), (10, x), (20, y), (30, 0.0), (40, 3.0), (1, value)]

    t = [(0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1009"),
         (9, "$INSUNITS"), (70, 4), (0, "ENDSEC"),
         (0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 3)]
    for name, colour in (("0", 7), (FRAME_LAYER, 7), ("TITLE", 3)):
        t += [(0, "LAYER"), (2, name), (70, 0), (62, colour), (6, "CONTINUOUS")]
    t += [(0, "ENDTAB"), (0, "TABLE"), (2, "APPID"), (70, 2),
          (0, "APPID"), (2, "ACAD"), (70, 0), (0, "APPID"), (2, "PE_URL"), (70, 0),
          (0, "ENDTAB"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "BLOCKS"),
          (0, "BLOCK"), (8, "0"), (2, "FRAME_A4"), (70, 0), (10, 0.0), (20, 0.0), (30, 0.0),
          (3, "FRAME_A4"), (0, "LINE"), (8, "0"), (10, 0.0), (20, 0.0), (30, 0.0), (11, 297.0),
          (21, 0.0), (31, 0.0), (0, "ENDBLK"), (8, "0"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "ENTITIES"),
          (0, "INSERT"), (8, FRAME_LAYER), (2, "FRAME_A4"), (10, 0.0), (20, 0.0), (30, 0.0),
          (1001, "PE_URL"), (1000, "A4_PART")]
    t += r12_text(240.0, 5.0, "KV-1002-B")
    t += r12_text(120.0, 43.0, "1", "0")
    t += [(0, "ENDSEC"), (0, "EOF")]
    return t


def ascii_dxf(tags, crlf=False):
    lines = []
    for code, value in tags:
        lines.append(f"{code:>3}")
        if isinstance(value, float):
            lines.append(repr(value))
        else:
            lines.append(str(value))
    end = "\r\n" if crlf else "\n"
    return (end.join(lines) + end).encode("ascii")


def kind(code):
    if 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 1010 <= code <= 1059:
        return "d"
    if 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 \
            or 400 <= code <= 409 or 1060 <= code <= 1070:
        return "h"
    if 90 <= code <= 99 or 420 <= code <= 429 or 440 <= code <= 449 or code == 1071:
        return "i"
    if 160 <= code <= 169:
        return "q"
    if 290 <= code <= 299:
        return "b"
    return "s"


def binary_dxf(tags):
    out = bytearray(b"AutoCAD Binary DXF\r\n\x1a\x00")
    for code, value in tags:
        out += struct.pack("<h", code)
        k = kind(code)
        if k == "d":
            out += struct.pack("<d", float(value))
        elif k == "h":
            out += struct.pack("<h", int(value))
        elif k == "i":
            out += struct.pack("<i", int(value))
        elif k == "q":
            out += struct.pack("<q", int(value))
        elif k == "b":
            out += struct.pack("<B", int(value))
        else:
            out += str(value).encode("ascii") + b"\x00"
    return bytes(out)


PICK_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<PickConfig>
  <Frames>
    <Frame Name="A4_PART" Size="A4" TitleBar="TB_SMALL" DetailBarTemplate="PARTS"
           Width="297" Height="210" X_Addition="-5" Y_Addition="5" Z_Addition="0"
           DetailBarLocation="0,40"/>
  </Frames>
  <TitleBars>
    <TitleBar Name="TB_SMALL" X_Addition="1" Y_Addition="1">
      <Props>
        <Prop Name="DrawingNo" Title="Drawing number" Left="60" Top="14" Right="2" Bottom="2"/>
        <Prop Name="DrawingName" Title="Drawing name" Left="118" Top="30" Right="62" Bottom="16"/>
        <Prop Name="Material" Title="Material" Left="118" Top="16" Right="62" Bottom="2"/>
      </Props>
      <Signs>
        <Sign Key="Designer" Type="Picture" Angle="0" FontName="" FontSize=""
              Left="120" Top="40" Right="80" Bottom="30" PropName="Designer" PropTitle="Designed by"/>
        <Sign Key="Checker" Type="Text" Angle="90" FontName="Arial" FontSize=".5"
              Left="80" Top="40" Right="40" Bottom="30" PropName="" PropTitle="Checked by"/>
      </Signs>
    </TitleBar>
  </TitleBars>
  <DetialBarTemplates>
    <DetialBarTemplate Name="PARTS" Height="7">
      <Column Name="Pos" Title="Position" left="180" Right="170" AllowNull="F"/>
      <Column Name="PartName" Title="Name" left="170" Right="100" AllowNull="T"/>
    </DetialBarTemplate>
  </DetialBarTemplates>
</PickConfig>
"""

SIGN_LISTS = {
    "two_signs.xml": '<Signs><Sign Key="Designer" Value="signature.png" PropName="Designer"'
                     ' PropTitle="Designed by" PropValue="A. Novak"/><Sign Key="Checker"'
                     ' Value="B. Hale" PropName="Checker" PropTitle="Checked by"'
                     ' PropValue="B. Hale"/></Signs>',
    "comment_and_unknown_key.xml": '<Signs><!-- c --><Sign Key="designer" Value="x"'
                                   ' PropName="P"/><Sign Key="Checker" Value="{\\fArial;A\\PB}"/>'
                                   '</Signs>',
    "other_root.xml": '<List><Sign Key="Checker" Value="C"/></List>',
    "empty.xml": "",
}

# The XML reader's corpus: each form the reader must handle (encodings, entities, DTD, the node
# kinds) and a few it must refuse quickly.
XML_READER = {
    "gb2312.xml": '<?xml version="1.0" encoding="GB2312"?><PickConfig><Frames><Frame Name="'
                  '\u56fe\u6846"/></Frames></PickConfig>'.encode("gb2312"),
    "windows_1252.xml": '<?xml version="1.0" encoding="windows-1252"?><R N="\u00e9\u20ac"/>'
                        .encode("cp1252"),
    "shift_jis.xml": '<?xml version="1.0" encoding="Shift_JIS"?><R N="\u56f3\u67a0"/>'
                     .encode("shift_jis"),
    "utf16.xml": '\ufeff<R N="\u56f3"><C/></R>'.encode("utf-16-le"),
    "entities.xml": '<!DOCTYPE R [<!ENTITY n "A3"><!ENTITY c "<C a=\'&n;\'/>"><!ATTLIST R d CDATA'
                    ' "x">]><R Name="&n;&amp;&#x56FE;">&c;&c;text</R>',
    "nodes.xml": '<?xml version="1.0"?>\n<!-- top --><R xmlns:p="urn:p" p:a="1">\n  <p:C/>'
                 '<![CDATA[a<b]]><?pi data?><K xml:space="preserve"> </K>&#9;t&#13;</R>',
    "laughs.xml": '<!DOCTYPE R [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">'
                  '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;">'
                  ']><R v="&d;">&d;</R>',
    "external.xml": '<!DOCTYPE R SYSTEM "r.dtd" [<!ENTITY e SYSTEM "e.xml">]><R>&e;</R>',
    "sign_list.xml": SIGN_LISTS["two_signs.xml"],
}

SIGN_STRINGS = {
    "one_group.txt": "Checker,Added text,Added,Added title,yes",
    "two_groups.txt": "Designer,signature.png,D,Designed,d,Checker,C. Sign,,,v",
    "trailing_comma.txt": "Checker,A,B,C,D,",
    "empty.txt": "",
}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def main():
    frame = ascii_dxf(r2000_tags())
    write(os.path.join(HERE, "seed", "frame.dxf"), frame)
    write(os.path.join(HERE, "seed", "PickConfig.xml"), PICK_CONFIG)
    corpus = os.path.join(HERE, "corpus")
    write(os.path.join(corpus, "dxf_roundtrip", "r2000.dxf"), frame)
    write(os.path.join(corpus, "dxf_roundtrip", "r2000_crlf.dxf"), ascii_dxf(r2000_tags(), True))
    write(os.path.join(corpus, "dxf_roundtrip", "r2000_binary.dxf"), binary_dxf(r2000_tags()))
    write(os.path.join(corpus, "dxf_roundtrip", "r12.dxf"), ascii_dxf(r12_tags()))
    write(os.path.join(corpus, "pick_config", "PickConfig.xml"), PICK_CONFIG)
    write(os.path.join(corpus, "pick_config", "no_title_bar.xml"),
          PICK_CONFIG.replace('TitleBar="TB_SMALL" ', ""))
    write(os.path.join(corpus, "pick_config", "two_locations.xml"),
          PICK_CONFIG.replace('"0,40"', '"0,40,150,40"'))
    for name, value in SIGN_LISTS.items():
        write(os.path.join(corpus, "sign_list", name), value)
    for name, value in SIGN_STRINGS.items():
        write(os.path.join(corpus, "sign_string", name), value)
    for name, value in XML_READER.items():
        write(os.path.join(corpus, "xml_reader", name), value)
    write(os.path.join(corpus, "xml_reader", "PickConfig.xml"), PICK_CONFIG)
    drawings = {"r2000": frame, "r2000_binary": binary_dxf(r2000_tags()),
                "r12": ascii_dxf(r12_tags())}
    for name, data in drawings.items():
        write(os.path.join(corpus, "dxf_plot", name + ".dxf"), data)
    # The save's inputs: a byte choosing the failing step (0 creating, 1 writing, 2 flushing,
    # 3 renaming), named temporary files (4) and an edit before the save (8), then the drawing.
    for name, data in drawings.items():
        raw = data if isinstance(data, bytes) else data.encode("utf-8")
        for choice in (0x00, 0x09, 0x0A, 0x0F, 0x07):
            write(os.path.join(corpus, "save_failures", "%s_%02x.dxf" % (name, choice)),
                  bytes([choice]) + raw)


if __name__ == "__main__":
    main()
