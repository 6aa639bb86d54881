"""Recomputes with numpy the agreement factors of a flipping-ratio list from
the pattern's flipping-ratio file that the engine wrote, and compares them
with the values of its summary file.

Usage: check_flipping_rfactors.py HKL SUM

The file's lines hold h, k, l, cod, (I+/I-)obs, (I+/I-)cal, Dif/sig,
Nucl(A), Nucl(B), Mag(A), Mag(B) (10^-12 cm), Yp, Ym, Ypm, the exclusion
flag, sin(theta)/lambda, q2, Mag(Obs) and Sig(Mag) (Bohr magnetons). Every
line is compared: RFlip = 100 sum|obs - cal| / sum|obs| and
R(1-Flip) = 100 sum|obs - cal| / sum|1 - obs| over the lines without the
flag, and R_Mag = 100 sum||Mag(Obs)| - |Mag(A)/p|| / sum|Mag(Obs)| over all
lines (p = 0.269542 per Bohr magneton; the phase is centric, so |Mag(Obs)|
is the extracted amplitude).
"""
import re
import sys

import numpy as np

MAGNETIC_LENGTH = 0.269542


def fail(text):
    print(text)
    sys.exit(1)


def rows(name):
    effective, every = [], []
    for line in open(name):
        fields = line.split()
        if len(fields) < 10 or not re.fullmatch(r"-?\d+", fields[0]):
            continue
        excluded = "Excl" in fields
        values = [float(v) for v in fields if v != "Excl"]
        every.append(values)
        if not excluded:
            effective.append(values)
    return np.array(effective), np.array(every)


def reported(summary, label):
    for line in open(summary):
        if line.startswith(label):
            return float(line.split("=")[-1])
    fail("no line " + label + " in " + summary)


def main():
    effective, every = rows(sys.argv[1])
    if every.size == 0:
        fail("no reflection lines in " + sys.argv[1])
    obs, cal = effective[:, 4], effective[:, 5]
    rflip = 100.0 * np.sum(np.abs(obs - cal)) / np.sum(np.abs(obs))
    r1flip = 100.0 * np.sum(np.abs(obs - cal)) / np.sum(np.abs(1.0 - obs))
    mag_obs, mag_cal = np.abs(every[:, 16]), np.abs(every[:, 9] / MAGNETIC_LENGTH)
    r_mag = 100.0 * np.sum(np.abs(mag_obs - mag_cal)) / np.sum(mag_obs)
    checks = [(" =>    RFlip-factor ", rflip), (" =>    R(1-Flip)-factor ", r1flip), (" =>    R_Mag-factor ", r_mag)]
    for label, value in checks:
        written = reported(sys.argv[2], label)
        # four significant digits are printed (G11.4); the file's columns carry four decimals
        if abs(written - value) > 2e-3 * max(abs(value), 1e-3):
            fail("%s: written %g, recomputed %g" % (label.strip(), written, value))
    print("ok %.6g %.6g %.6g" % (rflip, r1flip, r_mag))


main()
