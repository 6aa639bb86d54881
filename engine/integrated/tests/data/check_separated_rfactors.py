"""Recomputes with numpy the nuclear and magnetic agreement factors of a
single-crystal phase from the reflection file for plotting that the engine
wrote, and compares them with the lines of its summary file.

Usage: check_separated_rfactors.py PRF SUM

The file's rows hold sin(theta)/lambda, Gobs, Gcal, sigma, Dif/sigma, h, k,
l and ivk of every effective reflection; ivk 0 is a nuclear (fundamental)
reflection, ivk 1 a magnetic one. For each kind RF2 = 100 sum|Gobs - Gcal| /
sum Gobs and RF = 100 sum|sqrt Gobs - sqrt Gcal| / sum sqrt Gobs (the job's
reflections are all effective, so the file holds every one of them).
"""
import sys

import numpy as np


def fail(text):
    print(text)
    sys.exit(1)


def main():
    rows = []
    for line in open(sys.argv[1]).readlines()[2:]:
        fields = line.split()
        if len(fields) >= 9:
            rows.append([float(v) for v in fields[:9]])
    data = np.array(rows)
    if data.size == 0:
        fail("no reflections in " + sys.argv[1])
    summary = open(sys.argv[2]).read().splitlines()
    for ivk, kind in ((0, "Nuclear  "), (1, "magnetic ")):
        part = data[data[:, 8] == ivk]
        gobs, gcal = part[:, 1], part[:, 2]
        rf2 = 100.0 * np.sum(np.abs(gobs - gcal)) / np.sum(gobs)
        rf = 100.0 * np.sum(np.abs(np.sqrt(gobs) - np.sqrt(np.abs(gcal)))) / np.sum(np.sqrt(gobs))
        for label, value in (("RF2-" + kind, rf2), ("RF -" + kind, rf)):
            lines = [l for l in summary if l.startswith(" =>    " + label + ": ")]
            if len(lines) != 1:
                fail("expected one line %r, found %d" % (label, len(lines)))
            written = float(lines[0].split(":")[1])
            # G10.3 prints three significant digits
            if abs(written - value) > 6e-3 * abs(value):
                fail("%s: written %g, recomputed %g" % (label, written, value))
    print("ok")


main()
