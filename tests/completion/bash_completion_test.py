"""The bash completion of vestrel-cli, run as bash runs it: the words of a command line in
COMP_WORDS, the completion function, the words it offers in COMPREPLY."""
import os
import shlex
import subprocess
import textwrap

import completion_driver as driver


def Complete(program, *words, cwd=None, env=None):
    """What Tab offers after `program words...` (the last word is the one being completed)."""
    line = " ".join(shlex.quote(w) for w in (program, *words))
    script = textwrap.dedent(f"""\
        source {shlex.quote(driver.Paths.script)}
        COMP_WORDS=({line})
        COMP_CWORD=$((${{#COMP_WORDS[@]}} - 1))
        _vestrel_cli
        printf '%s\\n' "${{COMPREPLY[@]}}"
        """)
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True,
                          text=True, cwd=cwd, env=env, check=True)
    return set(filter(None, done.stdout.split("\n")))


class BashCompletionTest(driver.CompletionTestCase):
    complete = staticmethod(Complete)
    alpha_one = "Alpha\\ One"

    def test_registered_for_the_program(self):
        done = subprocess.run(["bash", "--norc", "-c", f"source {shlex.quote(driver.Paths.script)}; complete -p vestrel-cli"],
                              capture_output=True, text=True, check=True)
        self.assertEqual(done.stdout.strip(), "complete -F _vestrel_cli vestrel-cli")

    def test_offers(self):
        e = self.engines
        cases = [
            # words after the program -> exactly what is offered
            (["se"], {"search"}),
            ([""], {"search", "verify", "get-all", "export", "harvest", "profile", "engines",
                    "exclude", "history"}),
            (["e"], {"export", "engines", "exclude"}),
            (["--eng"], {"--engines"}),
            (["search", "--eng"], {"--engine", "--engines", "--engine-pause"}),
            (["--quiet", "search", "--res"], {"--results-only", "--resume"}),
            (["search", "heat pump", "--pag"], {"--pages"}),
            (["search", "--pages", "3", "--ou"], {"--output"}),
            (["engines", ""], {"list", "import"}),
            (["profile", "l"], {"list", "learn"}),
            (["profile", "learn", "--re"], {"--result", "--request-style"}),
            (["harvest", "--ba"], {"--base"}),
            (["--proxy", ""], {"system", "none"}),
            (["--proxy", "s"], {"system"}),
            # engine titles from the engine list named on the line, quoted as one word
            (["--engines", e, "search", "--engine", "Al"], {"Alpha\\ One", "Alpine"}),
            (["--engines", e, "search", "--engine", "B"], {"Beta"}),
            (["--engines", e, "search", "--engine", "=", "Be"], {"Beta"}),
            (["--engines", e, "search", "--engine", "Beta", "--engine", "Alp"],
             {"Alpha\\ One", "Alpine"}),
            # files for file options and file arguments, folders for a folder
            (["search", "--phrases", "o"], {"other.txt"}),
            (["search", "--report", "l"], {"links.vsrk", "list.csv"}),
            (["search", "-o", "li"], {"links.vsrk", "list.csv"}),
            (["-o", "li"], set()),  # only a command has -o
            (["verify", "lin"], {"links.vsrk"}),
            (["get-all", "links.vsrk", "p"], {"pages"}),
            (["get-all", "links.vsrk", "l"], set()),
            (["export", "links.vsrk", "lis"], {"list.csv"}),
            # a value nothing can complete, and a phrase, are left to the user
            (["search", "--pages", ""], set()),
            (["search", "he"], set()),
            (["exclude", "add", ""], set()),
        ]
        self.assertOffers(cases)

    def test_a_new_option_completes_without_a_change_to_the_script(self):
        # A program whose help names a command and an option the real one lacks.
        fake = os.path.join(self.dir.name, "vestrel-cli")
        with open(fake, "w") as f:
            f.write(textwrap.dedent("""\
                #!/bin/sh
                if [ "$1" = "sail" ]; then
                    printf 'Usage: vestrel-cli sail [OPTIONS]\\n\\nOptions:\\n'
                    printf '  -h,--help                   Print this help message and exit\\n'
                    printf '  --brand-new FILE            A file\\n'
                    printf '  --brandy                    A flag\\n'
                    exit 0
                fi
                printf 'Usage: vestrel-cli [OPTIONS] SUBCOMMAND\\n\\nOptions:\\n'
                printf '  -h,--help                   Print this help message and exit\\n\\n'
                printf 'Subcommands:\\n  sail                        Sail away\\n'
                """))
        os.chmod(fake, 0o755)
        cases = [
            (["s"], {"sail"}),
            (["sail", "--bra"], {"--brand-new", "--brandy"}),
            (["sail", "--brand-new", "lin"], {"links.vsrk"}),
            (["sail", "--brandy", "lin"], set()),
        ]
        self.assertOffers(cases, program=fake)


if __name__ == "__main__":
    driver.Main()
