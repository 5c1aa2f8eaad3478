#!/usr/bin/env python3
"""Brings the .ts files up to date with the texts of velmoqt's sources, keeping every translation
already made.

lupdate finds tr(), QT_TRANSLATE_NOOP and QCoreApplication::translate; the small Tr() helpers of
the shared code are read as tr() and their texts moved to the context the helper really uses.

    update_ts.py LUPDATE SOURCE_DIR TS_FILE...
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Context lupdate gives a Tr() helper's texts -> context the helper translates in.
HELPER_CONTEXTS = {
    "ClientUtils": "QObject",
    "CMsgInfo": "QObject",
    "session_rules": "CSessionModel",
}
LANGUAGES = {"en": "en", "zh-hans": "zh_CN", "zh-hant": "zh_TW"}


def read_messages(path):
    """{(context, source): <translation> element} of a .ts file."""
    found = {}
    if not os.path.exists(path):
        return found
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found[(name, message.findtext("source"))] = message.find("translation")
    return found


def indent(element, level=0):
    pad = "\n" + "    " * level
    element.tail = pad if level else None
    if len(element):
        element.text = pad + "    "
        for child in element:
            indent(child, level + 1)
        element[-1].tail = pad
    elif element.text is not None and not element.text.strip():
        element.text = None


def update(lupdate, source_dir, ts_path):
    suffix = os.path.basename(ts_path)[len("app_"):-len(".ts")]
    old = read_messages(ts_path)
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "fresh.ts")
        subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none", "-tr-function-alias", "tr+=Tr",
                        "-target-language", LANGUAGES[suffix], source_dir, "-ts", fresh], check=True)
        root = ET.parse(fresh).getroot()

    contexts = {}
    for context in root.findall("context"):
        name = HELPER_CONTEXTS.get(context.findtext("name"), context.findtext("name"))
        for message in context.findall("message"):
            contexts.setdefault(name, {}).setdefault(message.findtext("source"), message)

    out = ET.Element("TS", {"version": "2.1", "language": LANGUAGES[suffix]})
    for name in sorted(contexts):
        context = ET.SubElement(out, "context")
        ET.SubElement(context, "name").text = name
        for source, message in contexts[name].items():
            kept = old.get((name, source))
            if kept is not None:
                message.remove(message.find("translation"))
                message.append(kept)
            context.append(message)
    indent(out)
    with open(ts_path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(out, encoding="unicode", short_empty_elements=False))
        f.write("\n")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    for ts in sys.argv[3:]:
        update(sys.argv[1], sys.argv[2], ts)


if __name__ == "__main__":
    main()
