#!/usr/bin/env python3
"""What a --map picture must be, checked against the --json report of the same image.

    map_check.py MAP.svg REPORT.json [--blocks SSSS,SSSS,...]

The SVG parses as XML, is SVG 1.1 without a script or anything from outside; every block
element (data-mcb) has a <title> first; there is one for each block of the report's
"blocks" (or, where the chain broke and the report has none, for each MCB of --blocks), in
address order within its band (data-band), going down the band; no two block elements
overlap; each listed program's name is in a label or a title. Prints one line for each
fault and ends with status 1, else prints "ok".
"""
import argparse
import json
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"
BANDS = ("conventional", "upper", "hma")


def rects_of(element):
    found = []
    for r in element.iter(SVG + "rect"):
        if "url(" in r.get("fill", ""):
            continue              # a pattern laid over the same rectangle
        found.append(tuple(float(r.get(k)) for k in ("x", "y", "width", "height")))
    return found


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def check(svg_path, report, expected_blocks):
    faults = []
    root = ElementTree.parse(svg_path).getroot()
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        faults.append("the root is %s version %s, not SVG 1.1" % (root.tag, root.get("version")))
    for element in root.iter():
        if element.tag in (SVG + "script", SVG + "image", SVG + "foreignObject", SVG + "style"):
            faults.append("a %s element" % element.tag)
        for name, value in element.attrib.items():
            if name.endswith("href") and not value.startswith("#"):
                faults.append("a reference outside the file: %s=%s" % (name, value))
            if re.search(r"url\((?!#)", value):
                faults.append("a url() outside the file: %s" % value)
    blocks = [g for g in root.iter(SVG + "g") if g.get("data-mcb") is not None]
    for g in blocks:
        if len(g) == 0 or g[0].tag != SVG + "title" or not (g[0].text or "").strip():
            faults.append("block %s has no <title> first" % g.get("data-mcb"))
        if g.get("data-band") not in BANDS:
            faults.append("block %s in band %r" % (g.get("data-mcb"), g.get("data-band")))
    drawn = [g.get("data-mcb") for g in blocks]
    wanted = expected_blocks if expected_blocks is not None else [b["mcb"] for b in report["blocks"]]
    if sorted(drawn) != sorted(wanted):
        faults.append("block elements %s, the report's blocks %s" % (drawn, wanted))
    for band in BANDS:
        inside = [g for g in blocks if g.get("data-band") == band]
        segments = [int(g.get("data-mcb"), 16) for g in inside]
        if segments != sorted(segments):
            faults.append("%s band: blocks out of address order: %s" % (band, [g.get("data-mcb") for g in inside]))
        tops = [rects_of(g)[0][1] for g in inside if rects_of(g)]   # its first piece lies in its own band
        if tops != sorted(tops):
            faults.append("%s band: blocks do not go down the band in address order" % band)
    shapes = [(g.get("data-mcb"), rects_of(g)) for g in blocks]
    for i, (name_a, rects_a) in enumerate(shapes):
        if not rects_a:
            faults.append("block %s draws nothing" % name_a)
        for name_b, rects_b in shapes[i + 1:]:
            if any(overlap(a, b) for a in rects_a for b in rects_b):
                faults.append("blocks %s and %s overlap" % (name_a, name_b))
    texts = " ".join("".join(t.itertext()) for t in root.iter(SVG + "text"))
    titles = " ".join(t.text or "" for t in root.iter(SVG + "title"))
    for program in report["programs"]:
        name = program["name"]["text"]
        if name not in texts and name not in titles:
            faults.append("program %s is in no label or title" % name)
    if report["chainError"] is not None and "The chain breaks" not in texts:
        faults.append("the chain error is not said")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("svg")
    parser.add_argument("report")
    parser.add_argument("--blocks", help="the MCBs drawn where the report has no blocks")
    args = parser.parse_args()
    with open(args.report, encoding="utf-8") as f:
        report = json.load(f)
    expected = args.blocks.split(",") if args.blocks is not None else None
    if expected == [""]:
        expected = []
    try:
        faults = check(args.svg, report, expected)
    except ElementTree.ParseError as error:
        faults = ["not XML: %s" % error]
    for fault in faults:
        print(fault)
    if not faults:
        print("ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
