#!/usr/bin/python3
"""Writes the suite's space-group listings <suite root>/spg/*.spg.

One listing per setting of the 530 Hall-symbol settings of python3-cctbx
(cctbx.sgtbx), plus alias listings under the bar-less names of the cubic
groups that have a single origin. Usage:

    /usr/bin/python3 scripts/tables/gen_spg_listings.py [output folder]

(default suite/structure/data/spg). Every existing *.spg in the folder is
replaced, so a renamed setting leaves no stale listing behind.

File names (stems) as the structure units look them up:
  - standard settings by their short symbol without blanks and '/'
    (P21c, Pnma, Fm-3m);
  - the other monoclinic settings by their full symbol (P12a1, C12c1, P1121a);
  - orthorhombic settings by their own short symbol (Pbnm, Pmcn);
  - groups with two origin choices: plain for the origin at the inversion
    centre (choice 2), with a trailing S for choice 1 (inversion off origin);
  - rhombohedral groups: plain on hexagonal axes, trailing R on rhombohedral.

Every translation is written reduced as t - floor(t + 0.49), in [-0.49, 0.51),
the form the symmetry routines of the structure units produce.
"""
import os
import sys
from fractions import Fraction
from math import floor

from cctbx import sgtbx

SCRIPT = "scripts/tables/gen_spg_listings.py"
SOURCE = "python3-cctbx sgtbx"

# Bar-less cubic symbols found in real CIF files ("F m 3 m") for the groups
# with one origin; the groups with two origins get none, since the bar-less
# symbol does not say which origin is meant.
CUBIC_ALIASES = ["Pm-3", "Fm-3", "Im-3", "Pa-3", "Ia-3", "Pm-3m", "Pm-3n",
                 "Fm-3m", "Fm-3c", "Im-3m", "Ia-3d"]

AXIS_OF_QUALIFIER = {"a": "x", "b": "y", "c": "z"}


def reduced(t):
    return t - floor(t + Fraction(49, 100))


def fraction_text(f):
    return str(f.numerator) if f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def names(symbols, standard):
    """(stem, short symbol of line 2) of one setting."""
    hm = symbols.hermann_mauguin()
    ext = symbols.extension()
    number = symbols.number()
    parts = hm.split()
    if 3 <= number <= 15:
        if standard:
            short = parts[0] + "".join(p for p in parts[1:] if p != "1")
        else:
            short = "".join(parts)
    else:
        short = "".join(parts)
    stem_base = short.replace("/", "")
    if ext == "1":
        return stem_base + "S", short + "S"
    if ext == "R":
        return stem_base + "R", short
    return stem_base, short


def normalised(symbol):
    """The case in which the structure units spell a symbol: lattice letter
    upper case, the rest lower case, a trailing setting letter R or S upper."""
    s = symbol.lower()
    tail = ""
    if s[-1] in "rs":
        tail, s = s[-1].upper(), s[:-1]
    return s[:1].upper() + s[1:] + tail


def crystal_system_lines(symbols, group):
    system = group.crystal_system()
    lines = [system]
    if system == "Monoclinic":
        q = symbols.qualifier().lstrip("-")
        lines.append("Unique Axis " + AXIS_OF_QUALIFIER[q[0]])
    return lines


def operator_lines(group):
    out = []
    for n, op in enumerate(group.all_ops(), 1):
        r = op.r().num()
        rd = op.r().den()
        t = op.t().num()
        td = op.t().den()
        rows = []
        for i in range(3):
            rot = [Fraction(r[3 * i + k], rd) for k in range(3)]
            assert all(x.denominator == 1 for x in rot)
            rows.append("[%s, %s, %s, %s]" % (fraction_text(rot[0]), fraction_text(rot[1]), fraction_text(rot[2]),
                                              fraction_text(reduced(Fraction(t[i], td)))))
        out.append("%4d := matrix [%s]" % (n, ", ".join(rows)))
    return out


def listing(symbols, standard):
    stem, short = names(symbols, standard)
    group = sgtbx.space_group(symbols)
    hall = symbols.hall().strip()
    ext = symbols.extension()
    lines = ["Space-group listing of %s, written by %s from %s" % (stem, SCRIPT, SOURCE),
             "Space Group %d %s %s = %s %s" % (symbols.number(), symbols.schoenflies(), short, short, hall),
             "Hermann-Mauguin symbol: %s" % symbols.universal_hermann_mauguin(),
             "Hall symbol: %s" % hall]
    if ext == "1":
        lines.append("Origin choice 1")
    elif ext == "2":
        lines.append("Origin choice 2")
    elif ext == "H":
        lines.append("Hexagonal axes")
    elif ext == "R":
        lines.append("Rhombohedral axes")
    elif symbols.qualifier():
        lines.append("Setting: %s" % symbols.qualifier())
    if group.is_centric():
        lines.append("Inversion-Flag")
        if not group.is_origin_centric():
            lines.append("Inversion operation off origin")
    lines.append("Order Z %d  Order P %d" % (group.order_z(), group.order_p()))
    lines.append("Laue group %s" % group.laue_group_type())
    lines += crystal_system_lines(symbols, group)
    lines.append("Operators:")
    lines += operator_lines(group)
    return stem, lines


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "suite", "structure", "data", "spg")
    os.makedirs(out_dir, exist_ok=True)
    files = {}
    seen_numbers = set()
    for symbols in sgtbx.space_group_symbol_iterator():
        standard = symbols.number() not in seen_numbers
        seen_numbers.add(symbols.number())
        stem, lines = listing(symbols, standard)
        if stem != normalised(stem):
            raise SystemExit("stem %s is not in the case the structure units look up" % stem)
        if stem.lower() in (k.lower() for k in files):
            raise SystemExit("two settings share the stem %s" % stem)
        files[stem] = lines
    for barred in CUBIC_ALIASES:
        lines = files[barred]
        alias = barred.replace("-", "")
        if alias.lower() in (k.lower() for k in files):
            raise SystemExit("alias %s names an existing listing" % alias)
        files[alias] = ["Alias of %s.spg: space-group listing written by %s from %s" % (barred, SCRIPT, SOURCE)] + lines[1:]
    for name in os.listdir(out_dir):
        if name.endswith(".spg"):
            os.remove(os.path.join(out_dir, name))
    for stem, lines in files.items():
        with open(os.path.join(out_dir, stem + ".spg"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    print("%d listings written to %s" % (len(files), out_dir))


if __name__ == "__main__":
    main()
