#!/usr/bin/env bash
# check-score-lists-page.sh GROUNDTRUTH PAGE DELIVERABLES_DIR
#
# The page of the score's list formats and the tool agree: the categories of
# the page's table are exactly those `score --help` offers; each one's
# example line is read by the tool under its option and, as a list named
# DELIVERABLE.SUFFIX, by the folder form; the JSON member and the scopes the
# page gives are the report's; and the number of addresses the page's "a
# line" column allows is what the tool accepts, one fewer and one more
# refused (exit 2) where the column bounds them.
set -euo pipefail
tool=$1
page=$2
dist=$3
file=$dist/sample-x86_64-dynamic
mapfile -t file_args < <("$(dirname "$0")/../../scripts/file-args.sh" "$dist" "$(basename "$file")")
work=$(mktemp -d "${TMPDIR:-/tmp}/score-lists-page.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The table's rows: option, suffix, JSON member, line, scopes, the cells'
# backquotes dropped.
awk -F' *\\| *' '/^\| category \| option \|/ { inside = 1; next }
  inside && /^\|---/ { next }
  inside && /^\|/ { gsub(/`/, ""); print $3 "|" $4 "|" $5 "|" $6 "|" $7; next }
  inside { exit }' "$page" >"$work/rows"
[ -s "$work/rows" ] || { echo "FAIL: $page has no table of categories"; exit 1; }
sed -n '/^<!-- example lines/,/^$/s/^    \([a-z-]*\): //p' "$page" >"$work/examples"

offered=$("$tool" score --help | grep -o '\[--[a-z-]* LIST\]' | sed 's/^\[--\(.*\) LIST\]$/\1/' | sort)
[ -n "$offered" ] || fail "score --help names no --CATEGORY LIST"
on_page=$(cut -d'|' -f1 "$work/rows" | sed 's/^--//' | sort)
[ "$offered" = "$on_page" ] || fail "score --help offers $(echo $offered), the page's table $(echo $on_page)"
[ "$(wc -l <"$work/examples")" -eq "$(wc -l <"$work/rows")" ] ||
  fail "the page has $(wc -l <"$work/examples") example lines for $(wc -l <"$work/rows") categories"

# score_one OPTION LIST SCOPE: the JSON report of LIST as that category; its
# status in $work/status, its errors in $work/err.
score_one() {
  local status=0
  "$tool" score "${file_args[@]}" --json --scope "$3" "$1" "$2" >"$work/out" 2>"$work/err" || status=$?
  echo "$status" >"$work/status"
}

mkdir "$work/lists"
row=0
while IFS='|' read -r option suffix member line scopes; do
  row=$((row + 1))
  category=${option#--}
  example=$(sed -n "${row}p" "$work/examples")
  [ "${suffix#.}" = "$category" ] || fail "$category: the page's list file suffix is $suffix"
  printf '%s\n' "$example" >"$work/example"
  cp "$work/example" "$work/lists/sample-x86_64-dynamic.$category"
  for scope in program file; do
    score_one "$option" "$work/example" "$scope"
    [ "$(cat "$work/status")" = 0 ] || { fail "$category: the example '$example' is refused: $(cat "$work/err")"; continue; }
    got=$(jq -r --arg m "$member" '.[$m].scope // "no member \($m)"' "$work/out")
    want=program
    if [ "$scope" = file ] && [[ $scopes == *file* ]]; then want="file"; fi
    [ "$got" = "$want" ] || fail "$category under --scope $scope: the report gives '$got', the page $want"
  done

  # "START", "START END", "START or START END", "DISPATCH TARGET...".
  words=$(sed 's/ or /\n/g' <<<"$line" | awk '{ print NF }' | sort -n)
  least=$(head -1 <<<"$words")
  most=$(tail -1 <<<"$words")
  [[ $line == *...* ]] && most=
  read -ra addresses <<<"${example%%#*}"
  addresses=("${addresses[@]:0:${most:-${#addresses[@]}}}")
  for n in $least $most; do
    printf '%s\n' "${addresses[*]:0:$n}" >"$work/shaped"
    score_one "$option" "$work/shaped" program
    [ "$(cat "$work/status")" = 0 ] || fail "$category: a line with $n of its addresses is refused, the page allows it"
  done
  if [ "$least" -gt 1 ]; then
    printf '%s\n' "${addresses[*]:0:$((least - 1))}" >"$work/shaped"
    score_one "$option" "$work/shaped" program
    [ "$(cat "$work/status")" = 2 ] || fail "$category: a line with $((least - 1)) of its addresses is not refused"
  fi
  if [ -n "$most" ]; then
    printf '%s 0x401150\n' "${addresses[*]}" >"$work/shaped"
    score_one "$option" "$work/shaped" program
    [ "$(cat "$work/status")" = 2 ] || fail "$category: a line with $((most + 1)) addresses is not refused"
  fi
done <"$work/rows"

# The folder form finds every list by the page's suffix.
mkdir "$work/dist"
cp "$file" "$file.unstripped" "$work/dist/"
"$tool" score "$work/dist" --lists "$work/lists" --csv >"$work/csv" 2>"$work/err" || fail "score --lists: $(cat "$work/err")"
diff <(cut -d, -f2 "$work/csv" | tail -n +2 | sort -u) <(echo "$on_page") ||
  fail "score --lists scored other categories than the page's suffixes name"

[ "$failed" -eq 0 ] || exit 1
echo "the page and groundtruth agree on $row categories"
