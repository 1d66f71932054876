#!/bin/sh
# kelvane-sort --check over a folder of real-looking project files (licence headers, libraries,
# a COM server's exports, conditional groups, a console program without project units) reports
# exactly the one file that is out of order.
#   check_real_files.sh KELVANE_SORT DATA_DIR
set -u
cd "$2" || exit 2
out=$("$1" --check ./*.dpr 2>/dev/null)
code=$?
if [ "$code" -ne 1 ] || [ "$out" != "./Unsorted.dpr: would be rewritten" ]; then
    echo "expected exit 1 naming only ./Unsorted.dpr; got exit $code:" >&2
    echo "$out" >&2
    exit 1
fi
