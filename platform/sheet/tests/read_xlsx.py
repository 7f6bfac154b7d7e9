"""Prints what a real reader sees in an xlsx file, one fact a line, for the sheet tests.

Value kinds: n number, d date, f formula, s text; a line break in a value prints as "\\n".
"""
import datetime
import sys

import openpyxl
from openpyxl.utils import get_column_letter

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        kind = ("n" if isinstance(c.value, (int, float))
                else "d" if isinstance(c.value, datetime.datetime)
                else "f" if c.data_type == "f" else "s")
        value = str(c.value).replace("\n", "\\n")
        print(f"value {c.coordinate} {kind} {value}")
        print(f"numfmt {c.coordinate} {c.number_format}")
        f = c.font
        print(f"font {c.coordinate} {f.name} {f.sz:g} {'bold' if f.b else '-'} {'italic' if f.i else '-'} "
              f"{f.u or '-'} {'strike' if f.strike else '-'}")
        a = c.alignment
        print(f"align {c.coordinate} {a.horizontal or '-'} {a.vertical or '-'} {'wrap' if a.wrap_text else '-'}")
        if a.shrink_to_fit:
            print(f"shrink {c.coordinate}")
        b = c.border
        print(f"border {c.coordinate} {b.top.style or '-'} {b.left.style or '-'} {b.bottom.style or '-'} "
              f"{b.right.style or '-'}")
for m in ws.merged_cells.ranges:
    print(f"merge {m.coord}")
for key, dim in sorted(ws.column_dimensions.items()):
    if dim.width:
        print(f"width {key} {dim.width:.2f} {'hidden' if dim.hidden else '-'}")
for key, dim in sorted(ws.row_dimensions.items()):
    if dim.height:
        print(f"height {key} {dim.height:g} {'hidden' if dim.hidden else '-'}")
for name, hf in (("header", ws.oddHeader), ("footer", ws.oddFooter)):
    for part in ("left", "center", "right"):
        text = getattr(hf, part).text
        if text:
            print(f"{name} {part} {text}".replace("\n", "\\n"))
for brk in ws.row_breaks.brk:
    print(f"rowbreak {brk.id}")
for brk in ws.col_breaks.brk:
    print(f"colbreak {brk.id}")
if ws.freeze_panes:
    print(f"freeze {ws.freeze_panes}")
if ws.sheet_properties.pageSetUpPr is not None and ws.sheet_properties.pageSetUpPr.fitToPage:
    print(f"fit {ws.page_setup.fitToWidth} {ws.page_setup.fitToHeight}")
