#!/bin/sh
# kelvane-sort --check over a folder of real-looking project and package files (licence headers,
# libraries, a COM server's exports, conditional groups, a console program without project
# units, packages with their directives and requires clauses, an old copy in a folder starting
# with ".") reports exactly the files that are out of order, as the folder walk names them.
#   check_real_files.sh KELVANE_SORT DATA_DIR
set -u
cd "$2" || exit 2
out=$("$1" --check . 2>/dev/null)
code=$?
expected="./Packages/Unsorted.DPK: would be rewritten
./Unsorted.dpr: would be rewritten"
if [ "$code" -ne 1 ] || [ "$out" != "$expected" ]; then
    echo "expected exit 1 naming only ./Packages/Unsorted.DPK and ./Unsorted.dpr; got exit $code:" >&2
    echo "$out" >&2
    exit 1
fi
