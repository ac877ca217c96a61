# Sourced: drives the window's open dialog with xdotool on the X display in DISPLAY, as a
# person would. Used by the tests and scripts that run the real program, Qt or Win32.

# The program's window, once it is shown: its id.
main_window() {  # [SECONDS]
  timeout "${1:-30}" xdotool search --sync --onlyvisible --name '^Vostrel for S-12 v1\.01$' |
    head -1
}

# choose_files WINDOW FOLDER NAMES: Return on the window, whose focus is on «Выбрать»; in
# the open dialog FOLDER typed and Return, then NAMES and Return. With FOLDER empty, NAMES
# is one full path. The dialog is called «Открыть» in Russian and "Open" under Wine in
# English; its id is left in dialog.
choose_files() {
  local window=$1 folder=$2 names=$3 _
  xdotool windowfocus --sync "$window"
  xdotool key Return
  dialog=
  for _ in $(seq 150); do
    dialog=$(xdotool search --onlyvisible --name '^(Открыть|Open)$' 2>/dev/null | head -1 || true)
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "$dialog" ] || { echo "choose_files: the open dialog did not show" >&2; return 1; }
  timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 1  # the dialog lists its first folder
  if [ -n "$folder" ]; then
    xdotool type --delay 30 "$folder"
    xdotool key Return
    sleep 1  # the dialog goes to the folder and lists it
  fi
  xdotool type --delay 30 "$names"
  xdotool key Return
}
