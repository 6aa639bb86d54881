#!/usr/bin/python3
"""Writes synthetic spin-Seebeck field loops as Crandel ".ssedat" files and
the line fits numpy.polyfit gives for their high-field points, as reference
values for the Pelmora loop evaluation tests.

A loop: tanh hysteresis with coercive fields -120/+120 Oe, a known offset, a
high-field slope, a linear drift per minute, up and down sweeps in 1-Oe steps (one loop also in 2-Oe steps).
Usage: pelmora_loop_reference.py <fixture folder>
"""
import math
import sys

import numpy

OFFSET, AMP, SLOPE, WIDTH, HMAX, HC = 3.0, 5.0, 0.002, 30.0, 1000, 120.0
TUP, TDN, LXLY = 2.0, 0.5, 0.25
START_DAYS, STEP_S = 46000.0, 6


def sweep_fields(step=1):
    up = list(range(-HMAX, HMAX + 1, step))
    down = list(range(HMAX, -HMAX - 1, -step))  # the turning field is measured twice
    return [(h, +1) for h in up] + [(h, -1) for h in down]


def shifted(h_oe):
    # The reader moves fields that are no even whole number 1 Oe away from 0.
    if h_oe % 2:
        return h_oe + 1 if h_oe > 0 else h_oe - 1
    return h_oe


def signal(h, direction):
    hc = HC if direction > 0 else -HC
    return OFFSET + AMP * math.tanh((h - hc) / WIDTH) + SLOPE * h


def write_file(path, drift_per_min, noise, step=1):
    rng = numpy.random.default_rng(94)
    rows = []
    for k, (h, d) in enumerate(sweep_fields(step)):
        t_min = k * STEP_S / 60.0
        v = signal(h, d) + drift_per_min * t_min + (rng.normal(0, 0.05) if noise else 0.0)
        days = START_DAYS + k * STEP_S / 86400.0
        rows.append("300.00 300.01 300.02 %.3f %.3f 0 0 %.12f 0 %.4f 5.000 8.500 0 %.10f"
                    % (TUP, TDN, v, h / 10000.0, days))
    with open(path, "w") as f:
        f.write("synthetic loop [lxly=0.500/2.000] 300K\n")
        f.write("Tset Treg Tabs Tup Tdn TdnA TdnB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date\n")
        f.write("\n".join(rows) + "\n")


def line_fits(nlr=3):
    pts = [(shifted(h), (signal(h, d) - OFFSET) * LXLY / (TUP - TDN)) for h, d in sweep_fields()]
    x = [p[0] for p in pts]
    last = len(x) - 1
    hmax, hmin = max(x), min(x)
    imax = max(i for i, v in enumerate(x) if v == hmax)
    imin = max(i for i, v in enumerate(x) if v == hmin)
    thr_pos = min(x[max(imax - nlr, 0):min(imax + nlr, last) + 1])
    thr_neg = max(x[max(imin - nlr, 0):min(imin + nlr, last) + 1])
    pos = [p for p in pts if p[0] >= thr_pos]
    neg = [p for p in pts if p[0] <= thr_neg]
    b1, a1 = numpy.polyfit([p[0] for p in pos], [p[1] for p in pos], 1)
    b2, a2 = numpy.polyfit([p[0] for p in neg], [p[1] for p in neg], 1)
    r1 = abs(numpy.corrcoef([p[0] for p in pos], [p[1] for p in pos])[0, 1])
    r2 = abs(numpy.corrcoef([p[0] for p in neg], [p[1] for p in neg])[0, 1])
    return a1, b1, -a2, b2, len(pos), len(neg), r1, r2


def main():
    out = sys.argv[1]
    write_file(out + "/loop_clean.ssedat", 0.0, False)
    write_file(out + "/loop_drift.ssedat", 0.01, False)
    write_file(out + "/loop_noise.ssedat", 0.0, True)
    # Even fields only: no field is shifted, so the branches pair exactly.
    write_file(out + "/loop_step2.ssedat", 0.0, False, 2)
    a1, b1, a2, b2, n1, n2, r1, r2 = line_fits()
    # Both sweeps hold every field: the points near +HMAX mirror those near
    # -HMAX, so the offset is exact and the amplitude is their mean.
    edge = [signal(h, d) for h, d in sweep_fields() if abs(shifted(h) - HMAX) <= 1]
    amp = sum(edge) / len(edge) - OFFSET
    with open(out + "/loop_reference.txt", "w") as f:
        f.write("# written by scripts/references/pelmora_loop_reference.py (numpy.polyfit)\n")
        f.write("offset %.17g\namplitude %.17g\n" % (OFFSET, amp))
        f.write("A1 %.17g\nB1 %.17g\nA2 %.17g\nB2 %.17g\nN1 %d\nN2 %d\n" % (a1, b1, a2, b2, n1, n2))
        f.write("R1 %.17g\nR2 %.17g\n" % (r1, r2))


if __name__ == "__main__":
    main()
