#!/usr/bin/env bash
# The Windows build's tests under Wine, headless, in a fresh Wine prefix that is removed again:
# the type library against the identity tables, machine and per-user registration and their
# removal, the script clients run by Wine's cscript, the compiled C++ client, and event handlers
# in VBScript and JScript run by our script host, and a script client run against the stand-in
# host, whose result equals the Linux command line's. Every wine call is bounded by a timeout
# (a crash starts the debugger, which prints a backtrace and ends the process).
#
# Usage: test-windows.sh BUILD-DIR KORVELIN
#   KORVELIN is the Linux command line, whose run of the bundled example the run through COM
#   against the stand-in host must equal.
set -euo pipefail

usage="usage: test-windows.sh BUILD-DIR KORVELIN"
build=$(cd "${1:?$usage}" && pwd)
korvelin=$(realpath "${2:?$usage}")
here=$(cd "$(dirname "$0")/.." && pwd)
examples="$here/../examples"
# shellcheck source=standin-host.sh
source "$here/scripts/standin-host.sh"

prefix=
export WINEARCH=win64 WINEDEBUG=-all DISPLAY=
# Keeps wineboot from looking for Mono and Gecko, which the prefix does not need.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Ends the prefix's wineserver and removes the prefix.
drop_prefix() {
  if [ -z "$prefix" ]; then return 0; fi
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix" "$prefix.log"
  prefix=
}
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; fi
  drop_prefix
}
trap cleanup EXIT

