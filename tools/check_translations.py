#!/usr/bin/env python3
"""Fails when an interface text would show untranslated on an English desktop.

Every Korean string literal in the program's sources (not the tests) is an
interface text: it must be marked QT_TRANSLATE_NOOP("kovany", "...") or be
the source of a QCoreApplication::translate("kovany", "...") call, and the
English translation (res/translations/kovany-phone_en.ts) must hold a
finished translation of it. A literal that is no interface text (a font
name, what the wire carries) says so with "// not translated: REASON" on
its line.

Usage: check_translations.py [ROOT]   (ROOT defaults to the repository top)
Prints one line per offending text and exits 1 if there is any.
"""

import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

SOURCE_FOLDERS = ("app", "audio", "call", "platform", "res", "ui", "video", "wire")
HANGUL = re.compile("[\uac00-\ud7a3]")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CHARACTER = re.compile(r"'(?:[^'\\\n]|\\.)*'")
MARKED = re.compile(r'(?:QT_TRANSLATE_NOOP|translate)\(\s*"kovany",\s*$')
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(0)), literal)


def code_without_comments(text):
    """The text with // and /* */ comments blanked, strings kept."""
    out, i = [], 0
    while i < len(text):
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif text[i] in "\"'":
            match = (LITERAL if text[i] == '"' else CHARACTER).match(text, i)
            end = match.end() if match else i + 1
            out.append(text[i:end])
            i = end
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def finished_translations(ts_path):
    done = set()
    for message in ElementTree.parse(ts_path).getroot().iter("message"):
        translation = message.find("translation")
        if translation is not None and translation.get("type") is None and (translation.text or "").strip():
            done.add(message.findtext("source"))
    return done


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    ts_path = root / "res" / "translations" / "kovany-phone_en.ts"
    translated = finished_translations(ts_path)
    problems = []
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            original = path.read_text(encoding="utf-8")
            lines = original.split("\n")
            code = code_without_comments(original)
            for match in LITERAL.finditer(code):
                text = unescape(match.group(1))
                if not HANGUL.search(text):
                    continue
                line_number = code.count("\n", 0, match.start()) + 1
                where = f"{path.relative_to(root)}:{line_number}"
                if "// not translated:" in lines[line_number - 1]:
                    continue
                if not MARKED.search(code[: match.start()][-60:]):
                    problems.append(f'{where}: "{text}" is not marked QT_TRANSLATE_NOOP("kovany", ...)')
                elif text not in translated:
                    problems.append(f'{where}: "{text}" has no finished English translation in {ts_path.name}')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
