# Writes a Debian changelog from CHANGELOG.md: one entry for each released version
# ("## 1.01 - 2026-12-18"), its kinds of change ("### Added") and their items rewrapped
# to fit. What is not released yet has no version to stand under, and is left out.
#   awk -v package=vostrel -v maintainer="NAME <ADDRESS>" -f debian_changelog.awk CHANGELOG.md

function flush_item() {
  if (item == "") return
  wrap("  * ", "    ", item)
  item = ""
}
function wrap(first, rest, text,    n, words, i, line) {
  n = split(text, words, " ")
  line = first
  for (i = 1; i <= n; i++) {
    if (line != first && line != rest && length(line) + 1 + length(words[i]) > 78) {
      print line
      line = rest
    }
    line = line ((line == first || line == rest) ? "" : " ") words[i]
  }
  print line
}
# Sakamoto's method: 0 for Sunday.
function weekday(y, m, d,    t) {
  split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
  if (m < 3) y -= 1
  return (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
}
function trailer(    p, days, months) {
  split(date, p, "-")
  split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
  printf "\n -- %s  %s, %02d %s %d 00:00:00 +0000\n", maintainer,
         days[weekday(p[1] + 0, p[2] + 0, p[3] + 0) + 1], p[3] + 0, months[p[2] + 0], p[1]
}
function end_entry() {
  flush_item()
  if (version != "") trailer()
  version = ""
}

/^## / {
  end_entry()
  if ($0 ~ /^## [0-9][0-9.]* - [0-9]+-[0-9]+-[0-9]+$/) {
    version = $2
    date = $4
    if (entries++) print ""
    printf "%s (%s) unstable; urgency=medium\n", package, version
  }
  next
}
version == "" { next }
/^### / { flush_item(); print ""; print "  " substr($0, 5) ":"; next }
/^- / { flush_item(); item = substr($0, 3); next }
/^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
/^$/ { flush_item(); next }
END { end_entry() }
