#!/usr/bin/env python3
"""Writes the single-stock form files from the readable tables (README.md)."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", "resources"))
ALIGN = {"L": 0x24, "C": 0x25, "R": 0x26}


def parse_cell(text, row, col, heights, widths):
    cell = {"row": row, "col": col, "format": ALIGN["L"], "font": 0, "merge": "0,0", "line": "0,0",
            "hl": 0, "show": 0, "title": 0, "label": ""}
    label = []
    for word in text.split():
        if word == "-":
            continue
        if word in ALIGN:
            cell["format"] = ALIGN[word]
        elif word == "add":
            cell["show"] |= 0x02
        elif word == "hl":
            cell["hl"] = 1
        elif word.startswith("dir") and word[3:].isdigit():
            cell["show"] |= 0x21
            cell["title"] = int(word[3:])
        elif word.startswith("line") and "," in word:
            cell["line"] = word[4:]
        elif word[0] == "m" and "," in word and word[1:].replace(",", "").isdigit():
            cell["merge"] = word[1:]
        elif word[0] in "vticf" and word[1:].isdigit():
            n = int(word[1:])
            if word[0] == "f":
                cell["font"] = n
            else:
                cell["title"] = n
                cell["show"] |= {"v": 0x01, "t": 0x05, "i": 0x08, "c": 0x04}[word[0]]
        else:
            label.append(word)
    cell["label"] = " ".join(label).replace("_", " ")
    cell["height"] = heights[row]
    cell["width"] = widths[col]
    return cell


def read_table(path):
    heights, widths, grid = [], [], []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("rows "):
                heights = [int(x) for x in line[5:].split()]
            elif line.startswith("cols "):
                widths = [int(x) for x in line[5:].split()]
            else:
                grid.append([c.strip() for c in line.split(";")])
    if len(grid) != len(heights):
        raise SystemExit(f"{path}: {len(grid)} grid rows, {len(heights)} heights")
    cells = []
    for r, row in enumerate(grid):
        if len(row) != len(widths):
            raise SystemExit(f"{path}: row {r} has {len(row)} cells, {len(widths)} widths")
        for c, text in enumerate(row):
            cells.append(parse_cell(text, r, c, heights, widths))
    return len(heights), len(widths), cells


def write_form(path, rows, cols, cells):
    out = ['<?xml version="1.0" encoding="gb2312" ?>', "<qv_form_design>", "    <form_version>1.0</form_version>",
           "    <CSgl_Lable>", f"        <Row_Count>{rows}</Row_Count>", f"        <Col_Count>{cols}</Col_Count>"]
    for n, cell in enumerate(cells):
        out += [
            f"        <row{n}>{cell['row']},{cell['height']}</row{n}>",
            f"        <col{n}>{cell['col']},{cell['width']}</col{n}>",
            f"        <format{n}>{cell['format']}</format{n}>",
            f"        <font{n}>{cell['font']}</font{n}>",
            f"        <merge_xy{n}>{cell['merge']}</merge_xy{n}>",
            f"        <line{n}>{cell['line']}</line{n}>",
            f"        <High_Light{n}>{cell['hl']}</High_Light{n}>",
            f"        <showData{n}>{cell['show']}</showData{n}>",
            f"        <title_name{n}>{cell['label']}</title_name{n}>",
            f"        <title_id{n}>{cell['title']}</title_id{n}>",
        ]
    out += ["        <Passive>0</Passive>", "        <DrawBorder>0</DrawBorder>", "    </CSgl_Lable>",
            "</qv_form_design>", ""]
    with open(path, "wb") as f:
        f.write("\n".join(out).encode("gb2312"))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    tables = os.path.join(HERE, "tables")
    for name in sorted(os.listdir(tables)):
        if not name.endswith(".txt"):
            continue
        rows, cols, cells = read_table(os.path.join(tables, name))
        target = os.path.join(out_dir, name[:-4] + ".dat")
        write_form(target, rows, cols, cells)
        print("wrote", target)


if __name__ == "__main__":
    main()
