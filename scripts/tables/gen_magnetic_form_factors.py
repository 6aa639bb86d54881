#!/usr/bin/python3
"""Writes the magnetic form-factor table of crystlib/scattering and its test reference.

Coefficients (A, a, B, b, C, c, D) of <j0>, <j2>, <j4> and <j6>:
  * the rows listed in HELD below are kept digit for digit as the engine
    carries them; each is compared with the source and a difference beyond
    1e-4 is printed (none is: MXX1 and MXX2, placeholder ions of zero form
    factor, have no source);
  * every other row is taken from Debian's python3-periodictable, module
    periodictable.magnetic_ff (the coefficients of International Tables for
    Crystallography Vol. C, section 4.4.5): <j0> from .j0 ("M" rows) or .J
    ("J" rows), <j2>, <j4>, <j6> from .j2, .j4, .j6;
  * a row that neither holds stays absent (Known = false).

It also writes crystlib/scattering/tests/fixtures/magnetic_form_factor_reference.txt:
periodictable's own evaluation (j0_Q, j2_Q, ...) of every row whose stored
coefficients agree with it, at a few sin(theta)/lambda, for the C++ test.

Usage: /usr/bin/python3 scripts/tables/gen_magnetic_form_factors.py  (from the repo top)
"""
import math
import os
import re
import sys

import periodictable
import periodictable.magnetic_ff  # noqa: F401 (attaches .magnetic_ff to the elements)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_scattering_tables import fmt  # noqa: E402 (single-precision text of a value)

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(TOP, "crystlib", "scattering", "magnetic_form_factor_table.cpp")
REF = os.path.join(TOP, "crystlib", "scattering", "tests", "fixtures", "magnetic_form_factor_reference.txt")
SCRIPT = "scripts/tables/gen_magnetic_form_factors.py"
S_VALUES = (0.0, 0.1, 0.25, 0.5, 0.8)  # sin(theta)/lambda, 1/angstrom


