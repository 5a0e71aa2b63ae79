#!/usr/bin/env bash
# Fetches the delivered font families at pinned versions from the npm registry and
# lays them out under assets/: subtitle fonts with their licences and manifest.json,
# and the UI typeface. Nothing fetched here is committed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
subs="$root/assets/subtitle_fonts"
ui="$root/assets/ui_fonts"
stamp="$root/assets/.fonts-stamp"
# package@version|family|group|license|scripts|weight folders
table="
arimo@0.4.3|Arimo|sans|OFL-1.1|latin,greek,cyrillic|400Regular 700Bold 400Regular_Italic 700Bold_Italic
tinos@0.4.2|Tinos|serif|OFL-1.1|latin,greek,cyrillic|400Regular 700Bold 400Regular_Italic 700Bold_Italic
cousine@0.4.3|Cousine|mono|OFL-1.1|latin,greek,cyrillic|400Regular 700Bold 400Regular_Italic 700Bold_Italic
bangers@0.4.1|Bangers|display|OFL-1.1|latin|400Regular
luckiest-guy@0.4.1|Luckiest Guy|display|Apache-2.0|latin|400Regular
noto-sans-jp@0.4.3|Noto Sans JP|cjk|OFL-1.1|ja,latin|400Regular 700Bold
noto-sans-sc@0.4.3|Noto Sans SC|cjk|OFL-1.1|zh-Hans,latin|400Regular 700Bold
noto-sans-tc@0.4.3|Noto Sans TC|cjk|OFL-1.1|zh-Hant,latin|400Regular 700Bold
noto-sans-kr@0.4.3|Noto Sans KR|cjk|OFL-1.1|ko,latin|400Regular 700Bold
noto-sans-arabic@0.4.3|Noto Sans Arabic|script|OFL-1.1|ar|400Regular 700Bold
noto-sans-devanagari@0.4.1|Noto Sans Devanagari|script|OFL-1.1|hi|400Regular 700Bold
noto-sans-thai@0.4.2|Noto Sans Thai|script|OFL-1.1|th|400Regular 700Bold
inter@0.4.2|Inter|ui|OFL-1.1|latin|400Regular 500Medium 600SemiBold 700Bold
"
want="$(printf '%s' "$table" | sha256sum | cut -d' ' -f1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" && -f "$subs/manifest.json" ]]; then
  exit 0
fi

echo "setup: fetching delivered fonts"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/lirenna-font-packages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache"
rm -rf "$subs" "$ui"
mkdir -p "$subs" "$ui"
families_json="$work/families.tsv"
: > "$families_json"
while IFS='|' read -r pkg family group license scripts weights; do
  [[ -n "$pkg" ]] || continue
  name="${pkg%@*}"; version="${pkg#*@}"
  tgz="$cache/expo-google-fonts-$name-$version.tgz"
  if [[ ! -f "$tgz" ]] || ! gzip -t "$tgz" 2>/dev/null; then
    # Packed in a folder of this run and renamed into the cache, so that two runs
    # at once (two checkouts) never read a half-written package.
    mkdir -p "$work/pack"
    (cd "$work/pack" && npm pack --silent "@expo-google-fonts/$name@$version" >/dev/null)
    mv -f "$work/pack/expo-google-fonts-$name-$version.tgz" "$tgz"
  fi
  dest="$subs"; [[ "$group" == ui ]] && dest="$ui"
  mkdir -p "$work/$name"
  tar xzf "$tgz" -C "$work/$name"
  files=()
  for w in $weights; do
    f="$(ls "$work/$name/package/$w/"*.ttf | head -n1)"
    cp "$f" "$dest/"
    files+=("$(basename "$f")")
  done
  licfile="$(echo "$family" | tr -d ' ')-LICENSE.txt"
  cp "$work/$name/package/LICENSE_FONT" "$dest/$licfile"
  if [[ "$group" != ui ]]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$family" "$group" "$license" "$licfile" "$scripts" "${files[*]}" >> "$families_json"
  fi
done <<< "$table"
node "$root/scripts/font-manifest.mjs" "$subs" "$families_json" > "$subs/manifest.json.tmp"
mv "$subs/manifest.json.tmp" "$subs/manifest.json"
echo "$want" > "$stamp"
