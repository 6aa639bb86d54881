#!/usr/bin/python3
"""The restart sweep: every example job, and a profile-matching variant of
each powder example, run twice, the second run from the control file and
the files the first wrote.

    restart_sweep.py <brovenix> <brovenix home> <source folder> <build folder> [<example> ...]

The jobs of TESTDATA_JOBS, folders of the shared test data
(MORVELAN_TESTDATA_DIR), are checked as the examples are; a folder not
there is skipped, and under CI a failure.

Only jobs that refine are checked: a job whose control file refines no
parameter, or is not rewritten (Pcr 0), starts its second run where its
first started, and no check could tell a restart from a fresh start (the
oracle examples and the simulations). Those are named as not checked, and
one named on the command line fails. Both runs must end with exit 0,
without a sanitizer report, and the first must rewrite the control file
(its text changes); where the chi-squares are checked the first run must
lower its chi-square by more than the tolerance below (else a second run
from the original files would pass as well), and the second
must start where the first ended: its first chi-square lies no more than
5 % (and 0.02) above the first run's last one (a profile-matching run may
start lower, its intensities extracted again from the values the first
run ended with). The chi-squares are the console's: the powder jobs'
"=> R-Factors:" lines, else the integrated jobs' "Chi2(Intens)" (single
crystal, Laue) or "Chi2(I+/I-)" (flipping ratios), read as the reals they are (a G10.3 field such as
0.823E+04 included); a job checked whose console gives none fails. (A Monte
Carlo or annealing search starts afresh from random configurations and a
simulation has no chi-square: for them both runs ending well is the check.)
The examples of FROM_SCRATCH are run once more with their second run from
the original files: the check must fail them, and passing one is a failure
of the sweep. The profile-matching variant is
the example with every phase of Jbt 0 set to Jbt 2; the first run writes the
phase's .hkl file and rewrites the control file with Irf 2, and the second
reads that file. The Fourier-filtered variant (examples of
FOURIER_FILTERED) is the example with its background points replaced by
Nba -2 and Ppl 2: the background file it starts from is the one the
example itself writes with Ppl 2, and each run writes the filtered
background over it, which the next run starts from.

One line per job; exit 1 when a job fails. Generated data files (sic-zn)
come from <build folder>/examples/<example>; an example whose data is not
there is skipped, and under CI a failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RUN_SECONDS = 600
SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
# A real as the engine writes it (F or G format: 1.17, 0.823E+04, -.5E-02).
REAL = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][-+]?\d+)?"
# The chi-square of each cycle: the powder jobs' R-factor line, and the
# integrated jobs' intensity statistics (Chi2(Intens) of single-crystal and
# Laue intensities, Chi2(I+/I-) of flipping ratios).
CHI2 = re.compile(r"=> R-Factors:.*Chi2:\s*(" + REAL + ")")
CHI2_INTENSITIES = re.compile(r"=>\s*Chi2\((?:Intens|I\+/I-)\)\s*:\s*(" + REAL + ")")
# searches and simulations: no refinement to continue (the bond-valence
# examples refine, and their chi-squares are checked)
NO_CHI2_CHECK = {"anneal-pnma", "fesi-mc", "fesi-sim", "mn-sx-sim"}
# The control file's count of refined parameters (one line per pattern
# block in a multi-pattern file) and the job line's Pcr.
REFINED_COUNT = re.compile(r"^\s*(\d+)\s*!Number of refined parameters", re.M)
# Powder examples whose profile-matching variant is no sound job by the
# change of Jbt alone: the phase scales (sic-zn) or the atoms that a
# magnetic phase shares with its nuclear phase (mn-af ...) keep refinement
# codes, and profile matching leaves those parameters without any effect on
# the pattern (holes in the normal matrix, or a divergence).
NO_PROFILE_MATCHING = {"sic-zn", "mn-af", "mn-af-basis", "mn-af-msg"}
# Powder examples of background points that get a Fourier-filtered variant.
FOURIER_FILTERED = {"nacl"}
# Examples run a second time from their original files, as if the first run
# had written nothing: the check must fail them, or it cannot tell a restart
# from a fresh start (sic-zn starts at a chi-square in the thousands that its
# G10.3 field prints with an exponent; nacl-sx is a single-crystal job, whose
# figures are the integrated intensities' chi-square).
FROM_SCRATCH = ("sic-zn", "nacl-sx")
# Jobs of the test data that once restarted above where they ended, each
# folder holding one job (its code in JOB): the split pseudo-Voigt with its
# own U V W for the second wavelength restarted 64 to 76 while the first
# cycle ordered the points' windows from peaks without their right halves.
TESTDATA_JOBS = ("engine-hostile-5/06-second-wavelength-widths-restart-above-the-end",)


def run(engine, home, folder, code):
    env = dict(os.environ, BROVENIX=home)
    with open(os.path.join(folder, "run.log"), "ab") as log:
        p = subprocess.run([engine, code], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, env=env, timeout=RUN_SECONDS)
        log.write(p.stdout)
    text = p.stdout.decode("latin-1")
    return p.returncode, text, chi_squares(text)


def chi_squares(text):
    """The chi-square of each cycle the console shows: the R-factor lines'
    where it has any, else the integrated intensities' (a field of stars, a
    value too wide for it, reads as no figure)."""
    return [float(x.replace("D", "E").replace("d", "e")) for x in CHI2.findall(text) or CHI2_INTENSITIES.findall(text)]


def profile_matching(pcr):
    """The control text with every phase of Jbt 0 made a profile-matching phase; None when none."""
    lines = pcr.split("\n")
    changed = False
    for i, line in enumerate(lines[:-1]):
        if not line.startswith("!Nat Dis Ang"):
            continue
        words = lines[i + 1].split()
        if len(words) > 6 and words[6] == "0":
            # the seventh item in its own columns, the rest of the line as it was
            spans = [m.span() for m in re.finditer(r"\S+", lines[i + 1])]
            a, b = spans[6]
            lines[i + 1] = lines[i + 1][:a] + "2".rjust(b - a) + lines[i + 1][b:]
            changed = True
    return "\n".join(lines) if changed else None


def refines_nothing(pcr):
    """Why a control text gives a restart nothing to continue ('' when it
    refines and is rewritten): no refined parameter, or Pcr 0 (the run
    never rewrites its control file)."""
    counts = [int(n) for n in REFINED_COUNT.findall(pcr)]
    if not counts or not any(counts):
        return "it refines nothing (no refined parameter)"
    lines = pcr.split("\n")
    k = item_line(lines, "!Ipr Ppl")
    if lines[k].split()[4] == "0":
        return "its control file is never rewritten (Pcr 0)"
    return ""


def chi2_tolerance(chi):
    """How far above a chi-square a second run may start and still count
    as starting there."""
    return max(0.05 * chi, 0.02)


def replace_item(line, k, value):
    """The line with its item k (from 0) replaced in its own columns."""
    a, b = [m.span() for m in re.finditer(r"\S+", line)][k]
    return line[:a] + value.rjust(b - a) + line[b:]


def item_line(lines, head):
    """The number of the line after the comment line that begins with head."""
    return next(i + 1 for i, line in enumerate(lines[:-1]) if line.startswith(head))


def background_written(pcr):
    """The single-pattern control text with Ppl 2: the run writes its background file."""
    lines = pcr.split("\n")
    k = item_line(lines, "!Ipr Ppl")
    lines[k] = replace_item(lines[k], 1, "2")
    return "\n".join(lines)


def fourier_filtered(pcr):
    """The control text with Ppl 2 and its background points replaced by a
    Fourier-filtered background (Nba -2, its window after the zero line)."""
    lines = background_written(pcr).split("\n")
    k = item_line(lines, "!Job Npr Nph Nba")
    points = int(lines[k].split()[3])
    lines[k] = replace_item(lines[k], 3, "-2")
    first = item_line(lines, "!2Theta/TOF/E(Kev)  Background")
    del lines[first:first + points]
    zero = item_line(lines, "!  Zero    Code")
    lines.insert(zero + 1, "  100.0     !Fourier-filtering window")
    return "\n".join(lines)


def job(engine, home, folder, code, check_chi2, between=None):
    """'' when the two runs are sound, else what is wrong. between(), when
    given, runs after the first run (a negative case's damage)."""
    control = os.path.join(folder, code + ".pcr")
    before = open(control, "rb").read()
    rc1, text1, chi1 = run(engine, home, folder, code)
    if rc1 != 0 or SANITIZER.search(text1):
        return f"run 1 ended with {rc1}" + (" and a sanitizer report" if SANITIZER.search(text1) else "")
    if open(control, "rb").read() == before:
        return "run 1 left its control file as it was"
    if between:
        between()
    rc2, text2, chi2 = run(engine, home, folder, code)
    if rc2 != 0 or SANITIZER.search(text2):
        tail = " | ".join(text2.strip().splitlines()[-3:])
        return f"run 2 ended with {rc2}: {tail}"
    if not check_chi2:
        return ""
    for n, chi in ((1, chi1), (2, chi2)):
        if not chi:
            return f"run {n} printed no chi-square"
    if chi1[0] - chi1[-1] <= chi2_tolerance(chi1[-1]):
        return (f"run 1 lowers its chi-square too little ({chi1[0]} to {chi1[-1]}) for a restart to be told from "
                "a fresh start")
    if chi2[0] - chi1[-1] > chi2_tolerance(chi1[-1]):
        return f"run 2 starts at chi2 {chi2[0]}, run 1 ended at {chi1[-1]}"
    return ""


def main():
    engine, home, source, build = (os.path.abspath(a) for a in sys.argv[1:5])
    wanted = sys.argv[5:]
    examples = os.path.join(source, "examples")
    failed = skipped = 0
    scratch = tempfile.mkdtemp(prefix="restart-sweep.")
    def prepare(name, folder):
        """The example copied to folder with its generated data; '' or why it cannot run."""
        src = os.path.join(examples, name)
        code = name.replace("-", "_")
        shutil.copytree(src, folder)
        generated = os.path.join(build, "examples", name)
        if os.path.isdir(generated):
            for f in os.listdir(generated):
                if os.path.isfile(os.path.join(generated, f)) and f.endswith(".dat"):
                    shutil.copy(os.path.join(generated, f), folder)
        needs_generated = os.path.exists(os.path.join(source, "scripts", "generate.d", name + "-data"))
        if needs_generated and not os.path.exists(os.path.join(folder, code + ".dat")):
            return "no data file (run scripts/generate.d first)"
        return ""

    for name in sorted(os.listdir(examples)):
        src = os.path.join(examples, name)
        code = name.replace("-", "_")
        if not os.path.isfile(os.path.join(src, code + ".pcr")) or (wanted and name not in wanted):
            continue
        pcr = open(os.path.join(src, code + ".pcr"), encoding="latin-1").read()
        nothing = refines_nothing(pcr)
        if nothing:
            if wanted:
                print(f"{name}: FAILED: {nothing}, so a restart cannot be told from a fresh start")
                failed += 1
            else:
                print(f"{name}: not checked, {nothing}")
            continue
        variants = [("", pcr)]
        powder = (not os.path.exists(os.path.join(src, code + ".int")) and name not in NO_CHI2_CHECK and
                  name not in NO_PROFILE_MATCHING)
        pm = profile_matching(pcr) if powder else None
        if pm is not None:
            variants.append(("profile matching", pm))
        if name in FOURIER_FILTERED:
            variants.append(("Fourier-filtered background", fourier_filtered(pcr)))
        for label, text in variants:
            folder = os.path.join(scratch, name + {"": "", "profile matching": "-pm"}.get(label, "-ff"))
            missing = prepare(name, folder)
            if missing:
                print(f"{name}: {missing}: skipped")
                skipped += 1
                continue
            what = ""
            if label == "Fourier-filtered background":
                # the background file the filter starts from: the example's own
                with open(os.path.join(folder, code + ".pcr"), "w", encoding="latin-1") as f:
                    f.write(background_written(pcr))
                rc, _, _ = run(engine, home, folder, code)
                if rc != 0 or not os.path.exists(os.path.join(folder, code + ".bac")):
                    what = f"the run writing the background file ended with {rc}"
            with open(os.path.join(folder, code + ".pcr"), "w", encoding="latin-1") as f:
                f.write(text)
            what = what or job(engine, home, folder, code, name not in NO_CHI2_CHECK)
            shown = name + (f" ({label})" if label else "")
            print(f"{shown}: {'ok' if not what else 'FAILED: ' + what}")
            failed += bool(what)
    testdata = os.environ.get("MORVELAN_TESTDATA_DIR", "")
    for name in TESTDATA_JOBS:
        if wanted and name not in wanted:
            continue
        src = os.path.join(testdata, name)
        if not testdata or not os.path.isfile(os.path.join(src, "JOB")):
            print(f"{name}: no folder {src or name} (set MORVELAN_TESTDATA_DIR): skipped")
            skipped += 1
            continue
        code = open(os.path.join(src, "JOB"), encoding="latin-1").read().split()[0]
        folder = os.path.join(scratch, name.replace("/", "-"))
        shutil.copytree(src, folder)
        what = job(engine, home, folder, code, True)
        print(f"{name}: {'ok' if not what else 'FAILED: ' + what}")
        failed += bool(what)
    # The negative cases: the check must fail a second run from the original files.
    for name in FROM_SCRATCH:
        if wanted and name not in wanted:
            continue
        src = os.path.join(examples, name)
        folder = os.path.join(scratch, name + "-from-scratch")
        missing = prepare(name, folder)
        if missing:
            print(f"{name}: {missing}: skipped")
            skipped += 1
            continue

        def back_to_the_original_files():
            shutil.copytree(src, folder, dirs_exist_ok=True)

        what = job(engine, home, folder, name.replace("-", "_"), True, back_to_the_original_files)
        shown = f"{name} (second run from the original files)"
        if what.startswith("run 2 starts at chi2"):
            print(f"{shown}: ok, the check fails it: {what}")
        else:
            print(f"{shown}: FAILED: the check " + (f"fails it for another reason: {what}" if what else "passes it"))
            failed += 1
    if failed:
        print(f"The runs are kept in {scratch}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    if skipped and os.environ.get("CI") == "true":
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
