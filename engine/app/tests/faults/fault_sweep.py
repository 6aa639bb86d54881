#!/usr/bin/python3
"""Runs every example and every job of engine-hostile-5 through the faults a run meets.

    fault_sweep.py <brovenix> <brovenix home> <source folder> <build folder> <test-data folder>

Each job runs in scratch copies. A first run (twice, to tell the files a
run always writes alike from those it writes differently each time) gives
its exit status and the files it leaves. Then it runs again from the
original files, each time with one fault:
- a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) at sizes sampled up to
  its largest file;
- a small file system (a tmpfs in a user and mount namespace, where the
  system gives one) at sizes sampled between its input and its input plus
  all it writes;
- SIGINT, SIGTERM or SIGKILL at a moment sampled over its run (after a
  SIGKILL the job runs once more, which must remove what the killed run left);
- a read-only folder, and read-only input files in a folder it may write
  (as an unprivileged user when the test runs as root);
- a second run of the job started while the first holds it;
- a control file that is a symbolic link.
Every run must leave each file of the folder (but the listing and the summary,
written in place) as it was or as the first run
left it (never cut, never half old), no temporary file unless it was killed
by SIGKILL, and end as the first run did or with exit 1 and the engine's own
message (never the run time's "Fortran runtime error", never exit 2 or 0 on
a failed write); a run stopped by SIGINT or SIGTERM says so and dies of the
signal. The moments and sizes are sampled (seed FAULT_SWEEP_SEED, default
202) so that the sweep stays within a few minutes under the sanitizers.
"""
import concurrent.futures
import fcntl
import hashlib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RUN_SECONDS = 300
SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|(?<!Fortran )runtime error:|SUMMARY: \w+Sanitizer")
SIGNALS = {"SIGINT": signal.SIGINT, "SIGTERM": signal.SIGTERM, "SIGKILL": signal.SIGKILL}
PAGE = 4096

engine, home, source, build, testdata = sys.argv[1:6]
rng = random.Random(int(os.environ.get("FAULT_SWEEP_SEED", "202")))
scratch = tempfile.mkdtemp(prefix="fault-sweep.")
failures = []
counts = {}
read_only_possible = True
lock = threading.Lock()


class Job:
    def __init__(self, name, files, words):
        self.name, self.files, self.words = name, files, words
        self.code = words[0]


def jobs():
    found = []
    examples = os.path.join(source, "examples")
    for name in sorted(os.listdir(examples)):
        folder = os.path.join(examples, name)
        code = name.replace("-", "_")
        if not os.path.isfile(os.path.join(folder, code + ".pcr")):
            continue
        files = [os.path.join(folder, f) for f in os.listdir(folder)]
        generated = os.path.join(build, "examples", name, code + ".dat")
        if not any(f.endswith((".dat", ".int")) for f in files) and os.path.isfile(generated):
            files.append(generated)
        found.append(Job("examples/" + name, files, [code]))
    hostile = os.path.join(testdata, "engine-hostile-5")
    if not os.path.isdir(hostile):
        print(f"No folder {hostile}: the fifth set of damaged jobs is not there.")
        if os.environ.get("CI"):
            sys.exit(1)
    else:
        for name in sorted(os.listdir(hostile)):
            folder = os.path.join(hostile, name)
            if not os.path.isdir(folder):
                continue
            words = open(os.path.join(folder, "JOB")).read().split()
            if os.path.isfile(os.path.join(folder, "ARGS")):
                words = open(os.path.join(folder, "ARGS")).read().split()
            found.append(Job("engine-hostile-5/" + name, [os.path.join(folder, f) for f in os.listdir(folder)], words))
    return found


def copy_job(job, label):
    run = tempfile.mkdtemp(prefix=label + ".", dir=scratch)
    for f in job.files:
        target = os.path.join(run, os.path.basename(f))
        if os.path.isdir(f):
            shutil.copytree(f, target)
        else:
            shutil.copyfile(f, target)
    for root, dirs, names in os.walk(run):
        os.chmod(root, 0o755)
        for n in names:
            os.chmod(os.path.join(root, n), 0o644)
    return run


def state(run):
    """The folder's entries: a file by its digest, a folder or link by its kind."""
    out = {}
    for n in os.listdir(run):
        p = os.path.join(run, n)
        if os.path.islink(p):
            out[n] = "link:" + os.readlink(p)
        elif os.path.isdir(p):
            out[n] = "folder"
        else:
            with open(p, "rb") as f:
                out[n] = hashlib.md5(f.read()).hexdigest()
    return out


