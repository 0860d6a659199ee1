# Sourced by scripts/windows-check and scripts/screenshot. make_wine_prefix FOLDER: a private Wine (never
# cached: made in 10-30 s, 700 MB) in FOLDER, exported as WINEPREFIX, quiet, without .NET and Gecko, whose HID
# bus serves hidraw nodes (there velt4on-sim puts the emulated controller) instead of handing them to SDL.
make_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "Enable SDL" /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}
