#!/usr/bin/env python3
"""Prints the benchmark figures of one run, each with its target and its ratio to the baseline
measured in the same run. Usage: report.py results.json grep.json manifest.json"""
import json
import sys

results = json.load(open(sys.argv[1]))["benchmarks"]
grep = json.load(open(sys.argv[2]))
manifest = json.load(open(sys.argv[3]))
entries = manifest["files"] + manifest["folders"]
import re


def plain_name(name):
    # Drops the run options Google Benchmark appends (/min_time:1.000, /iterations:3).
    return re.sub(r"/(min_time:[^/]*|iterations:[^/]*|repeats:[^/]*|real_time|process_time)", "", name)


def scaled(b):
    # Rate counters inverted into time per item come out in seconds: show nanoseconds.
    b = dict(b)
    for k, v in list(b.items()):
        if k.startswith("ns_") and isinstance(v, float):
            b[k] = v * 1e9
    return b


by_name = {plain_name(b["name"]): scaled(b) for b in results if b.get("run_type") == "iteration"}
QUERIES = ["report", "TXT", "zzzq", "a", ".dll", "文件"]


def get(name, counter):
    b = by_name.get(name)
    return None if b is None else b.get(counter)


def line(what, value, unit, target=None, baseline=None, baseline_name=""):
    if value is None:
        return
    text = f"  {what:<44} {value:9.2f} {unit}"
    if target is not None:
        text += f"   target <= {target:g} {'met' if value <= target else 'NOT MET'}"
    if baseline:
        text += f"   {baseline / value:6.2f}x faster than {baseline_name}" if unit.startswith("ns") \
            else f"   {value / baseline:5.2f} of {baseline_name}"
    print(text)


print(f"\nCorpus: {entries:,} entries ({manifest['files']:,} files, {manifest['folders']:,} folders)")
print("\nMemory of FileList + DirList")
ours = get("BM_BulkScan_TouchedMemory", "bytes_per_entry")
naive = get("BM_MemoryOfOneStringPerEntry", "bytes_per_entry")
line("flat lists", ours, "B/entry", 48, naive, "one string per entry")
line("one heap string per entry (reference)", naive, "B/entry")

print("\nBulk scan: enumeration buffers in memory -> two lists")
copy = get("BM_CopyBuffersOnly", "ns_per_entry")
touched = get("BM_BulkScan_TouchedMemory", "ns_per_entry")
between = get("BM_BulkScan_TouchedMemory", "copy_ns_per_entry")
line("memory already touched", touched, "ns/entry")
line("fresh memory", get("BM_BulkScan_FreshMemory", "ns_per_entry"), "ns/entry")
line("baseline: copying the buffers only", copy, "ns/entry")
line("the same copy, run between the scans", between, "ns/entry")
walk = get("BM_CopyAndWalkOnly", "ns_per_entry")
line("the copy and the walk over the records only", walk, "ns/entry")
if walk and copy:
    print(f"  {'':<44} the walk alone adds {walk / copy - 1:.2f}x the copy")
for base, what in ((between, "the copy run between the scans"), (copy, "the copy run on its own")):
    if touched and base:
        r = touched / base
        print(f"  the scan costs {r:.2f}x {what} (target <= 2x: {'met' if r <= 2 else 'NOT MET'})")


def verdict(ok):
    return "met" if ok else "NOT MET"


floor = get("BM_ReadNameStore", "ns_per_entry")
print("\nSearchNames (files and folders, action does nothing)")
print("  one core, CPU time; two threads, wall time; grep -F -c, CPU time")
print(f"  {'text':<8} {'one core':>9} {'flat UTF-16':>12} {'ratio':>6} {'two thr.':>9} {'grep':>7} "
      f"{'x grep':>7} {'1-str':>7}  targets")
for i, q in enumerate(QUERIES):
    one = get(f"BM_SearchNames/{i}", "ns_per_entry")
    if one is None:
        continue
    flat = get(f"BM_FlatUtf16Avx2/{i}", "ns_per_entry")
    two = get(f"BM_SearchNamesTwoThreads/{i}", "ns_per_entry")
    naive = get(f"BM_SearchOneStringPerEntry/{i}", "ns_per_entry")
    g = grep.get(q)
    gns = g["seconds"] * 1e9 / entries if g else None
    notes = []
    if flat and q != "文件":
        notes.append(f"one core <= flat: {verdict(one <= flat)}")
    if gns and two and q in ("report", "TXT", "zzzq"):
        notes.append(f"two threads >= 5x grep: {verdict(gns / two >= 5)}")
    if q == "zzzq" and two and floor:
        notes.append(f"two threads {two / floor:.2f}x the read floor (<= 2x: {verdict(two <= 2 * floor)})")
    if q == "a":
        notes.append(f"<= 12 ns/entry: one core {verdict(one <= 12)}, two threads {verdict(bool(two) and two <= 12)}")
    fmt = lambda v, w: f"{v:{w}.2f}" if v else " " * (w - 1) + "-"
    print(f"  {q:<8} {fmt(one, 9)} {fmt(flat, 12)} {fmt(flat / one if flat else None, 6)} {fmt(two, 9)} "
          f"{fmt(gns, 7)} {fmt(gns / two if gns and two else None, 7)} {fmt(naive / one if naive else None, 7)}  "
          + "; ".join(notes))
    label = by_name[f"BM_SearchNames/{i}"].get("label", "")
    if label:
        print(f"  {'':<8} ({label})")
