"""Recomputes a size (.siz) or strain (.str) surface file of an orthorhombic
phase with numpy and checks every data line, and checks the voxel block and
the fixed items at the end of the matching .bin diagram file.

size   <root> a b c lambda IG sIG Y sY S1..S6 sS1..sS6 smax
strain <root> a b c U sU X sX Xi sXi E1 E2 sE1 sE2

Size model: the quadratic form t (S1 h^2 + S2 k^2 + S3 l^2 + 2 S4 kl + 2 S5 hl
+ 2 S6 hk), t = 0.36 lambda / pi^2. Strain model: the cubic quartic form
d0 (E1 (h^4 + k^4 + l^4) + E2 (h^2 k^2 + h^2 l^2 + k^2 l^2)), d0 = 8 ln 2
(180/pi)^2 1e-8. Widths combine by the Thompson-Cox-Hastings pseudo-Voigt;
its derivatives are taken numerically here. Exits non-zero on a mismatch."""
import math
import struct
import sys

import numpy as np

SQRT_PI_LN2 = math.sqrt(math.pi / math.log(2.0))


def tch(hg, hl):
    h = (hg**5 + 2.69269 * hg**4 * hl + 2.42843 * hg**3 * hl**2 + 4.47163 * hg**2 * hl**3
         + 0.07842 * hg * hl**4 + hl**5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q**3


def tch_variances(hg, shg, hl, shl):
    if abs(hg) + abs(hl) < 1e-6:
        return 0.0, 0.0, 0.0, 0.0
    h, eta = tch(hg, hl)
    e = 1e-6
    dg = [(a - b) / (2 * e) for a, b in zip(tch(hg + e, hl), tch(hg - e, hl))] if hg > e else \
         [(a - b) / e for a, b in zip(tch(hg + e, hl), tch(hg, hl))]
    dl = [(a - b) / (2 * e) for a, b in zip(tch(hg, hl + e), tch(hg, hl - e))]
    vh = (dg[0] * shg) ** 2 + (dl[0] * shl) ** 2
    veta = (dg[1] * shg) ** 2 + (dl[1] * shl) ** 2
    return h, eta, vh, veta


DECIMALS = (2, 2, 4, 4, 3, 3, 3, 5, 5, 5)  # of the ten columns of a data line


def close(got, want, decimals):
    """Equal up to the printed rounding and single-precision arithmetic."""
    return abs(got - want) <= 0.6 * 10.0**-decimals + 2e-5 * abs(want)


def main():
    kind, root = sys.argv[1], sys.argv[2]
    v = [float(x) for x in sys.argv[3:]]
    a, b, c = v[0:3]
    ext = ".siz" if kind == "size" else ".str"
    lines = open(root + ext).read().split("\n")
    if lines[-1] == "":
        lines.pop()
    head = 26 if kind == "size" else 33
    if len(lines) != head + 91 * 361:
        print("line count", len(lines))
        return 1
    kk = 21.816616
    values = np.zeros((361, 91))
    bad = 0
    for n, line in enumerate(lines[head:]):
        it, ip = divmod(n, 361)
        th, ph = math.radians(it), math.radians(ip)
        u = (math.sin(th) * math.cos(ph), math.sin(th) * math.sin(ph), math.cos(th))
        h, k, l = a * u[0], b * u[1], c * u[2]
        f = [float(x) for x in line.split()]
        if kind == "size":
            lam, ig, sig, y, sy = v[3:8]
            s, ss, smax = v[8:14], v[14:20], v[20]
            t = 0.36 * lam / math.pi**2
            terms = [h * h, k * k, l * l, 2 * k * l, 2 * h * l, 2 * h * k]
            haniso = t * sum(p * q for p, q in zip(s, terms))
            hl = haniso + y
            shl = math.sqrt(sum((t * q * w) ** 2 for q, w in zip(terms, ss)) + sy * sy)
            hg = math.sqrt(ig)
            shg = 0.5 * sig / hg if hg > 1e-9 else 0.0
            hh, eta, vh, veta = tch_variances(hg, shg, hl, shl)
            kf = eta / math.pi + (1 - eta) / SQRT_PI_LN2
            cc = math.pi / 360 / lam
            x = cc * hh / kf
            size, sd = 99999.0, 0.0
            if x >= 1e-5:
                size = 1 / x
                sd = math.sqrt(vh * (kf / (cc * hh * hh)) ** 2 + veta * (-0.15140873 / (cc * hh)) ** 2)
            if size > smax:
                size = sd = smax
            want = (size, sd)
        else:
            gs, sgs, ls, sls, xi, sxi, e1, e2, se1, se2 = v[3:13]
            d0 = 8 * math.log(2) * (180 / math.pi) ** 2 * 1e-8
            m1 = h**4 + k**4 + l**4
            m2 = h * h * k * k + h * h * l * l + k * k * l * l
            z = d0 * (e1 * m1 + e2 * m2)
            var = (d0 * m1 * se1) ** 2 + (d0 * m2 * se2) ** 2
            w = 0.25 * var / z if z > 0 else 0.0
            hl = math.sqrt(abs(z)) * xi + ls
            hg = math.sqrt(abs(z * (1 - xi) ** 2 + gs))
            shl = math.sqrt(z * sxi**2 + sls**2 + xi * xi * w)
            shg = 0.5 * math.sqrt((4 * z * z * sxi**2 + w * (1 - xi) ** 2) * (1 - xi) ** 2 + sgs**2) / hg if hg > 0 else 0
            hh, eta, vh, veta = tch_variances(hg, shg, hl, shl)
            kf = eta / math.pi + (1 - eta) / SQRT_PI_LN2
            strain = kk * hh / kf
            sd = math.sqrt((kk / kf) ** 2 * vh + (-0.15140873 * kk * hh / kf**2) ** 2 * veta)
            want = (strain, sd)
        expect = [it, ip, want[0], want[1], h, k, l, u[0], u[1], u[2]]
        if len(f) != 10 or not all(close(g, e, d) for g, e, d in zip(f, expect, DECIMALS)):
            bad += 1
            if bad < 5:
                print("line", n + head + 1, f, expect)
        values[ip, it] = want[0]
    if bad:
        return 1

    # The diagram: 61^3 voxels at the end, z fastest; a voxel is inside
    # (20.0) when its distance from the origin is at most the scaled surface.
    data = open(root + ".bin", "rb").read()
    n = 61
    vox = np.frombuffer(data[-4 * n**3:], dtype="<f4").reshape(n, n, n)
    top = values.max()
    grid = values / (1.05 * top) if top > 0 else values
    p = -1 + np.arange(n) * 2.0 / (n - 1)
    x, y, zz = np.meshgrid(p, p, p, indexing="ij")
    r = np.sqrt(x * x + y * y + zz * zz)
    theta = np.degrees(np.arccos(np.clip(np.divide(zz, r, out=np.ones_like(r), where=r > 0), -1, 1)))
    phi = np.degrees(np.arctan2(y, x))
    phi[(x == 0) & (y == 0)] = 0
    theta = np.where(theta > 90, 180 - theta, theta)
    phi = np.where(phi < 0, phi + 360, phi)
    t = np.floor(theta + 0.5).astype(int)
    f = np.floor(phi + 0.5).astype(int)
    want = np.where(r > grid[f, t], 0.0, 20.0)
    differ = int(np.sum(want != vox))
    # Voxels lying on the surface within rounding may fall either way.
    if differ > 50 or int(np.sum(vox == 20.0)) < 100 or not np.all((vox == 0) | (vox == 20)):
        print("voxels differ", differ, int(np.sum(vox == 20.0)))
        return 1
    tail = struct.unpack("<9i i 2f f 2f i 3f i 3i 2f 6f 3f 2f", data[-4 * n**3 - 4 * 36:-4 * n**3])
    expect = (0,) * 9 + (0, 2.0, 2.0, 0.0, 0.0, 0.0, 1, 0.0, 1.0, 2.0, 0, 61, 61, 61, 0.0, 20.0,
                         0.0, 1.0, 0.0, 1.0, 0.0, 1.0) + (1 / 60.0,) * 3 + (5.0, 0.0)
    if not all(abs(g - e) < 1e-6 for g, e in zip(tail, expect)):
        print("tail", tail)
        return 1
    texts = data[-4 * n**3 - 4 * 36 - 600:-4 * n**3 - 4 * 36]
    atom = data[-4 * n**3 - 4 * 36 - 600 - 639:-4 * n**3 - 4 * 36 - 600]
    count = struct.unpack("<i", data[-4 * n**3 - 4 * 36 - 600 - 643:-4 * n**3 - 4 * 36 - 600 - 639])[0]
    title = b"Average-Size Diagram" if kind == "size" else b" Micro-Strain Diagram"
    if (texts != b" " * 600 or count != 1 or not atom.startswith(b"Fedum" + b" " * 15 + b"FeFe  ")
            or not atom.endswith(b"None" + b" " * 76) or data[:85] != title.ljust(80) + b"04.06"
            or struct.unpack("<3f", data[85:97]) != (5.0, 5.0, 5.0)):
        print("fixed items")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
