"""The Wyckoff positions of one setting as three installable sources give them.

Imported by scripts/tables/make-spacegroup-tables (which writes the Wyckoff table)
and scripts/references/make-spacegroup-tables-reference (which compares the
written table with the sources); loaded by /usr/bin/python3.

  python3-cctbx   every orbit of every setting: multiplicity, site symmetry,
                  a representative.  cctbx holds the tables of the reference
                  settings only and carries them to any other setting by the
                  change of basis it derives from the operators; where that
                  change differs from the Tables' origin shift by a
                  translation of the normaliser, orbits of equal multiplicity
                  and site symmetry change letters.
  python3-spglib  the letter and oriented site symmetry of a point in each of
                  the 530 Hall settings, from its own table of every setting.
                  Asked for a structure of one atom kind per orbit, placed in
                  the setting itself; its letters count only when spglib keeps
                  the cell and origin as given.
  python3-pymatgen  the sites of the 230 groups without time reversal (the
                  magnetic tables credited to ISO-MAG), in their standard
                  settings, as a third opinion where the setting is one of
                  them.

The letter of an orbit is spglib's where spglib gives one and cctbx's
otherwise; a letter is accepted only when it moves the orbit among orbits of
the same multiplicity and site symmetry, when spglib's site symmetry is
cctbx's, and when ISO-MAG, where it has the setting, gives the same letter.
"""
import re
import sqlite3

import numpy
import spglib
from cctbx import sgtbx, uctbx

LETTERS = "abcdefghijklmnopqrstuvwxyz"
PYMATGEN_SQLITE = "/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"


def parse(text):
    """'x,-y+1/2,1/4', '1/2*x-1/2*y,..' or '-x+y+2/3' -> (3x3 matrix, vector) as floats."""
    comps = text.replace(" ", "").split(",")
    if len(comps) != 3:
        raise ValueError(text)
    rot, tr = numpy.zeros((3, 3)), numpy.zeros(3)
    for i, comp in enumerate(comps):
        for sign, body in re.findall(r"([+-]?)([^+-]+)", comp):
            value = -1.0 if sign == "-" else 1.0
            m = re.match(r"^(?:(\d+(?:\.\d+)?(?:/\d+)?)\*?)?([xyz])$", body)
            if m:
                rot[i, "xyz".index(m.group(2))] += value * fraction(m.group(1) or "1")
            else:
                tr[i] += value * fraction(body)
    return rot, tr


def fraction(text):
    a = text.split("/")
    return float(a[0]) / float(a[1]) if len(a) == 2 else float(a[0])


def operators(group):
    return [(numpy.array(op.r().as_double()).reshape(3, 3), numpy.array(op.t().as_double()))
            for op in group.all_ops()]


def operator_keys(ops):
    """Operators as integers (translations in 24ths modulo 1), for comparing groups."""
    return frozenset((tuple(numpy.rint(r).astype(int).ravel()),
                      tuple(int(v) % 24 for v in numpy.rint((numpy.asarray(t) % 1.0) * 24)))
                     for r, t in ops)


GENERIC = numpy.array([0.1137, 0.2291, 0.3378])


def generic_point(text):
    r, t = parse(text)
    return r @ GENERIC + t


def dimension(text):
    return numpy.linalg.matrix_rank(parse(text)[0], tol=1e-7)


def on_set(point, text, ops):
    """True when point lies, modulo lattice translations, on the image of the
    set named by text under one of the operators."""
    r0, t0 = parse(text)
    for r, t in ops:
        m, c = r @ r0, r @ t0 + t
        rank = numpy.linalg.matrix_rank(m, tol=1e-7)
        for shift in SHIFTS:
            rhs = point + shift - c
            if numpy.linalg.matrix_rank(numpy.column_stack([m, rhs]), tol=1e-7) == rank:
                return True
    return False


SHIFTS = numpy.array(numpy.meshgrid(*[range(-2, 3)] * 3)).reshape(3, -1).T


