#!/usr/bin/env python3
"""Pastes the tables of one bench/all.sh run into the README: everything between
<!-- bench:NAME --> and <!-- /bench:NAME --> in the README is replaced by the same
section of the figures file, so the tables can't drift from the run they came from.
    bench/readme_tables.py [FIGURES [README]]   (build/bench/figures.md, README.md)
Refuses, changing nothing, when a marker is unpaired or the README names a section the
figures file lacks; --check exits 1 when the README differs from the figures instead."""
import re
import sys

SECTION = re.compile(r"<!-- bench:([a-z0-9-]+) -->\n(.*?)<!-- /bench:\1 -->", re.S)
MARKER = re.compile(r"<!-- (/?)bench:([a-z0-9-]+) -->")


def sections(text, where):
    found = {}
    for m in SECTION.finditer(text):
        if m.group(1) in found:
            raise SystemExit(f"{where}: section '{m.group(1)}' twice")
        found[m.group(1)] = m.group(2)
    # Every marker must belong to one well-formed pair.
    paired = sum(2 for _ in SECTION.finditer(text))
    if paired != len(MARKER.findall(text)):
        raise SystemExit(f"{where}: a bench marker without its pair")
    return found


def paste(figures, readme):
    have = sections(figures, "figures")
    want = sections(readme, "README")
    missing = [name for name in want if name not in have]
    if missing:
        raise SystemExit(f"figures: no section {', '.join(missing)} (run bench/all.sh)")
    return SECTION.sub(lambda m: f"<!-- bench:{m.group(1)} -->\n{have[m.group(1)].strip(chr(10))}\n"
                       f"<!-- /bench:{m.group(1)} -->", readme)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    figures_path = args[0] if args else "build/bench/figures.md"
    readme_path = args[1] if len(args) > 1 else "README.md"
    readme = open(readme_path, encoding="utf-8").read()
    pasted = paste(open(figures_path, encoding="utf-8").read(), readme)
    if check:
        return 0 if pasted == readme else 1
    if pasted != readme:
        open(readme_path, "w", encoding="utf-8").write(pasted)
    print(f"{readme_path}: {len(sections(readme, 'README'))} tables from {figures_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