line("memory-read floor: both name stores read once", floor, "ns/entry")
for i, q in enumerate(QUERIES):
    copied = get(f"BM_CopyKnownMatches/{i}", "ns_per_entry")
    flat = get(f"BM_FlatUtf16Avx2/{i}", "ns_per_entry")
    if copied is None:
        continue
    line(f"'{q}': copying its matches alone, known before", copied, "ns/entry")
    if flat:
        print(f"  {'':<44} {copied / flat:.2f}x the flat baseline's whole search")
print("  (ratio: flat UTF-16 / ours, above 1 is faster; x grep: grep / two threads; "
      "1-str: one string per entry / ours)")

print("\nFolder paths")
deep = by_name.get("BM_BuildFolderPathDeepest")
one_pass = by_name.get("BM_OnePassOverFolders")
build = by_name.get("BM_FolderNumberMapBuild")
def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale
if deep:
    d = ms(deep)
    print(f"  BuildFolderPath, deepest folder, index clicked before: {d * 1000:8.2f} us   "
          f"target <= 100 us {verdict(d <= 0.1)}   ({deep.get('label', '')})")
if one_pass:
    print(f"  baseline: one bare pass over the folders:               {ms(one_pass):8.3f} ms"
          + (f"   the path costs {ms(deep) / ms(one_pass):.3f} of one pass" if deep else ""))
if build:
    print(f"  first click: building the number map                   {ms(build):8.2f} ms, "
          f"{build.get('map_megabytes', 0):.1f} MB ({build.get('map_bytes_per_folder', 0):.1f} B/folder)")

print("\nIndex files (Cf.db + Cp.db)")
save = get("BM_SaveIndex", "ns_per_record")
raw_flushed = get("BM_RawWriteIndex/1", "ns_per_record")
raw_plain = get("BM_RawWriteIndex/0", "ns_per_record")
if save and raw_flushed:
    line("savedt (temporary, flush, rename)", save, "ns/record")
    line("baseline: raw write of the same bytes + flush", raw_flushed, "ns/record")
    print(f"  {'':<44} savedt costs {save / raw_flushed:.2f}x the raw write"
          f" (target <= 2x: {'met' if save <= 2 * raw_flushed else 'NOT MET'})")
line("raw write without the flush", raw_plain, "ns/record")
encode = get("BM_EncodeIndexRecords", "ns_per_record")
line("savedt's records made in memory, no file", encode, "ns/record")
load = get("BM_LoadIndex/1", "ns_per_record")
fresh = get("BM_LoadIndex/0", "ns_per_record")
raw_read = get("BM_RawReadIndex", "ns_per_record")


def cpu_per_record(name):
    # The process's CPU time, every thread, per record (the figures above are wall time).
    b = by_name.get(name)
    if not b or not b.get("records"):
        return None
    unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    return b["cpu_time"] * unit / b["records"]


print("  (loads and the raw read: wall time; in brackets the whole process's CPU time)")
for what, name, value in [("loaddt, memory touched", "BM_LoadIndex/1", load),
                          ("loaddt, fresh memory", "BM_LoadIndex/0", fresh),
                          ("baseline: raw read of the same bytes", "BM_RawReadIndex", raw_read)]:
    if value is not None:
        cpu = cpu_per_record(name)
        print(f"  {what:<44} {value:9.2f} ns/record" + (f"   ({cpu:.2f} CPU)" if cpu else ""))
if load and raw_read:
    print(f"  {'':<44} loaddt touched costs {load / raw_read:.2f}x the raw read"
          f" (target <= 3x: {'met' if load <= 3 * raw_read else 'NOT MET'})")
if load and fresh:
    print(f"  {'':<44} loaddt fresh costs {fresh / load:.2f}x loaddt touched"
          f" (target <= 1.2x: {'met' if fresh <= 1.2 * load else 'NOT MET'})")

known = {"BM_CopyBuffersOnly", "BM_CopyAndWalkOnly", "BM_BulkScan_TouchedMemory", "BM_BulkScan_FreshMemory",
         "BM_MemoryOfOneStringPerEntry", "BM_ReadNameStore", "BM_BuildFolderPathDeepest",
         "BM_OnePassOverFolders", "BM_FolderNumberMapBuild", "BM_SaveIndex", "BM_EncodeIndexRecords", "BM_RawWriteIndex/1",
         "BM_RawWriteIndex/0", "BM_LoadIndex/1", "BM_LoadIndex/0", "BM_RawReadIndex"}
others = [b for n, b in by_name.items()
          if n not in known and not n.startswith(("BM_SearchNames/", "BM_SearchOneStringPerEntry/",
                                                     "BM_FlatUtf16Avx2/", "BM_SearchNamesTwoThreads/",
                                                     "BM_CopyKnownMatches/"))
          # skipped ones (the folder walk's, without bench/walk.sh's tree) measured nothing
          and not b.get("error_occurred")]
if others:
    print("\nOther benchmarks")
    for b in others:
        counters = {k: v for k, v in b.items()
                    if k.startswith(("ns_", "bytes_", "ms_", "us_")) or k.endswith(("_per_record", "_ratio"))}
        extra = "  ".join(f"{k}={v:.2f}" for k, v in counters.items())
        print(f"  {plain_name(b['name']):<44} {b['real_time']:10.2f} {b['time_unit']}  {extra} {b.get('label', '')}")
