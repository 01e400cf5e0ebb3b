#!/usr/bin/env python3
"""Writes a deterministic folder tree of N entries (files are empty) for the folder walk's
benchmarks: about one entry in eight a folder, names of mixed length, one in twenty Chinese.
    bench/make-tree.py N OUTDIR        # OUTDIR must not exist yet
"""
import os
import random
import sys

WORDS = ["report", "data", "final", "backup", "image", "notes", "build", "photo", "draft", "log",
         "invoice", "summary", "readme", "config", "music", "video", "archive", "temp", "old"]
CHINESE = ["报告", "数据", "照片", "文档", "备份", "音乐", "项目", "笔记"]
EXTS = [".txt", ".doc", ".jpg", ".png", ".dll", ".exe", ".csv", ".log", ".mp3", ".pdf"]


def name(rng, n, folder):
    word = rng.choice(CHINESE) if rng.random() < 0.05 else rng.choice(WORDS)
    base = "%s_%d" % (word, n)
    return base if folder else base + rng.choice(EXTS)


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(1)
    os.makedirs(out)
    folders = [out]
    for n in range(count):
        # Half the entries go to one of the last few folders made, as real trees fill a folder
        # at a time; the rest anywhere, which keeps the tree a dozen or so levels deep.
        if rng.random() < 0.5:
            parent = folders[-1 - min(int(rng.expovariate(0.5)), len(folders) - 1)]
        else:
            parent = rng.choice(folders)
        if rng.random() < 0.125:
            path = os.path.join(parent, name(rng, n, True))
            os.mkdir(path)
            folders.append(path)
        else:
            open(os.path.join(parent, name(rng, n, False)), "wb").close()


if __name__ == "__main__":
    main()
