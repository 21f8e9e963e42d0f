#!/usr/bin/env python3
"""Checks the engine's include graph: each file includes only its own layer and those below it,
and only os/ talks to SDL or POSIX. Prints each offending file and line; exits 1 on any."""
import pathlib
import re
import sys

LAYERS = ["os", "core", "files", "entity", "platform", "scene", "ui", "app"]
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SYSTEM_ONLY = re.compile(
    r"^(SDL[^/]*(/.*)?|SDL2/.*|unistd\.h|dirent\.h|fcntl\.h|pthread\.h|signal\.h|dlfcn\.h"
    r"|poll\.h|execinfo\.h|termios\.h|pwd\.h|grp\.h|spawn\.h|sched\.h|semaphore\.h|syslog\.h"
    r"|libgen\.h|glob\.h|fnmatch\.h|netdb\.h|ucontext\.h|utime\.h|strings\.h|wordexp\.h"
    r"|mqueue\.h|aio\.h|sys/.*|netinet/.*|arpa/.*|linux/.*)$")


def check_file(path, layer, errors):
    rank = LAYERS.index(layer)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(2).strip()
            target = name.split("/", 1)[0]
            if "/" in name and target in LAYERS and LAYERS.index(target) > rank:
                errors.append(f"{path}:{number}: layer '{layer}' includes higher layer "
                              f"'{target}': {name}")
            if layer != "os" and SYSTEM_ONLY.match(name):
                errors.append(f"{path}:{number}: only os/ may include SDL or POSIX: {name}")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "engine")
    if not root.is_dir():
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    errors = []
    for path in sorted(root.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in LAYERS:
            errors.append(f"{path}:1: not inside a layer folder ({', '.join(LAYERS)})")
            continue
        check_file(path, layer, errors)
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
