#!/bin/sh
# Searches a phrase file with Results only and three pages, then writes what changed since the
# run before (history diff previous latest) to a dated TSV file; mails it when MAILTO is set.
# Exits 0 when both ran, else the status of the step that failed (see "Exit status" in
# vestrel-cli(1)).
set -u
phrases=${VESTREL_PHRASES:-$HOME/vestrel/phrases.txt}
out=${VESTREL_OUT:-$HOME/vestrel}
cli=${VESTREL_CLI:-vestrel-cli}
mkdir -p "$out" || exit 3
day=$(date +%F)

"$cli" --quiet search --phrases "$phrases" --results-only --pages 3 --remember-checks 20 \
    -o "$out/search-$day.vsrk"
status=$?
# 0 done, 4 done but an engine failed, blocked or was suspended for a phrase: the run is
# recorded and can be compared. Anything else (2 usage, 3 a file, 130/143 stopped) ends here.
case $status in
0 | 4) ;;
*) exit "$status" ;;
esac

"$cli" history diff previous latest --format tsv >"$out/changes-$day.tsv"
diff_status=$?
if [ "$diff_status" -ne 0 ]; then
    # 2: no earlier run of these phrases to compare with (the first day), 3: the history.
    rm -f "$out/changes-$day.tsv"
    exit "$diff_status"
fi

if [ -n "${MAILTO:-}" ]; then
    mail -s "Vestrel: what changed on $day" "$MAILTO" <"$out/changes-$day.tsv" || exit 3
fi
# A run that ran but where an engine did not answer is told, after the diff is written.
exit "$status"