# Row codes of the four tables, in table order, and the rows the engine has
# always held (table, 1-based row) -> coefficients.
CODES_J0 = """MSC0|MSC1|MSC2|MTI0|MTI1|MTI2|MTI3|MV0 |MV1 |MV2 |MV3 |MV4 |MCR0|MCR1|MCR2|MCR3|MCR4|MMN0|MMN1|MMN2|MMN3|MMN4|MMN5|MFE0|MFE1|MFE2|MFE3|MFE4|MCO0|MCO1|MCO2|MCO3|MCO4|MNI0|MNI1|MNI2|MNI3|MNI4|MCU0|MCU1|MCU2|MCU3|MCU4|MY0 |MZR0|MZR1|MNB0|MNB1|MMO0|MMO1|MTC0|MTC1|MRU0|MRU1|MRH0|MRH1|MPD0|MPD1|MCE2|MND2|MND3|MSM2|MSM3|MEU2|MEU3|MGD2|MGD3|MTB2|MTB3|MDY2|MDY3|MHO2|MHO3|MER2|MER3|MTM2|MTM3|MYB2|MYB3|MU3 |MU4 |MU5 |MNP3|MNP4|MNP5|MNP6|MPU3|MPU4|MPU5|MPU6|MAM2|MAM3|MAM4|MAM5|MAM6|MAM7|MPR3|MO1 |MXX1|MXX2|JCE2|JCE3|JPR3|JND2|JND3|JGD3|JTB2|JTB3|JDY2|JDY3|JHO2|JHO2|JHO3|JER2|JER3|JTM2|JTM3|JYB3|JO1 """.split("|")
CODES_J2 = """SC0 |SC1 |SC2 |TI0 |TI1 |TI2 |TI3 |V0  |V1  |V2  |V3  |V4  |CR0 |CR1 |CR2 |CR3 |CR4 |MN0 |MN1 |MN2 |MN3 |MN4 |MN5 |FE0 |FE1 |FE2 |FE3 |FE4 |CO0 |CO1 |CO2 |CO3 |CO4 |NI0 |NI1 |NI2 |NI3 |NI4 |CU0 |CU1 |CU2 |CU3 |CU4 |Y0  |ZR0 |ZR1 |NB0 |NB1 |MO0 |MO1 |TC0 |TC1 |RU0 |RU1 |RH0 |RH1 |PD0 |PD1 |CE2 |ND2 |ND3 |SM2 |SM3 |EU2 |EU3 |GD2 |GD3 |TB2 |TB3 |DY2 |DY3 |HO2 |HO3 |ER2 |ER3 |TM2 |TM3 |YB2 |YB3 |U3  |U4  |U5  |NP3 |NP4 |NP5 |NP6 |PU3 |PU4 |PU5 |PU6 |AM2 |AM3 |AM4 |AM5 |AM6 |AM7 |PR3 """.split("|")
CODES_J4 = """SC0 |SC1 |SC2 |TI0 |TI1 |TI2 |TI3 |V0  |V1  |V2  |V3  |V4  |CR0 |CR1 |CR2 |CR3 |CR4 |MN0 |MN1 |MN2 |MN3 |MN4 |MN5 |FE0 |FE1 |FE2 |FE3 |FE4 |CO0 |CO1 |CO2 |CO3 |CO4 |NI0 |NI1 |NI2 |NI3 |NI4 |CU0 |CU1 |CU2 |CU3 |CU4 |Y0  |ZR0 |ZR1 |NB0 |NB1 |MO0 |MO1 |TC0 |TC1 |RU0 |RU1 |RH0 |RH1 |PD0 |PD1 |CE2 |ND2 |ND3 |SM2 |SM3 |EU2 |EU3 |GD2 |GD3 |TB2 |TB3 |DY2 |DY3 |HO2 |HO3 |ER2 |ER3 |TM2 |TM3 |YB2 |YB3 |U3  |U4  |U5  |NP3 |NP4 |NP5 |NP6 |PU3 |PU4 |PU5 |PU6 |AM2 |AM3 |AM4 |AM5 |AM6 |AM7 |PR3 """.split("|")
CODES_J6 = """CE2 |ND2 |ND3 |SM2 |SM3 |EU2 |EU3 |GD2 |GD3 |TB2 |TB3 |DY2 |DY3 |HO2 |HO3 |ER2 |ER3 |TM2 |TM3 |YB2 |YB3 |U3  |U4  |U5  |NP3 |NP4 |NP5 |NP6 |PU3 |PU4 |PU5 |PU6 |AM2 |AM3 |AM4 |AM5 |AM6 |AM7 |PR3 """.split("|")
HELD = {
    ("J0", 15): (1.2024, -0.0055, 0.4158, 20.5475, 0.6032, 6.956, -1.2218),  # MCR2
    ("J0", 20): (0.422, 17.684, 0.5948, 6.005, 0.0043, -0.609, -0.0219),  # MMN2
    ("J0", 23): (0.7405, 5.07409, 0.29237, 11.66547, -1.78834, 0.00593, 1.75568),  # MMN5
    ("J0", 27): (0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044),  # MFE3
    ("J0", 59): (0.2953, 17.6846, 0.2923, 6.7329, 0.4313, 5.3827, -0.0194),  # MCE2
    ("J0", 97): (0.0504, 24.9989, 0.2572, 12.0377, 0.7142, 5.0039, -0.0219),  # MPR3
    ("J0", 98): (0.115285, 85.1973, 0.556229, 25.2522, 0.332476, 6.36207, -0.00460676),  # MO1 
    ("J0", 99): (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0),  # MXX1
    ("J0", 100): (0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0),  # MXX2
    ("J0", 101): (0.031972, 8.926222, 0.265792, 7.67851, 0.682151, 2.329783, 0.020578),  # JCE2
    ("J0", 102): (0.051183, 6.115375, 0.277738, 7.952485, 0.654079, 2.287, 0.016355),  # JCE3
    ("J0", 103): (0.023288, 0.582954, 0.349391, 5.601756, 0.615363, 1.932779, 0.011454),  # JPR3
    ("J0", 104): (0.089354, 2.282004, 0.206157, 1.708607, 0.669916, 2.297662, 0.04839),  # JND2
    ("J0", 105): (0.073287, 4.412361, 0.371485, 4.019648, 0.539459, 1.557985, 0.017335),  # JND3
    ("J0", 106): (0.060537, 10.775218, 0.271475, 13.097898, 0.665241, 3.162837, 0.001566),  # JGD3
    ("J0", 107): (0.049801, 18.734161, 0.277437, 10.084129, 0.661194, 2.745624, 0.010774),  # JTB2
    ("J0", 108): (0.049792, 15.112189, 0.270644, 9.158312, 0.679388, 2.88026, -0.000131),  # JTB3
    ("J0", 109): (0.175586, 5.938148, 0.228867, 11.464046, 0.583298, 2.167554, 0.011186),  # JDY2
    ("J0", 110): (0.146536, 12.639305, 0.375822, 5.511785, 0.515731, 2.090789, 0.093576),  # JDY3
    ("J0", 111): (0.023234, 0.70324, 0.270745, 9.993475, 0.677581, 2.521403, 0.027101),  # JHO2
    ("J0", 112): (0.023234, 0.70324, 0.270745, 9.993475, 0.677581, 2.521403, 0.027101),  # JHO2
    ("J0", 113): (0.043204, 0.910121, 0.279392, 8.683387, 0.668537, 2.417518, 0.008207),  # JHO3
    ("J0", 114): (0.037734, 6.081446, 0.256447, 9.598846, 0.679204, 2.139296, 0.025543),  # JER2
    ("J0", 115): (0.038871, 5.311772, 0.259781, 8.173226, 0.678414, 2.082836, 0.022169),  # JER3
    ("J0", 116): (0.03767, 4.455198, 0.254184, 9.151058, 0.677308, 2.021746, 0.029718),  # JTM2
    ("J0", 117): (0.028279, 2.291633, 0.265583, 7.7767, 0.67572, 2.018924, 0.029883),  # JTM3
    ("J0", 118): (0.09238, 2.046342, 0.258408, 7.471918, 0.609716, 1.913869, 0.038824),  # JYB3
    ("J0", 119): (0.115285, 85.1973, 0.556229, 25.2522, 0.332476, 6.36207, -0.00460676),  # JO1 
    ("J2", 20): (2.0515, 15.556, 1.8841, 6.063, 0.4787, 2.232, 0.0027),  # MN2 
    ("J2", 23): (-0.11904, 6.59893, -0.23941, 10.73086, 0.35048, 1.49116, 0.00776),  # MN5 
    ("J2", 37): (1.1612, 7.7, 1.0027, 3.263, 0.2719, 1.378, 0.0025),  # NI3 
    ("J2", 38): (1.1612, 7.7, 1.0027, 3.263, 0.2719, 1.378, 0.0025),  # NI4 
    ("J2", 97): (0.8734, 18.9876, 1.5594, 6.0872, 0.8142, 2.415, 0.0111),  # PR3 
    ("J4", 20): (-0.7416, 15.255, 0.3831, 6.469, 0.3935, 1.8, 0.0093),  # MN2 
    ("J4", 23): (0.19236, 0.32487, 1.67062, 6.65663, -1.82036, 6.19424, -0.04334),  # MN5 
    ("J4", 97): (-0.397, 10.9919, 0.0818, 5.9897, 0.3656, 1.5021, 0.011),  # PR3 
    ("J6", 19): (-0.0727, 4.073, 0.0243, 0.689, 3.9459, 0.002, -3.9076),  # TM3 
    ("J6", 39): (-0.0224, 7.9931, -0.1202, 3.9406, 0.1299, 0.8938, 0.0051),  # PR3 
}


