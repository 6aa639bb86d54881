# The SHELX reader tests' second reader (python3-cctbx): cell, group order and
# atoms of a SHELX instruction or result file, one line per item.
#   read_shelx_with_cctbx.py <file> <out>
# Lines: "cell a b c alpha beta gamma", "group 0 <order>", and per atom
# "site <label> <x> <y> <z> <occ> <Uiso or -1> <beta11..beta23 or 6 x 0> <element>",
# betas from u* (beta_ij = 2 pi^2 u*_ij).
import math
import sys

import iotbx.shelx


def main():
    with open(sys.argv[1]) as f:
        xs = iotbx.shelx._cctbx_xray_structure_from(file=f)
    with open(sys.argv[2], "w") as out:
        out.write("cell %.6f %.6f %.6f %.6f %.6f %.6f\n" % xs.unit_cell().parameters())
        out.write("group 0 %d\n" % xs.space_group().order_z())
        for s in xs.scatterers():
            aniso = s.flags.use_u_aniso()
            beta = [2 * math.pi ** 2 * u for u in s.u_star] if aniso else [0.0] * 6
            out.write("site %s %.6f %.6f %.6f %.6f %.6f %s %s\n" % (
                s.label, s.site[0], s.site[1], s.site[2], s.occupancy,
                -1.0 if aniso else s.u_iso, " ".join("%.8g" % b for b in beta), s.scattering_type))


if __name__ == "__main__":
    main()
