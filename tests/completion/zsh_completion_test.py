"""The zsh completion of vestrel-cli, run by zsh with the completion system's offering commands
(compadd, _files, compset) standing in: the words of a command line in `words`, the word being
completed in PREFIX, the words that would be offered printed."""
import shlex
import subprocess
import textwrap

import completion_driver as driver

# As the completion system does: compadd offers the words that begin with what was typed,
# _files the names of files (-/: folders) that do.
STAND_INS = r"""
compadd() {
    local word
    local -i seen=0
    for word in "$@"; do
        if ((seen)); then
            [[ $word == ${PREFIX}* ]] && print -r -- "$word"
        elif [[ $word == -- ]]; then
            seen=1
        fi
    done
}
_files() {
    if [[ $1 == -/ ]]; then print -rl -- ${PREFIX}*(N/); else print -rl -- ${PREFIX}*(N); fi
}
compset() { [[ $1 == -P ]] && PREFIX=${PREFIX#*=} }
"""


def Complete(program, *words, cwd=None, env=None):
    line = " ".join(shlex.quote(w) for w in (program, *words))
    script = STAND_INS + textwrap.dedent(f"""\
        words=({line})
        CURRENT=${{#words}}
        PREFIX=${{words[CURRENT]}}
        source {shlex.quote(driver.Paths.script)}
        """)
    # The status is that of the last offer, which may rightly offer nothing; a fault of the
    # script shows on standard error.
    done = subprocess.run(["zsh", "-f", "-c", script], capture_output=True, text=True, cwd=cwd,
                          env=env)
    if done.stderr:
        raise AssertionError(done.stderr)
    return set(filter(None, done.stdout.split("\n")))


class ZshCompletionTest(driver.CompletionTestCase):
    complete = staticmethod(Complete)
    alpha_one = "Alpha One"

    def test_names_its_command(self):
        with open(driver.Paths.script) as f:
            self.assertEqual(f.readline().strip(), "#compdef vestrel-cli")

    def test_offers(self):
        e = self.engines
        cases = [
            (["se"], {"search"}),
            (["e"], {"export", "engines", "exclude"}),
            (["--eng"], {"--engines"}),
            (["search", "--eng"], {"--engine", "--engines", "--engine-pause"}),
            (["--quiet", "search", "--res"], {"--results-only", "--resume"}),
            (["search", "--pages", "3", "--ou"], {"--output"}),
            (["engines", ""], {"list", "import"}),
            (["profile", "learn", "--re"], {"--result", "--request-style"}),
            (["--proxy", ""], {"system", "none"}),
            (["--engines", e, "search", "--engine", "Al"], {"Alpha One", "Alpine"}),
            (["--engines", e, "search", "--engine=B"], {"Beta"}),
            (["search", "--phrases", "o"], {"other.txt"}),
            (["search", "-o", "li"], {"links.vsrk", "list.csv"}),
            (["verify", "lin"], {"links.vsrk"}),
            (["get-all", "links.vsrk", "p"], {"pages"}),
            (["get-all", "links.vsrk", "l"], set()),
            (["search", "--pages", ""], set()),
            (["search", "he"], set()),
        ]
        self.assertOffers(cases)


if __name__ == "__main__":
    driver.Main()
