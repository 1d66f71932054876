# Sourced by the scripts that install what they need. `install_missing WHO PACKAGE...` installs
# those of the Debian packages that are not installed yet, and is quiet when all of them are;
# WHO names the script in its messages. Without apt it lists the packages and fails.
package_installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" = installed ]
}
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
install_missing() {
    local who=$1 missing=() package
    shift
    if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
        echo "$who: this system has no apt; install these (or their equivalents) by hand:" >&2
        printf '  %s\n' "$@" >&2
        return 1
    fi
    for package in "$@"; do
        package_installed "$package" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "$who: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
