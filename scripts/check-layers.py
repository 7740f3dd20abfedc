#!/usr/bin/env python3
"""Holds every #include under src/ and server/ to the table of layers below, and every header
there to opening with its file comment.

  check-layers.py ROOT [--links FILE]   exit 1 and one line a fault (file:line)
  check-layers.py --self-test           the checker itself on a small made-up tree
  check-layers.py --targets             the layers' CMake targets, for tests/CMakeLists.txt

A layer may include its own headers and those of the layers it lists, nothing else. The CMake
library of each layer links exactly those layers; with --links (written by tests/CMakeLists.txt)
the link lists are held to the same table. Within the controllers layer each folder may include
only the folders it lists in CONTROLLER_FOLDERS. docs/architecture.md draws it.
"""

import os
import re
import sys
import tempfile

# The controllers' folders: folder -> the other folders of the layer it may include. The dice
# controller's folder is the hub: it includes no feature and reaches them through interfaces they
# implement (shared/DiceHub.h, game/PendingVideoFlags.h); the side features include it and startup.
FEATURE_USES = ["src/game", "src/startup"]
CONTROLLER_FOLDERS = {
    "src/game": [],
    "src/startup": [],
    "src/accounts": FEATURE_USES,
    "src/home": FEATURE_USES,
    "src/rewards": FEATURE_USES,
    "src/payout": FEATURE_USES,
}
CONTROLLERS = list(CONTROLLER_FOLDERS)

# layer: (CMake target, folders, layers it may include)
LAYERS = {
    "platform": ("hilo_platform", ["src/platform"], []),
    "engine": ("hilo_engine", ["src/engine"], ["platform"]),
    "shared": ("hilo_shared", ["src/shared"], ["engine", "platform"]),
    "controllers": ("hilo_controllers", CONTROLLERS, ["shared", "engine", "platform"]),
    "scenes": ("hilo_scenes", ["src/scenes"], ["controllers", "shared", "engine", "platform"]),
    "services": ("hilo_services", ["src/services"], ["platform"]),
    "sim": ("hilo_simlib", ["src/sim"],
            ["scenes", "controllers", "shared", "engine", "platform", "services",
             "server domain", "server storage", "server core"]),
    "app": ("hilo_applib", ["src/app"], ["scenes", "shared", "engine", "platform", "services"]),
    "web": ("hilo_web", ["src/web"],
            ["app", "scenes", "shared", "engine", "platform", "services"]),
    "server core": ("hilo_server_core", ["server/core"], []),
    "server storage": ("hilo_server_storage", ["server/storage"], ["server core"]),
    "server domain": ("hilo_backend", ["server/domain"], ["server storage", "server core"]),
    "server api": ("hilo_server_api", ["server/api"],
                   ["server domain", "server storage", "server core"]),
    "server net": ("hilo_server_net", ["server/net"], ["server api", "server core"]),
    "server app": ("hilo-server", ["server/app"],
                   ["server net", "server api", "server domain", "server storage", "server core"]),
}

# The host's side of the engine: only these layers include it; controllers see engine/Runtime.h.
HOST_HEADERS = {"src/engine/Engine.h": ["engine", "scenes", "sim", "app", "web"]}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def layer_of(rel):
    """The layer of a path relative to the root, None when it is in none."""
    for name, (_, folders, _) in LAYERS.items():
        if any(rel.startswith(f + "/") for f in folders):
            return name
    return None


def folder_of(rel):
    """The controllers' folder of a path, None outside them."""
    return next((f for f in CONTROLLERS if rel.startswith(f + "/")), None)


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


def check_table():
    """The tables themselves: known layers and folders only, and no cycle."""
    layers = {name: uses for name, (_, _, uses) in LAYERS.items()}
    return cycles(layers, "layer") + cycles(CONTROLLER_FOLDERS, "folder")


def check_includes(root):
    errors = []
    for rel in our_files(root, SOURCES):
        here = layer_of(rel)
        if here is None:
            errors.append(f"{rel}: in no layer (add its folder to scripts/check-layers.py)")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(1), m.group(2))
                there = layer_of(target) if target else None
                if target in HOST_HEADERS and here not in HOST_HEADERS[target]:
                    errors.append(f"{rel}:{number}: {here} may not include the host's "
                                  f"{m.group(2)}; it sees engine/Runtime.h")
                    continue
                if there == here == "controllers":
                    mine, theirs = folder_of(rel), folder_of(target)
                    if theirs not in [mine] + CONTROLLER_FOLDERS[mine]:
                        allowed = ", ".join(CONTROLLER_FOLDERS[mine]) or "no other folder"
                        errors.append(f"{rel}:{number}: {mine} -> {theirs} is not allowed "
                                      f"({m.group(2)}); {mine} may include {allowed}")
                    continue
                if there is None or there == here or there in LAYERS[here][2]:
                    continue
                allowed = ", ".join(LAYERS[here][2]) or "nothing outside itself"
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


def check_links(path):
    """Each layer's CMake library links exactly the libraries of the layers it may include."""
    errors = []
    by_target = {target: name for name, (target, _, _) in LAYERS.items()}
    with open(path, encoding="utf-8") as f:
        for line in f:
            target, _, links = line.strip().partition(":")
            if target not in by_target:
                continue
            name = by_target[target]
            linked = {by_target[t] for t in links.strip().split(";") if t in by_target}
            wanted = set(LAYERS[name][2])
            for extra in sorted(linked - wanted):
                errors.append(f"{target} links {LAYERS[extra][0]}: {name} -> {extra} is not allowed")
            for missing in sorted(wanted - linked):
                errors.append(f"{target} does not link {LAYERS[missing][0]} ({name} -> {missing})")
    return errors


def self_test():
    """A made-up tree with allowed and wrong includes must give exactly the wrong ones."""
    files = {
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
    expected = ["src/game/Dice.h:3: controllers may not include the host's engine/Engine.h",
                "src/game/Dice.h:4: src/game -> src/home is not allowed (home/Page.h)",
                "src/platform/Answer.h:2: platform -> engine is not allowed (engine/Task.h)",
                "src/startup/Net.h:2: src/startup -> src/home is not allowed",
                "server/core/clock.h:1: a header opens with a comment",
                "table: cycle a -> b -> a"]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        errors = check_includes(root) + check_file_comments(root)
    errors += cycles({"a": ["b"], "b": ["a"]}, "folder")
    if len(errors) != len(expected) or not all(e.startswith(x) for e, x in zip(errors, expected)):
        print("self-test: expected errors starting", expected, "got", errors)
        return 1
    print("self-test: the wrong includes, the header without its comment and the cycle are found")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if argv[1:] == ["--targets"]:
        print(";".join(target for target, _, _ in LAYERS.values()))
        return 0
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--links"):
        print("\n".join(l for l in __doc__.splitlines() if "check-layers.py " in l), file=sys.stderr)
        return 2
    root = argv[1]
    errors = check_table() + check_includes(root) + check_file_comments(root)
    if len(argv) == 4:
        errors += check_links(argv[3])
    for e in errors:
        print(e)
    if errors:
        print(f"{len(errors)} fault(s); the allowed arrows are in scripts/check-layers.py "
              "and docs/architecture.md")
        return 1
    print("layers: every include and link follows the table; every header has its file comment")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
