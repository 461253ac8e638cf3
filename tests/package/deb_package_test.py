"""The Debian package as CPack makes it of this build: its control fields, its files, and the
program, manual pages, metainfo and completion installed by dpkg into a scratch root (a
package database of its own) and used there; removed, it leaves nothing behind."""
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = CPACK = None
WITH_GUI = True


def Run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, check=True, **options)


def Dpkg(root, *arguments):
    """dpkg on the scratch root's own database. The libraries the package depends on are the
    machine's, not the root's: the dependencies are left to the check with apt."""
    admin = os.path.join(root, "var", "lib", "dpkg")
    if not os.path.isdir(admin):
        os.makedirs(os.path.join(admin, "info"))
        os.makedirs(os.path.join(admin, "updates"))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
    return Run("dpkg", f"--root={root}", f"--log={os.path.join(root, 'dpkg.log')}",
               "--force-not-root", "--force-depends", *arguments)


def FilesUnder(root):
    """Every file and folder of the root but dpkg's own."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.relpath(os.path.join(folder, name), root)
            if path not in ("var", "var/lib", "dpkg.log") and not path.startswith("var/lib/"):
                found.add(path)
    return found


class DebPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        out = os.path.join(cls.dir.name, "out")
        Run(CPACK, "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
        cls.version = Run(os.path.join(BUILD, "bin", "vestrel-cli"), "--version").stdout.split()[-1]
        cls.arch = Run("dpkg", "--print-architecture").stdout.strip()
        cls.debs = glob.glob(os.path.join(out, "*.deb"))
        cls.deb = cls.debs[0] if cls.debs else None
        cls.root = os.path.join(cls.dir.name, "root")
        if cls.deb:
            Dpkg(cls.root, "--install", cls.deb)
            listing = Run("dpkg-deb", "-c", cls.deb).stdout.splitlines()
            # "mode owner size date time ./path[ -> target]"
            cls.paths = {line.split(None, 5)[5].split(" -> ")[0] for line in listing}

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def setUp(self):
        self.assertEqual(len(self.debs), 1, "CPack made no package, or more than one")

    def Field(self, name):
        return Run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_named_and_described_as_debian_wants(self):
        self.assertEqual(os.path.basename(self.deb), f"vestrel_{self.version}_{self.arch}.deb")
        self.assertEqual(self.Field("Package"), "vestrel")
        self.assertEqual(self.Field("Version"), self.version)
        self.assertEqual(self.Field("Architecture"), self.arch)
        self.assertTrue(self.Field("Maintainer"))
        self.assertTrue(self.Field("Description"))

    def test_depends_on_the_libraries_it_links(self):
        # Computed by dpkg-shlibdeps: each with the least version the binaries need.
        depends = {re.match(r"[^ (]+", d.strip()).group(0): d.strip()
                   for d in self.Field("Depends").split(",")}
        wanted = ["libc6", "libstdc++6", "libcurl4", "zlib1g"]
        if WITH_GUI:
            wanted += ["libqt6core6", "libqt6widgets6", "libqt6keychain1"]
        for library in wanted:
            with self.subTest(library=library):
                self.assertIn(library, depends)
                self.assertRegex(depends[library], r"\(>= [^)]+\)")

    def test_holds_every_part_and_nothing_outside_usr(self):
        for path in self.paths:
            with self.subTest(path=path):
                self.assertTrue(path == "./" or path.startswith("./usr/"), path)
        wanted = [
            "usr/bin/vestrel-cli", "usr/lib/vestrel/vestrel-cli", "usr/lib/vestrel/Vestrel.lst",
            "usr/lib/vestrel/exclude.lst", "usr/lib/vestrel/profiles.lst",
            "usr/lib/vestrel/cache/", "usr/share/man/man1/vestrel-cli.1.gz",
            "usr/share/bash-completion/completions/vestrel-cli",
            "usr/share/zsh/vendor-completions/_vestrel-cli",
            "usr/share/mime/packages/vestrel.xml",
        ]
        if WITH_GUI:
            wanted += [
                "usr/bin/vestrel", "usr/lib/vestrel/Vestrel", "usr/lib/vestrel/Vestrel.html",
                "usr/share/applications/vestrel.desktop",
                "usr/share/icons/hicolor/scalable/apps/vestrel.svg",
                "usr/share/man/man1/vestrel.1.gz",
                "usr/share/metainfo/com.example.brannock.vestrel.metainfo.xml",
            ]
        for path in wanted:
            with self.subTest(path=path):
                self.assertIn("./" + path, self.paths)

    def test_installed_program_runs(self):
        cli = os.path.join(self.root, "usr", "bin", "vestrel-cli")
        self.assertTrue(os.path.islink(cli))
        env = dict(os.environ, HOME=self.dir.name, XDG_DATA_HOME=os.path.join(self.dir.name, "data"))
        self.assertEqual(Run(cli, "--version", env=env).stdout.strip(), f"vestrel-cli {self.version}")
        # The engine list laid beside it is the one it reads.
        titles = Run(cli, "engines", "list", env=env).stdout.split("\n")
        with open(os.path.join(self.root, "usr", "lib", "vestrel", "Vestrel.lst"), "rb") as f:
            first = f.readline().split(b",")[0].decode()
        self.assertEqual(titles[0], first)

    def test_its_dependencies_are_debian_packages_this_machine_resolves(self):
        done = subprocess.run(["apt-get", "--simulate", "-o", "Debug::NoLocking=1", "install",
                               self.deb], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"(?m)^Inst vestrel ")

    def test_removes_cleanly(self):
        root = os.path.join(self.dir.name, "removed")
        Dpkg(root, "--install", self.deb)
        self.assertIn("usr/bin/vestrel-cli", FilesUnder(root))
        Dpkg(root, "--remove", "vestrel")
        self.assertEqual(FilesUnder(root), set())

    def test_manual_pages_render(self):
        pages = ["vestrel-cli"] + (["vestrel"] if WITH_GUI else [])
        for name in pages:
            with self.subTest(page=name):
                page = os.path.join(self.root, "usr", "share", "man", "man1", f"{name}.1.gz")
                done = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                                      text=True, env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                self.assertTrue(re.search(rf"^NAME\n +{re.escape(name)} - ", done.stdout, re.M),
                                "no NAME section naming the page")

    def test_metainfo_validates_and_names_what_the_package_holds(self):
        if not WITH_GUI:
            self.skipTest("the metainfo describes the window")
        metainfo = os.path.join(self.root, "usr", "share", "metainfo",
                                "com.example.brannock.vestrel.metainfo.xml")
        done = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        component = ET.parse(metainfo).getroot()
        self.assertEqual(component.find("releases/release").get("version"), self.version)
        desktop = component.find("launchable").text
        self.assertIn(f"./usr/share/applications/{desktop}", self.paths)
        for binary in component.findall("provides/binary"):
            with self.subTest(binary=binary.text):
                self.assertIn(f"./usr/bin/{binary.text}", self.paths)
        with open(os.path.join(self.root, "usr", "share", "mime", "packages", "vestrel.xml")) as f:
            types = f.read()
        for mediatype in component.findall("provides/mediatype"):
            with self.subTest(mediatype=mediatype.text):
                self.assertIn(f'type="{mediatype.text}"', types)

    def test_desktop_entry_starts_the_installed_launcher(self):
        if not WITH_GUI:
            self.skipTest("no window")
        with open(os.path.join(self.root, "usr", "share", "applications", "vestrel.desktop")) as f:
            entry = f.read()
        self.assertIn('\nExec="/usr/bin/vestrel" %f\n', entry)
        self.assertIn("./usr/bin/vestrel", self.paths)

    def test_bash_completion_finds_the_completion_by_the_command_name(self):
        loader = "/usr/share/bash-completion/bash_completion"
        self.assertTrue(os.path.exists(loader), "the package bash-completion is not installed")
        bin_dir = os.path.join(self.root, "usr", "bin")
        script = f"""
            source {loader}
            __load_completion vestrel-cli || exit 1
            complete -p vestrel-cli
            COMP_WORDS=({shlex.quote(os.path.join(bin_dir, 'vestrel-cli'))} se)
            COMP_CWORD=1
            _vestrel_cli
            echo "${{COMPREPLY[*]}}"
            """
        env = dict(os.environ, XDG_DATA_DIRS=os.path.join(self.root, "usr", "share"),
                   BASH_COMPLETION_USER_DIR=os.path.join(self.dir.name, "none"),
                   HOME=self.dir.name)
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True,
                              text=True, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.split("\n")[:2],
                         ["complete -F _vestrel_cli vestrel-cli", "search"])


    def test_zsh_finds_the_completion_for_the_command(self):
        folder = os.path.join(self.root, "usr", "share", "zsh", "vendor-completions")
        # Debian's zsh looks there (for the system's folder, not this scratch root's).
        self.assertIn("/usr/share/zsh/vendor-completions",
                      Run("zsh", "-f", "-c", "print -l $fpath").stdout.split("\n"))
        script = f"""
            fpath=({shlex.quote(folder)} $fpath)
            autoload -Uz compinit
            compinit -u -D
            print -r -- $_comps[vestrel-cli]
            """
        env = dict(os.environ, HOME=self.dir.name)
        self.assertEqual(Run("zsh", "-f", "-c", script, env=env).stdout.strip(), "_vestrel-cli")

if __name__ == "__main__":
    # Arguments: the build folder, cpack, ON or OFF for a build with the window.
    BUILD, CPACK = sys.argv[1:3]
    WITH_GUI = sys.argv[3] == "ON"
    unittest.main(argv=sys.argv[:1])