def job_marker(run, code):
    """The part of the temporary names of the job run in run: the code and
    the job's whole path by its 32-bit FNV-1a hash, as the engine names them."""
    h = 2166136261
    for c in os.path.realpath(os.path.join(run, code)).encode():
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    return f".brovenix-{os.path.basename(code)}-{h:08x}."


def temporaries(run, code):
    marker = re.compile(re.escape(job_marker(run, code)) + r"[A-Za-z0-9]{6}$")
    return sorted(n for n in os.listdir(run) if marker.search(n))


def env():
    return dict(os.environ, BROVENIX=home)


def start(job, run, limit=None, user=None):
    # The limit by prlimit, which the engine then replaces (no code runs in
    # the child of this threaded test before it starts the program).
    words = ["prlimit", f"--fsize={limit}:{limit}", "--"] if limit is not None else []
    who = {"user": user, "group": user, "extra_groups": []} if user is not None else {}
    return subprocess.Popen(words + [engine] + job.words, cwd=run, env=env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **who)


def finish(p):
    try:
        out = p.communicate(timeout=RUN_SECONDS)[0]
    except subprocess.TimeoutExpired:
        p.kill()
        out = p.communicate()[0]
        out += b"\n(still running after the time allowed)"
    return p.returncode, out.decode("utf-8", "replace")


def run_plain(job, run, **kw):
    return finish(start(job, run, **kw))


class Baseline:
    pass


def pages(size):
    return (size + PAGE - 1) // PAGE


def baseline(job):
    b = Baseline()
    first = copy_job(job, "first")
    b.original = state(first)
    t = time.monotonic()
    b.status, b.text = run_plain(job, first)
    b.seconds = time.monotonic() - t
    b.final = state(first)
    second = copy_job(job, "second")
    run_plain(job, second)
    again = state(second)
    # Files a run writes differently each time (a search seeded from the clock, dates).
    b.varying = {n for n in set(b.final) | set(again) if b.final.get(n) != again.get(n)}
    b.sizes = {n: os.path.getsize(os.path.join(first, n)) for n in b.final if os.path.isfile(os.path.join(first, n))}
    # tmpfs gives each file whole pages
    b.input_pages = sum(pages(os.path.getsize(f)) for f in job.files if os.path.isfile(f))
    b.output_pages = sum(pages(s) for n, s in b.sizes.items() if b.final.get(n) != b.original.get(n))
    return b


def fail(job, label, why, text=""):
    with lock:
        failures.append(f"{job.name} [{label}]: {why}" + ("\n    ... " + "\n    ... ".join(text.splitlines()[-12:]) if text else ""))


# The run time's own texts: its stop, and the messages of its whole-file
# writes and opens, which quote the file. The engine names files its own way.
RUNTIME_TEXT = re.compile(r"Fortran runtime error|(Error writing|Cannot write|Cannot open file|Cannot put the file) '")


def engine_message(text):
    """The engine's own message naming the file and the reason; never the run time's text, alone or inside it."""
    if RUNTIME_TEXT.search(text):
        return None
    return re.search(r"=>\s+(Error|The job .* is running in this folder|The refined values could not be written)", text)


def accounts(job):
    """The listing and the summary, written in place: a run that fails keeps its account up to where it stopped."""
    return {job.code + ".out", job.code + ".sum", job.code + ".log"}


def whole(path, first_size):
    """A file written differently each time is whole when it ends with a line end and is not much shorter."""
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        return False
    with open(path, "rb") as f:
        data = f.read()
    return data.endswith(b"\n") and len(data) >= 0.5 * first_size


def check_files(job, b, run, label, text, allow_temporaries=False):
    now = state(run)
    for n in sorted(set(b.original) | set(now)):
        if n in accounts(job):
            continue
        v = now.get(n)
        if v == b.original.get(n) or v == b.final.get(n):
            continue
        if n in temporaries(run, job.code) and allow_temporaries:
            continue
        if n in b.varying and v is not None and whole(os.path.join(run, n), b.sizes.get(n, 0)):
            continue
        if v is None and n in b.original:
            fail(job, label, f"{n} is gone", text)
        elif n in b.original or n in b.final:
            fail(job, label, f"{n} is neither as it was nor as a whole run leaves it", text)
        elif n not in temporaries(run, job.code):
            # a file the first run did not leave: a cut result of this run's
            fail(job, label, f"{n} is left, which no whole run leaves", text)
    left = temporaries(run, job.code)
    if left and not allow_temporaries:
        fail(job, label, "temporary files left: " + ", ".join(left), text)


