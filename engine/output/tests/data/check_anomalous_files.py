"""Recomputes the simulated anomalous-difference files of one pseudo-Voigt
reflection with numpy and compares them with what the engine wrote.

Usage: check_anomalous_files.py PRF PGF POS FWHM ETA FF_RES FF_NON OBS_FACTOR BKG

The resonant pattern r has points 20..40 (step 0.01), one reflection at POS
of width FWHM, shape ETA, scale and intensity factor 1, squared structure
factor FF_RES; its observed net intensity is OBS_FACTOR times that peak
over a flat background BKG. The reference gives the reflection FF_NON.
"""
import sys

import numpy as np


def fail(text):
    print(text)
    sys.exit(1)


def pseudo_voigt(x, pos, h, eta):
    q = ((x - pos) / h) ** 2
    g = 2.0 / h * np.sqrt(np.log(2.0) / np.pi) * np.exp(-4.0 * np.log(2.0) * q)
    lor = 2.0 / (np.pi * h) / (1.0 + 4.0 * q)
    return np.where(q > 64.0, 0.0, eta * lor + (1.0 - eta) * g)


def main():
    prf, pgf = sys.argv[1], sys.argv[2]
    pos, h, eta, ff_res, ff_non, factor, bkg = map(float, sys.argv[3:10])

    # Curves of the graphics file: four blocks of (x, y) after "DATA" lines.
    curves, current = [], None
    for line in open(pgf):
        if line.startswith("#        DATA:"):
            current = []
            curves.append(current)
        elif line.startswith("#"):
            current = None
        elif current is not None:
            current.append([float(v) for v in line.split()])
    if len(curves) != 4:
        fail("expected 4 curves, got %d" % len(curves))
    curves = [np.array(c) for c in curves]
    # The abscissae as the engine stores them (single precision).
    x = curves[0][:, 0]
    if x.shape != (2001,) or np.max(np.abs(x - (np.arange(2001) * 0.01 + 20.0))) > 1e-5:
        fail("abscissae differ from the points of the pattern")
    peak = ff_res * pseudo_voigt(x, pos, h, eta)
    s = 100.0 / np.max(factor * peak)
    ores = factor * peak * s
    cres = peak * s
    cnon = ff_non * pseudo_voigt(x, pos, h, eta) * s
    for k, (name, want) in enumerate([("Yobs(res)", ores), ("Ycal(res)", cres), ("Ycal(non-res)", cnon)]):
        got = curves[k]
        if got.shape != (2001, 2) or np.max(np.abs(got[:, 0] - x)) > 1e-5:
            fail("%s: abscissae differ" % name)
        if np.max(np.abs(got[:, 1] - want)) > 2e-5 * 100 + 1e-6:
            fail("%s: largest difference %g" % (name, np.max(np.abs(got[:, 1] - want))))

    # Blocks of the profile file: 5 head lines, then DO and DC in F7.3.
    lines = open(prf).read().split("\n")
    rows = (2001 + 7) // 8

    def block(first):
        vals = []
        for line in lines[first:first + rows]:
            vals += [float(line[i:i + 7]) for i in range(0, len(line) - 6, 8)]
        return np.array(vals)

    do, dc = block(5), block(5 + rows)
    if np.max(np.abs(dc - np.round(cres - cnon, 3))) > 1.5e-3:
        fail("calculated differences: largest error %g" % np.max(np.abs(dc - (cres - cnon))))
    # Simulated non-resonant counts: (Ores - DO) / s + background is a whole number.
    counts = (ores - do) / s + bkg
    if np.max(np.abs(counts - np.round(counts))) > 0.01:
        fail("simulated counts are not whole numbers")
    if np.min(np.round(counts)) < 0:
        fail("negative simulated count")
    # The drawn counts follow the non-resonant profile plus background.
    mean = cnon / s + bkg
    if abs(np.sum(np.round(counts)) - np.sum(mean)) > 5.0 * np.sqrt(np.sum(mean)):
        fail("simulated counts do not follow the non-resonant profile")
    # Curve 4: e + Cres - Cnon with e = 1.2 times the smallest DO.
    e = 1.2 * np.min(do)
    if np.max(np.abs(curves[3][:, 1] - (e + cres - cnon))) > 0.01:
        fail("shifted calculated difference: largest error %g" % np.max(np.abs(curves[3][:, 1] - (e + cres - cnon))))


main()
