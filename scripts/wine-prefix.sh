# Sourced by scripts/windows-check and scripts/screenshot.
# make_wine_prefix FOLDER: a private Wine (never cached: made in 10-30 s, 700 MB) in FOLDER, exported as
# WINEPREFIX, quiet, without .NET and Gecko, whose HID bus serves hidraw nodes (there velt4on-sim puts the
# emulated controller) instead of handing them to SDL.
make_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "Enable SDL" /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}

# start_wine: a fresh Wine server with its background processes, started before anything whose output is read
# (started by ctest, they would inherit its output pipe and hold it open). Their output goes nowhere.
start_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true  # fails when a server is already there, which serves as well
  local attempt
  for attempt in 1 2 3; do
    wine cmd.exe /c exit >/dev/null 2>&1 && return 0
    sleep 1
  done
  echo "start_wine: Wine does not start a program in $WINEPREFIX" >&2
  return 1
}