def check_end(job, b, status, text, label, run=None):
    if SANITIZER.search(text):
        fail(job, label, "a sanitizer report", text)
    if status == b.status:
        return
    if status != 1:
        fail(job, label, f"exit {status}, the first run's {b.status}, a failure must exit 1", text)
    elif not engine_message(text):
        fail(job, label, "a failure without the engine's own message naming the file", text)
    elif run is not None:
        # A run that fails takes none of its results: the control file and
        # every other file of the job stay as they were, but those it says it
        # put in place before a failure to put one in place; the control
        # file, put in place last, never.
        placed = re.search(r"put in place before the failure: (.*)$", text, re.MULTILINE)
        said = {os.path.basename(n.strip()) for n in placed.group(1).split(",")} if placed else set()
        now = state(run)
        taken = sorted(n for n in b.original if now.get(n) != b.original[n] and n not in accounts(job)
                       and (n not in said or n == job.code + ".pcr"))
        if taken:
            fail(job, label, "the run failed but replaced " + ", ".join(taken), text)


def count(kind):
    with lock:
        counts[kind] = counts.get(kind, 0) + 1


def file_size_limit(job, b, limit):
    run = copy_job(job, "fsize")
    status, text = run_plain(job, run, limit=limit)
    label = f"file-size limit {limit} bytes"
    check_end(job, b, status, text, label, run)
    check_files(job, b, run, label, text)
    if status != b.status:
        count("failed writes")


def in_small_disk(job, run, kib):
    """Runs the job in a tmpfs of kib KiB holding a copy of run, which then holds what the run left:
    the exit status, the messages and the KiB the file system had in use at the end (None when no
    file system could be made)."""
    mount = tempfile.mkdtemp(prefix="mount.", dir=scratch)
    script = ('mount -t tmpfs -o size="$1"k tmpfs "$2" || exit 90; cp -a "$3"/. "$2"/ || exit 91; cd "$2"; '
              'shift 3; "$@" < /dev/null > "$OLDPWD/../disk-out.$$" 2>&1; s=$?; '
              'df -k --output=used . | tail -1 > "$OLDPWD/../disk-used.$$"; '
              'find "$OLDPWD" -mindepth 1 -delete; cp -a . "$OLDPWD"/; cat "$OLDPWD/../disk-out.$$"; '
              'echo "used $(cat "$OLDPWD/../disk-used.$$")"; rm -f "$OLDPWD/../disk-out.$$" "$OLDPWD/../disk-used.$$"; '
              'exit $s')
    done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", str(kib), mount, run, engine] + job.words,
                          cwd=run, env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
    text = done.stdout.decode("utf-8", "replace")
    if done.returncode in (90, 91):
        return None
    used = re.search(r"^used\s+(\d+)\s*$", text, re.MULTILINE)
    return done.returncode, text, int(used.group(1)) if used else None