def ion_of(table, code):
    """(kind, element symbol, charge) of a row code; kind "M", "J" or "n"."""
    code = code.strip()
    if table == "J0":
        kind, rest = code[0], code[1:]
    else:
        kind, rest = "n", code
    m = re.match(r"([A-Z]+)(\d)$", rest)
    if not m:
        return None
    return kind, m.group(1).capitalize(), int(m.group(2))


def source_row(table, code):
    """periodictable's coefficients for the row, or None."""
    ion = ion_of(table, code)
    if ion is None:
        return None
    kind, symbol, charge = ion
    element = getattr(periodictable, symbol, None)
    mff = getattr(element, "magnetic_ff", None) if element is not None else None
    if not mff or charge not in mff:
        return None
    ff = mff[charge]
    attr = {"M": "j0", "J": "J", "n": table.lower()}[kind]
    values = getattr(ff, attr, None)
    return tuple(float(v) for v in values) if values is not None else None


def source_value(table, code, s):
    """periodictable's own evaluation of the row at sin(theta)/lambda = s."""
    kind, symbol, charge = ion_of(table, code)
    ff = getattr(periodictable, symbol).magnetic_ff[charge]
    q = 4.0 * math.pi * s
    method = {"M": "j0_Q", "J": "J_Q", "n": table.lower() + "_Q"}[kind]
    return float(getattr(ff, method)(q))


