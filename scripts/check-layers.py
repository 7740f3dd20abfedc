#!/usr/bin/env python3
"""Holds every #include under src/ and server/ to the table of layers in docs/architecture.md,
and every header there to opening with its file comment.

  check-layers.py ROOT [--links FILE]   exit 1 and one line a fault (file:line)
  check-layers.py ROOT --targets        the layers' CMake targets, for tests/CMakeLists.txt
  check-layers.py --self-test           the checker itself on a small made-up tree

The table is the one under the "layers table" mark in docs/architecture.md: a layer, its CMake
library, its folders and the layers it may include. A layer may include its own headers and those
of the layers it lists, nothing else. The CMake library of each layer links exactly those layers;
with --links (written by tests/CMakeLists.txt) the link lists are held to the same table.
"""

import os
import re
import sys
import tempfile

TABLE_DOC = "docs/architecture.md"
TABLE_MARK = "<!-- layers table: read by scripts/check-layers.py -->"
NOTHING = "nothing else"


def names(cell):
    """The comma-separated names of a table cell."""
    return [] if cell == NOTHING else [x.strip() for x in cell.split(",")]


def load_layers(root):
    """layer -> (CMake target, folders, layers it may include), from the table in the docs."""
    with open(os.path.join(root, TABLE_DOC), encoding="utf-8") as f:
        text = f.read()
    if TABLE_MARK not in text:
        raise SystemExit(f"{TABLE_DOC}: no layers table (the line {TABLE_MARK})")
    rows = []
    for line in text.split(TABLE_MARK, 1)[1].lstrip("\n").splitlines():
        if not line.startswith("|"):
            break
        rows.append([cell.strip().strip("`") for cell in line.strip().strip("|").split("|")])
    layers = {}
    for cells in rows[2:]:
        if len(cells) != 4:
            raise SystemExit(f"{TABLE_DOC}: a layers row has four cells: {cells}")
        name, target, folders, uses = cells
        layers[name] = (target, names(folders), names(uses))
    return layers


# The host's side of the engine: only these layers include it; controllers see engine/Runtime.h.
HOST_HEADERS = {"src/engine/Engine.h": ["engine", "scenes", "sim", "app", "web"]}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def layer_of(layers, rel):
    """The layer of a path relative to the root, None when it is in none."""
    for name, (_, folders, _) in layers.items():
        if any(rel.startswith(f + "/") for f in folders):
            return name
    return None


def cycles(graph, label):
    """One line for each cycle found in graph (node -> nodes it uses) and each unknown node."""
    errors = []
    for name, uses in graph.items():
        errors += [f"table: {name} -> {u}: no such {label}" for u in uses if u not in graph]
    state = {}

    def visit(name, path):
        if state.get(name) == "done":
            return
        if state.get(name) == "open":
            errors.append("table: cycle " + " -> ".join(path + [name]))
            return
        state[name] = "open"
        for u in graph[name]:
            if u in graph:
                visit(u, path + [name])
        state[name] = "done"

    for name in graph:
        visit(name, [])
    return errors


def resolve(root, rel_file, quote, target):
    """The included file relative to the root, as the build's include paths find it."""
    bases = ["src", ""]
    if quote == '"':
        bases.insert(0, os.path.dirname(rel_file))
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def our_files(root, endings):
    """Paths relative to the root of the files under src/ and server/ with these endings."""
    for top in ("src", "server"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for file in sorted(files):
                if file.endswith(endings):
                    yield os.path.relpath(os.path.join(folder, file), root)


def check_table(layers):
    """The table itself: known layers only, and no cycle."""
    return cycles({name: uses for name, (_, _, uses) in layers.items()}, "layer")


def check_includes(layers, root):
    errors = []
    for rel in our_files(root, SOURCES):
        here = layer_of(layers, rel)
        if here is None:
            errors.append(f"{rel}: in no layer (add its folder to the table in {TABLE_DOC})")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(1), m.group(2))
                there = layer_of(layers, target) if target else None
                if target in HOST_HEADERS and here not in HOST_HEADERS[target]:
                    errors.append(f"{rel}:{number}: {here} may not include the host's "
                                  f"{m.group(2)}; it sees engine/Runtime.h")
                    continue
                if there is None or there == here or there in layers[here][2]:
                    continue
                allowed = ", ".join(layers[here][2]) or "nothing outside itself"
                errors.append(f"{rel}:{number}: {here} -> {there} is not allowed "
                              f"({m.group(2)}); {here} may include {allowed}")
    return errors


