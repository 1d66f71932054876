#!/usr/bin/env python3
"""Holds kelvane-sort's SARIF logs to the SARIF 2.1.0 schema.

Usage: check_sarif_schema.py PROGRAM SCHEMA

Runs PROGRAM (kelvane-sort) with --format=sarif in a scratch tree that gives every kind of
finding, under names that need percent-encoding, from standard input, and with errors and notes,
and validates each log against SCHEMA and the exit status its invocation tells. The schema is the one the npm package @microsoft/sarif-multitool-linux
(5.7.0) ships as sarif-2.1.0.json; that package's own `validate` command passes logs that break
the schema (a level of "bogus", a startLine of 0), so the schema is applied here with
jsonschema (Debian: python3-jsonschema).
"""

import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    # Debian's python3-jsonschema serves the system's own Python; a python3 that comes first on
    # PATH from a version manager may lack it.
    SYSTEM_PYTHON = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and os.path.exists(
        SYSTEM_PYTHON
    ):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, *sys.argv])
    raise

DPROJ = """<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup><MainSource>App 100% ü.dpr</MainSource></PropertyGroup>
  <ItemGroup>
    <DelphiCompile Include="$(MainSource)"><MainSource>MainSource</MainSource></DelphiCompile>
    <DCCReference Include="Main.pas"/>
    <DCCReference Include="Extra.pas"/>
  </ItemGroup>
</Project>
"""

# Every kind of lint finding: a missing file, a letter case, a unit on either side only.
PROJECT = (
    "program App;\r\n\r\nuses\r\n"
    "  Main in 'Main.pas',\r\n"
    "  Gone in 'Gone, 50%: a.pas',\r\n"
    "  Other in 'OTHER.pas';\r\n\r\nbegin\r\nend.\r\n"
)
SORTED = ("program A;\r\nuses\r\n  A in 'A.pas';\r\n{ Total: 1 customer modules, 0 base modules }\r\n"
          "begin\r\nend.\r\n")
# Out of order: --check finds it.
UNSORTED = "program B;\r\nuses\r\n  Z in 'Z.pas',\r\n  A in 'A.pas';\r\nbegin\r\nend.\r\n"


def put(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def sarif_of(program, args, cwd, expected_code, stdin=""):
    done = subprocess.run([program, *args], cwd=cwd, input=stdin.encode(), capture_output=True,
                          check=False)
    if done.returncode != expected_code:
        sys.exit(f"{args}: exit status {done.returncode}, expected {expected_code}\n"
                 f"{done.stderr.decode(errors='replace')}")
    return json.loads(done.stdout)


def main():
    program, schema_file = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.validators.validator_for(schema)(schema)
    failed = False
    with tempfile.TemporaryDirectory() as root:
        put(root, "src/App 100% ü.dpr", PROJECT)
        put(root, "src/App 100% ü.dproj", DPROJ)
        put(root, "src/Main.pas", "unit Main;\r\n")
        put(root, "src/Other.pas", "unit Other;\r\n")
        put(root, "sorting/B.dpr", UNSORTED)
        put(root, "sorted/A.dpr", SORTED)
        runs = {
            "lint": (["--lint=case", "--format=sarif", "src"], 1, "", 5),
            "check": (["--check", "--format=sarif", "sorting", "sorted"], 1, "", 1),
            "nothing": (["--check", "--format=sarif", "sorted"], 0, "", 0),
            "stdin": (["--lint", "--format=sarif"], 1, PROJECT, 3),
            # Errors and notes, with and without a file, in the invocation's notifications.
            "failed": (["--lint", "--verbose", "--format=sarif", "src", "missing.dpr", ""], 2,
                       "", 4),
        }
        for name, (args, code, stdin, results) in runs.items():
            log = sarif_of(program, args, root, code, stdin)
            errors = sorted(validator.iter_errors(log), key=lambda e: list(e.absolute_path))
            for error in errors:
                print(f"{name}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
            found = len(log["runs"][0]["results"])
            if found != results:
                print(f"{name}: {found} results, expected {results}")
            invocation = log["runs"][0]["invocations"][0]
            told = (invocation["exitCode"], invocation["executionSuccessful"])
            if told != (code, code != 2):
                print(f"{name}: the log tells exit status {told[0]} and success {told[1]}")
            failed = failed or bool(errors) or found != results or told != (code, code != 2)
            print(f"{name}: {found} results, {len(errors)} schema errors")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
