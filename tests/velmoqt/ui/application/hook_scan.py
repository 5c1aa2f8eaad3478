#!/usr/bin/env python3
"""The hooks of velmoqt as its headers declare them, for the program's wiring check.

A hook is a std::function that one part keeps and another may fill: a data member of that type (or
of an alias of it) in a class or struct of a header, and a setter ("Set..." taking one) whose
storage no header shows. A setter that fills a member of its own class is that member's way in, not
a hook of its own. A hook is the owner's own when the comment block above its declaration (or
above its struct) or a comment on its line says "own: <reason>"; every other hook is one the
program must set, and the check finds it set in the running program.

    hook_scan.py <velmoqt source folder> [--composition <folder of the composition root>]

prints one JSON object: {"hooks": [{"name", "file", "line", "own", "reason", "setter"}],
"composition": {"connects": ["Class::signal"], "sets": [member or setter names], "byName":
["file:line"]}}: what the root's sources connect, which hooks they set, and where they connect a
signal or call a slot by its name.
"""

import json
import os
import re
import sys

OWN = re.compile(r"//.*?\bown:\s*(.*)$")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*std::function\s*<")
SCOPE_HEAD = re.compile(r"\b(class|struct|namespace)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z_]+_EXPORT\s+)?(\w+)?[^;{}()]*$")
SETTER = re.compile(r"^(?:static\s+|inline\s+|virtual\s+)*(?:void|bool|auto)\s+(Set\w*)\s*\((.*)\)\s*(?:const\s*)?"
                    r"(?:override\s*)?(?:noexcept\s*)?$", re.S)
ASSIGNED = re.compile(r"\b(m_\w+|g_\w+)\s*=(?!=)")
CONNECT = re.compile(r"\bconnect\s*\(\s*[^;]*?,\s*&\s*([\w:]+)::(\w+)\s*,", re.S)


