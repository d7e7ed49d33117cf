# objdump_cfg.awk: a naive control-flow reading of `objdump -d --no-show-raw-insn`
# output (awk -f objdump_cfg.awk -v what=blocks|cfg-edges OUT; with
# -v blocks_to=FILE as well, the block starts go to FILE besides):
# a block starts at each function label, each direct jump's target and the
# instruction after each jump, return, hlt or call of exit; its successors
# are a conditional jump's target and next instruction, a jump's target, and
# the next instruction where that starts a block. Indirect jumps have none
# (it reads no jump table). Prints block starts, or "FROM TO" edges, in hex
# with 0x. A baseline to score, not a tool of the project.
function parse(line,    f, a, n, w, i, m, t) {
  split(line, f, "\t")
  a = f[1]; sub(/^ +/, "", a); sub(/:$/, "", a)
  n = split(f[2], w, " ")
  i = 1
  while (i < n && (w[i] == "bnd" || w[i] == "notrack" || w[i] == "rep" || w[i] == "repz" || w[i] == "lock" || w[i] ~ /^ds$/)) i++
  m = w[i]; t = w[i + 1]; sub(/^0x/, "", t)
  addr = "0x" a; mnem = m; target = (t ~ /^[0-9a-f]+$/) ? "0x" t : ""
  calls_exit = (m ~ /^call/ && (f[2] ~ /<exit(@plt)?>/ || f[2] ~ /<_exit>/))
}
/^[0-9a-f]+ <.*>:$/ { leader["0x" $1] = 1; sub(/^0+/, "", $1); leader["0x" $1] = 1; next }
/^ *[0-9a-f]+:\t/ {
  parse($0)
  order[++count] = addr
  if (after) leader[addr] = 1
  after = 0
  if (mnem ~ /^j/) { if (target != "") leader[target] = 1; after = 1 }
  if (mnem ~ /^ret/ || mnem == "hlt" || calls_exit) after = 1
  kind[addr] = mnem; dest[addr] = target; ends[addr] = calls_exit
}
# Once every leader is known: each instruction in order, its block and edges.
END {
  for (at = 1; at <= count; at++) {
    addr = order[at]
    if (addr in leader) {
      block = addr
      if (what == "blocks") print addr
      if (blocks_to != "") print addr > blocks_to
    }
    if (what != "cfg-edges") continue
    nxt = (at < count) ? order[at + 1] : ""
    m = kind[addr]
    if (m ~ /^j/ && m !~ /^jmp/) { if (dest[addr] != "") print block, dest[addr]; if (nxt != "") print block, nxt }
    else if (m ~ /^jmp/) { if (dest[addr] != "") print block, dest[addr] }
    else if (m ~ /^ret/ || m == "hlt" || ends[addr]) { }
    else if (nxt != "" && (nxt in leader)) print block, nxt
  }
}
