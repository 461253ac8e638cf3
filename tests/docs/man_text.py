"""A manual page as a reader sees it: rendered by man(1), plain text, no hyphenation."""
import os
import subprocess


def Render(page, width=80):
    """The page as `man -l` shows it, and what man and groff warned about."""
    env = dict(os.environ, MANWIDTH=str(width), LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    done = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                          env=env, check=False)
    return done.returncode, done.stdout, done.stderr


def Sections(text):
    """Each section (NAME, ...) and subsection of the rendered page, as title -> body."""
    sections = {}
    title = None
    for line in text.splitlines():
        if line and not line[0].isspace():
            title = line.strip()
        elif line.startswith("   ") and not line.startswith("    ") and line.strip():
            title = line.strip()
        elif title is not None:
            sections.setdefault(title, []).append(line)
            continue
        sections.setdefault(title, [])
    return {k: "\n".join(v) for k, v in sections.items()}
