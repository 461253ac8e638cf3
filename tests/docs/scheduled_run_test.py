#!/usr/bin/env python3
"""The daily run's systemd units and script, as docs/scheduled ships them: systemd-analyze
verify accepts the units (and refuses a broken copy, so the check can fail), and the script
runs the search, then the diff, with the exit statuses a scheduler needs, using a stand-in
vestrel-cli that answers with the statuses of each case."""
import os
import shutil
import subprocess
import sys
import tempfile

FOLDER = sys.argv[1]
# The pages that show the units and the cron line: the user guide, the docs page, the README.
SHOWN = sys.argv[2:]
SERVICE = os.path.join(FOLDER, "vestrel-daily.service")
TIMER = os.path.join(FOLDER, "vestrel-daily.timer")
SCRIPT = os.path.join(FOLDER, "vestrel-daily.sh")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def verify(units, scratch):
    env = dict(os.environ, XDG_RUNTIME_DIR=scratch)
    return subprocess.run(["systemd-analyze", "--user", "verify", *units], env=env,
                          capture_output=True, text=True)


def parse_units():
    # Without systemd-analyze: every line is a section, a comment or a key=value of a section.
    for path in (SERVICE, TIMER):
        section = None
        with open(path, encoding="utf-8") as unit:
            for number, line in enumerate(unit, 1):
                line = line.strip()
                if not line or line.startswith(("#", ";")):
                    continue
                if line.startswith("[") and line.endswith("]"):
                    section = line[1:-1]
                    continue
                check(section is not None and "=" in line, f"{path}:{number}: {line}")


with tempfile.TemporaryDirectory() as scratch:
    os.chmod(scratch, 0o700)
    if shutil.which("systemd-analyze"):
        run = verify([SERVICE, TIMER], scratch)
        check(run.returncode == 0 and "vestrel-daily" not in run.stderr,
              f"systemd-analyze verify refused the units: {run.stderr}")
        broken = os.path.join(scratch, "broken.timer")
        with open(TIMER, encoding="utf-8") as good, open(broken, "w", encoding="utf-8") as bad:
            bad.write(good.read().replace("OnCalendar=daily", "OnCalendar=every blue moon"))
        shutil.copy(SERVICE, os.path.join(scratch, "broken.service"))
        check(verify([broken], scratch).returncode != 0, "a broken timer was accepted")
    else:
        parse_units()

    # The script against a stand-in program: search's status, diff's status, and what the
    # script must exit with; whether the day's changes are written.
    cases = [
        (0, 0, 0, True),
        (4, 0, 4, True),  # an engine did not answer: the diff is still written
        (3, 0, 3, False),  # the phrase file could not be read: no diff
        (2, 0, 2, False),
        (143, 0, 143, False),  # stopped by the scheduler
        (0, 2, 2, False),  # no run to compare with: the diff refuses, nothing is left
    ]
    for search, diff, expected, written in cases:
        case = tempfile.mkdtemp(dir=scratch)
        cli = os.path.join(case, "vestrel-cli")
        log = os.path.join(case, "calls")
        with open(cli, "w", encoding="utf-8") as stand_in:
            stand_in.write(f"""#!/bin/sh
echo "$@" >>{log}
case " $* " in
*" search "*) exit {search} ;;
*" diff "*) echo "engine	phrase	url	change	old_rank	new_rank"; exit {diff} ;;
esac
exit 99
""")
        os.chmod(cli, 0o755)
        out = os.path.join(case, "out")
        env = dict(os.environ, VESTREL_CLI=cli, VESTREL_OUT=out,
                   VESTREL_PHRASES=os.path.join(case, "phrases.txt"))
        env.pop("MAILTO", None)
        run = subprocess.run(["/bin/sh", SCRIPT], env=env, capture_output=True, text=True)
        what = f"search {search}, diff {diff}"
        check(run.returncode == expected, f"{what}: exit {run.returncode}, not {expected}")
        with open(log, encoding="utf-8") as calls:
            lines = calls.read().splitlines()
        check("--results-only" in lines[0] and "--pages 3" in lines[0]
              and "--remember-checks" in lines[0], f"{what}: search asked as {lines[0]}")
        asked_diff = any("history diff previous latest --format tsv" in line for line in lines)
        check(asked_diff == (search in (0, 4)), f"{what}: diff asked: {asked_diff}")
        changes = [name for name in os.listdir(out) if name.startswith("changes-")] \
            if os.path.isdir(out) else []
        check(bool(changes) == written, f"{what}: changes written: {changes}")
        if written:
            with open(os.path.join(out, changes[0]), encoding="utf-8") as tsv:
                check(tsv.read().startswith("engine\tphrase\turl\tchange"), f"{what}: TSV")

# Every page shows the cron line, and the guide the units as they are shipped (comments aside).
CRON = "0 6 * * * $HOME/.local/bin/vestrel-daily.sh"
for page in SHOWN:
    with open(page, encoding="utf-8") as shown:
        text = shown.read()
    check(CRON in text, f"{page} lacks the cron line")
    if page.endswith((".html", "cli.md")):
        for unit in (SERVICE, TIMER):
            with open(unit, encoding="utf-8") as lines:
                for line in lines:
                    line = line.strip()
                    if line and not line.startswith("#"):
                        check(line.replace("&", "&amp;") in text, f"{page} lacks {line}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