def strip_code(text):
    """The text with comments and string literals blanked (same length, newlines kept)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def type_end(text, start):
    """The end of a std::function<...> starting at start (its balanced angle brackets)."""
    depth = 0
    for i in range(text.index("<", start), len(text)):
        if text[i] == "<":
            depth += 1
        elif text[i] == ">":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def function_type(decl, aliases):
    """The std::function type a declaration starts with (after static/mutable/const), as (start, end)."""
    m = re.match(r"\s*(?:(?:static|inline|mutable|const|constexpr)\s+)*", decl)
    rest = decl[m.end():]
    if rest.startswith("std::function") and rest[len("std::function"):].lstrip().startswith("<"):
        return m.end(), m.end() + type_end(rest, 0)
    word = re.match(r"(?:\w+::)*(\w+)\b", rest)
    if word and word.group(1) in aliases and not rest[word.end():].lstrip().startswith("::"):
        return m.end(), m.end() + word.end()
    return None


def top_level_split(text):
    """The comma-separated parts of text outside brackets."""
    parts = []
    depth = 0
    current = ""
    for c in text:
        if c in "<([{":
            depth += 1
        elif c in ">)]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    if current.strip():
        parts.append(current)
    return parts


def comment_block_above(lines, index):
    """The comment lines right above line index (0-based), nearest last."""
    block = []
    i = index - 1
    while i >= 0 and lines[i].strip().startswith("//"):
        block.insert(0, lines[i])
        i -= 1
    return block


def own_reason(lines, first, last):
    """The "own:" reason of a declaration spanning lines first..last (0-based), else None."""
    for line in lines[first:last + 1]:
        m = OWN.search(line)
        if m:
            return m.group(1).strip()
    for line in comment_block_above(lines, first):
        m = OWN.search(line)
        if m:
            return m.group(1).strip()
    return None


class Header:
    def __init__(self, path, rel, aliases):
        self.path = path
        self.rel = rel
        with open(path, encoding="utf-8") as f:
            self.text = f.read()
        self.lines = self.text.split("\n")
        self.code = strip_code(self.text)
        self.aliases = aliases
        self.members = []  # (scope list, name, first line, last line, own reason of its struct)
        self.setters = []  # (scope list, name, first line, last line, inline body or None)

    def line_of(self, offset):
        return self.code.count("\n", 0, offset)

    def scan(self):
        code = self.code
        # Each open brace's kind: ("scope", name, own reason) for classes, structs and namespaces,
        # ("block",) for bodies and initialisers, whose insides are not declarations.
        stack = []
        start = 0
        i = 0
        n = len(code)
        while i < n:
            c = code[i]
            if c == "#" and (i == 0 or code[i - 1] == "\n"):
                j = code.find("\n", i)
                i = n if j < 0 else j
                start = i
                continue
            if c in ";{}":
                stmt = code[start:i]
                in_block = any(kind[0] == "block" for kind in stack)
                if c == "{":
                    head = SCOPE_HEAD.search(stmt.strip()) if not in_block else None
                    if head and not re.search(r"=\s*$|\)\s*$", stmt.strip()):
                        name = head.group(2) or ""
                        first = self.line_of(start + len(stmt) - len(stmt.lstrip()))
                        reason = own_reason(self.lines, first, self.line_of(i)) if head.group(1) != "namespace" else None
                        stack.append(("scope", name, reason, head.group(1)))
                    else:
                        if not in_block:
                            self._declaration(stack, stmt, start, i, body_start=i)
                        stack.append(("block",))
                elif c == "}":
                    if stack:
                        stack.pop()
                    # "};" of a class or an initialiser: the statement starts afresh.
                else:
                    if not in_block:
                        self._declaration(stack, stmt, start, i, body_start=None)
                start = i + 1
            i += 1

    def _scope(self, stack):
        return [entry[1] for entry in stack if entry[0] == "scope" and entry[1]]

    def _declaration(self, stack, stmt, start, end, body_start):
        text = stmt.strip()
        if not text:
            return
        # Access labels and attributes ahead of the declaration.
        text = re.sub(r"^(?:(?:public|private|protected|signals|public slots|private slots|protected slots)\s*:\s*)+",
                      "", text)
        text = re.sub(r"^\[\[[^\]]*\]\]\s*", "", text)
        offset = start + stmt.find(text[:20]) if text else start
        first = self.line_of(offset)
        last = self.line_of(end)
        in_class = any(entry[0] == "scope" and entry[3] in ("class", "struct") for entry in stack)
        setter = SETTER.match(text)
        if setter:
            params = top_level_split(setter.group(2))
            # One parameter, the function kept: an operation taking a callback beside its
            # arguments is no setter.
            if len(params) == 1 and function_type(re.sub(r"^\s*const\s+", "", params[0]), self.aliases):
                body = None
                if body_start is not None:
                    body = self.code[body_start:self._matching_brace(body_start)]
                self.setters.append((self._scope(stack), setter.group(1), first, last, body))
            return
        if not in_class or text.startswith(("using ", "typedef ", "friend ", "return ")):
            return
        found = function_type(text, self.aliases)
        if not found:
            return
        rest = text[found[1]:].strip()
        m = re.match(r"(\w+)\s*(?:=.*|\{.*)?$", rest, re.S)
        if not m or "(" in rest[:len(m.group(1)) + 1]:
            return
        struct_reason = None
        for entry in stack:
            if entry[0] == "scope" and entry[2] is not None:
                struct_reason = entry[2]
        self.members.append((self._scope(stack), m.group(1), first, last, struct_reason))

    def _matching_brace(self, open_at):
        depth = 0
        for j in range(open_at, len(self.code)):
            if self.code[j] == "{":
                depth += 1
            elif self.code[j] == "}":
                depth -= 1
                if depth == 0:
                    return j
        return len(self.code)


def out_of_line_body(sources, scope, name):
    """The body of scope::name(...) where a .cpp defines it ("" when none does)."""
    qualified = "::".join(scope + [name]) if scope else name
    pattern = re.compile(r"\b%s\s*\(" % re.escape(qualified).replace(r"\:\:", r"\s*::\s*"))
    short = re.compile(r"\b%s\s*\(" % re.escape(scope[-1] + "::" + name)) if scope else None
    for code in sources:
        m = pattern.search(code) or (short.search(code) if short else None)
        if not m:
            continue
        brace = code.find("{", m.end())
        semicolon = code.find(";", m.end())
        if brace < 0 or (0 <= semicolon < brace and ")" not in code[m.end():semicolon]):
            continue
        depth = 0
        for j in range(brace, len(code)):
            if code[j] == "{":
                depth += 1
            elif code[j] == "}":
                depth -= 1
                if depth == 0:
                    return code[brace:j]
    return ""


def scan(root):
    headers = []
    cpp = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for file in sorted(files):
            path = os.path.join(folder, file)
            if file.endswith(".h"):
                headers.append(path)
            elif file.endswith(".cpp"):
                with open(path, encoding="utf-8") as f:
                    cpp.append(strip_code(f.read()))
    aliases = set()
    for path in headers:
        with open(path, encoding="utf-8") as f:
            aliases.update(ALIAS.findall(strip_code(f.read())))
    hooks = []
    for path in headers:
        header = Header(path, os.path.relpath(path, root), aliases)
        header.scan()
        members = {}
        for scope, name, first, last, struct_reason in header.members:
            reason = own_reason(header.lines, first, last)
            if reason is None:
                reason = struct_reason
            key = "::".join(scope) + "." + name
            members[key] = {"name": key, "file": header.rel, "line": first + 1, "own": reason is not None,
                            "reason": reason or "", "setter": ""}
        for scope, name, first, last, body in header.setters:
            if body is None:
                body = out_of_line_body(cpp, scope, name)
            filled = [key for key in ("::".join(scope) + "." + m for m in ASSIGNED.findall(body)) if key in members]
            reason = own_reason(header.lines, first, last)
            if filled:
                for key in filled:
                    members[key]["setter"] = name
                    if reason is not None and not members[key]["own"]:
                        members[key].update(own=True, reason=reason)
                continue
            key = "::".join(scope + [name])
            hooks.append({"name": key, "file": header.rel, "line": first + 1, "own": reason is not None,
                          "reason": reason or "", "setter": name})
        hooks.extend(members.values())
    hooks.sort(key=lambda hook: hook["name"])
    return hooks


def composition(folder):
    """What the composition root's sources (application*.cpp in folder) do: the signals they
    connect, the hook members and setters they set, and the connections made by name."""
    connected = set()
    sets = set()
    by_name = []
    for file in sorted(os.listdir(folder)):
        if not (file.startswith("application") and file.endswith(".cpp")):
            continue
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            text = f.read()
        code = strip_code(text)
        for owner, signal in CONNECT.findall(code):
            connected.add(owner.split("::")[-1] + "::" + signal)
        sets.update(re.findall(r"(?:\.|->)\s*(\w+)\s*=(?!=)", code))
        sets.update(re.findall(r"\b(Set\w+)\s*\(", code))
        # Names inside string literals are blanked in code: read them from the text.
        for m in re.finditer(r"\b(SIGNAL|SLOT)\s*\(|invokeMethod\s*\([^;]*?,\s*\"", code):
            by_name.append("%s:%d" % (file, code.count("\n", 0, m.start()) + 1))
    return {"connects": sorted(connected), "sets": sorted(sets), "byName": by_name}


def main(argv):
    root = argv[1]
    result = {"hooks": scan(root)}
    if "--composition" in argv:
        result["composition"] = composition(argv[argv.index("--composition") + 1])
    json.dump(result, sys.stdout, indent=1, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
