# The CIF tests' second reader (python3-gemmi): every data block of a CIF of
# the engine, one line per item read, numbers split into value and standard
# uncertainty ("0.0157(5)" gives 0.0157 0.0005).
#   read_cif_with_gemmi.py <cif> <out>
import re
import sys

from gemmi import cif


def su(text):
    """Value and standard uncertainty of a CIF number; '?' and '.' give nan."""
    m = re.fullmatch(r"([-+]?[0-9.]+(?:[eE][-+]?[0-9]+)?)(?:\(([0-9]+)\))?", text.strip())
    if not m:
        return float("nan"), 0.0
    value, digits = m.group(1), m.group(2)
    if digits is None:
        return float(value), 0.0
    decimals = len(value.split(".")[1]) if "." in value else 0
    return float(value), int(digits) * 10.0 ** (-decimals)


def pair(text):
    v, s = su(text)
    return "%.8g %.8g" % (v, s)


def main():
    doc = cif.read(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        for block in doc:
            out.write("block %s\n" % block.name)
            a = block.find_value("_cell_length_a")
            if a is not None:
                names = ["_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha",
                         "_cell_angle_beta", "_cell_angle_gamma", "_cell_volume"]
                out.write("cell " + " ".join(pair(block.find_value(n)) for n in names) + "\n")
            hm = block.find_value("_symmetry_space_group_name_H-M")
            if hm is not None:
                out.write("group %s\n" % cif.as_string(hm).replace(" ", "_"))
                out.write("operators %d\n" % len(block.find_values("_symmetry_equiv_pos_as_xyz")))
            for row in block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "U_iso_or_equiv",
                                                  "occupancy", "adp_type", "type_symbol"]):
                out.write("atom %s %s %s %s %s %s %s %s\n" % (row[0], pair(row[1]), pair(row[2]), pair(row[3]),
                                                              pair(row[4]), pair(row[5]), row[6], row[7]))
            for row in block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"]):
                out.write("aniso %s %s\n" % (row[0], " ".join(pair(row[i]) for i in range(1, 7))))
            for tag in ("_refine_ls_R_I_factor", "_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_chi2",
                        "_refine_ls_number_reflns", "_pd_meas_number_of_points", "_pd_proc_number_of_points",
                        "_diffrn_radiation_wavelength"):
                v = block.find_value(tag)
                if v is not None:
                    out.write("item %s %s\n" % (tag, pair(v)))
            points = block.find("_pd_", ["proc_point_id", "proc_intensity_total", "calc_intensity_total",
                                         "proc_intensity_bkg_calc"])
            if len(points):
                out.write("points %d\n" % len(points))
                row = points[0]
                out.write("point %s %s %s %s\n" % (row[0], pair(row[1]), pair(row[2]), pair(row[3])))
            refl = block.find("_refln_", ["index_h", "index_k", "index_l", "F_squared_meas", "F_squared_calc",
                                          "d_spacing"])
            if len(refl):
                out.write("reflections %d\n" % len(refl))
                row = refl[0]
                out.write("reflection %s %s %s %s %s %s\n" % tuple(row[i] for i in range(6)))


if __name__ == "__main__":
    main()
