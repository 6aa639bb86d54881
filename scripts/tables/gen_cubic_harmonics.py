#!/usr/bin/python3
"""Writes crystlib/geometry/cubic_harmonic_table.cpp: the cubic harmonics
K(l, j), l <= 10, as combinations of the library's real spherical harmonics.

Derivation (no outside data): the cubic harmonics of order l are the
combinations of the real harmonics of degree l that are invariant under a
cubic point group, with the cube axes along x, y, z. Each invariant
subspace is found as the null space of D(g) - 1 over the group's generators,
D(g) the action of g on the 2l+1 real harmonics (fitted on sample points).
Numbering, as usual in the field (symmetrised multipoles of cubic sites):
  even l: j = 1 the harmonic invariant under m-3m (l = 0, 4, 6, 8, 10);
          j = 2 the one invariant under 23 (and m-3) but not m-3m (l = 6, 10);
  odd l:  j = 1 the harmonic invariant under -43m (l = 3, 7, 9);
          j = 2 the one invariant under 432 (l = 9).
Each harmonic is normalised like the real harmonics (the squares of its
coefficients add to 1, so it is orthonormal over the sphere) and its first
coefficient (lowest m) is positive. Degrees 1, 2 and 5 have none; above 10
the field's choice of basis inside multi-dimensional invariant spaces (l = 12
has two m-3m harmonics) is a convention this table does not make.

Usage: /usr/bin/python3 scripts/tables/gen_cubic_harmonics.py  (from the repo top)
"""
import math
import os

import numpy as np
from scipy.special import lpmv

OUT = os.path.join("crystlib", "geometry", "cubic_harmonic_table.cpp")
LMAX = 10


def real_harmonic(l, m, kind, v):
    """The library's real harmonic: Condon-Shortley phase, cos for kind 1."""
    x, y, z = v
    phi = np.arctan2(y, x)
    p = lpmv(m, l, z)  # includes (-1)^m
    if m == 0:
        return math.sqrt((2 * l + 1) / (4 * math.pi)) * p
    n = math.sqrt(2 * (2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    return n * p * (np.cos(m * phi) if kind == 1 else np.sin(m * phi))


def basis(l):
    b = [(0, 1)]
    for m in range(1, l + 1):
        b += [(m, 1), (m, 0)]
    return b


C4Z = np.array([[0, -1, 0], [1, 0, 0], [0, 0, 1]], float)
C2Z = np.diag([-1.0, -1.0, 1.0])
C3 = np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]], float)
INV = -np.eye(3)
MXY = np.array([[0, 1, 0], [1, 0, 0], [0, 0, 1]], float)
GROUPS = {
    "m-3m": [C4Z, C3, INV],
    "23": [C2Z, C3],
    "-43m": [C2Z, C3, MXY],
    "432": [C4Z, C3],
}

rng = np.random.default_rng(12345)
PTS = rng.normal(size=(3, 400))
PTS /= np.linalg.norm(PTS, axis=0)


def values(l, pts):
    return np.array([real_harmonic(l, m, k, pts) for m, k in basis(l)]).T


def invariant_space(l, gens):
    a = values(l, PTS)
    rows = []
    for g in gens:
        # f(g^-1 v) expressed in the basis: D with values(g^-1 P) = values(P) D
        d, *_ = np.linalg.lstsq(a, values(l, np.linalg.inv(g) @ PTS), rcond=None)
        rows.append(d - np.eye(len(basis(l))))
    # More rows than columns: one singular value per basis function, the
    # null space being the rows of vt whose singular values vanish.
    _, s, vt = np.linalg.svd(np.vstack(rows))
    return vt[s <= 1e-9]


def complement(space, inside):
    """Part of `space` orthogonal to `inside`."""
    if inside.shape[0] == 0:
        return space
    proj = space - (space @ inside.T) @ inside
    u, s, vt = np.linalg.svd(proj)
    return vt[: int(np.sum(s > 1e-9))]


def fix(vec):
    vec = np.where(np.abs(vec) < 1e-12, 0.0, vec)
    vec /= np.linalg.norm(vec)
    first = vec[np.nonzero(vec)[0][0]]
    return vec if first > 0 else -vec


def main():
    table = []
    for l in range(LMAX + 1):
        if l % 2 == 0:
            k1 = invariant_space(l, GROUPS["m-3m"])
            k2 = complement(invariant_space(l, GROUPS["23"]), k1)
        else:
            k1 = invariant_space(l, GROUPS["-43m"])
            k2 = invariant_space(l, GROUPS["432"])
        for j, space in ((1, k1), (2, k2)):
            assert space.shape[0] <= 1, (l, j, space.shape)
            if space.shape[0] == 1:
                table.append((l, j, fix(space[0].copy())))
    b = {l: basis(l) for l in range(LMAX + 1)}
    lines = [
        "// Cubic harmonics K(l, j), l <= 10, as combinations of the real harmonics",
        "// of Real_Harmonic_Vector. Written by scripts/tables/gen_cubic_harmonics.py, which",
        "// derives them from invariance under the cubic point groups (m-3m, 23,",
        "// -43m, 432) with the cube axes along x, y, z; see that script for the",
        "// numbering j and the sign convention. Do not edit by hand.",
        '#include "crystlib/geometry/cubic_harmonic_table.h"',
        "",
        "namespace zorl {",
        "",
        "static_assert(Cubic_Harmonic_Count == %d, \"the table holds %d rows\");" % (len(table), len(table)),
        "",
        "const std::array<Cubic_Harmonic_Row, Cubic_Harmonic_Count> Cubic_Harmonic_Table = {{",
    ]
    for l, j, vec in table:
        terms = [(b[l][i][0], b[l][i][1], c) for i, c in enumerate(vec) if c != 0.0]
        assert len(terms) <= 6
        body = ", ".join("{%d, %d, %.17g}" % t for t in terms)
        lines.append("    {%d, %d, %d, {{%s}}}," % (l, j, len(terms), body))
    lines += ["}};", "", "}  // namespace zorl", ""]
    with open(OUT + ".tmp", "w") as f:
        f.write("\n".join(lines))
    os.replace(OUT + ".tmp", OUT)  # a failed write never leaves a cut table
    for l, j, vec in table:
        print(l, j, [(b[l][i], round(c, 6)) for i, c in enumerate(vec) if c != 0.0])


if __name__ == "__main__":
    main()
