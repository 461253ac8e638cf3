"""What the bash and zsh completion tests share: the folder of files and the engine list they
complete from, the cases they run, and the arguments they are run with."""
import os
import sys
import tempfile
import unittest


class Paths:
    """The completion script and the program, as the test's command line names them."""
    script = None
    cli = None


class CompletionTestCase(unittest.TestCase):
    """A shell's completion over a folder of its own. A subclass names its shell's Complete
    (what Tab offers after `program words...`) and how it offers the title "Alpha One"."""
    complete = None
    alpha_one = None

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        root = cls.dir.name
        cls.engines = os.path.join(root, "engines.lst")
        with open(cls.engines, "w") as f:
            f.write("Alpha One,http://127.0.0.1:9/?q=,@\r\nBeta,http://127.0.0.1:9/?q=,@\r\n"
                    "Alpine,http://127.0.0.1:9/?q=,@\r\n")
        for name in ("links.vsrk", "list.csv", "other.txt"):
            open(os.path.join(root, name), "w").close()
        os.mkdir(os.path.join(root, "pages"))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def assertOffers(self, cases, program=None, env=None):
        """Each case: the words after the program, and exactly the words offered."""
        for words, wanted in cases:
            with self.subTest(words=words):
                offered = type(self).complete(program or Paths.cli, *words, cwd=self.dir.name,
                                              env=env)
                self.assertEqual(offered, wanted)

    def test_finds_the_program_on_the_path(self):
        # As typed: the bare name, found where the shell finds it.
        env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(Paths.cli)) + os.pathsep
                   + os.environ.get("PATH", ""))
        self.assertOffers([
            (["se"], {"search"}),
            (["search", "--eng"], {"--engine", "--engines", "--engine-pause"}),
            (["--engines", self.engines, "search", "--engine", "Alp"], {self.alpha_one, "Alpine"}),
        ], program="vestrel-cli", env=env)


def Main():
    """Arguments: the completion script, the program."""
    Paths.script, Paths.cli = sys.argv[1:3]
    unittest.main(module="__main__", argv=sys.argv[:1])
