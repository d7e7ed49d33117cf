# objdump_cfg.awk: a naive control-flow reading of `objdump -d --no-show-raw-insn`
# output (awk -f objdump_cfg.awk -v what=blocks|cfg-edges OUT; with
# -v blocks_to=FILE as well, the block starts go to FILE besides):
# a block starts at each function label, each direct jump's target and the
# instruction after each jump, return, hlt or call of exit; its successors
# are a conditional jump's target and next instruction, a jump's target, and
# the next instruction where that starts a block. Indirect jumps have none
# (it reads no jump table). Prints block starts, or "FROM TO" edges, in hex
# with 0x. A baseline to score, not a tool of the project.
# Each instruction's line "  401150:\tjmp    401170 <f+0x20>" (its fields
# split at tabs), kept by its place in the listing.
function parse(at,    a, n, w, i, m, t) {
  a = $1; sub(/^ +/, "", a); sub(/:$/, "", a)
  n = split($2, w, " ")
  i = 1
  while (i < n && (w[i] == "bnd" || w[i] == "notrack" || w[i] == "rep" || w[i] == "repz" || w[i] == "lock" || w[i] == "ds")) i++
  m = w[i]; t = w[i + 1]; sub(/^0x/, "", t)
  addr[at] = "0x" a; kind[at] = m; dest[at] = (t ~ /^[0-9a-f]+$/) ? "0x" t : ""
  ends[at] = (m ~ /^call/ && ($2 ~ /<exit(@plt)?>/ || $2 ~ /<_exit>/))
}
BEGIN { FS = "\t" }
/^[0-9a-f]+ <.*>:$/ { split($0, label, " "); leader["0x" label[1]] = 1; sub(/^0+/, "", label[1]); leader["0x" label[1]] = 1; next }
/^ *[0-9a-f]+:\t/ {
  parse(++count)
  if (after) leader[addr[count]] = 1
  m = kind[count]
  after = (m ~ /^j/ || m ~ /^ret/ || m == "hlt" || ends[count])
  if (m ~ /^j/ && dest[count] != "") leader[dest[count]] = 1
}
# Once every leader is known: each instruction in order, its block and edges.
END {
  for (at = 1; at <= count; at++) {
    if (addr[at] in leader) {
      block = addr[at]
      if (what == "blocks") print block
      if (blocks_to != "") print block > blocks_to
    }
    if (what != "cfg-edges") continue
    nxt = (at < count) ? addr[at + 1] : ""
    m = kind[at]
    if (m ~ /^j/ && m !~ /^jmp/) { if (dest[at] != "") print block, dest[at]; if (nxt != "") print block, nxt }
    else if (m ~ /^jmp/) { if (dest[at] != "") print block, dest[at] }
    else if (m ~ /^ret/ || m == "hlt" || ends[at]) { }
    else if (nxt != "" && (nxt in leader)) print block, nxt
  }
}