def disk_needed(job, b):
    """The KiB a whole run of the job leaves in use in a file system of its own."""
    run = copy_job(job, "disk-measure")
    ran = in_small_disk(job, run, 4 * (b.input_pages + b.output_pages) * PAGE // 1024 + 4096)
    return ran[2] if ran and ran[0] == b.status else None


def small_disk(job, b, kib):
    run = copy_job(job, "disk")
    ran = in_small_disk(job, run, kib)
    if ran is None:
        return
    status, text, _ = ran
    label = f"file system of {kib} KiB"
    check_end(job, b, status, text, label, run)
    check_files(job, b, run, label, text)
    if status != b.status:
        count("full disks")


def stopped(job, b, name, after):
    run = copy_job(job, "signal")
    p = start(job, run)
    time.sleep(after)
    p.send_signal(SIGNALS[name])
    status, text = finish(p)
    label = f"{name} after {after:.2f} s"
    if SANITIZER.search(text):
        fail(job, label, "a sanitizer report", text)
    killed = status == -SIGNALS[name]
    if not killed and status != b.status:
        fail(job, label, f"exit {status}: neither the first run's {b.status} nor death by {name}", text)
    check_files(job, b, run, label, text, allow_temporaries=name == "SIGKILL")
    if killed and name != "SIGKILL":
        count("runs stopped by SIGINT/SIGTERM")
        # the run's end, normal or stopped, written before the signal came
        # (or every line a plain run prints, its refusal the last: the signal
        # came while the process was ending)
        last = b.text.rstrip().splitlines()[-1:] if b.status != 0 else []
        ended = any(s in text for s in ("=> END   Date", "kept as it was", "kept as they were", "Program interrupted",
                                        "is refused", "Abnormal end")) or re.search(r"=>\s+Error", text) or (
                                            last and last[0] in text)
        in_run = "=> START Date" in text and not ended
        if in_run and f"The run was stopped by {name}" not in text:
            fail(job, label, "stopped in its run without the engine's message", text)
    if killed and name == "SIGKILL":
        count("runs killed")
        left = temporaries(run, job.code)
        status, text = run_plain(job, run)
        label += ", then run again"
        check_end(job, b, status, text, label)
        if temporaries(run, job.code):
            fail(job, label, "the next run did not remove the temporary files", text)
        if left:
            count("temporaries removed by the next run")
            if "the temporary file of a run of the job that was stopped" not in text:
                fail(job, label, "the next run did not say it removed the temporary files", text)


def unprivileged_user(run, owns_folder):
    """Nobody, when the test runs as root (for whom nothing is read-only); that user then owns the folder
    when owns_folder. None otherwise."""
    if os.geteuid() != 0:
        return None
    os.chmod(os.path.dirname(run), 0o755)
    if owns_folder:
        os.chown(run, 65534, 65534)
    return 65534


def left_by_a_killed_run(job, b):
    """The temporary files a killed run leaves, found by the next run: removed, each said."""
    run = copy_job(job, "stale")
    marker = job_marker(run, job.code)
    stale = [job.code + ".pcr" + marker + "AbC123", job.code + ".prf" + marker + "x0Y9z8"]
    for n in stale:
        with open(os.path.join(run, n), "w") as f:
            f.write("half a file")
    status, text = run_plain(job, run)
    label = "temporary files of a killed run"
    check_end(job, b, status, text, label)
    for n in stale:
        if os.path.exists(os.path.join(run, n)):
            fail(job, label, f"{n} is left", text)
        elif f"Removed {n}: the temporary file of a run of the job that was stopped" not in text:
            fail(job, label, f"{n} was removed without a word", text)
    check_files(job, b, run, label, text)


def read_only(job, b):
    run = copy_job(job, "readonly")
    user = unprivileged_user(run, False)
    os.chmod(run, 0o555)
    try:
        status, text = run_plain(job, run, user=user)
    finally:
        os.chmod(run, 0o755)
    label = "read-only folder"
    if SANITIZER.search(text):
        fail(job, label, "a sanitizer report", text)
    if status != 1 or not engine_message(text):
        fail(job, label, f"exit {status}: a folder where nothing can be written must end with exit 1 and the "
                         "engine's message", text)
    check_files(job, b, run, label, text)
    if state(run) != b.original:
        fail(job, label, "files changed in a read-only folder", text)


def read_only_inputs(job, b):
    """Input files that only their owner may write, in a folder the run may write: read, never refused;
    a control file the run may not write is kept, the new values in <code>.new."""
    run = copy_job(job, "readonly-inputs")
    user = unprivileged_user(run, True)
    for n in os.listdir(run):
        if os.path.isfile(os.path.join(run, n)):
            os.chmod(os.path.join(run, n), 0o444)
    status, text = run_plain(job, run, user=user)
    label = "read-only input files"
    check_end(job, b, status, text, label)
    if status != b.status:
        fail(job, label, f"exit {status}, the first run's {b.status}: read-only input files must be read", text)
    pcr, new = job.code + ".pcr", job.code + ".new"
    said = f"The control file {pcr} is kept as it was (this run may not write it): the new values are in {new}"
    rewritten = b.final.get(pcr) != b.original.get(pcr)
    if said in text:
        now = state(run)
        if now.get(pcr) != b.original.get(pcr):
            fail(job, label, f"{pcr} was replaced while the run said it was kept", text)
        if rewritten and new not in b.original:
            if pcr not in b.varying and now.get(new) != b.final.get(pcr):
                fail(job, label, f"{new} does not hold what a whole run writes to {pcr}", text)
            # As a whole run leaves them, the new values in the control file.
            if new in now:
                os.replace(os.path.join(run, new), os.path.join(run, pcr))
    elif status == 0 and rewritten:
        fail(job, label, f"{pcr} may not be written by the run, which said nothing of it", text)
    check_files(job, b, run, label, text)


def stopped_state(pid):
    """Waits until the process is stopped or has ended: 'T' (stopped), or 'Z' or None (ended)."""
    for _ in range(20000):
        try:
            with open(f"/proc/{pid}/stat") as f:
                st = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None
        if st in ("T", "t", "Z", "X"):
            return st
        time.sleep(0.001)
    return "?"


def holds_lock(path):
    """Whether another process holds the lock of the file (as a second run of the job would find it)."""
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def twice(job, b):
    run = copy_job(job, "twice")
    first = start(job, run)
    seen = b""
    while True:
        line = first.stdout.readline()
        if not line:
            break
        seen += line
        if b"=> START Date" in line:
            first.send_signal(signal.SIGSTOP)
            break
    # Under load the first run may end before the stop reaches it: the
    # second then runs on its result and is no second run at once. Told
    # by the lock as the second run finds it.
    control = os.path.join(run, job.code + ".pcr")
    held = (stopped_state(first.pid) in ("T", "t") and holds_lock(control)) if os.path.isfile(control) else None
    state_between = state(run)
    status2, text2 = run_plain(job, run)
    after_second = state(run)
    first.send_signal(signal.SIGCONT)
    status1, rest = finish(first)
    text1 = seen.decode("utf-8", "replace") + rest
    label = "two runs at once"
    check_end(job, b, status1, text1, label + " (the first)")
    if held:
        count("second runs refused")
        if "is running in this folder" not in text2 or status2 != 1:
            fail(job, label, f"the second run, started while the first held the job, was not refused "
                             f"(exit {status2})", text2)
        elif {n: v for n, v in after_second.items() if n not in accounts(job)} != \
                {n: v for n, v in state_between.items() if n not in accounts(job)}:
            fail(job, label, "the refused second run changed the job's files", text2)
    elif held is False:
        # The first had ended: the second ran on its results, a run of its
        # own, whose files no baseline tells.
        count("first runs ended before the second")
        if "is running in this folder" in text2:
            fail(job, label, "the second run was refused while no run held the job", text2)
        if SANITIZER.search(text2):
            fail(job, label + " (the second)", "a sanitizer report", text2)
        if temporaries(run, job.code):
            fail(job, label, "temporary files left: " + ", ".join(temporaries(run, job.code)), text2)
        return
    elif "is running in this folder" in text2:
        count("second runs refused")
        if status2 != 1:
            fail(job, label, f"the refused second run ended with exit {status2}", text2)
    else:
        check_end(job, b, status2, text2, label + " (the second)")
    check_files(job, b, run, label, text1 + text2)


def linked(job, b):
    run = copy_job(job, "link")
    real = os.path.join(run, "real")
    os.mkdir(real)
    pcr = job.code + ".pcr"
    if not os.path.isfile(os.path.join(run, pcr)):
        return
    os.rename(os.path.join(run, pcr), os.path.join(real, pcr))
    os.symlink(os.path.join("real", pcr), os.path.join(run, pcr))
    status, text = run_plain(job, run)
    label = "control file that is a symbolic link"
    check_end(job, b, status, text, label)
    if not os.path.islink(os.path.join(run, pcr)) or os.readlink(os.path.join(run, pcr)) != os.path.join("real", pcr):
        fail(job, label, "the link was replaced", text)
    with open(os.path.join(real, pcr), "rb") as f:
        target = hashlib.md5(f.read()).hexdigest()
    if pcr not in b.varying and target != b.final.get(pcr):
        fail(job, label, "the link's target does not hold the new control file", text)


def scenarios(job, b, disks):
    tasks = []
    largest = max(b.sizes.values()) if b.sizes else PAGE
    for limit in sorted({rng.randint(512, 8192), rng.randint(8192, max(8193, largest // 2)),
                         rng.randint(max(512, largest // 2), largest + PAGE)}):
        tasks.append((file_size_limit, job, b, limit))
    if disks and b.disk_kib:
        # Somewhere in the run, a page or two short of what a whole run
        # leaves (its last writes: the summary's close, the files put in
        # place), and room for it.
        inputs = (b.input_pages + 1) * PAGE // 1024
        for kib in sorted({rng.randint(inputs, b.disk_kib), b.disk_kib - 4, b.disk_kib - 8, b.disk_kib + 8}):
            tasks.append((small_disk, job, b, kib))
    # A slow job gets one signal, a quick one each.
    names = list(SIGNALS) if b.seconds < 4 else [rng.choice(list(SIGNALS))]
    for name in names:
        tasks.append((stopped, job, b, name, rng.uniform(0.05, 1.1) * b.seconds))
    if read_only_possible:
        tasks += [(read_only, job, b), (read_only_inputs, job, b)]
    tasks += [(twice, job, b), (linked, job, b), (left_by_a_killed_run, job, b)]
    return tasks


def nobody_runs_the_engine():
    """As root nothing is read-only: the read-only runs are made as nobody, who must reach the engine."""
    if os.geteuid() != 0:
        return True
    probe = ["sh", "-c", 'test -x "$1" && test -r "$2" && test -x "$2"', "sh", engine, home]
    try:
        return subprocess.run(probe, user=65534, group=65534, extra_groups=[]).returncode == 0
    except OSError:
        return False


def namespaces_work():
    probe = tempfile.mkdtemp(prefix="probe.", dir=scratch)
    try:
        return subprocess.run(["unshare", "-rm", "sh", "-c", f'mount -t tmpfs -o size=64k tmpfs "{probe}"'],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def main():
    os.chmod(scratch, 0o755)
    # Ignored here, ignored in every run started: a write past the limit fails with EFBIG.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    only = os.environ.get("FAULT_SWEEP_ONLY")  # a pattern of job names, to look at a few
    all_jobs = [j for j in jobs() if not only or re.search(only, j.name)]
    disks = namespaces_work()
    global read_only_possible, engine, home
    if not nobody_runs_the_engine():
        # The build's folders closed to other users: the engine and its home
        # copied where every user may reach them.
        reachable = os.path.join(scratch, "engine")
        os.makedirs(reachable)
        shutil.copy2(engine, os.path.join(reachable, os.path.basename(engine)))
        shutil.copytree(home, os.path.join(reachable, "home"), symlinks=True)
        for root, dirs, names in os.walk(reachable):
            os.chmod(root, 0o755)
            for n in names:
                os.chmod(os.path.join(root, n), os.stat(os.path.join(root, n)).st_mode | 0o444)
        engine = os.path.join(reachable, os.path.basename(engine))
        home = os.path.join(reachable, "home") + ("/" if home.endswith("/") else "")
    read_only_possible = nobody_runs_the_engine()
    if not read_only_possible:
        print("The unprivileged user cannot reach the engine here: the read-only folders and files are left out.")
        if os.environ.get("CI"):
            failures.append("the read-only folders and files cannot be run: the unprivileged user cannot reach "
                            "a copy of the engine either")
    if not disks:
        print("No user and mount namespace here: the small file systems are left out (the file-size limits stay).")
    workers = min(6, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        firsts = dict(zip([j.name for j in all_jobs], pool.map(baseline, all_jobs)))
        if disks:
            needed = list(pool.map(lambda j: disk_needed(j, firsts[j.name]), all_jobs))
        for j, kib in zip(all_jobs, needed if disks else [None] * len(all_jobs)):
            firsts[j.name].disk_kib = kib
        for j in all_jobs:
            b = firsts[j.name]
            # A run whose results are refused changes none of the job's files.
            changed = sorted(n for n in b.original if b.final.get(n) != b.original[n])
            if b.status != 0 and changed:
                fail(j, "first run", f"exit {b.status}, but it changed " + ", ".join(changed), b.text)
        tasks = [t for j in all_jobs for t in scenarios(j, firsts[j.name], disks)]
        for future in concurrent.futures.as_completed([pool.submit(t[0], *t[1:]) for t in tasks]):
            future.result()
    print(f"{len(all_jobs)} jobs, {len(tasks)} faulted runs: " +
          ", ".join(f"{v} {k}" for k, v in sorted(counts.items())))
    # The sweep must have met what it is about, not passed by missing it.
    for kind in ("failed writes", "runs stopped by SIGINT/SIGTERM", "runs killed", "second runs refused"):
        if counts.get(kind, 0) == 0:
            failures.append(f"no {kind} in the whole sweep")
    if disks and counts.get("full disks", 0) == 0:
        failures.append("no full disks in the whole sweep")
    for f in failures:
        print("FAIL " + f)
    if not failures:
        shutil.rmtree(scratch, ignore_errors=True)
    else:
        print(f"The runs are kept in {scratch}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
