# The stand-in game and the two sample packages, shared by scripts/run and scripts/test.
# Sourced with these set: veltro (the command that makes the tables), program (a program folder
# holding Foundation), game and packages (the folders to make).

# Lines of a text file end with CR LF, as the game's scripts and the packages expect.
crlf() { sed 's/$/\r/'; }

# `veltro tgl` makes and shows the string tables; without it the stand-in has none.
commands=$("$veltro" --help)
have_command() { grep -q "^  $1 " <<<"$commands"; }
have_tgl() { have_command tgl; }

# tgl_table OUT ENTRY...: a TGL string table; each ENTRY is "Name=Text" (no quotes or
# backslashes, which JSON would have to escape).
tgl_table() {
  local out=$1; shift
  have_tgl || return 0
  local json; json=$(mktemp)
  local entry separator=
  {
    printf '{"entries":['
    for entry in "$@"; do
      printf '%s{"name":"%s","text":"%s","sound":""}' "$separator" "${entry%%=*}" "${entry#*=}"
      separator=,
    done
    printf ']}\n'
  } >"$json"
  "$veltro" tgl build "$json" "$out" --overwrite >/dev/null
  rm -f "$json"
}

# package OUT HEADER TARGET=FILE...: a .Veltro package of the given files.
package() {
  local out=$1 header=$2; shift 2
  local pair
  {
    printf '%s\r\n\r\n' "$header"
    for pair in "$@"; do printf '%s\r\n' "${pair%%=*}"; done
    printf ';\r\n'
    for pair in "$@"; do
      # A section ends with CR LF before its marker; the installer writes that line end back,
      # so a text file ending with CR LF comes out byte for byte.
      cat "${pair#*=}"
      [ "$(tail -c 2 "${pair#*=}" | od -An -tx1 | tr -d ' ')" = 0d0a ] || printf '\r\n'
      printf '===Next File===\r\n'
    done
  } >"$out"
}

make_stand_in() {
  rm -rf "$game" "$packages"
  mkdir -p "$game/data/TGL/QuickBattle" "$game/scripts/Custom" "$packages"
  : >"$game/stbc.exe"
  # The plugin framework as the program would install it, so the start does not ask for it.
  cp -r "$program/Foundation/scripts/." "$game/scripts/"

  tgl_table "$game/data/TGL/Ships.TGL" \
    "Galaxy=Galaxy" "Galaxy Description=Galaxy class explorer." \
    "Sovereign=Sovereign" "Sovereign Description=Sovereign class explorer." \
    "Akira=Akira" "Akira Description=Akira class heavy cruiser."
  tgl_table "$game/data/TGL/QuickBattle/QuickBattle.TGL" \
    "Galaxy=Galaxy" "Sovereign=Sovereign" "Akira=Akira"

  local work; work=$(mktemp -d)
  # A ship: its script, its Foundation plugin and its own string table.
  crlf >"$work/ship.py" <<'EOF'
# Stand-in ship script for the Veltro sample package.
def GetShipStats():
	return {"Name": "Veltro Scout", "HullHP": 4000, "MaxSpeed": 9.0}
EOF
  crlf >"$work/plugin.py" <<'EOF'
import Foundation
Foundation.ShipDef.VeltroScout = Foundation.ShipDef("VeltroScout", "Federation", {"name": "Veltro Scout"})
EOF
  local ship_table=
  have_tgl && ship_table=yes
  tgl_table "$work/ship.tgl" \
    "VeltroScout=Veltro Scout" \
    "VeltroScout Description=A small, fast scout built for the Veltro sample package." \
    "QBVeltroScout=Veltro Scout"
  package "$packages/Veltro Scout.Veltro" "Veltro Scout, a sample ship package" \
    '\scripts\ships\VeltroScout.py'="$work/ship.py" \
    '\scripts\Custom\Ships\VeltroScout.py'="$work/plugin.py" \
    ${ship_table:+'\ShipTGLs\VeltroScout.TGL'="$work/ship.tgl"}

  # A small add-on: one mutator and its read-me.
  crlf >"$work/mutator.py" <<'EOF'
# Stand-in mutator of the Veltro sample add-on.
import Foundation
mode = Foundation.MutatorDef("Veltro Starfield")
EOF
  crlf >"$work/readme.txt" <<'EOF'
Veltro Starfield, a sample add-on.
It installs one mutator script and this file.
EOF
  package "$packages/Veltro Starfield.Veltro" "Veltro Starfield, a sample add-on" \
    '\scripts\Custom\Autoload\VeltroStarfield.py'="$work/mutator.py" \
    '\Veltro Starfield ReadMe.txt'="$work/readme.txt"
  rm -rf "$work"
}

