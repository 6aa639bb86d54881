#!/usr/bin/python3
"""Writes engine/profiles/pearson7_gamma_table.cpp: the ratio
R(mu) = Gamma(mu)/Gamma(mu - 1/2) and its derivative dR/dmu at the 52 values
mu = 0.60, 0.62, ..., 1.62, the tables from which the Pearson VII
normalisation is interpolated.

Source: the gamma function itself (Python's math.lgamma, C99 lgamma). The
derivative is R(mu)*(psi(mu) - psi(mu - 1/2)) with the digamma function psi
formed here from its recurrence psi(x) = psi(x + 1) - 1/x and the asymptotic
series at x >= 12 (error below 1e-15), no outside data.
The file is written under a temporary name and renamed over the old one.
"""
import math
import os
import sys


def digamma(x):
    acc = 0.0
    while x < 12.0:
        acc -= 1.0 / x
        x += 1.0
    x2 = 1.0 / (x * x)
    series = x2 * (1.0 / 12 - x2 * (1.0 / 120 - x2 * (1.0 / 252 - x2 * (1.0 / 240 - x2 * (1.0 / 132)))))
    return acc + math.log(x) - 0.5 / x - series


def ratio(mu):
    return math.exp(math.lgamma(mu) - math.lgamma(mu - 0.5))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    target = os.path.join(root, "engine", "profiles", "pearson7_gamma_table.cpp")
    mus = [0.60 + 0.02 * i for i in range(52)]
    r = [ratio(m) for m in mus]
    d = [ratio(m) * (digamma(m) - digamma(m - 0.5)) for m in mus]
    lines = [
        "// Gamma(mu)/Gamma(mu - 1/2) and its derivative at mu = 0.60, 0.62, ..., 1.62",
        "// (entry 1 at 0.60), the tables of the Pearson VII normalisation. Written by",
        "// scripts/tables/gen_pearson7_gamma_table.py from the gamma and digamma functions;",
        "// do not edit by hand.",
        '#include "engine/profiles/profile_shapes.h"',
        "",
        "namespace brovenix {",
        "",
        "const std::array<float, Pearson7_Table_Size> PEARSON7_GAMMA_RATIO = {{",
    ]
    lines += ["    %.8ef," % v for v in r]
    lines += ["}};", "", "const std::array<float, Pearson7_Table_Size> PEARSON7_GAMMA_RATIO_DERIV = {{"]
    lines += ["    %.8ef," % v for v in d]
    lines += ["}};", "", "}  // namespace brovenix", ""]
    tmp = target + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines))
    os.replace(tmp, target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