def orbit_points(point, ops):
    out = []
    for r, t in ops:
        q = (r @ point + t) % 1.0
        if not any(numpy.allclose((q - o + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for o in out):
            out.append(q)
    return out


def cctbx_orbits(group):
    """The special positions in cctbx's letter order (a first):
    dicts of multiplicity, site_symmetry (point-group type), representative."""
    table = sgtbx.space_group_info(group=group).wyckoff_table()
    # cctbx lists the general position first and letter a last
    out = []
    for i in range(table.size() - 1, 0, -1):
        p = table.position(i)
        out.append(dict(multiplicity=p.multiplicity(), site_symmetry=p.point_group_type(),
                        representative=str(p.special_op_simplified())))
    return out


_hall_numbers = {}


def hall_number(group):
    """spglib's number of the Hall setting with exactly these operators, or 0."""
    if not _hall_numbers:
        for h in range(1, 531):
            s = spglib.get_symmetry_from_database(h)
            _hall_numbers.setdefault(operator_keys(zip(s["rotations"], s["translations"])), h)
    return _hall_numbers.get(operator_keys(operators(group)), 0)


# Cells that spglib keeps as given, by crystal system (tried in turn).
CELLS = {
    "Triclinic": [(5, 6, 7, 95, 100, 105), (5, 6, 7, 80, 85, 75)],
    "Monoclinic": [(5, 6, 7, 90, 100, 90), (7, 6, 5, 90, 100, 90), (5, 6, 7, 90, 95, 90)],
    "Orthorhombic": [(5, 6, 7, 90, 90, 90)],
    "Tetragonal": [(5, 5, 7, 90, 90, 90)],
    "Trigonal": [(5, 5, 7, 90, 90, 120), (5, 5, 5, 80, 80, 80)],
    "Hexagonal": [(5, 5, 7, 90, 90, 120)],
    "Cubic": [(5, 5, 5, 90, 90, 90)],
}


def spglib_letters(group, representatives):
    """[(letter, oriented site symmetry)] of the orbits through the given
    representatives, or None when spglib has no verdict for this setting."""
    h = hall_number(group)
    if not h or not representatives:
        return None
    ops = operators(group)
    points = [numpy.array([0.0713, 0.1561, 0.2659])] + [generic_point(t) for t in representatives]
    positions, kinds = [], []
    for kind, p in enumerate(points):
        o = orbit_points(p, ops)
        positions += o
        kinds += [kind] * len(o)
    system = sgtbx.space_group_info(group=group).group().crystal_system()
    for cell in CELLS[system]:
        uc = uctbx.unit_cell(cell)
        if not group.is_compatible_unit_cell(uc):
            continue
        lattice = numpy.array(uc.orthogonalization_matrix()).reshape(3, 3).T
        ds = spglib.get_symmetry_dataset((lattice, positions, kinds), symprec=1e-5, hall_number=h)
        if ds is None or ds["hall_number"] != h:
            continue
        shift = ds["origin_shift"]
        if not (numpy.allclose(ds["transformation_matrix"], numpy.eye(3), atol=1e-6) and
                numpy.allclose((shift + 0.5) % 1.0 - 0.5, 0, atol=1e-6)):
            continue
        first = {}
        for kind, letter, site in zip(kinds, ds["wyckoffs"], ds["site_symmetry_symbols"]):
            first.setdefault(kind, (letter, site))
        return [first[k] for k in range(1, len(points))]
    return None


_isomag = []


def isomag_groups():
    """(operator keys, [(letter, multiplicity, first position text)]) of the
    230 groups without time reversal, sites from the general position down."""
    if not _isomag:
        db = sqlite3.connect("file:%s?mode=ro" % PYMATGEN_SQLITE, uri=True)
        numbers = db.execute("select BNS1, BNS2 from space_groups where magtype = 1").fetchall()
        db.close()
        # pymatgen decodes the blobs; imported late, since it is slow to load
        import pymatgen.core  # noqa: F401  (the magnetic module needs the core first)
        from pymatgen.symmetry.maggroups import MagneticSpaceGroup
        for n1, n2 in numbers:
            g = MagneticSpaceGroup([n1, n2])._data
            centring = [numpy.array(v["vector"]) for v in g["bns_lattice"]]
            ops = []
            for op in g["bns_operators"]:
                for c in centring:
                    ops.append((op["op"].rotation_matrix, op["op"].translation_vector + c))
            sites = []
            for w in g["bns_wyckoff"]:
                m = re.match(r"(\d+)([a-zA-Z]+)$", w["label"])
                first = re.match(r"\(([^;]*);", w["str"]).group(1)
                sites.append((m.group(2), int(m.group(1)), first))
            _isomag.append((operator_keys(ops), sites))
    return _isomag


def isomag_letters(group, representatives):
    """The ISO-MAG letters of the orbits through the given representatives, or
    None when the setting is not a standard one of those tables."""
    keys = operator_keys(operators(group))
    ops = operators(group)
    for k, sites in isomag_groups():
        if k != keys:
            continue
        out = []
        for text in representatives:
            # a point of the orbit lies on the sets of the more general sites
            # too: the site is the one of the same dimension
            p, dim = generic_point(text), dimension(text)
            found = [letter for letter, mult, first in sites[1:]
                     if dimension(first) == dim and on_set(p, first, ops)]
            out.append(found[0] if len(found) == 1 else "?")
        return out
    return None


# Oriented symbols whose point-group type cctbx writes in another order.
ORIENTATIONS = {"-4m2": "-42m", "-6m2": "-62m", "2mm": "mm2", "m2m": "mm2"}


def site_symmetry_type(oriented):
    """The point-group type of an oriented site-symmetry symbol ('m.2m' -> 'mm2')."""
    plain = oriented.replace(".", "")
    return ORIENTATIONS.get(plain, plain)


def letters_of(group):
    """The special positions of the setting in letter order, each with its
    cctbx facts, cctbx's own letter, spglib's letter and oriented site
    symmetry ('-' where spglib gives none) and the ISO-MAG letter ('-' where the
    setting is not in those tables); and the problems found."""
    orbits = cctbx_orbits(group)
    reps = [o["representative"] for o in orbits]
    sp = spglib_letters(group, reps)
    im = isomag_letters(group, reps)
    problems = []
    for k, o in enumerate(orbits):
        o["cctbx_letter"] = LETTERS[k]
        o["spglib_letter"], o["oriented"] = sp[k] if sp else ("-", "-")
        o["isomag_letter"] = im[k] if im else "-"
    chosen = [o["spglib_letter"] if sp else o["cctbx_letter"] for o in orbits]
    if sorted(chosen) != list(LETTERS[:len(orbits)]):
        problems.append("letters %s are no permutation of a..%s" % ("".join(chosen), LETTERS[len(orbits) - 1]))
        chosen = [o["cctbx_letter"] for o in orbits]
    by_letter = {c: o for c, o in zip(chosen, orbits)}
    ordered = [by_letter[c] for c in LETTERS[:len(orbits)]]
    for c, o, first in zip(LETTERS, ordered, orbits):
        if (o["multiplicity"], o["site_symmetry"]) != (first["multiplicity"], first["site_symmetry"]):
            problems.append("letter %s: spglib's orbit %s has multiplicity %d and site symmetry %s, cctbx's %d and %s"
                            % (c, o["representative"], o["multiplicity"], o["site_symmetry"],
                               first["multiplicity"], first["site_symmetry"]))
        if sp and site_symmetry_type(o["oriented"]) != o["site_symmetry"]:
            problems.append("letter %s (%s): spglib's site symmetry %s, cctbx's %s"
                            % (c, o["representative"], o["oriented"], o["site_symmetry"]))
        if im and o["isomag_letter"] != c:
            problems.append("letter %s (%s): ISO-MAG gives %s" % (c, o["representative"], o["isomag_letter"]))
    return ordered, problems
