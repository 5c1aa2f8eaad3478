#!/usr/bin/env python3
"""Dead signals and dead buttons of the interface, read from the sources as they are written.

A signal of an interface class (declared under "signals:" or "Q_SIGNALS:") that the class emits
("emit sig(...)", "Q_EMIT obj->sig(...)", or a connect that forwards into it) must be named as the
signal of a connect somewhere in the program: otherwise a user's action goes into nothing. A push
or tool button of the interface (a member or local made in code, a widget of a .ui form) must have
its clicks taken: a connect of one of its signals, a menu, a default action or a button group.
Either is exempt when its declaration says why, "// own: <reason>" on or right above it (in a .ui
form, "<!-- own: <reason> -->" right above its widget).

    signal_scan.py <source root> [--json]

checks the interface folders (velmoqt/ui, framix, platform/screenshot, platform/picvue) against the
connects of the whole program (velmoqt, framix, platform); prints each dead signal and button and
exits 1 when there is one. The connects of tests do not count: a signal only a test hears is dead
in the program.
"""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hook_scan import OWN, own_reason, strip_code  # noqa: E402

INTERFACE = ("velmoqt/ui", "framix", "platform/screenshot", "platform/picvue")
PROGRAM = ("velmoqt", "framix", "platform")
# Qt's own buttons; the classes of the program that derive from them are found in its headers.
QT_BUTTONS = {"QPushButton", "QToolButton", "QAbstractButton", "QCommandLinkButton"}
# What takes a button's clicks besides a connect of one of its signals.
CLICK_TAKERS = (r"{b}\s*->\s*setMenu\s*\(", r"{b}\s*->\s*setDefaultAction\s*\(", r"\baddButton\s*\(\s*{b}\b",
                r"{b}\s*->\s*installEventFilter\s*\(")

CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?"
                        r"(?::\s*([^{;()]*))?\{")
ACCESS = re.compile(r"\b(public|private|protected|signals|Q_SIGNALS)\s*(?:slots|Q_SLOTS)?\s*:(?!:)")
DEFINITION = re.compile(r"^[\w:<>,\*& \t]*?\b(\w+)\s*::\s*~?\w+\s*\(", re.M)
EMIT = re.compile(r"\b(?:emit|Q_EMIT)\s+((?:[\w\[\]\.]|->|\(\))*?(?:->|\.))?\s*(\w+)\s*\(")
MEMBER_REF = re.compile(r"&\s*((?:\w+\s*::\s*)*\w+)\s*::\s*(\w+)")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:\w+\s*::\s*)*(\w+)\s*;")
CONNECT = re.compile(r"(?<![\w.>])(?:QObject\s*::\s*)?connect\s*\(")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def matching(code, open_at, opening="{", closing="}"):
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(code)


def top_level_args(text):
    """The comma-separated arguments of a call's inside, outside brackets (<> only after a name)."""
    args = []
    depth = 0
    angles = 0
    current = []
    for k, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "<" and depth == 0 and k and (text[k - 1].isalnum() or text[k - 1] == "_"):
            angles += 1
        elif c == ">" and depth == 0 and angles and text[k - 1] != "-":
            angles -= 1
        if c == "," and depth == 0 and not angles:
            args.append("".join(current))
            current = []
        else:
            current.append(c)
    args.append("".join(current))
    return args


class Source:
    def __init__(self, root, path):
        self.path = path
        self.rel = os.path.relpath(path, root)
        self.text = read(path)
        self.lines = self.text.split("\n")
        self.code = strip_code(self.text)
        self.classes = []  # (name, body start, body end)

    def line_of(self, offset):
        return self.code.count("\n", 0, offset)

    def class_at(self, offset):
        """The innermost class whose body holds offset, else the class of the definition above it."""
        inner = None
        for name, start, end in self.classes:
            if start <= offset <= end and (inner is None or start >= inner[1]):
                inner = (name, start, end)
        if inner:
            return inner[0]
        found = None
        for m in DEFINITION.finditer(self.code, 0, offset):
            found = m.group(1)
        return found


