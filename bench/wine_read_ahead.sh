#!/usr/bin/env bash
# Reading ahead on Windows, measured under Wine: bench/wine_read_ahead.c on 20,000 files
# of 2 KiB, read plainly, with a thread reading ahead and with overlapped reads, in turns
# for five rounds, with the pages dropped before each run (cold) and not (warm); the
# median of each and of its ratio to the plain read, with their ranges. Run by hand:
#   bench/wine_read_ahead.sh PATH-TO-wine_read_ahead.exe [WORK-DIR]
set -euo pipefail
exe=$(realpath "$1")
work=$(realpath -m "${2:-/tmp/vostrel-wine-read-ahead}")
rm -rf "$work"
mkdir -p "$work/files"
export WINEPREFIX=$work/prefix WINEDEBUG=-all
wine cmd /c exit 0 </dev/null >/dev/null 2>&1
python3 - "$exe" "$work" <<'PY'
import os, statistics, subprocess, sys
exe, work = sys.argv[1], sys.argv[2]
files, count, rounds, modes = os.path.join(work, "files"), 20000, 5, ("plain", "thread", "overlapped")
for i in range(count):
    with open(os.path.join(files, "f%06d.fil" % i), "wb") as f:
        f.write(bytes((k * 31 + i) & 255 for k in range(2048)))
os.sync()
def drop():
    for name in os.listdir(files):
        fd = os.open(os.path.join(files, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
def run(mode):
    out = subprocess.run(["wine", exe, mode, "Z:" + files.replace("/", "\\"), str(count)],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    return float(out.split()[1])
print("| case | plain | thread reading ahead | overlapped reads |")
print("|---|---|---|---|")
for cold in (True, False):
    times = {m: [] for m in modes}
    for r in range(rounds):
        for m in modes[r % 3:] + modes[:r % 3]:
            if cold:
                drop()
            times[m].append(run(m))
    cells = ["%.2f s" % statistics.median(times["plain"])]
    for m in modes[1:]:
        ratios = sorted(a / b for a, b in zip(times[m], times["plain"]))
        cells.append("%.2f s, %.2f × (%.2f–%.2f)" % (statistics.median(times[m]),
                     statistics.median(ratios), ratios[0], ratios[-1]))
    print("| 20,000 files of 2 KiB, %s | %s |" % ("cold" if cold else "warm", " | ".join(cells)))
PY
wineserver -k || true
rm -rf "$work"
