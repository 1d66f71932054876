#!/usr/bin/env python3
"""Holds scripts/check-docs to what it must find: a scratch tree whose pages are sound passes,
and each kind of fault, put into it alone, fails the check and is named with its line.

Usage: check_docs_test.py CHECK_DOCS
"""

import os
import subprocess
import sys
import tempfile

MAKEFILE = """BUILD ?= build
.PHONY: all run test
all: build
$(BUILD)/cmake-flags: FORCE
run: build
\t@scripts/run-app $(BUILD)
test test-window: build
"""

README = """# Tool

![A picture](docs/shot.png) and [the manual](docs/page.md), [a part of it](docs/page.md#a-heading-with-code),
[the folder](docs/), [the top](#tool) and [a site](https://example.com/x.md).
Code is not read for links: `[x](nowhere.md)`. Run `make test`, or
`make CMAKE_FLAGS='-DA=1 -DB=2' -j 2 test-window`; `cmake --build build` and
`scripts/make-icon` name no target.

```sh
make run    # builds, then make nothing-here in a comment
```
"""

PAGE = """# Page

## A heading, with `code`

Back to the [README](../README.md#tool).
"""

# Each fault: the file it goes into, the text added, and what the check must say.
FAULTS = {
    "missing_file": ("README.md", "[gone](docs/gone.md)\n",
                     "README.md:12: broken link 'docs/gone.md': no such file"),
    "missing_file_wrapped": ("README.md", "[a link\nwrapped](docs/gone.md)\n",
                             "README.md:13: broken link 'docs/gone.md': no such file"),
    "missing_anchor": ("docs/page.md", "[there](../README.md#no-such-heading)\n",
                       "docs/page.md:6: broken link '../README.md#no-such-heading': no heading"),
    "missing_image": ("README.md", "![shot](docs/other.png)\n",
                      "README.md:12: broken link 'docs/other.png': no such file"),
    "unknown_target_inline": ("docs/page.md", "Then `make tset`.\n",
                              "docs/page.md:6: no make target 'tset' in the Makefile"),
    "unknown_target_block": ("README.md", "```sh\nmake run bench\n```\n",
                             "README.md:13: no make target 'bench' in the Makefile"),
}


def write(root, name, text, mode="w"):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, encoding="utf-8") as out:
        out.write(text)


def sound_tree(root):
    write(root, "Makefile", MAKEFILE)
    write(root, "README.md", README)
    write(root, "docs/page.md", PAGE)
    write(root, "docs/shot.png", "")


def check(program, root):
    run = subprocess.run([program, root], capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        sound_tree(root)
        status, output = check(program, root)
        if status != 0:
            failures.append("a sound tree fails (%d):\n%s" % (status, output))
    for name, (page, text, expected) in FAULTS.items():
        with tempfile.TemporaryDirectory() as root:
            sound_tree(root)
            write(root, page, text, mode="a")
            status, output = check(program, root)
            if status != 1 or expected not in output:
                failures.append("%s: exit status %d, expected 1 and %r in:\n%s"
                                % (name, status, expected, output))
    for failure in failures:
        print("FAILED: " + failure)
    print("%d of %d cases passed" % (len(FAULTS) + 1 - len(failures), len(FAULTS) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
