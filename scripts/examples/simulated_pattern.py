"""The pattern of an example job calculated by the engine itself, for the
scripts/examples/make-*-example scripts: a control file turned into a pattern
calculation with counting noise (Job 2, Dum 1) is run in a scratch folder,
and its simulated-pattern output (<code>.sim) is written as the example's
data file with the known values in its header ("! true name=value ...").
"""
import os
import subprocess
import sys
import tempfile


def simulate(engine, code, control_file):
    """Runs the engine on the control-file text; returns x0, step, x1 and the counts."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, code + ".pcr"), "w") as f:
            f.write(control_file)
        run = subprocess.run([engine, code], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        sim = os.path.join(work, code + ".sim")
        if run.returncode != 0 or not os.path.exists(sim):
            sys.exit("the engine did not simulate the pattern:\n" + run.stdout[-2000:])
        with open(sim) as f:
            first, rest = f.read().split("\n", 1)
    x0, step, x1 = (float(v) for v in first.split()[:3])
    counts = [int(v) for v in rest.split()]
    if len(counts) != round((x1 - x0) / step) + 1:
        sys.exit("the simulated pattern has %d points, not %d" % (len(counts), round((x1 - x0) / step) + 1))
    return x0, step, x1, counts


def write_data_file(path, title, truth, pattern):
    """The data file: a title line, the known values, the range and the counts ten per line."""
    x0, step, x1, counts = pattern
    with open(path + ".tmp", "w") as f:
        f.write("! " + title + "\n")
        f.write("! true " + " ".join("%s=%s" % (k, v) for k, v in truth.items()) + "\n")
        f.write("  %.2f  %.4f  %.2f\n" % (x0, step, x1))
        for i in range(0, len(counts), 10):
            f.write("".join("%8d" % c for c in counts[i:i + 10]) + "\n")
    os.replace(path + ".tmp", path)
    print("written: %s (%d points)" % (os.path.relpath(path), len(counts)))