def build():
    tables = {"J0": CODES_J0, "J2": CODES_J2, "J4": CODES_J4, "J6": CODES_J6}
    out = {}
    reference = []
    counts = {}
    for table, codes in tables.items():
        rows = []
        for i, code in enumerate(codes, 1):
            src = source_row(table, code)
            held = HELD.get((table, i))
            if held is not None:
                values, origin = held, "held"
                if src is not None:
                    worst = max(abs(a - b) for a, b in zip(held, src))
                    if worst > 1e-4:
                        print("%s row %d %s: held row differs from periodictable by %g"
                              % (table, i, code, worst))
                        print("    held   ", held)
                        print("    source ", src)
            elif src is not None:
                values, origin = src, "periodictable"
            else:
                values, origin = None, "absent"
            counts[(table, origin)] = counts.get((table, origin), 0) + 1
            rows.append((code, values, origin))
            if values is not None and src is not None and max(abs(a - b) for a, b in zip(values, src)) <= 1e-4:
                reference.append((table, i, code, [source_value(table, code, s) for s in S_VALUES]))
        out[table] = rows
    for key in sorted(counts):
        print("%s %-14s %d" % (key[0], key[1], counts[key]))
    return out, reference


def write_table(out):
    lines = ["// Generated by %s; do not edit." % SCRIPT,
             "// Magnetic form-factor coefficients (A, a, B, b, C, c, D) of <j0>, <j2>, <j4> and",
             "// <j6>. Source: Debian python3-periodictable, periodictable.magnetic_ff (International",
             "// Tables for Crystallography Vol. C, section 4.4.5). Rows marked \"held\" keep the",
             "// engine's digits and agree with that source within 1e-4, except MXX1 and MXX2:",
             "// placeholder ions of zero form factor.",
             "// A row that no source holds is absent (Known = false).",
             '#include "crystlib/scattering/scattering_table_rows.h"',
             "",
             "namespace zorl::table_rows {",
             ""]
    for table in ("J0", "J2", "J4", "J6"):
        rows = out[table]
        lines.append("const Magnetic_Form_Row Magnetic_%s_Rows[%d] = {" % (table, len(rows)))
        for code, values, origin in rows:
            if values is None:
                lines.append('    {"%s", {}, false},  // absent' % code)
            else:
                lines.append('    {"%s", {%s}, true},  // %s' % (code, ", ".join(fmt(v) for v in values), origin))
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace zorl::table_rows")
    return "\n".join(lines) + "\n"


def write_reference(reference):
    lines = ["# Generated by %s from python3-periodictable's own evaluation" % SCRIPT,
             "# (j0_Q, J_Q, j2_Q, j4_Q, j6_Q; <jn> for n > 0 includes the factor s^2).",
             "# table row code | value at s = " + " ".join("%g" % s for s in S_VALUES)]
    for table, i, code, values in reference:
        lines.append("%s %d %s | %s" % (table, i, code.strip(), " ".join("%.9g" % v for v in values)))
    return "\n".join(lines) + "\n"


def replace(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)
    print("wrote", path)


def main():
    out, reference = build()
    replace(OUT, write_table(out))
    replace(REF, write_reference(reference))


if __name__ == "__main__":
    sys.exit(main())
