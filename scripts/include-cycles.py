#!/usr/bin/env python3
"""Lists the circles of includes among the project's own sources.

A module is a header together with the sources that implement it: the .cpp
of the same name, or, for a .cpp with no header of its own name, the header
whose name its own starts with (line_fd.cpp, line_fd_output.cpp and
line_fd_probe.cpp are the module line_fd). Module A depends on module B
when a file of A has `#include "B's header"`. Every group of modules that reach one another
(a strongly connected component) is printed with one circle through it,
edge by edge, naming the file and the header that make each step.
Exits 1 when there is a circle, 0 when there is none.
"""

import re
import sys
from pathlib import Path

ROOTS = ["common", "console", "lines", "pc", "doorkit", "speedprobe", "annexer", "tools",
         "attach"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def project_files(top):
    files = []
    for root in ROOTS:
        base = top / root
        if base.is_dir():
            files += [p for p in base.rglob("*") if p.suffix in (".h", ".cpp")]
    return sorted(p.relative_to(top).as_posix() for p in files)


def includes(top, path):
    return [inc for inc in INCLUDE.findall((top / path).read_text(errors="replace"))
            if (top / inc).is_file()]


def module_of(path, headers):
    stem = path.rsplit(".", 1)[0]
    if path.endswith(".h") or stem + ".h" in headers:
        return stem
    # line_fd_output.cpp is part of line_fd.h: the longest header name of the
    # same folder that the file's name starts with, followed by "_".
    folder, name = stem.rsplit("/", 1)
    parts = name.split("_")
    for n in range(len(parts) - 1, 0, -1):
        candidate = folder + "/" + "_".join(parts[:n])
        if candidate + ".h" in headers:
            return candidate
    return stem


def components(nodes, edges):
    """Tarjan's strongly connected components, iteratively."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    result.append(sorted(group))
    return result


def circle_through(group, edges):
    """A shortest circle from the group's first module back to it."""
    members = set(group)
    start = group[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges.get(node, {})):
            if child not in members:
                continue
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child not in previous:
                previous[child] = node
                queue.append(child)
    return [start]


def main():
    top = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    files = project_files(top)
    headers = {f for f in files if f.endswith(".h")}
    file_incs = {f: includes(top, f) for f in files}
    module = {f: module_of(f, headers) for f in files}
    edges = {}  # module -> {module: "file includes header"}
    for f, incs in file_incs.items():
        for inc in incs:
            a, b = module[f], module.get(inc, inc.rsplit(".", 1)[0])
            if a != b:
                edges.setdefault(a, {}).setdefault(b, f"{f} includes {inc}")
    nodes = sorted(set(module.values()))
    groups = components(nodes, edges)
    for group in groups:
        print("circle among: " + " ".join(group))
        path = circle_through(group, edges)
        for a, b in zip(path, path[1:]):
            print(f"  {a} -> {b}: {edges[a][b]}")
    print(f"{len(groups)} include circle(s)")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
