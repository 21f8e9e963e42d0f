#!/usr/bin/env python3
"""Checks the include graph of the engine or the game: each file includes only its own layer and
those below it, and only the engine's os/ talks to SDL or POSIX. Prints each offending file and
line; exits 1 on any.

    check_layers.py [ROOT] [--allow LOWER:HIGHER ...]

The game's files include the engine's headers freely; an include counts as one of the root's
own only when the file it names is there. --allow lets one layer still reach a higher one."""
import pathlib
import re
import sys

# Each root's layers from the bottom up, by the root folder's name.
LAYERS_BY_ROOT = {
    "engine": ["os", "core", "files", "entity", "platform", "scene", "ui", "app"],
    "game": ["base", "items", "play", "tutorial", "map", "minigames", "frontend", "app"],
}
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SYSTEM_ONLY = re.compile(
    r"^(SDL[^/]*(/.*)?|SDL2/.*|unistd\.h|dirent\.h|fcntl\.h|pthread\.h|signal\.h|dlfcn\.h"
    r"|poll\.h|execinfo\.h|termios\.h|pwd\.h|grp\.h|spawn\.h|sched\.h|semaphore\.h|syslog\.h"
    r"|libgen\.h|glob\.h|fnmatch\.h|netdb\.h|ucontext\.h|utime\.h|strings\.h|wordexp\.h"
    r"|mqueue\.h|aio\.h|sys/.*|netinet/.*|arpa/.*|linux/.*)$")


def check_file(root, layers, allowed, path, layer, errors):
    rank = layers.index(layer)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(2).strip()
            target = name.split("/", 1)[0]
            own = "/" in name and target in layers and (root / name).is_file()
            if own and layers.index(target) > rank and (layer, target) not in allowed:
                errors.append(f"{path}:{number}: layer '{layer}' includes higher layer "
                              f"'{target}': {name}")
            if not (root.resolve().name == "engine" and layer == "os") and SYSTEM_ONLY.match(name):
                errors.append(f"{path}:{number}: only os/ may include SDL or POSIX: {name}")


def parse_arguments(arguments):
    root = "engine"
    allowed = set()
    rest = list(arguments)
    while rest:
        argument = rest.pop(0)
        if argument == "--allow" and rest and rest[0].count(":") == 1:
            allowed.add(tuple(rest.pop(0).split(":")))
        elif not argument.startswith("-"):
            root = argument
        else:
            return None, None
    return pathlib.Path(root), allowed


def main():
    root, allowed = parse_arguments(sys.argv[1:])
    if root is None:
        print(__doc__, file=sys.stderr)
        return 2
    if not root.is_dir():
        print(f"{root}: no such folder", file=sys.stderr)
        return 2
    layers = LAYERS_BY_ROOT.get(root.resolve().name)
    if layers is None:
        print(f"{root}: no layers known for this folder ({', '.join(LAYERS_BY_ROOT)})",
              file=sys.stderr)
        return 2
    errors = []
    for path in sorted(root.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in layers:
            errors.append(f"{path}:1: not inside a layer folder ({', '.join(layers)})")
            continue
        check_file(root, layers, allowed, path, layer, errors)
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
