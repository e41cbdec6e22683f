#!/usr/bin/python3
"""Writes the 16 x 16 PNG icons of the plotting program's quick-view toolbar, player
buttons, main-window toolbars and About box as C++ byte lists
(programs/zorvek/shell/icons.inc). Each icon is drawn from a few shapes, or a badge of
two letters, on a transparent ground; PNG is written with zlib alone.

    /usr/bin/python3 tools/zorvek/make_icons.py > programs/zorvek/shell/icons.inc
"""
import struct
import zlib


def png(pixels):
    """pixels: 16 rows of 16 (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", 16, 16, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def canvas():
    return [[(0, 0, 0, 0) for _ in range(16)] for _ in range(16)]


def fill(c, test, colour):
    for y in range(16):
        for x in range(16):
            if test(x, y):
                c[y][x] = colour + (255,)
    return c


GREEN, BLUE, RED, YELLOW, GREY = (0, 150, 0), (0, 70, 200), (200, 0, 0), (230, 180, 0), (90, 90, 90)


def right_triangle(x, y, x0=4, x1=12):
    return x0 <= x <= x1 and abs(y - 7.5) <= (x - x0 + 1) * 7.5 / (x1 - x0 + 1)


def left_triangle(x, y):
    return right_triangle(15 - x, y)


ICONS = {
    # quick-view toolbar
    "qv_folder": fill(fill(canvas(), lambda x, y: 2 <= x <= 13 and 5 <= y <= 13, YELLOW),
                      lambda x, y: 2 <= x <= 6 and 3 <= y <= 4, YELLOW),
    "qv_previous": fill(canvas(), left_triangle, BLUE),
    "qv_next": fill(canvas(), right_triangle, BLUE),
    "qv_to_main": fill(fill(canvas(), lambda x, y: 2 <= x <= 9 and 6 <= y <= 9, GREEN),
                       lambda x, y: 9 <= x <= 14 and abs(y - 7.5) <= 14.5 - x, GREEN),
    "qv_close": fill(canvas(), lambda x, y: 2 <= x <= 13 and 2 <= y <= 13 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1), RED),
    # player buttons
    "play": fill(canvas(), right_triangle, GREEN),
    "pause": fill(canvas(), lambda x, y: 3 <= y <= 12 and (4 <= x <= 6 or 9 <= x <= 11), BLUE),
    "first": fill(fill(canvas(), lambda x, y: 3 <= x <= 4 and 3 <= y <= 12, BLUE),
                  lambda x, y: left_triangle(x + 1, y) and x >= 5, BLUE),
    "step": fill(fill(canvas(), lambda x, y: 11 <= x <= 12 and 3 <= y <= 12, GREEN),
                 lambda x, y: right_triangle(x + 1, y, 3, 10) and x <= 10, GREEN),
    "stop": fill(canvas(), lambda x, y: 3 <= x <= 12 and 3 <= y <= 12, RED),
}


# A 3 x 5 font for the two-letter badges of the main window's toolbar buttons.
FONT = {
    "A": ("010", "101", "111", "101", "101"), "B": ("110", "101", "110", "101", "110"),
    "C": ("011", "100", "100", "100", "011"), "D": ("110", "101", "101", "101", "110"),
    "E": ("111", "100", "110", "100", "111"), "F": ("111", "100", "110", "100", "100"),
    "G": ("011", "100", "101", "101", "011"), "H": ("101", "101", "111", "101", "101"),
    "I": ("111", "010", "010", "010", "111"), "K": ("101", "110", "100", "110", "101"),
    "L": ("100", "100", "100", "100", "111"), "M": ("101", "111", "111", "101", "101"),
    "N": ("110", "101", "101", "101", "101"), "O": ("010", "101", "101", "101", "010"),
    "P": ("110", "101", "110", "100", "100"), "Q": ("010", "101", "101", "110", "011"),
    "R": ("110", "101", "110", "101", "101"), "S": ("011", "100", "010", "001", "110"),
    "T": ("111", "010", "010", "010", "010"), "V": ("101", "101", "101", "101", "010"),
    "W": ("101", "101", "111", "111", "101"), "X": ("101", "101", "010", "101", "101"),
    "Z": ("111", "001", "010", "100", "111"),
    "2": ("110", "001", "010", "100", "111"), "3": ("110", "001", "010", "001", "110"),
    "+": ("000", "010", "111", "010", "000"), "-": ("000", "000", "111", "000", "000"),
    "<": ("001", "010", "100", "010", "001"), ">": ("100", "010", "001", "010", "100"),
    "^": ("010", "101", "000", "000", "000"), "v": ("000", "000", "000", "101", "010"),
    "?": ("110", "001", "010", "000", "010"), " ": ("000", "000", "000", "000", "000"),
}


def badge(text, colour):
    """A coloured square with up to two characters of the font, drawn twice their size."""
    c = fill(canvas(), lambda x, y: 0 <= x <= 15 and 0 <= y <= 15 and not ((x in (0, 15)) and (y in (0, 15))), colour)
    text = text[:2]
    x0 = 1 if len(text) == 2 else 5
    for k, ch in enumerate(text):
        rows = FONT[ch]
        for r in range(5):
            for col in range(3):
                if rows[r][col] == "1":
                    for dy in range(2):
                        for dx in range(2):
                            c[3 + 2 * r + dy][x0 + 8 * k + 2 * col + dx] = (255, 255, 255, 255)
    return c


FILES, RUNS, TOOLS, VIEWS, MOVES = (0, 110, 160), (150, 60, 0), (0, 130, 60), (110, 40, 150), (60, 60, 60)
TOOLBAR_BADGES = {
    40014: ("OP", FILES), 40016: ("PF", FILES), 40044: ("SG", FILES), 40122: ("PR", FILES), 40019: ("RE", FILES),
    40005: ("X", RED), 40104: ("ED", RUNS), 40117: ("PQ", RUNS), 40129: ("BV", RUNS), 40134: ("FM", RUNS),
    40142: ("IR", RUNS), 40135: ("KS", RUNS), 40108: ("SV", RUNS), 40161: ("SQ", RUNS), 40155: ("RS", RUNS),
    40188: ("DV", RUNS), 40128: ("CM", RUNS), 40132: ("EX", RUNS), 40107: ("TE", RUNS), 40130: ("W", RUNS),
    40112: ("?", GREY), 40140: ("CC", GREY), 40143: ("?", GREY), 40153: ("?", GREY),
    40095: ("F+", TOOLS), 40099: ("F-", TOOLS), 40096: ("P+", TOOLS), 40097: ("P-", TOOLS), 40138: ("B+", TOOLS),
    40139: ("B-", TOOLS), 40110: ("XR", TOOLS), 40027: ("2D", VIEWS), 40227: ("CL", VIEWS), 40031: ("CT", VIEWS),
    40028: ("3D", VIEWS), 40125: ("SF", VIEWS), 40022: ("GL", VIEWS), 40133: ("<<", MOVES), 40106: ("<", MOVES),
    40109: (">", MOVES), 40116: (">>", MOVES), 40118: ("^", MOVES), 40119: ("v", MOVES), 40136: ("><", MOVES),
    40137: ("<>", MOVES), 40113: ("ND", MOVES), 40105: ("SH", MOVES), 40021: ("FO", MOVES),
}
for command, (text, colour) in TOOLBAR_BADGES.items():
    ICONS["tb_%d" % command] = badge(text, colour)
# the picture of the About box
ICONS["zorvek_logo"] = badge("ZV", (0, 90, 40))

print("// Generated by tools/zorvek/make_icons.py: the 16 x 16 PNG icons of the quick-view")
print("// toolbar, of the player's buttons, of the main window's toolbars and of the About box,")
print("// as {name, bytes} entries.")
for name, pixels in ICONS.items():
    data = png(pixels)
    rows = [", ".join("0x%02x" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    print('{"%s", {' % name)
    print(",\n".join("  " + r for r in rows))
    print("}},")
