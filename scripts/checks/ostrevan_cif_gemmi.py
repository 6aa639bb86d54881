#!/usr/bin/python3
"""Reference values of a CIF file for the structure batch program's CIF reader.

Reads the file with python3-gemmi (Debian) and applies the batch reader's rules
to what gemmi found, so that the reader can be compared value by value:
  - of the first data block (each block is a structure of its own);
  - the cell lengths and angles with their uncertainties (units of the value's
    last decimal taken from its parentheses, 0 without);
  - the number of atom-site rows; a block with "?" in a column the reader
    uses (label, coordinates, occupancy, B or U) is refused by the reader and
    listed with the single line "refused";
  - the space-group text: the symbol unquoted, ":1" -> "S", ":2", ":H"
    removed, ":R" -> "R", "_", "(", ")" and blanks removed.
Files whose atom loops hold quoted fields with blanks are not interpreted by
the reader; they are listed with "skipped" instead.

Usage: /usr/bin/python3 scripts/checks/ostrevan_cif_gemmi.py <file.cif> <out.txt>
Output lines: "cell a da b db c dc alpha dalpha beta dbeta gamma dgamma",
"atoms n", "group text", "blocks n" (or the single line "skipped <reason>").
"""
import re
import sys

from gemmi import cif


def value_esd(text):
    m = re.match(r"^([+-]?\d*\.?\d*(?:[eE][+-]?\d+)?)(?:\((\d+)\))?$", text.strip())
    if not m or not m.group(1):
        return 0.0, 0.0
    value = float(m.group(1))
    if not m.group(2):
        return value, 0.0
    mantissa = m.group(1).split("e")[0].split("E")[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    return value, int(m.group(2)) * 10.0 ** (-decimals)


def group_text(value):
    s = cif.as_string(value) if value else ""
    for a, b in ((":1", "S"), (":2", ""), (":R", "R"), (":H", "")):
        s = s.replace(a, b)
    return re.sub(r"[_() ]", "", s)


def main():
    path, out_path = sys.argv[1], sys.argv[2]
    doc = cif.read(path)
    blocks = [doc[0]]
    with open(out_path, "w") as out:
        for block in blocks:
            loop = block.find_loop("_atom_site_fract_x").get_loop()
            if loop is not None and any(v[0] in "'\"" and " " in v for v in loop.values):
                out.write("skipped quoted fields with blanks in the atom loop\n")
                return
        cell = []
        for key in ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"):
            cell += value_esd(blocks[-1].find_value("_cell_" + key) or "")
        out.write("cell " + " ".join("%.6f" % x for x in cell) + "\n")
        rows = 0
        used = ("_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                "_atom_site_occupancy", "_atom_site_B_iso_or_equiv", "_atom_site_U_iso_or_equiv")
        for block in blocks:
            loop = block.find_loop("_atom_site_fract_x").get_loop()
            if loop is None:
                continue
            width = loop.width()
            columns = [k for k, tag in enumerate(loop.tags) if tag in used]
            for r in range(loop.length()):
                if any(loop.values[r * width + k] == "?" for k in columns):
                    out.seek(0)
                    out.truncate()
                    out.write("refused\n")
                    return
                rows += 1
        out.write("atoms %d\n" % rows)
        symbol = None
        for block in blocks:
            symbol = block.find_value("_symmetry_space_group_name_H-M") or block.find_value("_space_group_name_H-M") or symbol
        out.write("group %s\n" % group_text(symbol))
        out.write("blocks %d\n" % len(blocks))


main()
