#!/usr/bin/python3
"""Reference magnetic structure factors for the Fourier-coefficient member.

Independent of the engine's formulas: the real moments are built on a
supercell from the Fourier coefficients, the vector sum F = (1/Ncells)
sum_L sum_sites m exp(2 pi i Q.(x + L)) is taken at Q = H + k (or H - k), and
F is projected perpendicular to Q in a Cartesian frame built from the cell
parameters (z along c, b in the y-z plane).

Moment of the image i = (R_i, t_i, Q_i, phase_i) of atom j in cell L:
    m = Q_i [R_j cos theta + I_j sin theta],  theta = 2 pi (k.L + MagPh_j + phase_i)
which is the real moment whose Fourier coefficient at k is
0.5 Q_i (R_j + i I_j) exp(-2 pi i (MagPh_j + phase_i)).  For k equivalent to
-k the moment is m = Q_i R_j cos(2 pi k.L) (I = 0).

Normalisation: the fixtures use Cen 1 and N = 1 (SF_FACTOR = SF_FACTOR_SQ = 1),
form factor 1, occupancy 1, Biso 0, so the engine's result is
C^2 |F_perp|^2 and Mhv = C F in unit-axis components, C = 0.269542.
Writes engine/structure_factors/tests/data/magnetic_sf_reference.csv.
"""
import csv
import os

import numpy as np

C = 0.269542
ROT = {1: np.eye(3), 2: np.diag([-1.0, -1.0, 1.0]), 4: np.diag([1.0, -1.0, -1.0])}


def frame(cell):
    a, b, c, al, be, ga = cell
    al, be, ga = np.radians([al, be, ga])
    # z along c, b in the y-z plane
    vc = np.array([0.0, 0.0, c])
    vb = np.array([0.0, b * np.sin(al), b * np.cos(al)])
    ax = a * np.cos(be)
    ay = (a * b * np.cos(ga) - vb[2] * ax) / vb[1]
    az = np.sqrt(a * a - ax * ax - ay * ay)
    va = np.array([az, ay, ax])  # x, y, z components
    va = np.array([va[0], va[1], va[2]])
    return np.column_stack([va, vb, vc])  # columns: a, b, c


def spherical(m, phi, th, basis):
    phi, th = np.radians([phi, th])
    v = m * np.array([np.sin(th) * np.cos(phi), np.sin(th) * np.sin(phi), np.cos(th)])
    units = basis / np.linalg.norm(basis, axis=0)
    return np.linalg.solve(units, v)  # unit-axis components


def structure_factor(fx, H, kvec, sign, ncell):
    basis = frame(fx["cell"])
    units = basis / np.linalg.norm(basis, axis=0)
    Q = np.array(H, float) + sign * np.array(kvec)
    F = np.zeros(3, complex)
    cells = [np.array([0, 0, n]) for n in range(ncell)]
    for L in cells:
        for at in fx["atoms"]:
            R, I = np.array(at["R"], float), np.array(at["I"], float)
            if fx["jbt"] < 0:
                R = spherical(*at["R"], basis)
                I = spherical(*at["I"], basis)
            for rot, t, qn, ph in fx["ops"][at["set"]]:
                x = ROT[rot] @ np.array(at["x"]) + np.array(t)
                Qm = np.sign(qn) * ROT[abs(qn)]
                theta = 2 * np.pi * (np.dot(kvec, L) + at["ph"] + ph)
                m = Qm @ (R * np.cos(theta) + I * np.sin(theta))
                F += m * np.exp(2j * np.pi * np.dot(Q, x + L))
    F /= len(cells)
    # Cartesian F and Q; F perpendicular to Q
    Fc = units @ F
    Qc = np.linalg.inv(basis).T @ Q
    q = Qc / np.linalg.norm(Qc)
    Fp = Fc - np.dot(Fc, q) * q
    return C * C * float(np.sum(np.abs(Fp) ** 2)), C * F


ATOMS = [
    {"x": [0.1, 0.2, 0.3], "R": [1.0, 2.0, 0.5], "I": [0.0, 0.0, 0.0], "ph": 0.0, "set": 1},
    {"x": [0.3, 0.15, 0.7], "R": [0.0, -1.5, 1.0], "I": [0.0, 0.0, 0.0], "ph": 0.0, "set": 2},
]
TWO = lambda q2, ph2: [(1, [0, 0, 0], 1, 0.0), (2, [0.5, 0.5, 0.0], q2, ph2)]
FIXTURES = {
    # k = (0 0 1/2) antiferromagnet, two operator sets
    "afm": {"cell": (4.0, 5.0, 6.0, 90, 90, 90), "jbt": 1, "k": [0, 0, 0.5], "ncell": 2,
            "ops": {1: TWO(-2, 0.0), 2: TWO(4, 0.0)}, "atoms": ATOMS},
    # spherical moments in a monoclinic cell
    "mono": {"cell": (5.0, 6.0, 7.0, 90, 105, 90), "jbt": -1, "k": [0, 0, 0.5], "ncell": 2,
             "ops": {1: TWO(-2, 0.0), 2: TWO(4, 0.0)},
             "atoms": [dict(ATOMS[0], R=[2.0, 30.0, 60.0], I=[0.0, 0.0, 0.0]),
                       dict(ATOMS[1], R=[1.5, 200.0, 110.0], I=[0.0, 0.0, 0.0])]},
    # k = (0 0 1/8), k not equivalent to -k, imaginary parts and phases
    "incomm": {"cell": (4.0, 5.0, 6.0, 90, 90, 90), "jbt": 1, "k": [0, 0, 0.125], "ncell": 8,
               "ops": {1: TWO(-2, 0.0), 2: TWO(4, 0.1)},
               "atoms": [dict(ATOMS[0], I=[0.4, -0.3, 1.1], ph=0.05),
                         dict(ATOMS[1], I=[0.7, 0.2, 0.0], ph=-0.12)]},
}
REFLECTIONS = [(1, 0, 0), (0, 1, 1), (1, 2, 0), (2, 1, 3), (1, 1, -2)]

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "structure_factors", "tests",
                       "data", "magnetic_sf_reference.csv")
    with open(out, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["fixture", "h", "k", "l", "kref", "result", "MRx", "MIx", "MRy", "MIy", "MRz", "MIz"])
        for name, fx in FIXTURES.items():
            for H in REFLECTIONS:
                for kref, sign in ((1, 1), (2, -1)):
                    if name != "incomm" and kref == 2:
                        continue
                    res, F = structure_factor(fx, H, fx["k"], sign, fx["ncell"])
                    w.writerow([name, *H, kref, "%.9e" % res] + ["%.9e" % v for c in F for v in (c.real, c.imag)])
