#!/usr/bin/python3
"""Reference radial integrals <j_L>(Q) = int R(r)^2 j_L(Q r) r^2 dr by direct
numerical quadrature (scipy), for the orbital form-factor tests.
Prints C++ table rows: {kind, n, l, param, Q, L, value}."""
import math
import numpy as np
from scipy import integrate, special

A0 = 0.52917725


def slater(n, zeta):
    norm = math.sqrt((2 * zeta) ** (2 * n + 3) / math.factorial(2 * n + 2))
    return lambda r: norm * r ** n * np.exp(-zeta * r)


def hydrogen(n, l, z):
    rho_k = 2 * z / (n * A0)
    lag = special.genlaguerre(n - l - 1, 2 * l + 1)
    f = lambda r: (rho_k * r) ** l * np.exp(-rho_k * r / 2) * lag(rho_k * r)
    norm2 = integrate.quad(lambda r: f(r) ** 2 * r * r, 0, np.inf)[0]
    return lambda r: f(r) / math.sqrt(norm2)


def jl(ra, rb, L, Q):
    return integrate.quad(lambda r: ra(r) * rb(r) * special.spherical_jn(L, Q * r) * r * r, 0, 60,
                          limit=400, epsabs=1e-12)[0]


rows = []
# n = 6 and 7 need factorials beyond 12!: the engine must not overflow
for n, zeta, Q in [(2, 2.5, 3.0), (3, 4.0, 5.0), (1, 1.7, 0.8), (6, 4.5, 4.0), (7, 5.0, 3.0)]:
    R = slater(n, zeta)
    for L in (0, 2, 4, 6):
        rows.append(("S", n, -1, zeta, Q, L, jl(R, R, L, Q)))
for n, l, z, Q in [(3, 2, 3.0, 4.0), (2, 1, 2.0, 2.0), (2, 0, 1.5, 3.0), (4, 1, 5.0, 6.0), (7, 2, 6.0, 4.0),
                   (8, 3, 9.0, 5.0)]:
    R = hydrogen(n, l, z)
    for L in range(0, 2 * l + 1, 2):
        rows.append(("H", n, l, z, Q, L, jl(R, R, L, Q)))
# s-p cross integral of the same n: param = Zp, l holds Zs * 10
for n, zp, zs, Q in [(2, 2.0, 2.5, 3.0), (3, 4.0, 3.0, 5.0), (7, 6.0, 5.0, 4.0)]:
    rows.append(("X", n, int(zs * 10), zp, Q, 1, jl(hydrogen(n, 0, zs), hydrogen(n, 1, zp), 1, Q)))
for r in rows:
    print('{"%s", %d, %d, %.4ff, %.4ff, %d, %.8e},' % r)
