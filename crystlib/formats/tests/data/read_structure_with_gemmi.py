# The CIF reader tests' second reader (python3-gemmi): cell, space group and
# atom sites of the first phase of a CIF (the first block with atom sites),
# one line per item.
#   read_structure_with_gemmi.py <cif> <out>
# Lines: "cell a b c alpha beta gamma", "group <number> <order>", and per site
# "site <label> <x> <y> <z> <occ> <mult> <Biso> <beta11..beta23 or 6 x 0> <element>",
# betas from the U values with the reciprocal cell (beta_ij = 2 pi^2 a*_i a*_j U_ij).
import math
import sys

import gemmi


def multiplicity(sg, fract):
    """Distinct images of a position under every operator, centrings included."""
    images = []
    for op in sg.operations():
        p = [v % 1.0 for v in op.apply_to_xyz([fract.x, fract.y, fract.z])]
        if not any(all(min(abs(a - b), 1 - abs(a - b)) < 1e-4 for a, b in zip(p, q)) for q in images):
            images.append(p)
    return len(images)


def main():
    doc = gemmi.cif.read(sys.argv[1])
    block = next(b for b in doc if b.find_values("_atom_site_fract_x"))
    st = gemmi.make_small_structure_from_block(block)
    # The group from the file's operator list where it has one (older symbols
    # such as "F m 3 m" are not in gemmi's table), else from its H-M name.
    ops = [gemmi.cif.as_string(o) for o in block.find_values("_space_group_symop_operation_xyz")]
    ops += [gemmi.cif.as_string(o) for o in block.find_values("_symmetry_equiv_pos_as_xyz")]
    if ops:
        sg = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi.Op(o) for o in ops]))
    else:
        sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
    c = st.cell
    r = c.reciprocal()
    star = (r.a, r.b, r.c)
    pairs = ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2))
    order = len(list(sg.operations()))
    with open(sys.argv[2], "w") as out:
        out.write("cell %.6f %.6f %.6f %.6f %.6f %.6f\n" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        out.write("group %d %d\n" % (sg.number, order))
        for site in st.sites:
            mult = multiplicity(sg, site.fract)
            u = site.aniso
            uij = (u.u11, u.u22, u.u33, u.u12, u.u13, u.u23)
            beta = [2 * math.pi ** 2 * star[i] * star[j] * uij[k] for k, (i, j) in enumerate(pairs)]
            out.write("site %s %.6f %.6f %.6f %.6f %d %.6f %s %s\n" % (
                site.label, site.fract.x, site.fract.y, site.fract.z, site.occ, mult,
                8 * math.pi ** 2 * site.u_iso, " ".join("%.8g" % b for b in beta), site.element.name))


if __name__ == "__main__":
    main()
