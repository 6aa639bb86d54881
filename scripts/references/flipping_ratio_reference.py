#!/usr/bin/python3
"""Reference flipping ratios for the engine's flipping-ratio test.

A simple ferromagnet in a cubic cell (a = 4 A, group P 1): a magnetic MPOL
atom at the origin (moment form factor c0 <j0> + c2 <j2>) and a non-magnetic
atom at (1/2, 1/2, 1/2). The sums are written out directly with numpy,
independently of the engine, for no extinction, the isotropic Shelx-like
extinction (model 1) and the Becker-Coppens extinction with a Gaussian
(model 2) or Lorentzian (model 3) mosaic. Output: engine/structure_factors/tests/data/flipping_ratio_reference.csv
"""
import numpy as np

A = 4.0
LAMBDA = 0.84
PP, PM = 0.95, 0.90
SCALE = 1.1
C0, C2 = 2.5, 0.3
J0 = (0.4, 15.0, 0.6, 5.0, 0.0, 0.0, 0.0)
J2 = (1.0, 10.0, 0.5, 3.0, 0.0, 0.0, 0.02)
B_MAG, B_NUC = 0.945, 0.58
BISO_MAG, BISO_NUC = 0.3, 0.5
EXT = 20.0  # isotropic extinction parameter, and the first Becker-Coppens one
EXT2 = 0.3  # second Becker-Coppens parameter
T_REC, A_REC, B_REC = 0.8, 0.2, 0.1  # the reflection's Becker-Coppens record (t, A, B)


def jl(c, s2, l):
    v = c[0] * np.exp(-c[1] * s2) + c[2] * np.exp(-c[3] * s2) + c[4] * np.exp(-c[5] * s2) + c[6]
    return v if l == 0 else s2 * v


def ratio(h, q, model):
    h = np.array(h, dtype=float)
    s2 = (h @ h) / A**2 / 4.0
    fr = 0.269542 * (C0 * jl(J0, s2, 0) + C2 * jl(J2, s2, 2))
    e2 = np.exp(2j * np.pi * h @ np.array([0.5, 0.5, 0.5]))
    fn = B_MAG * np.exp(-BISO_MAG * s2) + B_NUC * np.exp(-BISO_NUC * s2) * e2
    fm = SCALE * fr * np.exp(-BISO_MAG * s2)
    d = (np.conj(fn) * fm).real
    if model == 0:
        ip = abs(fn) ** 2 + q * abs(fm) ** 2 + 2 * PP * q * d
        im = abs(fn) ** 2 + q * abs(fm) ** 2 - 2 * PM * q * d
        return ip / im
    sin2 = s2 * LAMBDA**2
    s2t = 2 * np.sqrt(sin2 * (1 - sin2))
    e = 0.001 * LAMBDA**3

    def y(i):
        if model == 1:
            return (1 + EXT * i * e / s2t) ** -0.5
        # Becker-Coppens: h = 1.5 p1 / q with q = lambda / sin 2theta, l = 1.5 p2
        hh, ll = 1.5 * EXT / (LAMBDA / s2t), 1.5 * EXT2
        b = (1 + hh**2 / (2 * EXT2**2)) ** -0.5 if model == 2 else 1 / (1 + hh / ll)
        x = T_REC * i * hh * b / 1.5
        return (1 + 2 * x + A_REC * x**2 / (1 + B_REC * x)) ** -0.5

    yp = y(abs(fn) ** 2 + q * (abs(fm) ** 2 + 2 * d))
    ym = y(abs(fn) ** 2 + q * (abs(fm) ** 2 - 2 * d))
    yc = y(abs(fm) ** 2 * q * (1 - q))
    # The intensity of each spin state of the beam, weighted by the polarisation.
    ip = 0.5 * (1 + PP) * yp * (abs(fn) ** 2 + q * q * abs(fm) ** 2 + 2 * q * d) \
        + 0.5 * (1 - PP) * ym * (abs(fn) ** 2 + q * q * abs(fm) ** 2 - 2 * q * d) + yc * q * (1 - q) * abs(fm) ** 2
    im = 0.5 * (1 - PM) * yp * (abs(fn) ** 2 + q * q * abs(fm) ** 2 + 2 * q * d) \
        + 0.5 * (1 + PM) * ym * (abs(fn) ** 2 + q * q * abs(fm) ** 2 - 2 * q * d) + yc * q * (1 - q) * abs(fm) ** 2
    return ip / im


if __name__ == "__main__":
    import os
    out = os.path.join(os.path.dirname(__file__), "..", "..", "engine", "structure_factors", "tests", "data",
                       "flipping_ratio_reference.csv")
    rows = []
    for h in [(1, 0, 0), (1, 1, 0), (1, 1, 1), (2, 0, 0), (2, 1, 0), (3, 1, 1), (0, 0, 2)]:
        for q in (1.0, 0.6):
            for model in (0, 1, 2, 3):
                rows.append("%d,%d,%d,%.3f,%d,%.9g" % (*h, q, model, ratio(h, q, model)))
    with open(out, "w") as f:
        f.write("h,k,l,Q,model,R\n" + "\n".join(rows) + "\n")
