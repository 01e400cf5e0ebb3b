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
    return re.sub(r"/(min_time|iterations|repeats):[^/]*", "", name)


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
line("memory already touched", get("BM_BulkScan_TouchedMemory", "ns_per_entry"), "ns/entry", 15)
line("fresh memory", get("BM_BulkScan_FreshMemory", "ns_per_entry"), "ns/entry")
line("baseline: copying the buffers only", copy, "ns/entry")
touched = get("BM_BulkScan_TouchedMemory", "ns_per_entry")
if touched and copy:
    print(f"  the scan costs {touched / copy:.1f}x a bare copy of its buffers")

print("\nSearchNames (files and folders, action does nothing)")
for i, q in enumerate(QUERIES):
    ns = get(f"BM_SearchNames/{i}", "ns_per_entry")
    base = get(f"BM_SearchOneStringPerEntry/{i}", "ns_per_entry")
    if ns is None:
        continue
    target = 15 if q == "a" else (3 if q in ("report", "TXT", "zzzq") else None)
    g = grep.get(q)
    gns = g["seconds"] * 1e9 / entries if g else None
    label = by_name[f"BM_SearchNames/{i}"].get("label", "")
    line(f"'{q}' ({label})", ns, "ns/entry", target, base, "one string per entry")
    if gns:
        ratio = gns / ns
        print(f"  {'':<44} grep -F -c: {gns:6.2f} ns/entry -> {ratio:5.1f}x faster than grep"
              f" (target >= 5x: {'met' if ratio >= 5 else 'NOT MET'})")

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
load = get("BM_LoadIndex/1", "ns_per_record")
raw_read = get("BM_RawReadIndex", "ns_per_record")
line("loaddt, memory touched", load, "ns/record")
line("loaddt, fresh memory", get("BM_LoadIndex/0", "ns_per_record"), "ns/record")
if load and raw_read:
    line("baseline: raw read of the same bytes", raw_read, "ns/record")
    print(f"  {'':<44} loaddt costs {load / raw_read:.2f}x the raw read")

known = {"BM_CopyBuffersOnly", "BM_BulkScan_TouchedMemory", "BM_BulkScan_FreshMemory",
         "BM_MemoryOfOneStringPerEntry", "BM_SaveIndex", "BM_RawWriteIndex/1",
         "BM_RawWriteIndex/0", "BM_LoadIndex/1", "BM_LoadIndex/0", "BM_RawReadIndex"}
others = [b for n, b in by_name.items()
          if n not in known and not n.startswith(("BM_SearchNames/", "BM_SearchOneStringPerEntry/"))]
if others:
    print("\nOther benchmarks")
    for b in others:
        counters = {k: v for k, v in b.items()
                    if k.startswith(("ns_", "bytes_", "ms_", "us_")) or k.endswith(("_per_record", "_ratio"))}
        extra = "  ".join(f"{k}={v:.2f}" for k, v in counters.items())
        print(f"  {plain_name(b['name']):<44} {b['real_time']:10.2f} {b['time_unit']}  {extra} {b.get('label', '')}")