class Program:
    def __init__(self, root, interface=INTERFACE, program=PROGRAM):
        self.root = root
        self.sources = []
        self.forms = []
        self.interface = []
        for folder in program:
            for path in self._files(folder, (".h", ".cpp")):
                source = Source(root, path)
                self.sources.append(source)
        for folder in interface:
            self.forms.extend(self._files(folder, (".ui",)))
        self.interface_rels = tuple(folder.rstrip("/") + "/" for folder in interface)
        self.bases = {}  # class -> [base names]
        self.signals = {}  # class -> {signal: (file, line, own reason)}
        self.interface_classes = set()
        self.members = {}  # class -> {member: type}
        for source in self.sources:
            self._read_classes(source)

    def _files(self, folder, endings):
        found = []
        top = os.path.join(self.root, folder)
        for current, dirs, files in os.walk(top):
            dirs.sort()
            for file in sorted(files):
                if file.endswith(endings):
                    found.append(os.path.join(current, file))
        return found

    def _in_interface(self, rel):
        return rel.startswith(self.interface_rels)

    def _read_classes(self, source):
        code = source.code
        for m in CLASS_HEAD.finditer(code):
            name = m.group(2)
            body_start = m.end() - 1
            body_end = matching(code, body_start)
            source.classes.append((name, body_start, body_end))
            bases = [re.sub(r"^(?:public|protected|private|virtual)\s+", "", b.strip()).split("<")[0].strip()
                     for b in (m.group(3) or "").split(",") if b.strip()]
            self.bases.setdefault(name, [])
            self.bases[name].extend(b.split("::")[-1] for b in bases if b)
            if self._in_interface(source.rel):
                self.interface_classes.add(name)
            self._read_body(source, name, body_start, body_end)

    def _read_body(self, source, name, start, end):
        code = source.code
        # Only the class's own level: nested bodies are skipped.
        level = []
        i = start + 1
        while i < end:
            if code[i] == "{":
                j = matching(code, i)
                level.append(" " * (j - i + 1))
                i = j + 1
                continue
            level.append(code[i])
            i += 1
        body = "".join(level)
        labels = list(ACCESS.finditer(body))
        members = self.members.setdefault(name, {})
        for m in re.finditer(r"(?:^|[;:}])\s*((?:const\s+)?(?:\w+::)*(\w+)\s*\*\s*(\w+)\s*(?:=\s*nullptr|\{\s*\})?\s*;)",
                             body):
            members[m.group(3)] = m.group(2)
        for k, label in enumerate(labels):
            if label.group(1) not in ("signals", "Q_SIGNALS"):
                continue
            section_end = labels[k + 1].start() if k + 1 < len(labels) else len(body)
            offset = label.end()
            for statement in body[label.end():section_end].split(";"):
                decl = re.search(r"\b(\w+)\s*\(", statement)
                if decl:
                    at = start + 1 + offset + decl.start(1)
                    first = source.line_of(start + 1 + offset + len(statement) - len(statement.lstrip()))
                    last = source.line_of(at)
                    reason = own_reason(source.lines, first, last)
                    self.signals.setdefault(name, {})[decl.group(1)] = (source.rel, last + 1, reason)
                offset += len(statement) + 1

    def declarer(self, cls, signal, seen=None):
        """The class, cls or one of its bases, that declares signal (None when none of ours does)."""
        seen = seen or set()
        if cls in seen:
            return None
        seen.add(cls)
        if signal in self.signals.get(cls, {}):
            return cls
        for base in self.bases.get(cls, []):
            found = self.declarer(base, signal, seen)
            if found:
                return found
        return None

    def declarers(self, signal):
        return [cls for cls, signals in self.signals.items() if signal in signals]

    def subclasses_of(self, roots):
        found = set(roots)
        grown = True
        while grown:
            grown = False
            for cls, bases in self.bases.items():
                if cls not in found and any(b in found for b in bases):
                    found.add(cls)
                    grown = True
        return found

    def member_type(self, cls, member, seen=None):
        seen = seen or set()
        if not cls or cls in seen:
            return None
        seen.add(cls)
        if member in self.members.get(cls, {}):
            return self.members[cls][member]
        for base in self.bases.get(cls, []):
            found = self.member_type(base, member, seen)
            if found:
                return found
        return None

    # --- what the program does with them

    def connects(self):
        """Each connect of the program: (source, offset, its arguments)."""
        for source in self.sources:
            code = source.code
            for m in CONNECT.finditer(code):
                close = matching(code, m.end() - 1, "(", ")")
                yield source, m.start(), top_level_args(code[m.end():close])

    def _ref(self, arg, source=None, offset=0):
        """The (class, member) a connect argument names by pointer, unwrapping overload helpers and
        the file's own short names for classes ("using W = CLoginWnd;")."""
        text = arg.strip()
        text = re.sub(r"^(?:qOverload\s*<[^()]*>|QOverload\s*<[^()]*>\s*::\s*of|static_cast\s*<[^()]*"
                      r"(?:\([^()]*\)[^()]*)*>)\s*\(\s*(.*)\)$", r"\1", text, flags=re.S)
        m = re.fullmatch(MEMBER_REF, text.strip())
        if not m:
            return None
        cls = re.sub(r"\s+", "", m.group(1)).split("::")[-1]
        if source is not None:
            for alias in ALIAS.finditer(source.code, 0, offset):
                if alias.group(1) == cls:
                    cls = alias.group(2)
        return cls, m.group(2)

    def _local_type(self, source, name, offset):
        """The class of a pointer variable declared before offset in the file ("C* name", "auto* name =
        new C"), through the file's short names for classes."""
        found = None
        pattern = re.compile(r"\b(\w+)\s*\*\s*%s\b(?:\s*=\s*new\s+(\w+))?" % re.escape(name))
        for m in pattern.finditer(source.code, 0, offset):
            found = m.group(2) if m.group(1) == "auto" else m.group(1)
        if not found:
            return None
        for alias in ALIAS.finditer(source.code, 0, offset):
            if alias.group(1) == found:
                found = alias.group(2)
        return found

    def scan(self):
        heard = set()  # (declaring class, signal)
        emitted = {}  # (declaring class, signal) -> first place
        forwards = []  # (source signal or None for one of Qt's, forwarded signal, place)
        for source, offset, args in self.connects():
            if len(args) < 2:
                continue
            ref = self._ref(args[1], source, offset)
            owner = self.declarer(*ref) if ref else None
            if owner:
                heard.add((owner, ref[1]))
            for arg in args[2:4]:
                target = self._ref(arg, source, offset)
                forwarded = self.declarer(*target) if target else None
                if forwarded:
                    forwards.append(((owner, ref[1]) if owner else None, (forwarded, target[1]),
                                     "%s:%d" % (source.rel, source.line_of(offset) + 1)))
        for source in self.sources:
            for m in EMIT.finditer(source.code):
                prefix, signal = (m.group(1) or "").strip(), m.group(2)
                here = source.class_at(m.start())
                owners = []
                if not prefix or prefix in ("this->", "this."):
                    owner = self.declarer(here, signal) if here else None
                    owners = [owner] if owner else self.declarers(signal)
                else:
                    member = re.match(r"(\w+)\s*(?:->|\.)$", prefix)
                    typed = self.member_type(here, member.group(1)) if member else None
                    if member and not typed:
                        typed = self._local_type(source, member.group(1), m.start())
                    owner = self.declarer(typed, signal) if typed else None
                    owners = [owner] if owner else self.declarers(signal)
                owners = [o for o in owners if o]
                place = "%s:%d" % (source.rel, source.line_of(m.start()) + 1)
                if len(owners) == 1:
                    emitted.setdefault((owners[0], signal), place)
                elif owners and not any((o, signal) in heard for o in owners):
                    # One name, several classes, and no telling which: dead only when none is heard.
                    emitted.setdefault((owners[0], signal), place)
        # A signal a connect forwards into is emitted when the one it follows is (Qt's always are).
        grown = True
        while grown:
            grown = False
            for origin, forwarded, place in forwards:
                if forwarded not in emitted and (origin is None or origin in emitted):
                    emitted[forwarded] = place
                    grown = True
        dead = []
        for (cls, signal), place in sorted(emitted.items()):
            if cls not in self.interface_classes or (cls, signal) in heard:
                continue
            file, line, reason = self.signals[cls][signal]
            if reason is not None:
                continue
            dead.append({"kind": "signal", "name": "%s::%s" % (cls, signal), "declared": "%s:%d" % (file, line),
                         "emitted": place})
        return dead + self.scan_buttons()

    # --- buttons

    def scan_buttons(self):
        button_classes = self.subclasses_of(QT_BUTTONS)
        # A QAbstractButton pointer refers to a button made elsewhere (which one was clicked).
        names = "|".join(sorted(re.escape(c) for c in button_classes - {"QAbstractButton"}))
        made = re.compile(r"\b(?:auto|%s)\s*\*\s*(\w+)\s*=\s*(?:new\s+(%s)\b|\w+\s*<\s*(%s)\s*>\s*\()"
                          % (names, names, names))
        declared = re.compile(r"(?:^|[;{}:])\s*(?:const\s+)?(%s)\s*\*\s*(\w+)\s*(?:=\s*nullptr|\{\s*\})?\s*;" % names)
        buttons = []  # (name, file, line, own reason, files that may take its clicks)
        for source in self.sources:
            if not self._in_interface(source.rel):
                continue
            family = self._family(source)
            if source.rel.endswith(".h"):
                for m in declared.finditer(source.code):
                    made_here = re.compile(r"(?<![\w])%s\s*=\s*(?:new\s+\w+|\w+\s*<\s*\w+\s*>\s*\()" % m.group(2))
                    if not any(made_here.search(s.code) for s in family):
                        continue  # a pointer to a button made elsewhere, such as the one last clicked
                    line = source.line_of(m.start(2))
                    buttons.append((m.group(2), source.rel, line + 1, own_reason(source.lines, line, line), family))
            else:
                for m in made.finditer(source.code):
                    variable = m.group(1)
                    if re.search(r"\breturn\s+%s\s*;|=\s*%s\s*;" % (re.escape(variable), re.escape(variable)),
                                 source.code[m.end():]):
                        continue  # made for a caller or a member, whose own check it is
                    line = source.line_of(m.start(1))
                    buttons.append((variable, source.rel, line + 1, own_reason(source.lines, line, line), [source]))
        for form in self.forms:
            rel = os.path.relpath(form, self.root)
            text = read(form)
            lines = text.split("\n")
            family = self._family_of(os.path.splitext(rel)[0])
            for m in re.finditer(r'<widget class="(\w+)" name="(\w+)"', text):
                if m.group(1) not in button_classes:
                    continue
                line = text.count("\n", 0, m.start())
                reason = None
                above = lines[line - 1].strip() if line > 0 else ""
                own = re.search(r"<!--\s*own:\s*(.*?)\s*-->", above)
                if own:
                    reason = own.group(1)
                buttons.append((m.group(2), rel, line + 1, reason, family))
        dead = []
        for name, rel, line, reason, family in buttons:
            if reason is not None or self._takes_clicks(name, family):
                continue
            # Handed out by a getter ("return m_x;"): the getter's callers take its clicks.
            getters = set()
            for source in family:
                for m in re.finditer(r"\b(\w+)\s*\([^()]*\)\s*(?:const\s*)?(?:override\s*)?\{\s*return\s+%s\s*;"
                                     % re.escape(name), source.code):
                    getters.add(m.group(1))
                for m in re.finditer(r"^[\w:<>\*& \t]*?\b\w+\s*::\s*(\w+)\s*\([^()]*\)\s*(?:const\s*)?\{\s*return\s+%s\s*;"
                                     % re.escape(name), source.code, re.M):
                    getters.add(m.group(1))
            if any(self._takes_clicks(r"%s\s*\(\s*\)" % re.escape(g), self.sources, raw=True) for g in getters):
                continue
            dead.append({"kind": "button", "name": name, "declared": "%s:%d" % (rel, line)})
        return dead

    def _takes_clicks(self, name, sources, raw=False):
        """Whether the button the expression name ends with has its clicks taken in sources, also
        through a variable it is first kept in ("m_stateBtn = ui->statusBtn;")."""
        expression = name if raw else re.escape(name)
        names = [expression]
        for source in sources:
            for m in re.finditer(r"\b(\w+)\s*=\s*(?:[\w\[\]]+\s*(?:\(\s*\)\s*)?(?:->|\.)\s*)*(?<![\w])%s\s*;"
                                 % expression, source.code):
                names.append(re.escape(m.group(1)))
        for source in sources:
            for candidate in names:
                pattern = r"(?:(?<![\w])|(?<=->)|(?<=\.))%s" % candidate
                taken = re.compile(r"(?<![\w.>])(?:QObject\s*::\s*)?connect\s*\(\s*(?:[\w\[\]]+\s*(?:->|\.)\s*)*%s\s*,"
                                   % candidate)
                if taken.search(source.code) or any(re.search(t.format(b=pattern), source.code) for t in CLICK_TAKERS):
                    return True
        return False

    def _family(self, source):
        return self._family_of(os.path.splitext(source.rel)[0])

    def _family_of(self, stem):
        """The sources that may take a button's clicks: those of its folder, where a window and its
        form, parts and controller sit side by side."""
        folder = os.path.dirname(stem)
        return [s for s in self.sources if os.path.dirname(s.rel) == folder]


def main(argv):
    root = argv[1]
    dead = Program(root).scan()
    if "--json" in argv:
        json.dump(dead, sys.stdout, indent=1)
        sys.stdout.write("\n")
    else:
        for entry in dead:
            if entry["kind"] == "signal":
                print("dead signal %s (declared %s, emitted %s): connect it where it goes, or mark it "
                      "\"// own: <reason>\"" % (entry["name"], entry["declared"], entry["emitted"]))
            else:
                print("button %s (%s) takes no clicks: connect it, or mark it \"own: <reason>\""
                      % (entry["name"], entry["declared"]))
    return 1 if dead else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
