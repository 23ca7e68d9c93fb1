#!/usr/bin/env python3
"""Writes every screen's node graph from the screen modules in tools/uigen/screens/.

    python3 tools/uigen/uigen.py Resources

Each module lists GRAPHS = {"scene/Name.ccbi": function}; the function returns
the graph (a dictionary built with uikit). Modules are read in name order and a
file may be claimed by one module only. Output is deterministic: the same
sources give byte-identical files. See docs/ui-kit.md.
"""
import runpy
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, HERE)

import uikit  # noqa: E402


def load_screens():
    folder = os.path.join(HERE, "screens")
    graphs = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".py") or file.startswith("_"):
            continue
        # Each module runs as a script of its own; its GRAPHS names what it writes.
        names = runpy.run_path(os.path.join(folder, file), run_name="screens." + file[:-3])
        for path, make in names.get("GRAPHS", {}).items():
            if path in graphs:
                raise uikit.KitError("%s: '%s' is already written by %s" %
                                     (file, path, graphs[path][0]))
            graphs[path] = (file, make)
    return graphs


def main():
    if len(sys.argv) != 2:
        print("usage: uigen.py <resource folder>", file=sys.stderr)
        return 2
    root = sys.argv[1]
    try:
        graphs = load_screens()
        for path in sorted(graphs):
            module, make = graphs[path]
            text = uikit.dumps(make())
            out = os.path.join(root, path)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with open(out, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            print("uigen: %s (%s)" % (path, module))
    except uikit.KitError as e:
        print("uigen: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
