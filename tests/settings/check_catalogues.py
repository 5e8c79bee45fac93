#!/usr/bin/python3
"""Catalogue completeness check.

Extracts every string literal passed to gettext() (and as the key of GetTextOrDefault()) in the sources (with xgettext) and fails when a
shipped catalogue lacks it or leaves it untranslated, when a translation's printf placeholders differ
from the English text, when the catalogues do not share one set of English keys, or when a header
field the settings page shows is missing.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# gettext(QStringLiteral("x")) is how the code spells it; xgettext only sees gettext("x").
LITERALS = r'((?:u?"(?:[^"\\\n]|\\.)*"\s*)+)'
WRAPPED_LITERAL = re.compile(
    r'\b(gettext|GetTextOrDefault)\(\s*(?:(?:QStringLiteral|QString|QLatin1String|QLatin1StringView)\s*\(\s*'
    + LITERALS + r'\s*\)|' + LITERALS + ')')
PLACEHOLDER = re.compile(r'%(?:%|[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGcspn]|L?\d+)')
REQUIRED_HEADERS = ["Language", "Language-Team", "Last-Translator", "Project-Id-Version", "PO-Revision-Date",
                    "X-Generator", "Content-Type", "Plural-Forms"]


def unquote(text):
    return bytes(text, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def parse_po(path):
    """Entries of a .po/.pot file: msgid -> (msgstr, flags). Plural entries use their singular forms."""
    entries = {}
    current = {"flags": set()}
    field = None

    def complete():
        return any(key.startswith("msgstr") for key in current)

    def flush():
        if "msgid" in current:
            msgstr = current.get("msgstr", current.get("msgstr[0]", ""))
            entries[current["msgid"]] = (msgstr, current["flags"])

    with open(path, encoding="utf-8") as handle:
        for raw in handle:
            line = raw.strip()
            starts_entry = line.startswith("#") or re.match(r"^(msgctxt|msgid)\s", line)
            if starts_entry and complete():
                flush()
                current, field = {"flags": set()}, None
            if line.startswith("#,"):
                current["flags"].update(flag.strip() for flag in line[2:].split(","))
            elif line.startswith("#") or not line:
                continue
            elif match := re.match(r'^(msgctxt|msgid_plural|msgid|msgstr(?:\[\d+\])?)\s+"(.*)"$', line):
                field = match.group(1)
                current[field] = unquote(match.group(2))
            elif line.startswith('"') and field:
                current[field] += unquote(line[1:-1])
        if complete():
            flush()
    return entries


def extract(source_dirs, pot_file=None):
    """msgids passed as literals to gettext() in the C++ sources; optionally also written as a template."""
    with tempfile.TemporaryDirectory() as work:
        files = []
        for source_dir in source_dirs:
            top = os.path.basename(os.path.normpath(source_dir))
            for root, _, names in os.walk(source_dir):
                for name in sorted(names):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as handle:
                        text = handle.read()
                    # Same relative layout, so the template's references name the real files.
                    relative = os.path.join(top, os.path.relpath(path, source_dir))
                    os.makedirs(os.path.join(work, os.path.dirname(relative)), exist_ok=True)
                    with open(os.path.join(work, relative), "w", encoding="utf-8") as handle:
                        handle.write(WRAPPED_LITERAL.sub(lambda m: m.group(1) + "(" + (m.group(2) or m.group(3)), text))
                    files.append(relative)
        pot = os.path.abspath(pot_file) if pot_file else os.path.join(work, "sources.pot")
        if not files:
            return set()
        subprocess.run(["xgettext", "--language=C++", "--keyword=gettext", "--keyword=GetTextOrDefault:1",
                        "--from-code=UTF-8", "--add-comments", "--sort-by-file", "--package-name=Kelvane",
                        "--force-po", "-o", pot] + sorted(files), check=True, cwd=work)
        return {msgid for msgid in parse_po(pot) if msgid}


def placeholders(text):
    return [p for p in PLACEHOLDER.findall(text) if p != "%%"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sources", nargs="+", required=True)
    parser.add_argument("--catalogues", nargs="+", required=True)
    parser.add_argument("--write-template", help="also write the extracted texts as a .pot file for translators")
    args = parser.parse_args()

    problems = []
    used = extract(args.sources, args.write_template)
    keysets = {}
    for path in args.catalogues:
        entries = parse_po(path)
        header = entries.get("", ("", set()))[0]
        fields = dict(line.split(":", 1) for line in header.splitlines() if ":" in line)
        for name in REQUIRED_HEADERS:
            if not fields.get(name, "").strip():
                problems.append(f"{path}: header field {name} is missing or empty")
        if "charset=UTF-8" not in fields.get("Content-Type", ""):
            problems.append(f"{path}: the catalogue is not declared UTF-8")
        keysets[path] = {msgid for msgid in entries if msgid}
        for msgid in sorted(used):
            if msgid not in entries:
                problems.append(f"{path}: missing {msgid!r}")
            elif not entries[msgid][0] or "fuzzy" in entries[msgid][1]:
                problems.append(f"{path}: untranslated {msgid!r}")
        for msgid, (msgstr, _) in sorted(entries.items()):
            if msgid and msgstr and placeholders(msgid) != placeholders(msgstr):
                problems.append(f"{path}: placeholders of {msgid!r} differ: {placeholders(msgstr)}")
    paths = list(keysets)
    for other in paths[1:]:
        for msgid in sorted(keysets[paths[0]] ^ keysets[other]):
            problems.append(f"{paths[0]} and {other} differ in the English key {msgid!r}")

    for problem in problems:
        print(problem)
    print(f"{len(used)} texts used in the sources, {len(paths)} catalogues, {len(problems)} problems")
    # Writing the template is how new texts reach translators: it must work while they are missing.
    return 1 if problems and not args.write_template else 0


if __name__ == "__main__":
    sys.exit(main())
