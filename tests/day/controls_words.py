"""The texts of the ledger's rows as the client shows them: a row names a text by its source in the
program (its dictionary key); the interface shows the dictionary's translation in its language, or
the source itself where the dictionary has none."""
import os
import re
import xml.etree.ElementTree as ET

# language.ini's code to the dictionaries' name.
DICTIONARY = {"zh-cn": "zh-hans", "zh-hk": "zh-hant", "en-us": "en"}
FILES = ("velmoqt/resources/translations/app_%s.ts", "framix/translations/framix_%s.ts")


def plain(text):
    """A shown text without its mnemonic marks, its shortcut column and its trailing dots."""
    text = text.split("\t")[0].replace("&&", "\x01").replace("&", "").replace("\x01", "&")
    return re.sub(r"(\.\.\.|\u2026)$", "", text.strip())


class Words:
    def __init__(self, source, language):
        self.shown = {}  # source -> every text the interface may show for it
        for pattern in FILES:
            path = os.path.join(source, pattern % DICTIONARY[language])
            for message in ET.parse(path).getroot().iter("message"):
                key = (message.findtext("source") or "").strip()
                translation = message.find("translation")
                text = (translation.text or "").strip() if translation is not None else ""
                done = translation is not None and translation.get("type") not in ("unfinished", "vanished", "obsolete")
                self.shown.setdefault(key, set()).add(text if done and text else key)

    def patterns(self, key):
        """The shown forms of a source text as patterns of the whole text ("%1" matches anything)."""
        found = []
        for text in self.shown.get(key, {key}):
            parts = re.split(r"%(?:\d+|n)", plain(text))
            found.append(re.compile("^" + "(.+)".join(re.escape(p) for p in parts) + "$", re.S))
        return found

    def matches(self, key, shown):
        return any(p.match(plain(shown)) for p in self.patterns(key))
