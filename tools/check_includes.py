#!/usr/bin/env python3
"""Checks that every source file includes what it uses of the project's own types. The engine, the
game and the tests build in unity batches, where a file that uses a class declared only by a
header another file of its batch includes builds today and breaks when the batches move.

A type counts as used when its name appears in the code (comments and strings left out), and
as reachable when a header the file includes, directly or through other project headers,
declares it. A name followed by "::" needs the class's definition, not a declaration alone.
Only types that a project header defines at namespace scope are checked; the standard and other
libraries' headers are not read. Prints each file with the names it misses; exits 1 on any.

    check_includes.py SOURCE_ROOT"""
import pathlib
import re
import sys

FOLDERS = ["engine", "game", "tests", "tools", "bench", "fuzz"]
# Where a quoted include is looked for after the including file's own folder.
INCLUDE_ROOTS = ["engine", "game", "tests", "tests/minigames", "tools/assetgen"]
HEADER_SUFFIXES = {".h", ".hpp", ".inl"}
SOURCE_SUFFIXES = {".cpp", ".cc", ".cxx"}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{};]|\S")
CLASS_KEYS = {"class", "struct", "union", "enum"}


def strip_code(text):
    """The text without comments, string and character literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A directive runs to the end of its line, continued lines included.
            while i < n and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            i = n if end < 0 else end + len(delimiter) + 2
            out.append('""')
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declarations(code, everywhere):
    """The type names the code declares: {name: defined}, where defined is False for a bare
    forward declaration. Only at namespace scope unless everywhere."""
    tokens = TOKEN.findall(code)
    found = {}
    scopes = []  # True for a namespace's brace
    pending_namespace = False
    for i, token in enumerate(tokens):
        if token == "namespace":
            pending_namespace = True
        elif token == "{":
            scopes.append(pending_namespace)
            pending_namespace = False
        elif token == "}":
            if scopes:
                scopes.pop()
        elif token == ";":
            pending_namespace = False
        at_namespace_scope = all(scopes)
        if not (everywhere or at_namespace_scope):
            continue
        if everywhere and token in ("class", "typename") and i + 2 < len(tokens) and \
                tokens[i + 2] in (",", ">", "="):
            found[tokens[i + 1]] = True  # a template parameter
        if everywhere and token == "enum":
            # The enumerators: names of their own, also written unqualified.
            j = tokens.index("{", i) if "{" in tokens[i:i + 6] else -1
            while j >= 0 and j + 1 < len(tokens) and tokens[j] not in ("}", ";"):
                if tokens[j] in ("{", ","):
                    found[tokens[j + 1]] = True
                j += 1
        if token in CLASS_KEYS:
            j = i + 1
            if j < len(tokens) and tokens[j] in ("class", "struct"):  # enum class
                j += 1
            # Attributes and macros like alignas(...) are rare here; take the next identifier.
            if j < len(tokens) and re.match(r"[A-Za-z_]\w*$", tokens[j]):
                name = tokens[j]
                rest = tokens[j + 1:j + 3]
                if rest and rest[0] == ";":
                    found.setdefault(name, False)
                elif rest and rest[0] in ("{", ":", "final"):
                    found[name] = True
        elif token == "using" and i + 2 < len(tokens) and tokens[i + 2] == "=":
            found[tokens[i + 1]] = True
        elif token == "typedef":
            j = i + 1
            while j < len(tokens) and tokens[j] != ";":
                j += 1
            if re.match(r"[A-Za-z_]\w*$", tokens[j - 1]):
                found[tokens[j - 1]] = True
    return found


class Project:
    def __init__(self, root):
        self.root = root
        self.texts = {}
        self.declared = {}  # header -> {name: defined}
        self.includes = {}  # file -> [project headers]
        self.closures = {}

    def code(self, path):
        if path not in self.texts:
            self.texts[path] = path.read_text(encoding="utf-8", errors="replace")
        return self.texts[path]

    def resolve(self, including, name):
        for folder in [including.parent] + [self.root / r for r in INCLUDE_ROOTS]:
            candidate = (folder / name).resolve()
            if candidate.is_file():
                return candidate
        return None  # generated, or outside the project

    def direct(self, path):
        if path not in self.includes:
            found = [self.resolve(path, name) for name in INCLUDE.findall(self.code(path))]
            self.includes[path] = [f for f in found if f]
        return self.includes[path]

    def closure(self, path):
        if path not in self.closures:
            seen, stack = set(), list(self.direct(path))
            while stack:
                header = stack.pop()
                if header not in seen:
                    seen.add(header)
                    stack.extend(self.direct(header))
            self.closures[path] = seen
        return self.closures[path]

    def header_declarations(self, header, everywhere=False):
        key = (header, everywhere)
        if key not in self.declared:
            self.declared[key] = declarations(strip_code(self.code(header)), everywhere)
        return self.declared[key]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    project = Project(root)
    files = [p for folder in FOLDERS for p in sorted((root / folder).rglob("*"))
             if p.suffix in HEADER_SUFFIXES | SOURCE_SUFFIXES and p.is_file()]
    # Every type some project header defines; one only declared there is another library's.
    known = set()
    for path in files:
        if path.suffix in HEADER_SUFFIXES:
            known.update(name for name, defined in project.header_declarations(path).items()
                         if defined)
    failures = 0
    for path in files:
        code = strip_code(project.code(path))
        own = declarations(code, True)
        reachable = {}
        # Nested types count here: a class's own members name them unqualified.
        for header in project.closure(path):
            for name, defined in project.header_declarations(header, True).items():
                reachable[name] = reachable.get(name, False) or defined
        tokens = TOKEN.findall(code)
        missing = set()
        for i, token in enumerate(tokens):
            if token not in known or token in own:
                continue
            # A member of another scope, or a destructor: the scope is what counts.
            if i > 0 and tokens[i - 1] in (".", "->", "~", "::"):
                continue
            needs_definition = i + 1 < len(tokens) and tokens[i + 1] == "::"
            have = reachable.get(token)
            if have is None or (needs_definition and not have):
                missing.add(token)
        if missing:
            failures += 1
            print("%s uses %s without including it" %
                  (path.relative_to(root), ", ".join(sorted(missing))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
