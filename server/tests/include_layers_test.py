#!/usr/bin/env python3
"""Fails when a source file of the server includes a header from a folder above its own.

The folders of server/ are layered; a folder may include from its own folder and the ones
below it, never from one above or beside it:

    base <- hand <- store <- stats <- {live, ai} <- coach <- api

(live and ai stand side by side: neither includes the other.) Headers are included by their
path from server/ ("stats/stats.h"); a project include without a folder is reported too,
since it would hide where the header lives.

usage: include_layers_test.py SOURCE_ROOT      checks SOURCE_ROOT/server
       include_layers_test.py --self-test       checks that a planted upward include is caught
"""
import os
import re
import sys
import tempfile

RANK = {"base": 0, "hand": 1, "store": 2, "stats": 3, "live": 4, "ai": 4, "coach": 5, "api": 6}
ORDER = "base <- hand <- store <- stats <- {live, ai} <- coach <- api"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def violations(server_dir):
    """Yields one message per offending include line: "path:line: why"."""
    for folder in sorted(RANK):
        top = os.path.join(server_dir, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, _, names in os.walk(top):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                shown = os.path.relpath(path, os.path.dirname(server_dir))
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if "/" not in target:
                            yield (f"{shown}:{number}: #include \"{target}\" names no folder; "
                                   f"include it by its path from server/")
                            continue
                        other = target.split("/", 1)[0]
                        if other not in RANK:
                            yield (f"{shown}:{number}: {folder}/ includes \"{target}\" from "
                                   f"outside the engine's folders")
                        elif other != folder and RANK[other] >= RANK[folder]:
                            yield (f"{shown}:{number}: {folder}/ may not include \"{target}\": "
                                   f"{other}/ is not below {folder}/ in {ORDER}")


def check(server_dir):
    found = list(violations(server_dir))
    for v in found:
        print(v)
    return found


def self_test():
    """A planted tree: one allowed include, one upward, one sideways, one without a folder."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "server/stats/stats.h": '#include "hand/model.h"\n',
            "server/hand/parser.cpp": '// parser\n#include "hand/model.h"\n#include "stats/stats.h"\n',
            "server/live/watcher.cpp": '#include "ai/llm.h"\n',
            "server/coach/tilt.cpp": '#include "tilt.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        found = list(violations(os.path.join(root, "server")))
    want = ["server/coach/tilt.cpp:1:", "server/hand/parser.cpp:3:", "server/live/watcher.cpp:1:"]
    got = [v.split(" ", 1)[0] for v in found]
    if got != want:
        print(f"self-test: expected {want}, got {found}")
        return False
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if sys.argv[1] == "--self-test":
        return 0 if self_test() else 1
    if not self_test():
        return 1
    server_dir = os.path.join(sys.argv[1], "server")
    if not os.path.isdir(server_dir):
        print(f"no folder {server_dir}")
        return 2
    found = check(server_dir)
    if found:
        print(f"{len(found)} include(s) run against the layering {ORDER}")
        return 1
    print(f"includes follow {ORDER}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
