#!/usr/bin/env python3
"""The program's sources hand addresses to the desktop in one place only.

QDesktopServices::openUrl (and a started xdg-open) may appear in the one hand-off of outside
addresses (client_utils/desktop_hand_off.cpp) and in the opener of local files the user asked for
(ClientUtils::OpenDesktopServicesUrl in client_utils/gui/link_helpers.cpp), nowhere else: a new way
to the desktop would skip the check of schemes and tokens and the user's tip.

    desktop_hand_off_scan.py <source folder>
"""

import os
import re
import sys

ROOTS = ("velmoqt", "platform", "framix")
ALLOWED = {
    "velmoqt/client_utils/desktop_hand_off.cpp": 1,
    "velmoqt/client_utils/gui/link_helpers.cpp": 1,
}
OPENER = re.compile(r"QDesktopServices\s*::\s*openUrl\s*\(|\"xdg-open\"|QStringLiteral\(\"xdg-open\"\)")
COMMENT = re.compile(r"//[^\n]*")


def openers(source):
    """{relative path: number of openers} for the C++ files under the roots."""
    found = {}
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(source, root)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as handle:
                    text = COMMENT.sub("", handle.read())
                count = len(OPENER.findall(text))
                if count:
                    found[os.path.relpath(path, source).replace(os.sep, "/")] = count
    return found


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..")
    found = openers(os.path.abspath(source))
    wrong = {path: count for path, count in found.items() if ALLOWED.get(path) != count}
    missing = [path for path in ALLOWED if path not in found]
    for path, count in sorted(wrong.items()):
        print("%s: %d way(s) to the desktop outside the one hand-off" % (path, count))
    for path in missing:
        print("%s: the hand-off is not where it should be" % path)
    return 1 if wrong or missing else 0


if __name__ == "__main__":
    sys.exit(main())
