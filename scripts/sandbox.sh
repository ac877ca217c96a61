# Sourced by test.sh and the scripts: a private temporary folder for all that a run would
# otherwise leave behind (Qt's settings, runtime sockets, temporary files, a Wine prefix
# and Wine's socket folder), removed on every exit, an interrupted or failed one too.
# A script registers more to do at exit with at_exit. A script started by another that
# has its sandbox takes that one, Wine prefix included, booted once for all; the first
# removes it.

if [ -n "${VOSTREL_SANDBOX:-}" ] && [ -d "$VOSTREL_SANDBOX" ]; then
  sandbox=$VOSTREL_SANDBOX
  sandbox_owner=
else
  sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vostrel-run.XXXXXX")
  sandbox_owner=1
  export VOSTREL_SANDBOX=$sandbox
fi
export XDG_CONFIG_HOME=$sandbox/config XDG_CACHE_HOME=$sandbox/cache
export XDG_DATA_HOME=$sandbox/data XDG_RUNTIME_DIR=$sandbox/runtime
# A script that runs beside another may be given a Wine prefix of its own.
export WINEPREFIX=${VOSTREL_WINEPREFIX:-$sandbox/wine} WINEDEBUG=-all
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$WINEPREFIX"
chmod 700 "$XDG_RUNTIME_DIR"
# Where Wine keeps the server's socket for a prefix when not inside the prefix.
wine_socket_dir_of() { echo "/tmp/.wine-$(id -u)/$(printf 'server-%x-%x' $(stat -c '%d %i' "$1"))"; }
wine_socket_dir=$(wine_socket_dir_of "$WINEPREFIX")

# The tests' own temporary files go there too, so that a crash leaves none in /tmp.
# Open to all as /tmp is, since some tests look at their files as another user.
export TMPDIR=$sandbox/tmp
mkdir -p "$TMPDIR"
chmod 755 "$sandbox"
chmod 1777 "$TMPDIR"

sandbox_exits=()
at_exit() { sandbox_exits+=("$1"); }

sandbox_cleanup() {
  local i
  for ((i = ${#sandbox_exits[@]} - 1; i >= 0; i--)); do eval "${sandbox_exits[i]}" || true; done
  if command -v wineserver >/dev/null; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -z "$sandbox_owner" ]; then
    [ "$WINEPREFIX" = "$sandbox/wine" ] || rm -rf "$wine_socket_dir"
    return 0
  fi
  rm -rf "$sandbox" "$wine_socket_dir"
  rmdir "$(dirname "$wine_socket_dir")" 2>/dev/null || true
}
trap sandbox_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