def check_file_comments(root):
    """Every header opens with a comment line that says what it holds."""
    errors = []
    for rel in our_files(root, (".h", ".hpp")):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            if not f.readline().startswith("//"):
                errors.append(f"{rel}:1: a header opens with a comment line saying what it holds")
    return errors


def check_links(layers, path):
    """Each layer's CMake library links exactly the libraries of the layers it may include."""
    errors = []
    by_target = {target: name for name, (target, _, _) in layers.items()}
    with open(path, encoding="utf-8") as f:
        for line in f:
            target, _, links = line.strip().partition(":")
            if target not in by_target:
                continue
            name = by_target[target]
            linked = {by_target[t] for t in links.strip().split(";") if t in by_target}
            wanted = set(layers[name][2])
            for extra in sorted(linked - wanted):
                errors.append(f"{target} links {layers[extra][0]}: {name} -> {extra} is not allowed")
            for missing in sorted(wanted - linked):
                errors.append(f"{target} does not link {layers[missing][0]} ({name} -> {missing})")
    return errors


SELF_TEST_TABLE = f"""# Layers

{TABLE_MARK}
| layer | library | folders | may include |
|---|---|---|---|
| platform | lib_platform | src/platform | {NOTHING} |
| engine | lib_engine | src/engine | platform |
| game | lib_game | src/game | engine, platform |
| startup | lib_startup | src/startup | engine |
| home | lib_home | src/home | game, startup, engine |
| scenes | lib_scenes | src/scenes | home, game, startup, engine |
| server core | lib_core | server/core | {NOTHING} |

Text after the table is not read.
"""


def self_test():
    """A made-up tree and table with allowed and wrong includes must give exactly the wrong ones."""
    files = {
        TABLE_DOC: SELF_TEST_TABLE,
        "src/engine/Task.h": "// Tasks\n",
        "src/platform/Store.h": "// Store\n",
        "src/engine/Engine.h": '// Engine\n#include "platform/Store.h"\n#include <vector>\n',
        "src/platform/Answer.h": '// Guards\n#include "engine/Task.h"\n',
        "src/game/Dice.h": '// Dice\n#include "engine/Task.h"\n#include "engine/Engine.h"\n'
                           '#include "home/Page.h"\n',
        "src/home/Page.h": '// Page\n#include "game/Dice.h"\n#include "startup/Net.h"\n',
        "src/startup/Net.h": '// Net\n#include "home/Page.h"\n',
        "src/scenes/Scenes.h": '// Scenes\n#include "engine/Engine.h"\n#include "game/Dice.h"\n',
        "server/core/clock.h": "#pragma once\n",
    }
    links = "lib_home: lib_game;lib_engine;CURL\nlib_scenes: lib_home;lib_game;lib_startup;lib_engine\n"
    expected = ["src/game/Dice.h:3: game may not include the host's engine/Engine.h",
                "src/game/Dice.h:4: game -> home is not allowed (home/Page.h)",
                "src/platform/Answer.h:2: platform -> engine is not allowed (engine/Task.h)",
                "src/startup/Net.h:2: startup -> home is not allowed",
                "server/core/clock.h:1: a header opens with a comment",
                "lib_home does not link lib_startup (home -> startup)",
                "table: cycle a -> b -> a"]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(root, "links.txt"), "w", encoding="utf-8") as f:
            f.write(links)
        layers = load_layers(root)
        errors = check_table(layers) + check_includes(layers, root) + check_file_comments(root)
        errors += check_links(layers, os.path.join(root, "links.txt"))
    errors += cycles({"a": ["b"], "b": ["a"]}, "layer")
    if len(errors) != len(expected) or not all(e.startswith(x) for e, x in zip(errors, expected)):
        print("self-test: expected errors starting", expected, "got", errors)
        return 1
    print("self-test: the table is read; the wrong includes and link, the header without its "
          "comment and the cycle are found")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) == 3 and argv[2] == "--targets":
        print(";".join(target for target, _, _ in load_layers(argv[1]).values()))
        return 0
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--links"):
        print("\n".join(l for l in __doc__.splitlines() if "check-layers.py " in l), file=sys.stderr)
        return 2
    root = argv[1]
    layers = load_layers(root)
    errors = check_table(layers) + check_includes(layers, root) + check_file_comments(root)
    if len(argv) == 4:
        errors += check_links(layers, argv[3])
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} fault(s); the allowed arrows are the table in {TABLE_DOC}")
        return 1
    print("layers: every include and link follows the table; every header has its file comment")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