failures=0
pass() { echo "ok   $1"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# Runs a wine command bounded by a timeout, its output kept for the caller.
w() {
  local seconds=$1
  shift
  timeout "$seconds" wine "$@" 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# A program or script that ends with "N passed, N failed": it passes with 0 failed.
expect_summary() {
  local name=$1 output=$2
  printf '%s\n' "$output" | grep -v '^ok' | sed 's/^/     /'
  if printf '%s\n' "$output" | grep -Eq '^[1-9][0-9]* passed, 0 failed$'; then
    pass "$name"
  else
    fail "$name"
  fi
}

reg_has() { w 20 reg query "$1" >/dev/null 2>&1; }

# Makes a fresh prefix. Now and then Wine's first start in a new prefix fails to load its own
# system libraries (wineboot ends with 53, "could not load kernel32.dll") although nothing is
# wrong with the build; a new prefix is tried then, three times at most, and each failed
# attempt's output is shown.
make_prefix() {
  local attempt rc
  for attempt in 1 2 3; do
    prefix=$(mktemp -d -t korvelin-wine.XXXXXX)
    export WINEPREFIX="$prefix"
    rc=0
    timeout 120 wineboot -i >"$prefix.log" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ]; then timeout 60 wineserver -w || rc=$?; fi
    if [ "$rc" -eq 0 ]; then
      rm -f "$prefix.log"
      return 0
    fi
    echo "     wineboot failed with exit code $rc (attempt $attempt of 3):"
    tail -n 20 "$prefix.log" | tr -d '\r' | sed 's/^/     /'
    drop_prefix
  done
  return 1
}

echo "== Wine prefix"
if ! make_prefix; then
  echo "FAIL no Wine prefix could be made"
  exit 1
fi

dll="$build/Korvelin.dll"
winpath() { w 20 winepath -w "$1"; }
if ! dll_w=$(winpath "$dll"); then
  echo "FAIL winepath cannot name $dll"
  exit 1
fi

echo "== type library"
expect_summary "type library against the identity tables" \
  "$(w 30 "$build/windows/korvelin_identity_test.exe" "$dll_w" || true)"

echo "== registration"
picker_clsid='{29202980-2DA2-4C7B-A445-264FB11FBFE9}'
if w 30 regsvr32 /s "$dll_w" >/dev/null; then pass "regsvr32 registers"; else fail "regsvr32 registers"; fi
if w 20 reg query "HKCR\\CLSID\\$picker_clsid\\InprocServer32" /v ThreadingModel |
  grep -q Apartment; then
  pass "Picker is apartment-threaded"
else
  fail "Picker is apartment-threaded"
fi
if reg_has 'HKCR\Korvelin.PickConfig\CLSID' && reg_has 'HKCR\TypeLib\{344D9F34-DAA6-4414-AF69-1B4741AA9FE4}\23.0\409\win64'; then
  pass "ProgIDs and type library registered"
else
  fail "ProgIDs and type library registered"
fi

echo "== script clients"
for script in "$here"/tests/*.vbs; do
  expect_summary "$(basename "$script")" "$(w 60 cscript //nologo "$(winpath "$script")" || true)"
done

echo "== compiled client"
expect_summary "C++ client without a host: connection point, COM errors, attach failure" \
  "$(w 60 "$build/windows/korvelin_event_client.exe" failures || true)"

echo "== script host"
for script in "$here"/tests/script_host/no_host.*; do
  expect_summary "script host: $(basename "$script")" \
    "$(w 60 "$build/windows/korvelin_script_host.exe" "$(winpath "$script")" || true)"
done

echo "== stand-in host"
host="$build/korvelin-host.exe"
standin_clsid='{14BC2D83-8189-4DCE-8FF5-08C0C4965089}'
# A ProgID that names another class (the CAD program's own) is not taken over.
w 20 reg add 'HKCR\AutoCAD.Application\CLSID' /ve /d '{00000000-0000-0000-0000-000000000001}' /f \
  >/dev/null
if ! w 30 "$host" /register >/dev/null; then
  pass "/register leaves another program's AutoCAD.Application alone"
else
  fail "/register leaves another program's AutoCAD.Application alone"
fi
w 20 reg delete 'HKCR\AutoCAD.Application' /f >/dev/null
if w 30 "$host" /register >/dev/null && reg_has 'HKCR\AutoCAD.Application\CLSID' &&
  w 20 reg query "HKCR\\CLSID\\$standin_clsid\\LocalServer32" | grep -q 'korvelin-host.exe'; then
  pass "/register registers AutoCAD.Application for the stand-in host"
else
  fail "/register registers AutoCAD.Application for the stand-in host"
fi

# The same run of the bundled example by the command line on Linux and, through COM, by a script
# client against the running stand-in host, each on a copy of its own.
runs="$prefix/runs"
# The clients whose handlers see the events (the compiled one, and VBScript and JScript in the
# script host) hand a sign string back from every OnBeginSign; their run is compared with the
# command line's with the same --sign-string.
sign_string='Approver,C. Marsh,Approver,Approved by,C. Marsh'
event_clients=(cpp vbs js)
for name in linux windows linux-signed "${event_clients[@]}"; do
  mkdir -p "$runs/$name"
  cp "$examples/example.dxf" "$examples/signature.png" "$examples/PickConfig.xml" \
    "$examples/signs.xml" "$runs/$name/"
done
"$korvelin" run "$runs/linux/example.dxf" --config "$runs/linux/PickConfig.xml" --pick --sign \
  --split --signs "$runs/linux/signs.xml" --output "$runs/linux/result.xml" 2>/dev/null || true
"$korvelin" run "$runs/linux-signed/example.dxf" --config "$runs/linux-signed/PickConfig.xml" \
  --pick --sign --split --signs "$runs/linux-signed/signs.xml" --sign-string "$sign_string" \
  --events "$runs/linux-signed/events.txt" --output "$runs/linux-signed/result.xml" \
  2>/dev/null || true
if standin_start "$host" "$runs/host.log"; then
  pass "the stand-in host runs and is announced"
  run_w=$(winpath "$runs/windows")
  expect_summary "excute_example.vbs against the stand-in host" \
    "$(w 120 cscript //nologo "$(winpath "$here/tests/end_to_end/excute_example.vbs")" \
      "$run_w\\example.dxf" "$run_w\\PickConfig.xml" "$run_w\\signs.xml" "$run_w\\result.xml" ||
      true)"
  for client in "${event_clients[@]}"; do
    folder_w=$(winpath "$runs/$client")
    arguments=("$folder_w\\example.dxf" "$folder_w\\PickConfig.xml" "$folder_w\\signs.xml"
      "$sign_string" "$folder_w\\events.txt" "$folder_w\\result.xml")
    if [ "$client" = cpp ]; then
      expect_summary "C++ client: events with their arguments, the sign string, the XML boundary" \
        "$(w 120 "$build/windows/korvelin_event_client.exe" run "${arguments[@]}" || true)"
    else
      expect_summary "script host: events.$client" \
        "$(w 120 "$build/windows/korvelin_script_host.exe" \
          "$(winpath "$here/tests/script_host/events.$client")" "${arguments[@]}" || true)"
    fi
  done
  if standin_stop "$host" && grep -q '^korvelin-host: ended' "$runs/host.log"; then
    pass "the stand-in host ends on Quit"
  else
    fail "the stand-in host ends on Quit"
    echo "     its exit status: ${standin_status:-none, it was ended}; its output:"
    sed 's/^/     /' "$runs/host.log"
  fi
  for client in "${event_clients[@]}"; do
    if python3 "$here/tests/end_to_end/compare_events.py" "$runs/linux-signed/events.txt" \
      "$runs/$client/events.txt" | sed 's/^/     /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
      pass "$client: the same events as korvelin run on Linux"
    else
      fail "$client: the same events as korvelin run on Linux"
    fi
    if python3 "$here/tests/end_to_end/compare_runs.py" "$runs/linux-signed" "$runs/$client" \
      "$(winpath "$runs/$client")" | sed 's/^/     /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
      pass "$client: the same result document and saved drawing as korvelin run on Linux"
    else
      fail "$client: the same result document and saved drawing as korvelin run on Linux"
    fi
    # The handed-back entry's text sign, drawn in the large frame's Approver box.
    if tr -d '\r' <"$runs/$client/example.dxf" | grep -qx 'C. Marsh'; then
      pass "$client: the saved drawing carries the handed-back sign string"
    else
      fail "$client: the saved drawing carries the handed-back sign string"
    fi
  done
  if python3 "$here/tests/end_to_end/compare_runs.py" "$runs/linux" "$runs/windows" "$run_w" |
    sed 's/^/     /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    pass "the same result document and saved drawing as korvelin run on Linux"
  else
    fail "the same result document and saved drawing as korvelin run on Linux"
  fi
else
  fail "the stand-in host runs and is announced"
fi

if w 30 "$host" /unregister >/dev/null && ! reg_has 'HKCR\AutoCAD.Application' &&
  ! reg_has "HKCR\\CLSID\\$standin_clsid"; then
  pass "/unregister removes the stand-in host's keys"
else
  fail "/unregister removes the stand-in host's keys"
fi

echo "== unregistration"
if w 30 regsvr32 /s /u "$dll_w" >/dev/null; then pass "regsvr32 /u unregisters"; else fail "regsvr32 /u unregisters"; fi
if reg_has "HKCR\\CLSID\\$picker_clsid" || reg_has 'HKCR\Korvelin.Picker'; then
  fail "no class keys left"
else
  pass "no class keys left"
fi

echo "== per-user registration"
w 30 regsvr32 /s /n /i:user "$dll_w" >/dev/null || true
if reg_has 'HKCU\Software\Classes\Korvelin.Picker\CLSID' &&
  reg_has "HKCU\\Software\\Classes\\CLSID\\$picker_clsid\\InprocServer32" &&
  ! reg_has "HKLM\\Software\\Classes\\CLSID\\$picker_clsid"; then
  pass "regsvr32 /n /i:user registers for the user only"
else
  fail "regsvr32 /n /i:user registers for the user only"
fi
# Wine 8 does not merge HKCU\Software\Classes into HKCR, so objects registered this way are not
# created there; on Windows they are. The keys are checked instead.
if reg_has 'HKCU\Software\Classes\TypeLib\{344D9F34-DAA6-4414-AF69-1B4741AA9FE4}\23.0\409\win64' &&
  reg_has 'HKCU\Software\Classes\Interface\{A7C712DC-5E26-411F-86C3-80BCCB53F7BF}\TypeLib'; then
  pass "per-user type library and interface keys"
else
  fail "per-user type library and interface keys"
fi
w 30 regsvr32 /s /u /n /i:user "$dll_w" >/dev/null || true
if reg_has 'HKCU\Software\Classes\Korvelin.Picker'; then
  fail "regsvr32 /u /n /i:user unregisters"
else
  pass "regsvr32 /u /n /i:user unregisters"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures Windows test(s) failed"
  exit 1
fi
echo "All Windows tests passed"
