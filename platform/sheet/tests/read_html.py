"""Prints what an HTML parser sees in a sheet's HTML file, one fact a line, for the sheet tests.

The file is parsed with Python's html.parser; a tag closed out of order, a table element left
open, a class without a rule, a duplicate rule, a table whose columns differ from the first's or
a rowspan running past the end of its table prints an "error" line. The rows of the tables
follow each other as one grid: cells are named by their place in it (rowspan and colspan taken
into account), each with the CSS its class gives it.
"""
import re
import sys
from html.parser import HTMLParser

VOID = {"meta", "col", "br", "link"}
CHECKED = {"html", "head", "title", "style", "body", "div", "table", "colgroup", "tr", "td"}


def column_name(n):
    name = ""
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


class SheetHtml(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors = [], []
        self.title, self.style, self.cols, self.cells = "", "", [], []
        self.row, self.taken, self.cell = 0, set(), None
        self.table_attrs = None
        self.tables, self.table_cols = 0, []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "br" and self.cell is not None:
            self.cell["text"] += "\n"
        if tag in VOID:
            if tag == "col":
                self.table_cols.append(a.get("style", ""))
            return
        if tag in CHECKED:
            self.stack.append(tag)
        if tag == "table":
            self.table_attrs = a
            self.tables += 1
            self.table_cols = []
        elif tag == "tr":
            self.row += 1
            self.col = 0
        elif tag == "td":
            self.col += 1
            while (self.row, self.col) in self.taken:
                self.col += 1
            rs, cs = int(a.get("rowspan", 1)), int(a.get("colspan", 1))
            for r in range(self.row, self.row + rs):
                for c in range(self.col, self.col + cs):
                    self.taken.add((r, c))
            self.cell = {"name": f"{column_name(self.col)}{self.row}", "span": f"{rs}x{cs}",
                         "class": a.get("class", ""), "text": ""}
            self.col += cs - 1

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append(f"end tag {tag} with {self.stack[-1:] or 'nothing'} open")
            return
        self.stack.pop()
        if tag == "table":
            if self.tables == 1:
                self.cols = self.table_cols
            elif self.table_cols != self.cols:
                self.errors.append(f"table {self.tables} has other columns")
            if any(r > self.row for r, _ in self.taken):
                self.errors.append(f"a rowspan runs past table {self.tables}")
            self.taken = set()
        if tag == "td":
            self.cells.append(self.cell)
            self.cell = None

    def handle_data(self, data):
        top = self.stack[-1] if self.stack else ""
        if top == "title":
            self.title += data
        elif top == "style":
            self.style += data
        elif self.cell is not None:
            self.cell["text"] += data


with open(sys.argv[1], encoding="utf-8") as f:
    source = f.read()
p = SheetHtml()
p.feed(source)
p.close()
rules = {}
for selector, body in re.findall(r"([^{}]+)\{([^{}]*)\}", p.style):
    selector = selector.strip()
    if selector in rules:
        p.errors.append(f"rule {selector} twice")
    rules[selector] = body
for e in p.errors + [f"{t} left open" for t in p.stack]:
    print(f"error {e}")
print(f"title {p.title}")
print(f"table {rules.get('table', '')}")
print(f"tables {p.tables}")
print(f"classes {sum(1 for s in rules if s.startswith('.c'))}")
for i, style in enumerate(p.cols, 1):
    print(f"col {column_name(i)} {style}")
for c in p.cells:
    if c["class"] and "." + c["class"] not in rules:
        print(f"error class {c['class']} of {c['name']} has no rule")
    text = c["text"].replace("\n", "\\n")
    print(f"cell {c['name']} {c['span']} {text}")
    print(f"css {c['name']} {rules.get('.' + c['class'], '')}")
